/*
 * Implements a TWAIN data source as a state machine driven by triplets. Entry finds the (group,
 * data type, message) triplet in kTriplets, checks its allowed-state mask against m_state while
 * holding m_mutex, then releases the lock and calls the handler, which takes the lock again
 * itself. The acquisition window, which may run on its own thread, hands images in through
 * DeliverImage or AnnounceTransferReady. Those calls move the source to TransferReady and notify
 * the application through m_manager. m_condition keeps the last failure for DAT_STATUS. The
 * expected order is open, enable, transfer, end or reset the transfers, disable, then close.
 */
#include "twain/DataSource.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "twain/BmpFile.h"
#include "twain/Palette.h"
#include "twaindsm/TwainStrings.h"

namespace deskmate::twain {
namespace {

using platform::SetTwainString;
using platform::TwainString;

constexpr const char* kManufacturer = "VANTOR";
constexpr const char* kProductFamily = "Ideawall";

}  // namespace

namespace {

// Gives a one-bit mask for a single state, using the enum value as the bit position, so the states
// must be numbered below 8 to fit in the byte. For example, a state with value 3 gives 0x08.
constexpr std::uint8_t In(DataSource::State state) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(state));
}
// Sets every bit from first to last inclusive, so it relies on the states in that range being
// numbered consecutively. For example, values 1 to 3 give 0x0E. If first is after last, the mask
// is 0.
constexpr std::uint8_t From(DataSource::State first, DataSource::State last) {
    std::uint8_t mask = 0;
    for (auto s = static_cast<unsigned>(first); s <= static_cast<unsigned>(last); ++s) {
        mask = static_cast<std::uint8_t>(mask | (1u << s));
    }
    return mask;
}

using S = DataSource::State;
// Covers Loaded through Transferring; it is used by the triplets that must answer in any of these
// states.
constexpr std::uint8_t kAny = From(S::Loaded, S::Transferring);
constexpr std::uint8_t kOpen = From(S::Opened, S::Transferring);
// Only state Opened: settings may change only before the source is enabled and the window is up.
constexpr std::uint8_t kNegotiating = In(S::Opened);
constexpr std::uint8_t kBeforeTransfer = From(S::Opened, S::TransferReady);
// The window may be taken down whenever it is up: an application that skips MSG_ENDXFER after
// its transfer still gets its source back.
constexpr std::uint8_t kWindowUp = From(S::Enabled, S::Transferring);
constexpr std::uint8_t kReady = In(S::TransferReady);
// TransferReady or Transferring: the states in which a transfer has started or may continue.
constexpr std::uint8_t kTransfer = From(S::TransferReady, S::Transferring);

}  // namespace

