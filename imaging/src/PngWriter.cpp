/*
 * Encodes an image as an 8-bit RGB PNG, either into a byte vector or into a file written through a
 * platform FileWriter. Both entry points first bring the image to 24-bit RGB and collect pointers
 * to its rows, then hand them to one libpng routine. That routine writes to the file stream when
 * one is given and otherwise appends to the vector through a write callback. A known pixel density
 * is stored in the pHYs chunk in pixels per metre. The converted image must outlive the
 * compression, since the row pointers point into its pixels.
 */
#include "imaging/PngWriter.h"

#include <png.h>

#include <cmath>
#include <csetjmp>

#include "UserFilePath.h"
#include "imaging/Rgb24.h"
#include "platform/FileWriter.h"

namespace deskmate::imaging {

namespace {

// libpng's write callback: the io pointer is the vector given to png_set_write_fn, and each chunk
// libpng emits is appended to it.
void Append(png_structp png, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

void NoFlush(png_structp) {}

// One inch is 0.0254 metres; for example, 300 dpi gives lround(11811.02) = 11811.
png_uint_32 PixelsPerMetre(int dotsPerInch) {
    return static_cast<png_uint_32>(std::lround(dotsPerInch / 0.0254));
}

// Only plain C objects and the output (untouched by the jump) live in this frame: libpng
// reports a failure by a long jump. Writes to `file` when given, else appends to `out`.
bool Compress(const QImage& rgb, std::vector<png_bytep>& rows, PixelDensity density,
              std::FILE* file, std::vector<std::uint8_t>* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    // A missing info struct and any later libpng error both end up here, and both structs are
    // freed.
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    if (file != nullptr) {
        png_init_io(png, file);
    } else {
        png_set_write_fn(png, out, Append, NoFlush);
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(rgb.width()),
                 static_cast<png_uint_32>(rgb.height()), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (density.Known()) {
        png_set_pHYs(png, info, PixelsPerMetre(density.across), PixelsPerMetre(density.down),
                     PNG_RESOLUTION_METER);
    }
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::vector<png_bytep> RowsOf(const QImage& rgb) {
    std::vector<png_bytep> rows(static_cast<std::size_t>(rgb.height()));
    for (int y = 0; y < rgb.height(); ++y) {
        // png_write_image takes non-const row pointers, but writing only reads through them.
        rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(rgb.constScanLine(y));
    }
    return rows;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const QImage& image, PixelDensity density) {
    if (image.isNull()) return {};
    // Format_RGB888 already has the three bytes per pixel that the IHDR chunk declares, so it is
    // used without conversion.
    const QImage rgb = image.format() == QImage::Format_RGB888 ? image : ToRgb24(image);
    std::vector<png_bytep> rows = RowsOf(rgb);
    std::vector<std::uint8_t> bytes;
    if (!Compress(rgb, rows, density, nullptr, &bytes)) return {};
    return bytes;
}

bool WritePng(const QString& path, const QImage& image, QString* error, PixelDensity density) {
    if (image.isNull()) return false;
    const QImage rgb = image.format() == QImage::Format_RGB888 ? image : ToRgb24(image);
    std::vector<png_bytep> rows = RowsOf(rgb);
    platform::FileWriter file(UserFilePath(path));
    std::FILE* stream = file.Open() ? file.Stream() : nullptr;
    // Commit runs only after compression succeeded, and the stream is null when Open failed.
    const bool written =
        stream != nullptr && Compress(rgb, rows, density, stream, nullptr) && file.Commit();
    // An empty reason means the file side did not fail, so the encoder is blamed.
    if (!written && error) {
        *error = file.Reason().empty() ? QStringLiteral("the PNG encoder failed")
                                       : QString::fromLocal8Bit(file.Reason());
    }
    return written;
}

}  // namespace deskmate::imaging
