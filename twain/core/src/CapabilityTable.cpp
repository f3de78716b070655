/*
 * Holds the data source's capabilities and answers an application's capability messages about
 * them. Each table row fixes a capability's item type, its default, the container form MSG_GET
 * answers with, and its MSG_SET and MSG_RESET rules; only the current value changes. Handle finds
 * the row and dispatches the message. Answers are newly calloc'd containers placed in the caller's
 * TW_CAPABILITY. Set takes a value only from a one-value container whose item type is wide enough
 * and whose value passes the per-capability check.
 */
#include "twain/CapabilityTable.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace deskmate::twain {
namespace {

// Packs a whole-number TW_FIX32 into the 32-bit item slot byte for byte, so 200 is stored as Whole
// 200, Frac 0, and ItemFix32 unpacks it unchanged.
TW_UINT32 Fix32Item(TW_INT16 whole) {
    const TW_FIX32 fix{whole, 0};
    TW_UINT32 item = 0;
    std::memcpy(&item, &fix, sizeof fix);
    return item;
}

TW_FIX32 ItemFix32(TW_UINT32 item) {
    TW_FIX32 fix{};
    std::memcpy(&fix, &item, sizeof fix);
    return fix;
}

// The width of an item as this table stores it: each capability here is either FIX32 (4 bytes) or
// a 16-bit UINT16 or BOOL.
std::size_t ItemSize(TW_UINT16 itemType) {
    return itemType == TWTY_FIX32 ? 4 : 2;
}

// Whether `value` (as the capability's type holds it) is one the source can work with. A value
// out of range would be stored and answered back as if the source used it.
bool Accepts(TW_UINT16 code, TW_UINT32 value) {
    switch (code) {
        case ICAP_XFERMECH:
            return value == TWSX_NATIVE || value == TWSX_FILE || value == TWSX_MEMORY;
        case ICAP_XRESOLUTION:
        case ICAP_YRESOLUTION: {
            const TW_FIX32 fix = ItemFix32(value);
            // Resolutions must be above zero. Whole 0 with a nonzero Frac, such as 0.5, passes; 0
            // and any negative Whole fail.
            return fix.Whole > 0 || (fix.Whole == 0 && fix.Frac > 0);
        }
        case ICAP_BITORDER:
            return value == TWBO_LSBFIRST || value == TWBO_MSBFIRST;
        case ICAP_PIXELFLAVOR:
            return value == TWPF_CHOCOLATE || value == TWPF_VANILLA;
        default:
            return true;
    }
}

// Items are packed at their own width, so a 16-bit item keeps only the low 16 bits of the value.
void StoreItem(TW_UINT8* list, std::size_t index, TW_UINT16 itemType, TW_UINT32 value) {
    if (itemType == TWTY_FIX32) {
        std::memcpy(list + 4 * index, &value, 4);
    } else {
        const auto v = static_cast<TW_UINT16>(value);
        std::memcpy(list + 2 * index, &v, 2);
    }
}

CapabilityResult Failure(TW_UINT16 condition) {
    return {TWRC_FAILURE, condition};
}

// On allocation failure nothing is written into `out`.
CapabilityResult AnswerOneValue(TW_UINT16 itemType, TW_UINT32 value, TW_CAPABILITY& out) {
    auto* one = static_cast<TW_ONEVALUE*>(std::calloc(1, sizeof(TW_ONEVALUE)));
    if (one == nullptr) {
        return Failure(TWCC_LOWMEMORY);
    }
    one->ItemType = itemType;
    one->Item = value;
    out.ConType = TWON_ONEVALUE;
    out.hContainer = one;
    return {};
}

}  // namespace

// Gives the number of bytes an incoming container's item type holds. Types not listed give 0,
// which Set refuses.
std::size_t CapabilityTable::ContainerItemBytes(TW_UINT16 itemType) {
    switch (itemType) {
        case TWTY_INT8:
        case TWTY_UINT8:
            return 1;
        case TWTY_INT16:
        case TWTY_UINT16:
        case TWTY_BOOL:
            return 2;
        case TWTY_INT32:
        case TWTY_UINT32:
        case TWTY_FIX32:
            return 4;
        default:
            return 0;
    }
}