// Entry scans this table in order and uses the first match. A triplet that is not listed fails
// without touching m_condition. MSG_PROCESSEVENT is not listed because Entry handles it before the
// lookup, in any state.
const DataSource::Triplet DataSource::kTriplets[] = {
    // The status stays readable in every state: it is how a refused triplet is explained.
    {DG_CONTROL, DAT_IDENTITY, MSG_GET, kAny, &DataSource::IdentityGet},
    {DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, In(S::Loaded), &DataSource::OpenDs},
    {DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, In(S::Opened), &DataSource::CloseDs},
    {DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, In(S::Opened), &DataSource::EnableDs},
    {DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, kWindowUp, &DataSource::DisableDs},
    {DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDSUIONLY, In(S::Opened), &DataSource::EnableDsUiOnly},
    {DG_CONTROL, DAT_CAPABILITY, MSG_GET, kOpen, &DataSource::Capability},
    {DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, kOpen, &DataSource::Capability},
    {DG_CONTROL, DAT_CAPABILITY, MSG_GETDEFAULT, kOpen, &DataSource::Capability},
    {DG_CONTROL, DAT_CAPABILITY, MSG_RESET, kNegotiating, &DataSource::Capability},
    {DG_CONTROL, DAT_CAPABILITY, MSG_SET, kNegotiating, &DataSource::Capability},
    {DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, kOpen, &DataSource::PendingXfers},
    {DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, kTransfer, &DataSource::PendingXfers},
    {DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, kReady, &DataSource::PendingXfers},
    {DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, kBeforeTransfer, &DataSource::SetupMemXfer},
    {DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, kBeforeTransfer, &DataSource::SetupFileXfer},
    {DG_CONTROL, DAT_SETUPFILEXFER, MSG_GETDEFAULT, kBeforeTransfer, &DataSource::SetupFileXfer},
    {DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, kBeforeTransfer, &DataSource::SetupFileXfer},
    {DG_CONTROL, DAT_STATUS, MSG_GET, kAny, &DataSource::Status},
    {DG_CONTROL, DAT_XFERGROUP, MSG_GET, kBeforeTransfer, &DataSource::XferGroup},
    {DG_IMAGE, DAT_IMAGEINFO, MSG_GET, kTransfer, &DataSource::ImageInfo},
    {DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, kBeforeTransfer, &DataSource::ImageLayout},
    {DG_IMAGE, DAT_IMAGELAYOUT, MSG_GETDEFAULT, kBeforeTransfer, &DataSource::ImageLayout},
    {DG_IMAGE, DAT_IMAGELAYOUT, MSG_RESET, kNegotiating, &DataSource::ImageLayout},
    {DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, kNegotiating, &DataSource::ImageLayout},
    {DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, kReady, &DataSource::NativeXfer},
    {DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, kTransfer, &DataSource::MemXfer},
    {DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, kReady, &DataSource::FileXfer},
    {DG_IMAGE, DAT_PALETTE8, MSG_GET, kBeforeTransfer, &DataSource::Palette8},
    {DG_IMAGE, DAT_PALETTE8, MSG_GETDEFAULT, kBeforeTransfer, &DataSource::Palette8},
    {DG_IMAGE, DAT_PALETTE8, MSG_RESET, kNegotiating, &DataSource::Palette8},
};

// Fills the identity reported by DAT_IDENTITY MSG_GET before any open. OpenDs later replaces it
// with the identity passed in by the manager. The file name for file transfers starts at the
// model's default.
DataSource::DataSource(const SourceModel& model, AcquisitionWindowFactory createWindow)
    : m_model(model), m_createWindow(createWindow) {
    m_identity.Id = 0;
    m_identity.Version.MajorNum = 1;
    m_identity.Version.MinorNum = 0;
    m_identity.Version.Language = TWLG_USA;
    m_identity.Version.Country = TWCY_USA;
    SetTwainString(m_identity.Version.Info, "");
    m_identity.ProtocolMajor = TWON_PROTOCOLMAJOR;
    m_identity.ProtocolMinor = TWON_PROTOCOLMINOR;
    m_identity.SupportedGroups = DG_CONTROL | DG_IMAGE;
    SetTwainString(m_identity.Manufacturer, kManufacturer);
    SetTwainString(m_identity.ProductFamily, kProductFamily);
    SetTwainString(m_identity.ProductName, m_model.productName);
    m_fileName = m_model.defaultFileName;
}

DataSource::~DataSource() {
    // First, while everything it may call back into is still there.
    m_window.reset();
}

// As an example, MSG_CLOSEDS sent while Enabled finds its row, but In(S::Opened) has no Enabled
// bit, so the call fails with TWCC_SEQERROR. The lock is released before the handler runs because
// the handlers lock m_mutex themselves. An allocation failure inside any handler becomes
// TWCC_LOWMEMORY.
TW_UINT16 DataSource::Entry(pTW_IDENTITY origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                            TW_MEMREF data) {
    if (msg == MSG_PROCESSEVENT) {
        return ProcessEvent(data);
    }
    for (const Triplet& t : kTriplets) {
        if (t.dg == dg && t.dat == dat && t.msg == msg) {
            {
                std::lock_guard lock(m_mutex);
                if ((t.states & In(m_state)) == 0) {
                    m_condition = TWCC_SEQERROR;
                    return TWRC_FAILURE;
                }
            }
            try {
                return (this->*t.handler)(origin, msg, data);
            } catch (const std::bad_alloc&) {
                return Fail(TWCC_LOWMEMORY);
            }
        }
    }
    return TWRC_FAILURE;  // unknown triplet: the kept condition code stays as it is
}

