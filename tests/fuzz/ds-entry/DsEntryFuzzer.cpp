// libFuzzer entry for DS_Entry with capability containers of any shape. The input is a list of
// calls: which triplet, which capability, which container form, its item type and its bytes.
// Every container is allocated exactly as large as its form and item type make it, so a source
// that reads past what the item type holds is caught. Containers the source answers are freed
// as an application frees them.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "twain/CapabilityTable.h"
#include "twaindsm/twain.h"

extern "C" TW_UINT16 DS_Entry(pTW_IDENTITY origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                              TW_MEMREF data);

namespace {

TW_IDENTITY g_application{};

constexpr TW_UINT16 kCapabilities[] = {CAP_XFERCOUNT,      CAP_SUPPORTEDCAPS, CAP_UICONTROLLABLE,
                                       ICAP_COMPRESSION,   ICAP_PLANARCHUNKY, ICAP_PHYSICALHEIGHT,
                                       ICAP_PHYSICALWIDTH, ICAP_PIXELFLAVOR,  ICAP_BITDEPTH,
                                       ICAP_BITORDER,      ICAP_PIXELTYPE,    ICAP_UNITS,
                                       ICAP_XFERMECH,      ICAP_XRESOLUTION,  ICAP_YRESOLUTION,
                                       CAP_ENABLEDSUIONLY, CAP_INDICATORS,    ICAP_SUPPORTEDSIZES};
constexpr TW_UINT16 kMessages[] = {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT, MSG_RESET, MSG_SET};
constexpr TW_UINT16 kForms[] = {TWON_ONEVALUE, TWON_ENUMERATION, TWON_ARRAY, TWON_RANGE,
                                TWON_DONTCARE16};

// Bytes one item of `type` takes, as the source's capability table counts them. A type the
// table refuses still gets the four bytes a ONEVALUE's Item field has.
std::size_t ItemTypeSize(TW_UINT16 type) {
    const std::size_t bytes = deskmate::twain::CapabilityTable::ContainerItemBytes(type);
    return bytes != 0 ? bytes : 4;
}

class Input {
  public:
    explicit Input(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    bool Empty() const { return m_bytes.empty(); }
    std::uint8_t U8() {
        if (m_bytes.empty()) return 0;
        const std::uint8_t v = m_bytes[0];
        m_bytes = m_bytes.subspan(1);
        return v;
    }
    std::uint16_t U16() { return static_cast<std::uint16_t>(U8() | (U8() << 8)); }
    void Fill(std::uint8_t* out, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) out[i] = U8();
    }

  private:
    std::span<const std::uint8_t> m_bytes;
};

// A container of `form`: the header fields from the input, the item list as long as the input
// says (bounded), nothing more.
void* MakeContainer(Input& in, TW_UINT16 form, TW_UINT16 itemType) {
    const std::size_t itemSize = ItemTypeSize(itemType);
    std::size_t size = 0;
    switch (form) {
        case TWON_ONEVALUE:
            size = offsetof(TW_ONEVALUE, Item) + itemSize;
            break;
        case TWON_ENUMERATION:
            size = offsetof(TW_ENUMERATION, ItemList) + itemSize * (in.U8() % 8);
            break;
        case TWON_ARRAY:
            size = offsetof(TW_ARRAY, ItemList) + itemSize * (in.U8() % 8);
            break;
        default:
            size = in.U8() % 64;
            break;
    }
    auto* bytes = static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
    in.Fill(bytes, size);
    if (size >= 2) std::memcpy(bytes, &itemType, 2);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_application.Id = 1;
    TW_IDENTITY source{};
    source.Id = 2;
    return DS_Entry(&g_application, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source) == TWRC_SUCCESS
               ? 0
               : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Every input starts from the defaults.
    for (const TW_UINT16 code : kCapabilities) {
        TW_CAPABILITY reset{code, TWON_DONTCARE16, nullptr};
        if (DS_Entry(&g_application, DG_CONTROL, DAT_CAPABILITY, MSG_RESET, &reset) == TWRC_SUCCESS)
            std::free(reset.hContainer);
    }
    Input in(std::span(data, size));
    for (int call = 0; call < 16 && !in.Empty(); ++call) {
        const std::uint8_t choice = in.U8();
        const TW_UINT16 msg = kMessages[choice % std::size(kMessages)];
        const std::uint8_t capChoice = in.U8();
        const TW_UINT16 cap = capChoice < std::size(kCapabilities)
                                  ? kCapabilities[capChoice]
                                  : static_cast<TW_UINT16>(in.U16());
        const TW_UINT16 form = kForms[in.U8() % std::size(kForms)];
        const std::uint8_t typeChoice = in.U8();
        const TW_UINT16 itemType = typeChoice < 16 ? typeChoice : in.U16();

        TW_CAPABILITY capability{cap, form, nullptr};
        void* given = nullptr;
        if (msg == MSG_SET) {
            given = MakeContainer(in, form, itemType);
            capability.hContainer = given;
        }
        const TW_UINT16 rc = DS_Entry(&g_application, DG_CONTROL, DAT_CAPABILITY, msg, &capability);
        if (msg != MSG_SET && rc == TWRC_SUCCESS) std::free(capability.hContainer);
        std::free(given);

        TW_STATUS status{};
        DS_Entry(&g_application, DG_CONTROL, DAT_STATUS, MSG_GET, &status);
    }
    return 0;
}
