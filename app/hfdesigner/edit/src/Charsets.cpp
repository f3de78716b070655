/*
 * Converts item text between Unicode and the bytes of a numbered charset, and relates charsets to
 * Qt's writing systems and display names. Shift-JIS goes through the platform helper, the sets
 * CodecName lists go through QStringDecoder and QStringEncoder, and every other set, or any codec
 * Qt cannot open, falls back to code page 1252, handled here by table. CharsetsOfFamily turns a
 * family's writing systems into charset numbers, and CharsetScriptName gives each number a display
 * name.
 */
#include "hfedit/Charsets.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <array>

#include "platform/TextEncoding.h"

namespace deskmate::hfedit {
namespace {

// Code page 1252 at 0x80-0x9F; 0 where the code page has no character. Elsewhere it is Latin-1.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Bytes 0x00-0x7F and 0xA0-0xFF become the code point of the same value; 0x80-0x9F go through
// kCp1252High, whose empty entries give U+FFFD, so decoding never fails. Example: byte 0xE9 gives
// U+00E9.
QString DecodeCp1252(const std::string& bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (unsigned char c : bytes) {
        if (c >= 0x80 && c < 0xA0) {
            const char16_t mapped = kCp1252High[c - 0x80];
            text += QChar(mapped != 0 ? mapped : u'\uFFFD');
        } else {
            text += QChar(static_cast<char16_t>(c));
        }
    }
    return text;
}

// The reverse of DecodeCp1252: a character below 0x80 or in 0xA0-0xFF is its own byte, and any
// other must be found in kCp1252High, where index i gives byte 0x80 + i. At the first character
// with no byte it returns false, with `bytes` holding what came before; U+FFFD has no byte either.
bool EncodeCp1252(const QString& text, std::string& bytes) {
    bytes.clear();
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            bytes += static_cast<char>(c);
            continue;
        }
        const auto* found = std::find(kCp1252High.begin(), kCp1252High.end(), c);
        if (c == 0 || found == kCp1252High.end()) return false;
        bytes += static_cast<char>(0x80 + (found - kCp1252High.begin()));
    }
    return true;
}

// Code pages Qt converts (through ICU) for the other sets.
const char* CodecName(std::uint8_t charset) {
    // nullptr for every set not listed here, which sends both converters on to code page 1252
    // after their Shift-JIS check.
    switch (charset) {
        case 129:
            return "windows-949";
        case 130:
            return "x-Johab";
        case 134:
            return "GBK";
        case 136:
            return "Big5";
        case 161:
            return "windows-1253";
        case 162:
            return "windows-1254";
        case 163:
            return "windows-1258";
        case 177:
            return "windows-1255";
        case 178:
            return "windows-1256";
        case 186:
            return "windows-1257";
        case 204:
            return "windows-1251";
        case 222:
            return "windows-874";
        case 238:
            return "windows-1250";
        default:
            return nullptr;
    }
}

}  // namespace

// Only these five numbers count as double-byte; every other value, unknown ones included, is
// treated as single-byte.
bool IsDoubleByteCharset(std::uint8_t charset) {
    return charset == 128 || charset == 129 || charset == 130 || charset == 134 || charset == 136;
}

// Returns -1 for a writing system with no set here; no writing system maps to 130, 162, 186 or
// 238, so CharsetsOfFamily never yields those.
int CharsetOfWritingSystem(QFontDatabase::WritingSystem system) {
    switch (system) {
        case QFontDatabase::Latin:
            return 0;
        case QFontDatabase::Symbol:
            return 2;
        case QFontDatabase::Japanese:
            return 128;
        case QFontDatabase::Korean:
            return 129;
        case QFontDatabase::SimplifiedChinese:
            return 134;
        case QFontDatabase::TraditionalChinese:
            return 136;
        case QFontDatabase::Greek:
            return 161;
        case QFontDatabase::Vietnamese:
            return 163;
        case QFontDatabase::Hebrew:
            return 177;
        case QFontDatabase::Arabic:
            return 178;
        case QFontDatabase::Cyrillic:
            return 204;
        case QFontDatabase::Thai:
            return 222;
        default:
            return -1;
    }
}

// Sets come in the order Qt lists the writing systems, each at most once; writing systems without
// a set are skipped.
std::vector<std::uint8_t> CharsetsOfFamily(const QString& family) {
    std::vector<std::uint8_t> charsets;
    for (QFontDatabase::WritingSystem system : QFontDatabase::writingSystems(family)) {
        const int charset = CharsetOfWritingSystem(system);
        if (charset < 0) continue;
        const auto value = static_cast<std::uint8_t>(charset);
        if (std::find(charsets.begin(), charsets.end(), value) == charsets.end()) {
            charsets.push_back(value);
        }
    }
    return charsets;
}

QString CharsetScriptName(std::uint8_t charset) {
    switch (charset) {
        case 0:
            return QStringLiteral("Western");
        case 2:
            return QStringLiteral("Symbol");
        case 128:
            return QStringLiteral("Japanese");
        case 129:
            return QStringLiteral("Hangul");
        case 130:
            return QStringLiteral("Johab");
        case 134:
            return QStringLiteral("CHINESE_GB2312");
        case 136:
            return QStringLiteral("CHINESE_BIG5");
        case 161:
            return QStringLiteral("Greek");
        case 162:
            return QStringLiteral("Turkish");
        case 163:
            return QStringLiteral("Vietnamese");
        case 177:
            return QStringLiteral("Hebrew");
        case 178:
            return QStringLiteral("Arabic");
        case 186:
            return QStringLiteral("Baltic");
        case 204:
            return QStringLiteral("Cyrillic");
        case 222:
            return QStringLiteral("Thai");
        case 238:
            return QStringLiteral("Central European");
        default:
            // A number with no name shows as "Charset N", e.g. "Charset 77".
            return QStringLiteral("Charset %1").arg(charset);
    }
}

QString DecodeCharsetText(const std::string& bytes, std::uint8_t charset) {
    if (charset == kShiftJisCharset) {
        // fromStdString reads the helper's result as UTF-8.
        return QString::fromStdString(platform::DecodeShiftJis(bytes));
    }
    if (const char* name = CodecName(charset)) {
        QStringDecoder decoder(name);
        // A codec Qt cannot open falls through to code page 1252 rather than failing.
        if (decoder.isValid()) {
            return decoder.decode(
                QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
        }
    }
    return DecodeCp1252(bytes);
}

bool EncodeCharsetText(const QString& text, std::uint8_t charset, std::string& bytes) {
    if (charset == kShiftJisCharset) {
        // The text goes to the helper as a UTF-8 std::string; an empty result gives false with
        // `bytes` left as it was.
        const auto encoded = platform::EncodeShiftJis(text.toStdString());
        if (!encoded) return false;
        bytes = *encoded;
        return true;
    }
    if (const char* name = CodecName(charset)) {
        // With ConvertInvalidToNull, an unencodable character sets the encoder's error state,
        // which the check below turns into false; in this branch `bytes` is assigned only on
        // success.
        QStringEncoder encoder(name, QStringConverter::Flag::ConvertInvalidToNull);
        if (encoder.isValid()) {
            const QByteArray encoded = encoder.encode(text);
            if (encoder.hasError()) return false;
            bytes.assign(encoded.constData(), static_cast<std::size_t>(encoded.size()));
            return true;
        }
    }
    return EncodeCp1252(text, bytes);
}

}  // namespace deskmate::hfedit