// Records the condition for a later DAT_STATUS and returns failure. It takes m_mutex, so each call
// in this file comes before the caller has locked.
TW_UINT16 DataSource::Fail(TW_UINT16 condition) {
    std::lock_guard lock(m_mutex);
    m_condition = condition;
    return TWRC_FAILURE;
}

// Copies both identities under the lock and sends with the lock released, so the manager's call
// never runs while m_mutex is held. Below Opened there is no application identity to address, so
// nothing is sent.
void DataSource::Announce(TW_UINT16 msg) {
    TW_IDENTITY source{};
    TW_IDENTITY application{};
    {
        std::lock_guard lock(m_mutex);
        if (!AtLeast(State::Opened)) {
            return;
        }
        source = m_identity;
        application = m_application;
    }
    m_manager.Send(source, application, msg);
}

// The caller must hold m_mutex. The last width, height and colour are kept even when the image is
// cleared, so ImageInfo and Palette8 can still describe an image after NativeXfer has taken it.
void DataSource::SetImageLocked(DibImage image) {
    if (!image.Empty()) {
        m_lastImageColour = image.Colour();
        m_lastWidth = image.Width();
        m_lastHeight = image.Height();
    }
    m_image = std::move(image);
    // Rows sent belong to the image they were counted on.
    m_rowsSent = 0;
}

// Can be called from the window's own thread. It replaces any pending image and moves to
// TransferReady; it is ignored below Enabled or when the image is empty.
void DataSource::DeliverImage(DibImage image) {
    if (image.Empty()) {
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        // Only an enabled source has an application waiting for an image.
        if (!AtLeast(State::Enabled)) return;
        SetImageLocked(std::move(image));
        m_state = State::TransferReady;
    }
    Announce(MSG_XFERREADY);
}

// Moves to TransferReady without replacing m_image. If no image is pending, the following
// NativeXfer fails.
void DataSource::AnnounceTransferReady() {
    {
        std::lock_guard lock(m_mutex);
        if (!AtLeast(State::Enabled)) return;
        m_state = State::TransferReady;
    }
    Announce(MSG_XFERREADY);
}

void DataSource::RequestClose() {
    Announce(MSG_CLOSEDSREQ);
}

// The flag is consumed by the next NativeXfer and cleared by DisableDs; MemXfer and FileXfer do
// not look at it.
void DataSource::SetCancelPending() {
    std::lock_guard lock(m_mutex);
    m_cancelPending = true;
}

// Runs without the state check or the lock. When the window consumes the event, TWMessage becomes
// MSG_NULL and TWRC_DSEVENT is returned. Null data or a missing window gives TWRC_NOTDSEVENT.
TW_UINT16 DataSource::ProcessEvent(TW_MEMREF data) {
    auto* event = static_cast<pTW_EVENT>(data);
    if (event != nullptr && m_window && m_window->ProcessEvent(event->pEvent)) {
        event->TWMessage = MSG_NULL;
        return TWRC_DSEVENT;
    }
    return TWRC_NOTDSEVENT;
}

TW_UINT16 DataSource::IdentityGet(pTW_IDENTITY, TW_UINT16, TW_MEMREF data) {
    if (data == nullptr) return Fail(TWCC_BADVALUE);
    std::lock_guard lock(m_mutex);
    *static_cast<pTW_IDENTITY>(data) = m_identity;
    return TWRC_SUCCESS;
}

// Keeps the application's identity so Announce can address it, and takes the identity passed in
// data as the source's own, which later IdentityGet calls return.
TW_UINT16 DataSource::OpenDs(pTW_IDENTITY origin, TW_UINT16, TW_MEMREF data) {
    if (origin == nullptr || data == nullptr) return Fail(TWCC_BADVALUE);
    std::lock_guard lock(m_mutex);
    m_state = State::Opened;
    m_application = *origin;
    m_identity = *static_cast<pTW_IDENTITY>(data);
    return TWRC_SUCCESS;
}

TW_UINT16 DataSource::CloseDs(pTW_IDENTITY, TW_UINT16, TW_MEMREF) {
    std::lock_guard lock(m_mutex);
    m_state = State::Loaded;
    return TWRC_SUCCESS;
}

