/*
 * Builds header/footer designer items of each kind with fixed bounds, texts and pictures, and puts
 * them together into one document for the tests. Each builder starts from NewItem, which sets
 * type, area, bounds and Stretch, and then adds its kind's own fields and picture.
 * EveryKindDocument appends six items in a fixed order and marks one of them selected.
 */
#pragma once
// Items of every kind as the designer makes them, for the header/footer tests.

#include <QImage>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hfdesigner/HfDocument.h"
#include "hfdesigner/TImageListItem.h"

namespace deskmate::hfdesigner::test {

inline QImage Filled(int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A shown-stretched item of `type` with its screen bounds.
inline std::unique_ptr<TImageListItem> NewItem(TType type, TParentType area, int left, int top,
                                               int width, int height) {
    auto item = std::make_unique<TImageListItem>();
    item->type = type;
    item->ParentType = area;
    item->Left = left;
    item->Top = top;
    item->Width = width;
    item->Height = height;
    item->Stretch = true;
    return item;
}

inline std::unique_ptr<TImageListItem> ImageItem(TParentType area, int left, int top, int width,
                                                 int height, const QImage& picture) {
    auto item = NewItem(TType::tyImage, area, left, top, width, height);
    item->text = "/home/user/Pictures/logo.png";
    item->SetPicture(picture);
    return item;
}

// A text item whose picture (in board dots) is `picture`; screen size from W.
inline std::unique_ptr<TImageListItem> TextItem(TParentType area, int left, int top,
                                                const QImage& picture, int w) {
    // The screen size is the picture size scaled by w/1500 and rounded half up: a 200 x 40 picture
    // at w = 750 gives 100 x 20.
    auto item = NewItem(TType::tyString, area, left, top,
                        static_cast<int>(picture.width() * static_cast<double>(w) / 1500 + 0.5),
                        static_cast<int>(picture.height() * static_cast<double>(w) / 1500 + 0.5));
    item->Transparent = true;
    item->text = "Minutes\r\nRoom 3";
    item->FontName = "IPAexGothic";
    item->FontColor = 0x0000FF;
    item->FontStyle = fsBold | fsItalic;
    item->FontSize = 20;
    item->FontCharset = 128;
    item->SetPicture(picture);
    return item;
}

inline std::unique_ptr<TImageListItem> LineItem(TParentType area, int top, int width, int height,
                                                TColor colour) {
    auto item = NewItem(TType::tyLine, area, 0, top, width, height);
    // The line gets an opaque black picture covering its whole bounds before SetColor is called
    // with `colour`.
    item->SetPicture(Filled(width, height, 0xFF000000));
    item->SetColor(colour);
    return item;
}

inline std::unique_ptr<TImageListItem> BackgroundItem(TParentType area, int width, int height,
                                                      TColor colour) {
    // The background covers its area from 0,0. It is given a colour and, unlike the other kinds,
    // no picture.
    auto item = NewItem(TType::tyBackground, area, 0, 0, width, height);
    item->SetColor(colour);
    return item;
}

inline std::unique_ptr<TImageListItem> DateItem(TParentType area, int left, int top, int width,
                                                int height) {
    auto item = NewItem(TType::tyDate, area, left, top, width, height);
    item->text = "2026/12/13";
    item->FontName = "IPAexGothic";
    item->FontSize = 9;
    item->FontCharset = 128;
    // The date's white picture is exactly its screen size, so the picture and the bounds match dot
    // for dot.
    item->SetPicture(Filled(width, height, 0xFFFFFFFF));
    return item;
}

// One item of every kind in both areas, at W = 750 (header 70 px high, footer 25 px).
inline HfDocument EveryKindDocument() {
    // The date item's left 614 plus its width 136 ends exactly at 750, the right edge, and the
    // header line at top 64 lies inside the 70 px header.
    HfDocument doc(750);
    doc.Append(BackgroundItem(TParentType::ptyFooter, 750, 25, 0xC0DCC0));
    doc.Append(
        ImageItem(TParentType::ptyHeader, 10, 5, 60, 30, Filled(120, 60, qRgb(10, 200, 30))));
    doc.Append(TextItem(TParentType::ptyHeader, 300, 20, Filled(200, 40, 0xFFFFFFFF), 750));
    doc.Append(LineItem(TParentType::ptyFooter, 4, 750, 2, 0x123456));
    doc.Append(LineItem(TParentType::ptyHeader, 64, 750, 1, 0));
    // Index 2 is the third item appended, the text item, so it is the only selected item.
    doc.At(2).Selected = true;
    doc.Append(DateItem(TParentType::ptyFooter, 614, 9, 136, 16));
    return doc;
}

}  // namespace deskmate::hfdesigner::test
