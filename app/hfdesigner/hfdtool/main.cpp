// hfdtool: looks into header/footer files.
//   hfdtool info FILE            header record and the items with their properties
//   hfdtool render FILE OUT.png  the two strips as the board prints them (header above footer),
//                                decoded from the file's pixel blocks

#include <QImage>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "hfdesigner/HfTypes.h"
#include "hfdesigner/ItemRecord.h"
#include "hfdesigner/THeaderParam.h"
#include "imaging/PngWriter.h"
#include "platform/UserFile.h"

using namespace deskmate::hfdesigner;
namespace platform = deskmate::platform;

namespace {

// Exit status for a wrong command line, kept apart from 1, which means a file could not be read,
// decoded or written.
constexpr int kUsage = 2;

// The same bound as the designer's: hfdtool is pointed at files of unknown origin.
bool Load(const char* path, std::vector<std::uint8_t>& bytes) {
    platform::UserFileBytes file =
        platform::ReadUserFile(path, static_cast<std::size_t>(kMaxHfdFileBytes));
    if (!file.Ok()) {
        std::fprintf(stderr, "hfdtool: cannot open %s: %s\n", path, file.error.c_str());
        return false;
    }
    bytes = std::move(file.bytes);
    return true;
}

std::span<const std::uint8_t> Bytes(const std::vector<std::uint8_t>& bytes) {
    // A view into `bytes`; it is valid only while that vector lives and is not resized.
    return bytes;
}

// Writes text as a C-style literal: CR and LF as \r and \n, quote and backslash escaped, other
// control bytes as \xNN (a tab becomes \x09). Bytes of 0x80 and above pass through unchanged.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string ColorText(TColor color) {
    char text[16];
    // The cast shows system colours, which are negative as TColor, with their high byte, for
    // example -16777211 prints as 0xFF000005.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(color));
    return text;
}

// Reads the header record and refuses what is not a header/footer file, saying why.
bool ReadHeaderRecord(const char* path, std::span<const std::uint8_t> data, HeaderRecordFields& f) {
    // The length check comes first because the block check reads the offsets decoded here.
    if (!DecodeHeaderRecord(data, f)) {
        std::fprintf(stderr, "hfdtool: %s: shorter than the 33-byte header record\n", path);
        return false;
    }
    if (!StripBlocksInFile(data, f)) {
        std::fprintf(stderr,
                     "hfdtool: %s: not a header/footer file: a strip block lies beyond the end of "
                     "the file\n",
                     path);
        return false;
    }
    return true;
}

void PrintItem(std::size_t index, const TImageListItem& item) {
    std::printf("item %zu\n", index);
    std::printf("  Left %d  Top %d  Width %d  Height %d (screen pixels of the writer)\n", item.Left,
                item.Top, item.Width, item.Height);
    if (item.HasPicture()) {
        std::printf("  Picture TBitmap %d x %d, %zu bytes\n", item.Picture().width(),
                    item.Picture().height(), item.PictureData().size());
    } else {
        std::printf("  Picture none\n");
    }
    std::printf("  Stretch %s  Transparent %s  Selected %s\n", item.Stretch ? "true" : "false",
                item.Transparent ? "true" : "false", item.Selected ? "true" : "false");
    std::printf("  type %s  ParentType %s\n", TypeName(item.type), ParentTypeName(item.ParentType));
    std::printf("  text %s\n", Quoted(item.text).c_str());
    std::printf("  Color %s\n", ColorText(item.Color).c_str());
    std::printf("  ImageLeft %d  ImageTop %d  ImageWidth %d  ImageHeight %d (board dots)\n",
                item.ImageLeft, item.ImageTop, item.ImageWidth, item.ImageHeight);
    // Prints the style set as a list, with a comma only when both bits are set: [fsBold,fsItalic],
    // [fsItalic], or [] when neither is set.
    std::printf("  FontName %s  FontColor %s  FontSize %d  FontCharset %u  FontStyle [%s%s%s]\n",
                Quoted(item.FontName).c_str(), ColorText(item.FontColor).c_str(), item.FontSize,
                item.FontCharset, (item.FontStyle & fsBold) ? "fsBold" : "",
                (item.FontStyle & fsBold) && (item.FontStyle & fsItalic) ? "," : "",
                (item.FontStyle & fsItalic) ? "fsItalic" : "");
}

