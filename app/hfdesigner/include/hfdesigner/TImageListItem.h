#pragma once
// One item of a header/footer document: its persisted properties, its picture and its bounds in
// the designer (screen pixels relative to its area). No widget: the designer window shows it.

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

#include "hfdesigner/HfTypes.h"

namespace deskmate::hfdesigner {

class TImageListItem {
  public:
    // Bounds on screen, relative to the item's area.
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    // Image control switches persisted with the item.
    bool Stretch = false;
    bool Transparent = false;

    TType type = TType::tyImage;
    TParentType ParentType = TParentType::ptyHeader;
    // Bytes as the file holds them (the writer's code page; wide strings read as UTF-8). Image:
    // source file path; text: lines separated by CR LF; date: the sample text.
    std::string text;
    TColor Color = 0;
    std::int32_t ImageWidth = 0;
    std::int32_t ImageHeight = 0;
    std::string FontName;
    TColor FontColor = 0;
    std::uint8_t FontStyle = 0;  // FontStyleFlag bits
    std::int32_t FontSize = 0;
    std::uint8_t FontCharset = 0;
    bool Selected = false;
    std::int32_t ImageTop = 0;
    std::int32_t ImageLeft = 0;

    // The picture, and its persisted form (a BMP file image). Empty when the item has none.
    const QImage& Picture() const { return m_picture; }
    const std::vector<std::uint8_t>& PictureData() const { return m_pictureData; }
    bool HasPicture() const { return !m_pictureData.empty(); }

    // Replaces the picture; the persisted form is encoded from it.
    void SetPicture(const QImage& picture);
    // Replaces the picture from a BMP file image, keeping those bytes as the persisted form so
    // that a file read and written again stays byte-identical. False (item unchanged) with
    // `error` set when the bytes are not a usable bitmap.
    bool SetPictureData(std::vector<std::uint8_t> bmp, std::string& error);
    void ClearPicture();

    // Sets `Color` and fills the picture with it (a 10 x 10 picture when there is none yet).
    void SetColor(TColor color);

    // Property-wise equality, picture compared by its persisted bytes.
    bool operator==(const TImageListItem& other) const;

  private:
    QImage m_picture;
    std::vector<std::uint8_t> m_pictureData;
};

// Colour of a TColor's RGB bytes (0x00BBGGRR), opaque.
QRgb ColorToRgb(TColor color);
TColor RgbToColor(QRgb rgb);

}  // namespace deskmate::hfdesigner
