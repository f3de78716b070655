/*
 * Converts between the packed TColor value and Qt's QRgb, and keeps an item's QImage and its BMP
 * bytes in step. SetPicture and SetPictureData update both together, and ClearPicture empties
 * both. SetColor builds a solid picture and stores it through SetPicture, so its BMP bytes are
 * refreshed too. Equality compares the item's fields and the BMP bytes, not the QImage.
 */
#include "hfdesigner/TImageListItem.h"

#include <tuple>

#include "hfdesigner/BmpCodec.h"

namespace deskmate::hfdesigner {

// TColor holds red in the low byte, green in the next and blue in the third, and any top byte is
// ignored. For example, 0x0000FF gives qRgb(255, 0, 0).
QRgb ColorToRgb(TColor color) {
    const auto c = static_cast<std::uint32_t>(color);
    return qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

// Inverse of ColorToRgb: alpha is dropped and the top byte comes out zero.
TColor RgbToColor(QRgb rgb) {
    return static_cast<TColor>(static_cast<std::uint32_t>(qRed(rgb)) |
                               (static_cast<std::uint32_t>(qGreen(rgb)) << 8) |
                               (static_cast<std::uint32_t>(qBlue(rgb)) << 16));
}

void TImageListItem::SetPicture(const QImage& picture) {
    if (picture.isNull()) {
        ClearPicture();
        return;
    }
    // The image is converted to RGB32 first, so the stored picture and the encoded bytes share one
    // format.
    m_picture = picture.convertToFormat(QImage::Format_RGB32);
    m_pictureData = EncodeBmp(m_picture);
}

bool TImageListItem::SetPictureData(std::vector<std::uint8_t> bmp, std::string& error) {
    // On a failed decode the item keeps its previous picture and bytes, and DecodeBmp has filled
    // `error`.
    QImage decoded = DecodeBmp(bmp, error);
    if (decoded.isNull()) {
        return false;
    }
    m_picture = std::move(decoded);
    // Keeps the caller's bytes exactly as given rather than re-encoding them.
    m_pictureData = std::move(bmp);
    return true;
}

void TImageListItem::ClearPicture() {
    m_picture = QImage();
    m_pictureData.clear();
}

void TImageListItem::SetColor(TColor color) {
    Color = color;
    // The fill keeps the current picture's size; with no picture it falls back to 10 by 10 pixels.
    QImage filled = m_picture.isNull() ? QImage(10, 10, QImage::Format_RGB32)
                                       : QImage(m_picture.size(), QImage::Format_RGB32);
    filled.fill(ColorToRgb(color));
    SetPicture(filled);
}

bool TImageListItem::operator==(const TImageListItem& o) const {
    auto tie = [](const TImageListItem& i) {
        return std::tie(i.Left, i.Top, i.Width, i.Height, i.Stretch, i.Transparent, i.type,
                        i.ParentType, i.text, i.Color, i.ImageWidth, i.ImageHeight, i.FontName,
                        i.FontColor, i.FontStyle, i.FontSize, i.FontCharset, i.Selected, i.ImageTop,
                        i.ImageLeft, i.m_pictureData);
    };
    // The picture enters the comparison only through m_pictureData.
    return tie(*this) == tie(o);
}

}  // namespace deskmate::hfdesigner