// If the window factory returns nothing, the state goes back to Opened with TWCC_OPERATIONERROR.
// The factory runs without the lock because the new window may call DeliverImage, which locks.
TW_UINT16 DataSource::EnableDs(pTW_IDENTITY, TW_UINT16, TW_MEMREF) {
    {
        // Enabled before the window exists: a window may deliver its image at once, from its
        // own thread.
        std::lock_guard lock(m_mutex);
        m_state = State::Enabled;
    }
    // The user-interface flags are not consulted: the window is always shown.
    m_window = m_createWindow(*this);
    if (m_window) return TWRC_SUCCESS;
    std::lock_guard lock(m_mutex);
    m_state = State::Opened;
    m_condition = TWCC_OPERATIONERROR;
    return TWRC_FAILURE;
}

// The window is destroyed before the lock is taken, since it calls back into methods that lock
// m_mutex. Clearing the cancel flag keeps a cancel from leaking into the next enable.
TW_UINT16 DataSource::DisableDs(pTW_IDENTITY, TW_UINT16, TW_MEMREF) {
    m_window.reset();
    std::lock_guard lock(m_mutex);
    // An image not transferred goes with the window: back in state 4 nothing can fetch it.
    SetImageLocked({});
    m_cancelPending = false;
    m_state = State::Opened;
    return TWRC_SUCCESS;
}

TW_UINT16 DataSource::EnableDsUiOnly(pTW_IDENTITY, TW_UINT16, TW_MEMREF) {
    return TWRC_SUCCESS;
}

// Capability work happens under the lock in m_capabilities. Only a failure writes m_condition; a
// success or any other return code leaves the earlier condition unchanged.
TW_UINT16 DataSource::Capability(pTW_IDENTITY, TW_UINT16 msg, TW_MEMREF data) {
    if (data == nullptr) return Fail(TWCC_BADVALUE);
    std::lock_guard lock(m_mutex);
    const CapabilityResult result = m_capabilities.Handle(msg, *static_cast<pTW_CAPABILITY>(data));
    if (result.returnCode == TWRC_FAILURE) {
        m_condition = result.condition;
    }
    return result.returnCode;
}

// Only MSG_GET with an image pending reports a count of 1. MSG_ENDXFER and MSG_RESET both report 0
// and return to Enabled, but only RESET drops the image. After a memory or file transfer, ENDXFER
// therefore leaves that image in m_image.
TW_UINT16 DataSource::PendingXfers(pTW_IDENTITY, TW_UINT16 msg, TW_MEMREF data) {
    if (data == nullptr) return Fail(TWCC_BADVALUE);
    auto* pending = static_cast<pTW_PENDINGXFERS>(data);
    std::lock_guard lock(m_mutex);
    pending->Count = (msg == MSG_GET && !m_image.Empty()) ? 1 : 0;
    if (msg == MSG_RESET) {
        SetImageLocked({});
    }
    if (msg != MSG_GET) {
        // No further image follows: back to waiting, window up, for the application to disable.
        m_state = State::Enabled;
    }
    return TWRC_SUCCESS;
}

// Reports the fixed buffer limits that MemXfer later enforces on the application's buffer.
TW_UINT16 DataSource::SetupMemXfer(pTW_IDENTITY, TW_UINT16, TW_MEMREF data) {
    if (data == nullptr) return Fail(TWCC_BADVALUE);
    auto* setup = static_cast<pTW_SETUPMEMXFER>(data);
    setup->MinBufSize = kMinMemBuffer;
    setup->MaxBufSize = kMaxMemBuffer;
    setup->Preferred = kPreferredMemBuffer;
    return TWRC_SUCCESS;
}

