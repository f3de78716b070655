#pragma once
// An item's persisted form: one component record of the VCL binary component stream ("TPF0",
// class "TImageListItem", empty name, the stored properties, two end markers). The same form is
// used in the items section of a header/footer file and for the designer's undo copies.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "hfdesigner/TImageListItem.h"

namespace deskmate::hfdesigner {

// Appends the record of `item` to `out`: properties in their fixed order, defaults left out,
// integers in their smallest form. Bounds are written as they are (screen pixels).
void WriteItemRecord(const TImageListItem& item, std::vector<std::uint8_t>& out);

// Records read from a sequence of item records, in order. When a record cannot be read, the
// items before it are kept, `error` says why and `errorOffset` where (from the start of the
// data), and reading stopped there.
struct ItemRecords {
    std::vector<std::unique_ptr<TImageListItem>> items;
    std::string error;
    std::size_t errorOffset = 0;

    bool Ok() const { return error.empty(); }
};

// Reads records until the data ends. Bounds and properties come back exactly as stored.
ItemRecords ReadItemRecords(std::span<const std::uint8_t> data);

}  // namespace deskmate::hfdesigner
