/*
 * Encodes a 24-bit RGB image as JPEG with libjpeg, either into a file opened through FileWriter or
 * into a buffer that libjpeg allocates. Both paths first convert other formats to RGB888 and then
 * go through Compress. Compress sets a fixed quality, the optional pixel density and 4:1:1 chroma
 * sampling, then feeds the rows in batches. A libjpeg error ends in a long jump back into
 * Compress, which destroys the compressor and returns false.
 */
#include "imaging/JpegWriter.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "UserFilePath.h"
#include "imaging/Rgb24.h"
#include "platform/FileWriter.h"

namespace deskmate::imaging {

namespace {

// The manager is the first member, so the err pointer that libjpeg holds can be cast back to the
// whole trap.
struct ErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces libjpeg's default error exit, which would end the process, with a jump back to
// Compress's setjmp.
void LeaveOnError(j_common_ptr info) {
    auto* trap = reinterpret_cast<ErrorTrap*>(info->err);
    std::longjmp(trap->jump, 1);
}

// Where the compressed bytes go: a file, or a buffer libjpeg allocates.
struct Destination {
    std::FILE* file = nullptr;
    unsigned char** out = nullptr;
    unsigned long* outSize = nullptr;
};

// Only plain C objects live in this frame: libjpeg reports a failure by the long jump.
bool Compress(const QImage& rgb, PixelDensity density, const Destination& destination) {
    jpeg_compress_struct info{};
    ErrorTrap trap{};
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = LeaveOnError;
    // Returns nonzero only when LeaveOnError jumps back here during a later libjpeg call.
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    if (destination.file != nullptr) {
        jpeg_stdio_dest(&info, destination.file);
    } else {
        jpeg_mem_dest(&info, destination.out, destination.outSize);
    }
    info.image_width = static_cast<JDIMENSION>(rgb.width());
    info.image_height = static_cast<JDIMENSION>(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, kJpegQuality, TRUE);
    if (density.Known()) {
        constexpr int kLargestField = 65535;  // the JFIF fields are 16 bits
        info.density_unit = 1;                // dots per inch
        // A density of 70000 is written as 65535.
        info.X_density = static_cast<UINT16>(std::min(density.across, kLargestField));
        info.Y_density = static_cast<UINT16>(std::min(density.down, kLargestField));
    }
    // 4:1:1: one chroma sample for every four luminance samples along a row, full rows.
    info.comp_info[0].h_samp_factor = 4;
    info.comp_info[0].v_samp_factor = 1;
    for (int c = 1; c < 3; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    jpeg_write_marker(&info, JPEG_COM, reinterpret_cast<const JOCTET*>(""), 0);
    constexpr int kRowsPerCall = 16;
    JSAMPROW rows[kRowsPerCall];
    while (info.next_scanline < info.image_height) {
        const int first = static_cast<int>(info.next_scanline);
        // A 40-row image goes in as batches of 16, 16 and 8 rows.
        const int count = std::min(kRowsPerCall, rgb.height() - first);
        for (int i = 0; i < count; ++i) {
            // libjpeg's row type is not const, but compression only reads the rows.
            rows[i] = const_cast<JSAMPROW>(rgb.constScanLine(first + i));
        }
        jpeg_write_scanlines(&info, rows, static_cast<JDIMENSION>(count));
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

std::vector<std::uint8_t> EncodeJpeg(const QImage& image, PixelDensity density) {
    if (image.isNull()) return {};
    const QImage rgb = image.format() == QImage::Format_RGB888 ? image : ToRgb24(image);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    std::vector<std::uint8_t> bytes;
    // On failure the bytes stay empty, and the buffer that libjpeg may have allocated is still
    // freed below.
    if (Compress(rgb, density, {nullptr, &out, &outSize})) bytes.assign(out, out + outSize);
    std::free(out);
    return bytes;
}

bool WriteJpeg(const QString& path, const QImage& image, QString* error, PixelDensity density) {
    if (image.isNull()) return false;
    const QImage rgb = image.format() == QImage::Format_RGB888 ? image : ToRgb24(image);
    platform::FileWriter file(UserFilePath(path));
    std::FILE* stream = file.Open() ? file.Stream() : nullptr;
    const bool written =
        stream != nullptr && Compress(rgb, density, {stream, nullptr, nullptr}) && file.Commit();
    // The file writer's reason, when it has one, is used in place of the encoder message.
    if (!written && error) {
        *error = file.Reason().empty() ? QStringLiteral("the JPEG encoder failed")
                                       : QString::fromLocal8Bit(file.Reason());
    }
    return written;
}

}  // namespace deskmate::imaging
