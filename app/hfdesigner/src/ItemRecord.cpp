/*
 * Converts items to and from records in the VCL binary component stream, one record per item. Each
 * record holds a signature, the class name TImageListItem, an empty component name, named
 * properties and two end-of-list markers. Writing leaves out most properties that are zero, false
 * or empty, while reading starts each item default-constructed and applies only the properties
 * present. Reading checks every value and stops at the first malformed record with a message and
 * the offset concerned. Records read before that point are kept.
 */
#include "hfdesigner/ItemRecord.h"

#include <array>
#include <string_view>

#include "AsciiCase.h"
#include "VclColors.h"
#include "VclStreamReader.h"
#include "VclStreamWriter.h"

namespace deskmate::hfdesigner {
namespace {

constexpr std::string_view kClassName = "TImageListItem";
constexpr std::string_view kBitmapClass = "TBitmap";

// Only these item kinds and areas are accepted on read; their names come from TypeName and
// ParentTypeName and are matched without regard to case.
constexpr std::array<TType, 5> kTypes{TType::tyImage, TType::tyString, TType::tyLine, TType::tyDate,
                                      TType::tyBackground};
constexpr std::array<TParentType, 2> kAreas{TParentType::ptyHeader, TParentType::ptyFooter};

// Colours that have an identifier are written by name and all others as an integer; ReadColor
// accepts both forms.
void WriteColor(VclStreamWriter& writer, TColor color) {
    if (const char* ident = ColorToIdent(color)) {
        writer.WriteIdent(ident);
    } else {
        writer.WriteInteger(color);
    }
}

TColor ReadColor(VclStreamReader& reader) {
    const std::size_t at = reader.Position();
    // An identifier must name a known colour; any other value type is left to ReadInteger.
    if (reader.PeekValueType() == VclValue::vaIdent) {
        const std::string ident = reader.ReadIdent();
        TColor color = 0;
        if (!IdentToColor(ident, color)) {
            reader.Fail("invalid property value: unknown colour \"" + ident + "\"", at);
        }
        return color;
    }
    return reader.ReadInteger();
}

std::uint8_t ReadCharset(VclStreamReader& reader) {
    const std::size_t at = reader.Position();
    // A wide string must hold exactly one character whose high byte is zero, and its low byte is
    // the charset. For example, a length of 1 with bytes 0xA1 0x00 gives 0xA1; anything else fails
    // at the value's offset.
    if (reader.PeekValueType() == VclValue::vaWString) {
        reader.ReadValueType();
        if (reader.ReadU32() == 1) {
            auto code = reader.ReadBytes(2);
            if (code[1] == 0) {
                return code[0];
            }
        }
        reader.Fail("invalid property value: a character set is one 8-bit character", at);
    }
    // Any other string value must be exactly one byte long, which is the form WriteItemRecord
    // writes.
    const std::string value = reader.ReadString();
    if (value.size() != 1) {
        reader.Fail("invalid property value: a character set is one 8-bit character", at);
    }
    return static_cast<std::uint8_t>(value[0]);
}

void ReadPicture(VclStreamReader& reader, TImageListItem& item) {
    const std::size_t at = reader.Position();
    // The binary value is parsed as its own stream: a short class name, then for TBitmap a 32-bit
    // length and that many bitmap bytes, which must use up the value exactly.
    VclStreamReader picture(reader.ReadBinary());
    try {
        const std::string graphicClass = picture.ReadShortString();
        // An empty class name means no picture, and nothing may follow it.
        if (graphicClass.empty()) {
            item.ClearPicture();
            if (!picture.AtEnd()) {
                picture.Fail("invalid property value: data after an empty picture");
            }
            return;
        }
        if (!EqualsIgnoreCase(graphicClass, kBitmapClass)) {
            picture.Fail("invalid property value: unsupported picture class \"" + graphicClass +
                         "\"");
        }
        const std::uint32_t size = picture.ReadU32();
        auto bmp = picture.ReadBytes(size);
        if (!picture.AtEnd()) {
            picture.Fail("invalid property value: bitmap length does not match the picture data");
        }
        // An empty bitmap is stored as its class and a length of 0: an item without a picture.
        if (size == 0) {
            item.ClearPicture();
            return;
        }
        std::string error;
        // SetPictureData decides whether the bytes make a usable bitmap; its message becomes the
        // property error.
        if (!item.SetPictureData(std::vector<std::uint8_t>(bmp.begin(), bmp.end()), error)) {
            picture.Fail("invalid property value: " + error);
        }
    } catch (const VclStreamError& e) {
        // The inner offsets count from the binary value; report where that value starts.
        reader.Fail(e.what(), at);
    }
}

TType ReadType(VclStreamReader& reader) {
    const std::size_t at = reader.Position();
    const std::string ident = reader.ReadIdent();
    for (TType t : kTypes) {
        if (EqualsIgnoreCase(ident, TypeName(t))) {
            return t;
        }
    }
    // Fail throws, so no value is returned past it; ReadRecord and ReadItemRecords catch the
    // error.
    reader.Fail("invalid property value: \"" + ident + "\" is no item kind", at);
}

TParentType ReadArea(VclStreamReader& reader) {
    const std::size_t at = reader.Position();
    const std::string ident = reader.ReadIdent();
    for (TParentType a : kAreas) {
        if (EqualsIgnoreCase(ident, ParentTypeName(a))) {
            return a;
        }
    }
    reader.Fail("invalid property value: \"" + ident + "\" is no area", at);
}

std::uint8_t ReadFontStyle(VclStreamReader& reader) {
    const std::size_t at = reader.Position();
    std::uint8_t style = 0;
    // Only fsBold and fsItalic are known, and any other member fails at the offset of the whole
    // set. An empty set gives style 0.
    for (const std::string& member : reader.ReadSet()) {
        if (EqualsIgnoreCase(member, "fsBold")) {
            style |= fsBold;
        } else if (EqualsIgnoreCase(member, "fsItalic")) {
            style |= fsItalic;
        } else {
            reader.Fail("invalid property value: \"" + member + "\" is no font style", at);
        }
    }
    return style;
}

void ReadProperty(VclStreamReader& reader, const std::string& name, TImageListItem& item) {
    // Names match without regard to case. Each property overwrites its field, so a property given
    // twice keeps its last value.
    auto is = [&name](std::string_view candidate) { return EqualsIgnoreCase(name, candidate); };
    if (is("Left")) {
        item.Left = reader.ReadInteger();
    } else if (is("Top")) {
        item.Top = reader.ReadInteger();
    } else if (is("Width")) {
        item.Width = reader.ReadInteger();
    } else if (is("Height")) {
        item.Height = reader.ReadInteger();
    } else if (is("Picture.Data")) {
        ReadPicture(reader, item);
    } else if (is("Stretch")) {
        item.Stretch = reader.ReadBoolean();
    } else if (is("Transparent")) {
        item.Transparent = reader.ReadBoolean();
    } else if (is("type")) {
        item.type = ReadType(reader);
    } else if (is("ParentType")) {
        item.ParentType = ReadArea(reader);
    } else if (is("text")) {
        item.text = reader.ReadString();
    } else if (is("Color")) {
        item.Color = ReadColor(reader);
    } else if (is("ImageWidth")) {
        item.ImageWidth = reader.ReadInteger();
    } else if (is("ImageHeight")) {
        item.ImageHeight = reader.ReadInteger();
    } else if (is("FontName")) {
        item.FontName = reader.ReadString();
    } else if (is("FontColor")) {
        item.FontColor = ReadColor(reader);
    } else if (is("FontStyle")) {
        item.FontStyle = ReadFontStyle(reader);
    } else if (is("FontSize")) {
        item.FontSize = reader.ReadInteger();
    } else if (is("FontCharset")) {
        item.FontCharset = ReadCharset(reader);
    } else if (is("Selected")) {
        item.Selected = reader.ReadBoolean();
    } else if (is("ImageTop")) {
        item.ImageTop = reader.ReadInteger();
    } else if (is("ImageLeft")) {
        item.ImageLeft = reader.ReadInteger();
    } else {
        // The message starts with property " so that ReadRecord passes it on without adding the
        // name again.
        reader.Fail("property \"" + name + "\" does not exist");
    }
}

void ReadRecord(VclStreamReader& reader, TImageListItem& item) {
    reader.ReadSignature();
    const std::size_t classAt = reader.Position();
    // A first byte with its high four bits set is taken as the flags prefix of an inherited or
    // inline component, which items never are.
    if (!reader.AtEnd() && (static_cast<std::uint8_t>(reader.PeekValueType()) & 0xF0) == 0xF0) {
        reader.Fail("invalid stream format: inherited or inline components are not items", classAt);
    }
    const std::string className = reader.ReadShortString();
    if (!EqualsIgnoreCase(className, kClassName)) {
        reader.Fail("invalid stream format: class \"" + className + "\" is not an item", classAt);
    }
    reader.ReadShortString();  // component name: items have none, a given one has no meaning here
    // Properties run until the first end-of-list marker. The second marker closes the child list,
    // which must be empty.
    while (!reader.EndOfList()) {
        const std::string name = reader.ReadShortString();
        try {
            ReadProperty(reader, name, item);
        } catch (const VclStreamError& e) {
            // Every other error gets the property name in front, e.g. "Color: invalid property
            // value: ...", and keeps its original offset.
            if (std::string_view(e.what()).starts_with("property \"")) {
                throw;
            }
            throw VclStreamError(name + ": " + e.what(), e.Offset());
        }
    }
    if (!reader.EndOfList()) {
        reader.Fail("invalid stream format: items have no child components");
    }
}

}  // namespace

// Appends to out, so the records of several items follow one another in the same buffer.
void WriteItemRecord(const TImageListItem& item, std::vector<std::uint8_t>& out) {
    VclStreamWriter writer(out);
    writer.WriteSignature();
    writer.WriteShortString(kClassName);
    writer.WriteShortString({});

    // Left, Top, Width and Height are always written, even when zero. The other integers,
    // booleans, strings and colours are written only when they are non-zero, true or non-empty.
    auto integer = [&writer](std::string_view name, std::int32_t value, bool always = false) {
        if (always || value != 0) {
            writer.WriteShortString(name);
            writer.WriteInteger(value);
        }
    };
    auto boolean = [&writer](std::string_view name, bool value) {
        if (value) {
            writer.WriteShortString(name);
            writer.WriteBoolean(true);
        }
    };
    auto string = [&writer](std::string_view name, const std::string& value) {
        if (!value.empty()) {
            writer.WriteShortString(name);
            writer.WriteString(value);
        }
    };
    auto color = [&writer](std::string_view name, TColor value) {
        if (value != 0) {
            writer.WriteShortString(name);
            WriteColor(writer, value);
        }
    };

    integer("Left", item.Left, true);
    integer("Top", item.Top, true);
    integer("Width", item.Width, true);
    integer("Height", item.Height, true);
    if (item.HasPicture()) {
        const auto& bmp = item.PictureData();
        std::vector<std::uint8_t> data;
        // Room for one length byte, the class name, four length bytes and the bitmap, the layout
        // ReadPicture expects.
        data.reserve(1 + kBitmapClass.size() + 4 + bmp.size());
        VclStreamWriter picture(data);
        picture.WriteShortString(kBitmapClass);
        picture.WriteU32(static_cast<std::uint32_t>(bmp.size()));
        picture.WriteRaw(bmp);
        writer.WriteShortString("Picture.Data");
        writer.WriteBinary(data);
    }
    boolean("Stretch", item.Stretch);
    boolean("Transparent", item.Transparent);
    // The kind is written only when it is not tyImage, and the area only when it is not ptyHeader.
    if (item.type != TType::tyImage) {
        writer.WriteShortString("type");
        writer.WriteIdent(TypeName(item.type));
    }
    if (item.ParentType != TParentType::ptyHeader) {
        writer.WriteShortString("ParentType");
        writer.WriteIdent(ParentTypeName(item.ParentType));
    }
    string("text", item.text);
    color("Color", item.Color);
    integer("ImageWidth", item.ImageWidth);
    integer("ImageHeight", item.ImageHeight);
    string("FontName", item.FontName);
    color("FontColor", item.FontColor);
    if (item.FontStyle != 0) {
        std::vector<std::string_view> members;
        if (item.FontStyle & fsBold) {
            members.push_back("fsBold");
        }
        if (item.FontStyle & fsItalic) {
            members.push_back("fsItalic");
        }
        writer.WriteShortString("FontStyle");
        writer.WriteSet(members);
    }
    integer("FontSize", item.FontSize);
    if (item.FontCharset != 0) {
        writer.WriteShortString("FontCharset");
        // The charset is written as a one-byte string, one of the two forms ReadCharset accepts.
        writer.WriteString(std::string(1, static_cast<char>(item.FontCharset)));
    }
    boolean("Selected", item.Selected);
    integer("ImageTop", item.ImageTop);
    integer("ImageLeft", item.ImageLeft);
    // The first marker ends the property list and the second ends the empty child list, matching
    // the two checks in ReadRecord.
    writer.WriteEndOfList();
    writer.WriteEndOfList();
}

ItemRecords ReadItemRecords(std::span<const std::uint8_t> data) {
    ItemRecords result;
    VclStreamReader reader(data);
    // Records follow back to back until the data ends. On a failure the item being read is
    // discarded, and the message and offset are kept beside the items read so far.
    while (!reader.AtEnd()) {
        auto item = std::make_unique<TImageListItem>();
        try {
            ReadRecord(reader, *item);
        } catch (const VclStreamError& e) {
            result.error = e.what();
            result.errorOffset = e.Offset();
            break;
        }
        result.items.push_back(std::move(item));
    }
    return result;
}

}  // namespace deskmate::hfdesigner
