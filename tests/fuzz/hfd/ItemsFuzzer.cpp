// libFuzzer entry for the items-section reader: any bytes must read without a crash or an
// allocation beyond what they hold, and whatever items were read must write back to records
// that read as the same items. A GUI application on the offscreen platform runs, so date items
// are drawn as the designer draws them.

#include <stdlib.h>

#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "hfdesigner/HfdFile.h"
#include "hfdesigner/ItemRecord.h"

using namespace deskmate::hfdesigner;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const ItemRecords records = ReadItemRecords(input);
    if (!records.Ok() && records.errorOffset > size) {
        std::abort();
    }

    std::vector<std::uint8_t> again;
    for (const auto& item : records.items) {
        WriteItemRecord(*item, again);
    }
    const ItemRecords back = ReadItemRecords(again);
    if (!back.Ok() || back.items.size() != records.items.size()) {
        std::abort();
    }
    for (std::size_t i = 0; i < back.items.size(); ++i) {
        if (!(*back.items[i] == *records.items[i])) {
            std::abort();
        }
    }

    // The same bytes as the items section of a file, through the document reader.
    // Kept between runs: a fresh 288 KiB buffer per input costs more than the reading.
    static std::vector<std::uint8_t> file;
    file.assign(kItemsOffset, 0);
    file.insert(file.end(), input.begin(), input.end());
    HfDocument document(750);
    ReadHfdItems(document, file);
    return 0;
}
