/*
 * Writes an RGB image to a file three ways, each straight through one library: libjpeg for JPEG,
 * libpng for PNG and libharu for a one-page PDF. Each opens, encodes and closes on its own,
 * returns false when the file or document cannot be made, and releases the library's state before
 * returning.
 */
#include "BareWriters.h"

#include <hpdf.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace bench {

bool BareJpeg(const std::uint8_t* rgb, int width, int height, int stride, const char* path) {
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 75, TRUE);
    // Set after jpeg_set_defaults, which would overwrite them: luma gets 4 horizontal samples per
    // chroma sample, with no vertical reduction.
    info.comp_info[0].h_samp_factor = 4;
    info.comp_info[0].v_samp_factor = 1;
    for (int c = 1; c < 3; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    jpeg_write_marker(&info, JPEG_COM, reinterpret_cast<const JOCTET*>(""), 0);
    // Rows go to libjpeg in batches of up to 16 pointers into the caller's buffer, stride bytes
    // apart, so any row padding is skipped; 2010 rows end with a batch of 10.
    JSAMPROW rows[16];
    while (info.next_scanline < info.image_height) {
        const int first = static_cast<int>(info.next_scanline);
        const int count = std::min(16, height - first);
        for (int i = 0; i < count; ++i) rows[i] = const_cast<JSAMPROW>(rgb + (first + i) * stride);
        jpeg_write_scanlines(&info, rows, static_cast<JDIMENSION>(count));
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

bool BarePng(const std::uint8_t* rgb, int width, int height, int stride, const char* path) {
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp back here, where the write state and the file are released
    // and false is returned.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, rgb + y * stride);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

bool BarePdf(const std::uint8_t* packed, int width, int height, const char* path) {
    HPDF_Doc doc = HPDF_New(nullptr, nullptr);
    if (doc == nullptr) return false;
    // Every stream is compressed, the raw image included.
    HPDF_SetCompressionMode(doc, HPDF_COMP_ALL);
    HPDF_Page page = HPDF_AddPage(doc);
    HPDF_Image image =
        HPDF_LoadRawImageFromMem(doc, packed, static_cast<HPDF_UINT>(width),
                                 static_cast<HPDF_UINT>(height), HPDF_CS_DEVICE_RGB, 8);
    // The image is drawn into a fixed rectangle on an A4 landscape page, whatever its own size.
    HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_LANDSCAPE);
    HPDF_Page_DrawImage(page, image, 29, 3, 784, 588);
    // The document is freed whether or not the save succeeded.
    const bool saved = HPDF_SaveToFile(doc, path) == HPDF_OK;
    HPDF_Free(doc);
    return saved;
}

}  // namespace bench