CapabilityTable::CapabilityTable() {
    using G = GetForm;
    using S = SetRule;
    using R = ResetRule;
    // The two resolutions and the physical width and height all default to Whole 200.
    const TW_UINT32 dpi200 = Fix32Item(200);
    // SetRule: Any stores a checked value, OnlyDefault accepts only the default, AcceptedNotStored
    // succeeds without a change, Rejected fails. ResetRule: Copies restores the default,
    // AnswersOnly answers the current value unchanged, Rejected fails.
    m_caps = {
        {CAP_XFERCOUNT, TWTY_UINT16, 1, G::OneValue, S::Any, R::Copies},
        {ICAP_COMPRESSION, TWTY_UINT16, TWCP_NONE, G::OneValue, S::Rejected, R::Rejected},
        {ICAP_PIXELTYPE, TWTY_UINT16, TWPT_PALETTE, G::OneValue, S::OnlyDefault, R::Copies},
        {ICAP_UNITS, TWTY_UINT16, TWUN_INCHES, G::OneValue, S::Any, R::Copies},
        {ICAP_XFERMECH, TWTY_UINT16, TWSX_NATIVE, G::Enumeration, S::Any, R::Copies},
        {CAP_SUPPORTEDCAPS, TWTY_UINT16, 0, G::Array, S::Rejected, R::Rejected},
        {CAP_INDICATORS, TWTY_BOOL, 1, G::OneValue, S::AcceptedNotStored, R::Rejected},
        {CAP_UICONTROLLABLE, TWTY_BOOL, 0, G::OneValue, S::Rejected, R::Rejected},
        {CAP_ENABLEDSUIONLY, TWTY_BOOL, 1, G::OneValue, S::Rejected, R::Rejected},
        {ICAP_PHYSICALWIDTH, TWTY_FIX32, dpi200, G::OneValue, S::Rejected, R::Rejected},
        {ICAP_PHYSICALHEIGHT, TWTY_FIX32, dpi200, G::OneValue, S::Rejected, R::Rejected},
        {ICAP_XRESOLUTION, TWTY_FIX32, dpi200, G::Enumeration, S::Any, R::Copies},
        {ICAP_YRESOLUTION, TWTY_FIX32, dpi200, G::Enumeration, S::Any, R::Copies},
        {ICAP_BITORDER, TWTY_UINT16, TWBO_MSBFIRST, G::OneValue, S::Any, R::Copies},
        {ICAP_PIXELFLAVOR, TWTY_UINT16, TWPF_CHOCOLATE, G::OneValue, S::Any, R::Copies},
        {ICAP_PLANARCHUNKY, TWTY_UINT16, TWPC_CHUNKY, G::OneValue, S::Rejected, R::Rejected},
        {ICAP_SUPPORTEDSIZES, TWTY_UINT16, TWSS_A4LETTER, G::OneValue, S::OnlyDefault,
         R::AnswersOnly},
        {ICAP_BITDEPTH, TWTY_UINT16, 8, G::OneValue, S::Any, R::Copies},
    };
    // Every current value starts out as its default.
    ResetAll();
}

const std::vector<TW_UINT16>& CapabilityTable::SupportedCodes() {
    // Lists the same 18 codes as the table, built once and answered as the CAP_SUPPORTEDCAPS
    // array.
    static const std::vector<TW_UINT16> kCodes = {
        CAP_XFERCOUNT,     CAP_SUPPORTEDCAPS,   CAP_UICONTROLLABLE, ICAP_COMPRESSION,
        ICAP_PLANARCHUNKY, ICAP_PHYSICALHEIGHT, ICAP_PHYSICALWIDTH, ICAP_PIXELFLAVOR,
        ICAP_BITDEPTH,     ICAP_BITORDER,       ICAP_PIXELTYPE,     ICAP_UNITS,
        ICAP_XFERMECH,     ICAP_XRESOLUTION,    ICAP_YRESOLUTION,   CAP_ENABLEDSUIONLY,
        CAP_INDICATORS,    ICAP_SUPPORTEDSIZES};
    return kCodes;
}

void CapabilityTable::ResetAll() {
    for (Capability& cap : m_caps) {
        cap.current = cap.defaultValue;
    }
}

CapabilityTable::Capability* CapabilityTable::Find(TW_UINT16 code) {
    for (Capability& cap : m_caps) {
        if (cap.code == code) return &cap;
    }
    return nullptr;
}

const CapabilityTable::Capability* CapabilityTable::Find(TW_UINT16 code) const {
    // Delegates to the non-const lookup, which only reads the table.
    return const_cast<CapabilityTable*>(this)->Find(code);
}

TW_FIX32 CapabilityTable::XResolution() const {
    // Both resolution rows are always in the table built by the constructor, so Find does not
    // return null here.
    return ItemFix32(Find(ICAP_XRESOLUTION)->current);
}
TW_FIX32 CapabilityTable::YResolution() const {
    return ItemFix32(Find(ICAP_YRESOLUTION)->current);
}

CapabilityResult CapabilityTable::Handle(TW_UINT16 msg, TW_CAPABILITY& capability) {
    Capability* cap = Find(capability.Cap);
    if (cap == nullptr) {
        return Failure(TWCC_BADCAP);
    }
    // Only CAP_SUPPORTEDCAPS uses the array form, and it has no single current or default value to
    // answer.
    const bool isList = cap->getForm == GetForm::Array;
    switch (msg) {
        case MSG_GET:
            return Get(*cap, capability);
        case MSG_GETCURRENT:
            if (isList) return Failure(TWCC_BADCAP);
            return AnswerOneValue(cap->itemType, cap->current, capability);
        case MSG_GETDEFAULT:
            if (isList) return Failure(TWCC_BADCAP);
            return AnswerOneValue(cap->itemType, cap->defaultValue, capability);
        case MSG_RESET:
            if (cap->resetRule == ResetRule::Rejected) return Failure(TWCC_BADCAP);
            if (cap->resetRule == ResetRule::Copies) cap->current = cap->defaultValue;
            // The answer after a reset is the current value: the restored default for Copies, or
            // the unchanged value for AnswersOnly.
            return AnswerOneValue(cap->itemType, cap->current, capability);
        case MSG_SET:
            return Set(*cap, capability);
        default:
            return Failure(TWCC_BADCAP);
    }
}

