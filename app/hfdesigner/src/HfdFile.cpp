/*
 * Turns a document into the bytes of a header/footer file and reads items back from one. Writing
 * fills the fixed record with the date placement and encodes the rendered header and footer strips
 * into their pixel blocks. When the document has items, one component record per item follows from
 * kItemsOffset. Reading skips to those records, converts their board coordinates back to screen
 * units and appends the items to the document. Both directions convert with the document's screen
 * width.
 */
#include "hfdesigner/HfdFile.h"

#include <QFile>
#include <algorithm>
#include <climits>
#include <string_view>

#include "hfdesigner/Conversions.h"
#include "hfdesigner/DateSample.h"
#include "hfdesigner/ItemRecord.h"
#include "hfdesigner/StripRenderer.h"
#include "hfdesigner/THeaderParam.h"
#include "platform/FileWriter.h"
#include "platform/UserFile.h"

namespace deskmate::hfdesigner {
namespace {

// Only the first date item feeds the record; with none, the date fields stay as THeaderParam was
// constructed.
void FillDateFields(const HfDocument& document, THeaderParam& param) {
    const int index = document.FirstDateIndex();
    if (index < 0) {
        return;
    }
    const TImageListItem& date = document.At(static_cast<std::size_t>(index));
    const int w = document.ScreenWidth();
    const int areaHeight = document.AreaScreenHeight(date.ParentType);
    const std::uint8_t area = date.ParentType == TParentType::ptyFooter
                                  ? THeaderParam::kDateInFooter
                                  : THeaderParam::kDateInHeader;
    const auto left = static_cast<std::uint32_t>(ScreenToBoard(date.Left, w));
    // Items read from a foreign file may carry any bounds; keep the arithmetic in range.
    const long long gap = std::clamp<long long>(
        static_cast<long long>(areaHeight) - date.Height - date.Top, INT_MIN, INT_MAX);
    // The record stores the distance from the item's bottom edge to the bottom of its area. With
    // an area 100 units high, Top 60 and Height 30, the gap is 10 screen units before conversion
    // to board dots.
    const auto bottom = static_cast<std::uint32_t>(ScreenToBoard(static_cast<int>(gap), w));
    param.SetDate(area, static_cast<std::uint8_t>(document.DateFormat()), bottom, left);
}

}  // namespace

std::vector<std::uint8_t> BuildHfdFile(HfDocument& document) {
    THeaderParam param;
    FillDateFields(document, param);

    const Strips strips = RenderStrips(document);
    param.EncodeStrip(strips.header, param.HeaderPixels());
    param.EncodeStrip(strips.footer, param.FooterPixels());

    // The file starts zero-filled up to kBlocksEnd, so bytes not covered by the record or the
    // blocks stay zero.
    std::vector<std::uint8_t> file(kBlocksEnd, 0);
    std::copy(param.Record().begin(), param.Record().end(), file.begin());
    std::copy(param.HeaderPixels().begin(), param.HeaderPixels().end(),
              file.begin() + param.HeaderBlockOffset());
    std::copy(param.FooterPixels().begin(), param.FooterPixels().end(),
              file.begin() + param.FooterBlockOffset());

    // A document without items ends after the pixel blocks; ReadHfdItems reads no items from a
    // file that is not longer than kItemsOffset.
    if (document.Empty()) {
        return file;
    }
    file.resize(kItemsOffset, 0);
    const int w = document.ScreenWidth();
    for (std::size_t i = 0; i < document.Count(); ++i) {
        TImageListItem& item = document.At(i);
        // Board coordinates are recomputed from screen ones on every save and are stored back into
        // the document's own items before each record is written.
        item.ImageLeft = ScreenToBoard(item.Left, w);
        item.ImageTop = ScreenToBoard(item.Top, w);
        item.ImageWidth = ScreenToBoard(item.Width, w);
        item.ImageHeight = ScreenToBoard(item.Height, w);
        WriteItemRecord(item, file);
    }
    return file;
}

HfdResult WriteHfdFile(HfDocument& document, const QString& path) {
    const std::vector<std::uint8_t> bytes = BuildHfdFile(document);
    HfdResult result;
    platform::FileWriter file(std::filesystem::path(QFile::encodeName(path).toStdString()));
    if (!file.Open()) {
        result.ok = false;
        result.error = "Cannot create file \"" + path.toStdString() + "\". " + file.Reason();
        return result;
    }
    const std::string_view contents(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // A failed Write skips Commit. Either failure gives the same message with the writer's reason.
    if (!file.Write(contents) || !file.Commit()) {
        result.ok = false;
        result.error = "Cannot write file \"" + path.toStdString() + "\". " + file.Reason();
    }
    return result;
}

// A file no longer than kItemsOffset has no item records, which counts as a successful read of
// zero items.
HfdResult ReadHfdItems(HfDocument& document, std::span<const std::uint8_t> file) {
    HfdResult result;
    if (file.size() <= kItemsOffset) {
        return result;
    }
    ItemRecords records = ReadItemRecords(file.subspan(kItemsOffset));
    const int w = document.ScreenWidth();
    // Items read before a broken record are still appended, and the result then also reports the
    // error.
    for (auto& item : records.items) {
        item->Left = BoardToScreen(item->ImageLeft, w);
        item->Top = BoardToScreen(item->ImageTop, w);
        item->Width = BoardToScreen(item->ImageWidth, w);
        item->Height = BoardToScreen(item->ImageHeight, w);
        // Every loaded item is set to stretch, whatever its record said.
        item->Stretch = true;
        // Items whose width and height both convert to 0 are dropped and not counted in itemsRead.
        if (item->Width == 0 && item->Height == 0) {
            continue;
        }
        // Date items get a sample picture drawn at their converted screen size.
        if (item->type == TType::tyDate) {
            DrawDateSample(*item);
        }
        document.Append(std::move(item));
        ++result.itemsRead;
    }
    if (!records.Ok()) {
        result.ok = false;
        // The reported offset counts from the start of the file: kItemsOffset plus the offset
        // within the item records.
        result.error = records.error + " (at offset " +
                       std::to_string(kItemsOffset + records.errorOffset) + ")";
    }
    return result;
}

HfdResult ReadHfdItems(HfDocument& document, const QString& path) {
    // Header/footer files are a few hundred kilobytes; a larger one is not read into memory.
    const platform::UserFileBytes file = platform::ReadUserFile(
        QFile::encodeName(path).toStdString(), static_cast<std::size_t>(kMaxHfdFileBytes));
    // A file larger than kMaxHfdFileBytes is refused before any parsing, with its own message.
    if (!file.Ok()) {
        HfdResult result;
        result.ok = false;
        result.error = "Cannot open file \"" + path.toStdString() + "\". ";
        if (file.status == platform::UserFileBytes::Status::TooLarge) {
            result.error += "The file is too large for a header/footer file (more than " +
                            std::to_string(kMaxHfdFileBytes) + " bytes).";
        } else {
            result.error += file.error + ".";
        }
        return result;
    }
    HfdResult result = ReadHfdItems(document, std::span<const std::uint8_t>(file.bytes));
    if (!result.ok) {
        // The path is prefixed only on failure, because the inner read has no path to name.
        result.error = path.toStdString() + ": " + result.error;
    }
    return result;
}

}  // namespace deskmate::hfdesigner