// MSG_GET expects the caller's Format to be TWFF_BMP on input and fails with TWCC_BADVALUE
// otherwise. MSG_SET stores any name and format without checks, and FileXfer does not pass the
// stored format on.
TW_UINT16 DataSource::SetupFileXfer(pTW_IDENTITY, TW_UINT16 msg, TW_MEMREF data) {
    if (data == nullptr) return Fail(TWCC_BADVALUE);
    auto* setup = static_cast<pTW_SETUPFILEXFER>(data);
    std::unique_lock lock(m_mutex);
    switch (msg) {
        case MSG_GET:
            if (setup->Format != TWFF_BMP) {
                m_condition = TWCC_BADVALUE;
                return TWRC_FAILURE;
            }
            SetTwainString(setup->FileName, m_fileName);
            setup->Format = m_fileFormat;
            return TWRC_SUCCESS;
        case MSG_GETDEFAULT:
            SetTwainString(setup->FileName, m_model.defaultFileName);
            setup->Format = TWFF_BMP;
            return TWRC_SUCCESS;
        default:  // MSG_SET
            m_fileName = TwainString(setup->FileName);
            m_fileFormat = setup->Format;
            return TWRC_SUCCESS;
    }
}

// Reading the status does not reset it; the condition stays until a later failure overwrites it.
TW_UINT16 DataSource::Status(pTW_IDENTITY, TW_UINT16, TW_MEMREF data) {
    if (data == nullptr) return Fail(TWCC_BADVALUE);
    auto* status = static_cast<pTW_STATUS>(data);
    std::lock_guard lock(m_mutex);
    status->ConditionCode = m_condition;
    status->Reserved = 0;
    return TWRC_SUCCESS;
}

TW_UINT16 DataSource::XferGroup(pTW_IDENTITY, TW_UINT16, TW_MEMREF data) {
    if (data == nullptr) return Fail(TWCC_BADVALUE);
    *static_cast<TW_UINT32*>(data) = DG_IMAGE;
    return TWRC_SUCCESS;
}

// Sizes come from the last image held, not m_image, so they remain valid after NativeXfer has
// emptied it. The pixel description is fixed: one 8-bit palette sample per pixel, uncompressed.
TW_UINT16 DataSource::ImageInfo(pTW_IDENTITY, TW_UINT16, TW_MEMREF data) {
    if (data == nullptr) return Fail(TWCC_BADVALUE);
    auto* info = static_cast<pTW_IMAGEINFO>(data);
    std::lock_guard lock(m_mutex);
    info->XResolution = m_capabilities.XResolution();
    info->YResolution = m_capabilities.YResolution();
    info->ImageWidth = static_cast<TW_INT32>(m_lastWidth);
    info->ImageLength = static_cast<TW_INT32>(m_lastHeight);
    info->SamplesPerPixel = 1;
    std::fill(std::begin(info->BitsPerSample), std::end(info->BitsPerSample), TW_INT16{8});
    info->BitsPerPixel = 8;
    info->Planar = FALSE_TW;
    info->PixelType = TWPT_PALETTE;
    info->Compression = TWCP_NONE;
    return TWRC_SUCCESS;
}

// MSG_SET is accepted and ignored, even with null data. GET and GETDEFAULT only set the document,
// page and frame numbers to 1, leaving the frame untouched.
TW_UINT16 DataSource::ImageLayout(pTW_IDENTITY, TW_UINT16 msg, TW_MEMREF data) {
    if (msg == MSG_SET) {
        return TWRC_SUCCESS;
    }
    if (data == nullptr) return Fail(TWCC_BADVALUE);
    auto* layout = static_cast<pTW_IMAGELAYOUT>(data);
    layout->DocumentNumber = 1;
    layout->PageNumber = 1;
    layout->FrameNumber = 1;
    return TWRC_SUCCESS;
}

// A pending cancel returns TWRC_CANCEL, moves to Transferring and keeps the image. An empty image
// fails without setting a condition. Otherwise the image is moved out under the lock, and its rows
// are reversed afterwards on the local copy without holding the lock.
TW_UINT16 DataSource::NativeXfer(pTW_IDENTITY, TW_UINT16, TW_MEMREF data) {
    if (data == nullptr) return Fail(TWCC_BADVALUE);
    DibImage image;
    {
        std::lock_guard lock(m_mutex);
        if (m_cancelPending) {
            m_cancelPending = false;
            m_state = State::Transferring;
            return TWRC_CANCEL;
        }
        if (m_image.Empty()) {
            return TWRC_FAILURE;
        }
        image = std::move(m_image);
        SetImageLocked({});
        m_state = State::Transferring;
    }
    image.ReverseRows();
    // From here the application owns the block and frees it.
    *static_cast<TW_HANDLE*>(data) = image.Release();
    return TWRC_XFERDONE;
}

