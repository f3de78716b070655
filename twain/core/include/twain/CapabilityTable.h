#pragma once
// The capabilities a source reports, with their containers, defaults and the rules of
// MSG_GET / MSG_GETCURRENT / MSG_GETDEFAULT / MSG_RESET / MSG_SET. The values set are only
// reported back; the delivered image is always 8 bits with a palette.
//
// Containers answered are malloc'd; the application frees hContainer with free().

#include <cstddef>
#include <cstdint>
#include <vector>

#include "twaindsm/twain.h"

namespace deskmate::twain {

struct CapabilityResult {
    TW_UINT16 returnCode = TWRC_SUCCESS;
    TW_UINT16 condition = TWCC_SUCCESS;  // meaningful when returnCode is TWRC_FAILURE
};

class CapabilityTable {
  public:
    CapabilityTable();

    // Every current value back to its default (library load).
    void ResetAll();
    CapabilityResult Handle(TW_UINT16 msg, TW_CAPABILITY& capability);

    TW_FIX32 XResolution() const;
    TW_FIX32 YResolution() const;

    // The 18 codes of CAP_SUPPORTEDCAPS, in the order answered.
    static const std::vector<TW_UINT16>& SupportedCodes();

    // Bytes an item of `itemType` takes in a container an application made; 0 for types no
    // capability of ours can take (MSG_SET refuses those).
    static std::size_t ContainerItemBytes(TW_UINT16 itemType);

  private:
    enum class GetForm { OneValue, Enumeration, Array };
    enum class SetRule { Any, Rejected, OnlyDefault, AcceptedNotStored };
    enum class ResetRule { Copies, AnswersOnly, Rejected };

    struct Capability {
        TW_UINT16 code = 0;
        TW_UINT16 itemType = TWTY_UINT16;
        TW_UINT32 defaultValue = 0;  // as a ONEVALUE's Item holds it
        GetForm getForm = GetForm::OneValue;
        SetRule setRule = SetRule::Rejected;
        ResetRule resetRule = ResetRule::Rejected;
        TW_UINT32 current = 0;
    };

    Capability* Find(TW_UINT16 code);
    const Capability* Find(TW_UINT16 code) const;
    CapabilityResult Get(const Capability& cap, TW_CAPABILITY& out) const;
    CapabilityResult Set(Capability& cap, const TW_CAPABILITY& in);

    std::vector<Capability> m_caps;
};

}  // namespace deskmate::twain
