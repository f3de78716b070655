#pragma once
// The TWAIN side of a data source: identity, the triplets it answers, capabilities, pending
// transfers and the three transfers. DS_Entry routes each triplet to one handler here.
//
// Threads: triplets arrive on the application's thread. The acquisition window's host calls
// (image delivered, notifications) may come from the board's threads; the image and the flags
// they touch are guarded by one lock, never held while the manager is called.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "twain/AcquisitionHost.h"
#include "twain/AcquisitionWindow.h"
#include "twain/CapabilityTable.h"
#include "twain/DibImage.h"
#include "twain/ManagerLink.h"
#include "twain/SourceModel.h"
#include "twaindsm/twain.h"

namespace deskmate::twain {

inline constexpr TW_UINT32 kMinMemBuffer = 8192;
inline constexpr TW_UINT32 kMaxMemBuffer = 262144;
inline constexpr TW_UINT32 kPreferredMemBuffer = 65536;

class DataSource final : public AcquisitionHost {
  public:
    // Library load: identity filled, capabilities and file setup at their defaults, no image,
    // the manager looked up. `createWindow` makes the acquisition window at each MSG_ENABLEDS.
    DataSource(const SourceModel& model, AcquisitionWindowFactory createWindow);
    // Library unload: the window destroyed, the image forgotten, the manager released.
    ~DataSource();
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;

    TW_UINT16 Entry(pTW_IDENTITY origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                    TW_MEMREF data);

    // AcquisitionHost
    void DeliverImage(DibImage image) override;
    void AnnounceTransferReady() override;
    void RequestClose() override;
    void SetCancelPending() override;
    const SourceModel& Model() const override { return m_model; }

    // The source's TWAIN states (the numbers are TWAIN's own). A triplet outside the states it
    // belongs to fails with TWCC_SEQERROR and changes nothing.
    enum class State : std::uint8_t {
        Loaded = 3,         // not opened
        Opened = 4,         // MSG_OPENDS
        Enabled = 5,        // MSG_ENABLEDS: the acquisition window is up
        TransferReady = 6,  // MSG_XFERREADY announced, an image pending
        Transferring = 7,   // a native transfer done, or a memory transfer under way
    };

  private:
    using Handler = TW_UINT16 (DataSource::*)(pTW_IDENTITY origin, TW_UINT16 msg, TW_MEMREF data);
    struct Triplet {
        TW_UINT32 dg;
        TW_UINT16 dat;
        TW_UINT16 msg;
        std::uint8_t states;  // bit (1 << state) for each state the triplet belongs to
        Handler handler;
    };
    static const Triplet kTriplets[];

    TW_UINT16 Fail(TW_UINT16 condition);
    void Announce(TW_UINT16 msg);
    TW_UINT16 ProcessEvent(TW_MEMREF data);

    TW_UINT16 IdentityGet(pTW_IDENTITY, TW_UINT16, TW_MEMREF data);
    TW_UINT16 OpenDs(pTW_IDENTITY origin, TW_UINT16, TW_MEMREF data);
    TW_UINT16 CloseDs(pTW_IDENTITY, TW_UINT16, TW_MEMREF);
    TW_UINT16 EnableDs(pTW_IDENTITY, TW_UINT16, TW_MEMREF);
    TW_UINT16 DisableDs(pTW_IDENTITY, TW_UINT16, TW_MEMREF);
    TW_UINT16 EnableDsUiOnly(pTW_IDENTITY, TW_UINT16, TW_MEMREF);
    TW_UINT16 Capability(pTW_IDENTITY, TW_UINT16 msg, TW_MEMREF data);
    TW_UINT16 PendingXfers(pTW_IDENTITY, TW_UINT16 msg, TW_MEMREF data);
    TW_UINT16 SetupMemXfer(pTW_IDENTITY, TW_UINT16, TW_MEMREF data);
    TW_UINT16 SetupFileXfer(pTW_IDENTITY, TW_UINT16 msg, TW_MEMREF data);
    TW_UINT16 Status(pTW_IDENTITY, TW_UINT16, TW_MEMREF data);
    TW_UINT16 XferGroup(pTW_IDENTITY, TW_UINT16, TW_MEMREF data);
    TW_UINT16 ImageInfo(pTW_IDENTITY, TW_UINT16, TW_MEMREF data);
    TW_UINT16 ImageLayout(pTW_IDENTITY, TW_UINT16 msg, TW_MEMREF data);
    TW_UINT16 NativeXfer(pTW_IDENTITY, TW_UINT16, TW_MEMREF data);
    TW_UINT16 MemXfer(pTW_IDENTITY, TW_UINT16, TW_MEMREF data);
    TW_UINT16 FileXfer(pTW_IDENTITY, TW_UINT16, TW_MEMREF);
    TW_UINT16 Palette8(pTW_IDENTITY, TW_UINT16 msg, TW_MEMREF data);

    // Replaces the image (or forgets it); callers hold m_mutex.
    void SetImageLocked(DibImage image);
    // Callers hold m_mutex.
    bool AtLeast(State state) const { return m_state >= state; }

    const SourceModel& m_model;
    AcquisitionWindowFactory m_createWindow;
    ManagerLink m_manager;
    CapabilityTable m_capabilities;
    std::unique_ptr<AcquisitionWindow> m_window;

    std::mutex m_mutex;  // guards everything below
    TW_IDENTITY m_identity{};
    TW_IDENTITY m_application{};
    State m_state = State::Loaded;
    DibImage m_image;
    bool m_lastImageColour = false;
    std::uint32_t m_lastWidth = 0;
    std::uint32_t m_lastHeight = 0;
    bool m_cancelPending = false;
    std::uint32_t m_rowsSent = 0;
    TW_UINT16 m_condition = TWCC_SUCCESS;
    std::string m_fileName;
    TW_UINT16 m_fileFormat = TWFF_BMP;
};

}  // namespace deskmate::twain
