#include "imaging/PdfWriter.h"

#include <hpdf.h>

#include <cstring>
#include <memory>
#include <vector>

#include "imaging/ReplacingFile.h"
#include "imaging/Rgb24.h"

namespace deskmate::imaging {

namespace {

struct ErrorState {
    const PdfWriteOptions* options = nullptr;
    bool failed = false;
};

void OnLibraryError(HPDF_STATUS errorNo, HPDF_STATUS detailNo, void* data) {
    auto* state = static_cast<ErrorState*>(data);
    // libharu reports every later call on a failed document again; the user hears of it once.
    if (state->failed) return;
    state->failed = true;
    if (state->options->libraryError) state->options->libraryError(errorNo, detailNo);
}

struct DocumentFree {
    void operator()(HPDF_Doc doc) const { HPDF_Free(doc); }
};
using Document = std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, DocumentFree>;

// The document's bytes from libharu's memory stream.
std::vector<unsigned char> SavedBytes(HPDF_Doc doc) {
    if (HPDF_SaveToStream(doc) != HPDF_OK) return {};
    std::vector<unsigned char> bytes(HPDF_GetStreamSize(doc));
    HPDF_ResetStream(doc);
    std::size_t done = 0;
    while (done < bytes.size()) {
        HPDF_UINT32 length = static_cast<HPDF_UINT32>(bytes.size() - done);
        const HPDF_STATUS status = HPDF_ReadFromStream(doc, bytes.data() + done, &length);
        done += length;
        if (status == HPDF_STREAM_EOF) break;
        if (status != HPDF_OK || length == 0) return {};
    }
    bytes.resize(done);
    return bytes;
}

}  // namespace

PdfPageLayout LayoutPdfPage(int width, int height, bool portrait) {
    PdfPageLayout layout;
    layout.pageWidth = portrait ? kA4Short : kA4Long;
    layout.pageHeight = portrait ? kA4Long : kA4Short;
    if (width <= 0 || height <= 0) return layout;
    const int sx = layout.pageWidth * 100 / width;
    const int sy = layout.pageHeight * 100 / height;
    layout.scalePercent = std::min(sx, sy);
    layout.width = static_cast<int>(width * layout.scalePercent * 0.01);
    layout.height = static_cast<int>(height * layout.scalePercent * 0.01);
    layout.x = (layout.pageWidth - layout.width) / 2;
    layout.y = (layout.pageHeight - layout.height) / 2;
    return layout;
}

WriteResult WritePdf(const QString& path, const QImage& image, const PdfWriteOptions& options,
                     QString* error) {
    if (image.isNull()) return WriteResult::Failed;
    const QImage rgb = image.format() == QImage::Format_RGB888 ? image : ToRgb24(image);
    const int width = rgb.width();
    const int height = rgb.height();
    // One allocation of the image's pixel-data size, rows padded as stored, white where the
    // packed pixels do not reach.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(rgb.sizeInBytes()), 0xFF);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
        std::memcpy(pixels.data() + rowBytes * static_cast<std::size_t>(y), rgb.constScanLine(y),
                    rowBytes);
        if (options.afterRow && !options.afterRow(y)) return WriteResult::Cancelled;
    }

    ErrorState state;
    state.options = &options;
    Document doc(HPDF_New(OnLibraryError, &state));
    if (!doc) return WriteResult::Failed;
    HPDF_SetCompressionMode(doc.get(), HPDF_COMP_ALL);
    HPDF_Page page = HPDF_AddPage(doc.get());
    HPDF_Image raw =
        HPDF_LoadRawImageFromMem(doc.get(), pixels.data(), static_cast<HPDF_UINT>(width),
                                 static_cast<HPDF_UINT>(height), HPDF_CS_DEVICE_RGB, 8);
    if (state.failed || page == nullptr || raw == nullptr) return WriteResult::Failed;
    const PdfPageLayout layout = LayoutPdfPage(width, height, options.portrait);
    HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_A4,
                      options.portrait ? HPDF_PAGE_PORTRAIT : HPDF_PAGE_LANDSCAPE);
    HPDF_Page_DrawImage(page, raw, static_cast<HPDF_REAL>(layout.x),
                        static_cast<HPDF_REAL>(layout.y), static_cast<HPDF_REAL>(layout.width),
                        static_cast<HPDF_REAL>(layout.height));
    if (state.failed) return WriteResult::Failed;
    const std::vector<unsigned char> bytes = SavedBytes(doc.get());
    if (state.failed || bytes.empty()) return WriteResult::Failed;
    doc.reset();
    pixels = {};
    return WriteReplacing(path, bytes.data(), bytes.size(), error) ? WriteResult::Written
                                                                   : WriteResult::Failed;
}

}  // namespace deskmate::imaging