// Sends the rows in chunks that fit the buffer. For example, with a stride of 1000, a 65536-byte
// buffer inside the limits and a height of 150, rowsPerBuffer is 65. The calls then send rows 0–64
// and 65–129 with TWRC_SUCCESS, then min(65, 20) = 20 rows with TWRC_XFERDONE.
TW_UINT16 DataSource::MemXfer(pTW_IDENTITY, TW_UINT16, TW_MEMREF data) {
    if (data == nullptr) return Fail(TWCC_BADVALUE);
    auto* xfer = static_cast<pTW_IMAGEMEMXFER>(data);
    std::lock_guard lock(m_mutex);
    const TW_UINT32 length = xfer->Memory.Length;
    if (length < kMinMemBuffer || length > kMaxMemBuffer || m_image.Empty() ||
        xfer->Memory.TheMem == nullptr) {
        m_condition = TWCC_BADVALUE;
        return TWRC_FAILURE;
    }
    const std::uint32_t stride = m_image.Stride();
    const std::uint32_t rowsPerBuffer = length / stride;
    // Fails when one row does not fit the buffer, for example a stride above the buffer length.
    if (rowsPerBuffer == 0) {
        m_condition = TWCC_BADVALUE;
        return TWRC_FAILURE;
    }
    const std::uint32_t rows = std::min(rowsPerBuffer, m_image.Height() - m_rowsSent);
    xfer->Compression = TWCP_NONE;
    xfer->BytesPerRow = stride;
    xfer->Columns = stride;
    xfer->XOffset = 0;
    xfer->YOffset = m_rowsSent;
    xfer->Rows = rows;
    xfer->BytesWritten = stride * rows;
    // Handles are plain pointers here: TWMF_POINTER and TWMF_HANDLE are filled alike.
    std::memcpy(xfer->Memory.TheMem, m_image.Row(m_rowsSent), std::size_t{stride} * rows);
    if (m_rowsSent + rows < m_image.Height()) {
        m_rowsSent += rows;
        m_state = State::Transferring;
        return TWRC_SUCCESS;
    }
    // Done, and the image stays pending (the pending count still says 1): ready again.
    m_rowsSent = 0;
    m_state = State::TransferReady;
    return TWRC_XFERDONE;
}

// Writes the pending image with WriteBmpFile to the stored file name; the stored format is not
// consulted. The state is not changed here, so the source stays TransferReady.
TW_UINT16 DataSource::FileXfer(pTW_IDENTITY, TW_UINT16, TW_MEMREF) {
    std::lock_guard lock(m_mutex);
    // The image stays: the file transfer neither forgets it nor looks at the cancel flag.
    if (m_image.Empty() || !WriteBmpFile(m_image, m_fileName)) {
        m_condition = TWCC_OPERATIONERROR;
        return TWRC_FAILURE;
    }
    // The image stays pending, so the source stays ready to hand it out again.
    return TWRC_XFERDONE;
}

// Builds all 256 entries from the colour of the last image, with each entry's Channel set to its
// index. MSG_RESET is accepted and changes nothing.
TW_UINT16 DataSource::Palette8(pTW_IDENTITY, TW_UINT16 msg, TW_MEMREF data) {
    if (msg == MSG_RESET) {
        return TWRC_SUCCESS;
    }
    if (data == nullptr) return Fail(TWCC_BADVALUE);
    auto* palette = static_cast<pTW_PALETTE8>(data);
    std::lock_guard lock(m_mutex);
    palette->NumColors = 256;
    palette->PaletteType = TWPA_RGB;
    for (int i = 0; i < 256; ++i) {
        const Rgb rgb = PaletteEntry(m_lastImageColour, i);
        palette->Colors[i] = {static_cast<TW_UINT8>(i), rgb.red, rgb.green, rgb.blue};
    }
    return TWRC_SUCCESS;
}

}  // namespace deskmate::twain