CapabilityResult CapabilityTable::Get(const Capability& cap, TW_CAPABILITY& out) const {
    if (cap.getForm == GetForm::OneValue) {
        return AnswerOneValue(cap.itemType, cap.current, out);
    }
    // The lists answered are fixed: the enumerations name what the source offers with index 0
    // current and default, the array the supported capabilities.
    std::vector<TW_UINT32> items;
    // ICAP_XFERMECH lists all three mechanisms. The other enumerations, the two resolutions, list
    // only their default.
    if (cap.code == ICAP_XFERMECH) {
        items = {TWSX_NATIVE, TWSX_FILE, TWSX_MEMORY};
    } else if (cap.getForm == GetForm::Enumeration) {
        items = {cap.defaultValue};
    } else {
        items.assign(SupportedCodes().begin(), SupportedCodes().end());
    }
    // For example, the mechanisms need 3 × 2 = 6 list bytes, a resolution 1 × 4, and the array 18
    // × 2 = 36. The list is allocated right after the container's fixed fields and zero-filled by
    // calloc.
    const std::size_t listBytes = items.size() * ItemSize(cap.itemType);
    TW_UINT8* list = nullptr;
    void* container = nullptr;
    if (cap.getForm == GetForm::Enumeration) {
        auto* e = static_cast<TW_ENUMERATION*>(
            std::calloc(1, offsetof(TW_ENUMERATION, ItemList) + listBytes));
        if (e == nullptr) return Failure(TWCC_LOWMEMORY);
        e->ItemType = cap.itemType;
        e->NumItems = static_cast<TW_UINT32>(items.size());
        e->CurrentIndex = 0;
        e->DefaultIndex = 0;
        list = e->ItemList;
        container = e;
        out.ConType = TWON_ENUMERATION;
    } else {
        auto* a = static_cast<TW_ARRAY*>(std::calloc(1, offsetof(TW_ARRAY, ItemList) + listBytes));
        if (a == nullptr) return Failure(TWCC_LOWMEMORY);
        a->ItemType = cap.itemType;
        a->NumItems = static_cast<TW_UINT32>(items.size());
        list = a->ItemList;
        container = a;
        out.ConType = TWON_ARRAY;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        StoreItem(list, i, cap.itemType, items[i]);
    }
    out.hContainer = container;
    return {};
}

CapabilityResult CapabilityTable::Set(Capability& cap, const TW_CAPABILITY& in) {
    // A rejected capability fails before its container is looked at.
    if (cap.setRule == SetRule::Rejected) {
        return Failure(TWCC_BADCAP);
    }
    if (in.ConType != TWON_ONEVALUE || in.hContainer == nullptr) {
        return Failure(TWCC_BADVALUE);
    }
    // The container holds as many item bytes as its own item type says, no more: one whose
    // type is narrower than the capability's would be read past its end.
    const auto* one = static_cast<const TW_ONEVALUE*>(in.hContainer);
    const std::size_t given = ContainerItemBytes(one->ItemType);
    // A UINT16 container for a FIX32 capability is refused here. A wider container, such as UINT32
    // for a 16-bit capability, is accepted, and only its first two bytes are read below.
    if (given == 0 || given < ItemSize(cap.itemType)) {
        return Failure(TWCC_BADVALUE);
    }
    TW_UINT32 value = 0;
    if (cap.itemType == TWTY_FIX32) {
        std::memcpy(&value, &one->Item, 4);
    } else {
        TW_UINT16 low = 0;
        std::memcpy(&low, &one->Item, 2);
        value = low;
    }
    if (!Accepts(cap.code, value)) {
        return Failure(TWCC_BADVALUE);
    }
    switch (cap.setRule) {
        case SetRule::Any:
            cap.current = value;
            return {};
        case SetRule::OnlyDefault:
            // For example, setting ICAP_PIXELTYPE to anything but TWPT_PALETTE fails with
            // TWCC_CAPBADOPERATION; setting the default succeeds and changes nothing.
            if (value != cap.defaultValue) return Failure(TWCC_CAPBADOPERATION);
            return {};
        // CAP_INDICATORS lands here: its value is checked and accepted, but the current value
        // stays 1.
        case SetRule::AcceptedNotStored:
        case SetRule::Rejected:
            return {};
    }
    return {};
}

}  // namespace deskmate::twain
