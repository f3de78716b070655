// Capabilities set by an application: containers of the wrong size or values the source cannot
// work with are refused and change nothing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "twain/CapabilityTable.h"

namespace deskmate::twain {
namespace {

// Copies a TW_FIX32 with the given whole part and a zero fraction into the 32-bit item of a
// one-value container.
TW_UINT32 Fix32Item(TW_INT16 whole) {
    const TW_FIX32 fix{whole, 0};
    TW_UINT32 item = 0;
    std::memcpy(&item, &fix, sizeof fix);
    return item;
}

// The one-value container lives on the stack, and its address goes in as hContainer.
CapabilityResult Set(CapabilityTable& table, TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 item) {
    TW_ONEVALUE one{itemType, item};
    TW_CAPABILITY capability{cap, TWON_ONEVALUE, &one};
    return table.Handle(MSG_SET, capability);
}

// Reads a capability's current value and releases the container that the table hands back with
// std::free.
TW_UINT32 Current(CapabilityTable& table, TW_UINT16 cap) {
    TW_CAPABILITY capability{cap, TWON_DONTCARE16, nullptr};
    EXPECT_EQ(table.Handle(MSG_GETCURRENT, capability).returnCode, TWRC_SUCCESS);
    auto* one = static_cast<TW_ONEVALUE*>(capability.hContainer);
    const TW_UINT32 item = one->Item;
    std::free(one);
    return item;
}

TEST(CapabilityTable, SetRefusesContainersAndValuesTheCapabilityCannotTake) {
    const struct {
        const char* what;
        TW_UINT16 cap;
        TW_UINT16 itemType;
        TW_UINT32 item;
    } refused[] = {
        {"transfer mechanism 99", ICAP_XFERMECH, TWTY_UINT16, 99},
        {"resolution 0", ICAP_XRESOLUTION, TWTY_FIX32, 0},
        {"negative resolution", ICAP_YRESOLUTION, TWTY_FIX32, Fix32Item(-200)},
        {"one byte for a 16-bit capability", ICAP_XFERMECH, TWTY_UINT8, TWSX_MEMORY},
        {"16 bits for a 32-bit capability", ICAP_XRESOLUTION, TWTY_UINT16, 300},
        {"an unknown item type", ICAP_XFERMECH, 0x77, TWSX_FILE},
        {"bit order 7", ICAP_BITORDER, TWTY_UINT16, 7},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        CapabilityTable table;
        // Each refused case starts from a fresh table and records its default first.
        const TW_UINT32 before = Current(table, c.cap);
        const CapabilityResult result = Set(table, c.cap, c.itemType, c.item);
        EXPECT_EQ(result.returnCode, TWRC_FAILURE);
        EXPECT_EQ(result.condition, TWCC_BADVALUE);
        // A refused set must leave the current value exactly as it was.
        EXPECT_EQ(Current(table, c.cap), before);
    }

    // Accepted sets run on one table, so each later set overwrites an earlier value.
    CapabilityTable table;
    EXPECT_EQ(Set(table, ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY).returnCode, TWRC_SUCCESS);
    EXPECT_EQ(Current(table, ICAP_XFERMECH), TWSX_MEMORY);
    EXPECT_EQ(Set(table, ICAP_XRESOLUTION, TWTY_FIX32, Fix32Item(300)).returnCode, TWRC_SUCCESS);
    EXPECT_EQ(Current(table, ICAP_XRESOLUTION), Fix32Item(300));
    // A wider container than the capability's type is read as the capability's type.
    EXPECT_EQ(Set(table, ICAP_XFERMECH, TWTY_UINT32, TWSX_FILE).returnCode, TWRC_SUCCESS);
    EXPECT_EQ(Current(table, ICAP_XFERMECH), TWSX_FILE);
}

}  // namespace
}  // namespace deskmate::twain
