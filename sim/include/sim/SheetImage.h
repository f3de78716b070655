#pragma once
// The board's sheet: loading, generating and turning it into the bytes the board sends.

#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

namespace deskmate::sim {

// A whiteboard drawing: pen strokes in the board's marker colours, boxes and lines of
// handwriting-like scribbles on white. The same seed gives the same drawing.
QImage GenerateWhiteboard(int width, int height, unsigned seed);

// Loads a PNG (or any format Qt reads) and scales it to width x height. A null image when the
// file cannot be read; `error` then says why.
QImage LoadSheet(const QString& path, int width, int height, QString* error = nullptr);

// One pixel as the board sends it: grey (Qt's luminance weights) or 3-3-2 colour
// (bits 7-5 red, 4-2 green, 1-0 blue).
std::uint8_t GreyByte(QRgb pixel);
std::uint8_t Colour332Byte(QRgb pixel);

// The image bytes of `sheet`, line after line, one byte per pixel, no padding.
std::vector<std::uint8_t> EncodeLines(const QImage& sheet, bool colour);

}  // namespace deskmate::sim