int Info(const char* path) {
    std::vector<std::uint8_t> bytes;
    if (!Load(path, bytes)) {
        return 1;
    }
    const auto data = Bytes(bytes);
    HeaderRecordFields f;
    if (!ReadHeaderRecord(path, data, f)) return 1;
    std::printf("file %s, %zu bytes\n", path, data.size());
    // Indexed by the date area byte. Values of 3 or more print "unknown" instead of reading past
    // the table.
    static const char* const kAreas[] = {"no date item", "header", "footer"};
    std::printf("header record\n");
    std::printf("  magic %s\n", Quoted(std::string(f.magic.data(), 4)).c_str());
    std::printf("  byte 4: %u  bytes 13, 14: %u, %u\n", f.byte4, f.byte13, f.byte14);
    std::printf("  header strip %u x %u, footer strip %u x %u\n", f.headerWidth, f.headerHeight,
                f.footerWidth, f.footerHeight);
    std::printf("  date area %u (%s)  date format %u  date bottom %u  date left %u\n", f.dateArea,
                f.dateArea < 3 ? kAreas[f.dateArea] : "unknown", f.dateFormat, f.dateBottom,
                f.dateLeft);
    std::printf("  header block at %u, footer block at %u\n", f.headerOffset, f.footerOffset);

    // A file that ends at or before the items offset has no items section. This counts as zero
    // items and success.
    if (data.size() <= kItemsOffset) {
        std::printf("items 0\n");
        return 0;
    }
    const ItemRecords records = ReadItemRecords(data.subspan(kItemsOffset));
    std::printf("items %zu\n", records.items.size());
    for (std::size_t i = 0; i < records.items.size(); ++i) {
        // Items read before a damaged record are still printed. The error follows, and the status
        // becomes 1.
        PrintItem(i, *records.items[i]);
    }
    if (!records.Ok()) {
        std::fprintf(stderr, "hfdtool: %s: %s (at offset %zu)\n", path, records.error.c_str(),
                     kItemsOffset + records.errorOffset);
        return 1;
    }
    return 0;
}

int Render(const char* path, const char* outPath) {
    std::vector<std::uint8_t> bytes;
    if (!Load(path, bytes)) {
        return 1;
    }
    const auto data = Bytes(bytes);
    HeaderRecordFields f;
    if (!ReadHeaderRecord(path, data, f)) return 1;
    // A 1500 x 190 image: the header block is decoded into rows 0 to 139 and the footer block into
    // rows 140 to 189.
    QImage image(kStripWidth, kHeaderStripHeight + kFooterStripHeight, QImage::Format_RGB32);
    DecodeStripBlock(data, f.headerOffset, kHeaderStripHeight, image, 0);
    DecodeStripBlock(data, f.footerOffset, kFooterStripHeight, image, kHeaderStripHeight);
    // argv comes in the local 8-bit encoding, so it is converted from that encoding for Qt's file
    // path.
    if (!deskmate::imaging::WritePng(QString::fromLocal8Bit(outPath), image)) {
        std::fprintf(stderr, "hfdtool: cannot write %s\n", outPath);
        return 1;
    }
    return 0;
}

}  // namespace

constexpr const char* kUsageText =
    "usage: hfdtool info FILE\n"
    "       hfdtool render FILE OUT.png   (header strip above footer strip)\n"
    "       hfdtool --help\n";

int main(int argc, char** argv) {
    // With no arguments the command is empty and falls through to the usage text.
    const std::string command = argc > 1 ? argv[1] : "";
    // Help is given only when nothing follows the option. "--help x" falls through to the usage
    // error.
    if ((command == "--help" || command == "-h") && argc == 2) {
        std::fputs(kUsageText, stdout);
        return 0;
    }
    if (command == "info" && argc == 3) {
        return Info(argv[2]);
    }
    if (command == "render" && argc == 4) {
        return Render(argv[2], argv[3]);
    }
    // Any other command or argument count prints usage to stderr and returns 2.
    std::fputs(kUsageText, stderr);
    return kUsage;
}
