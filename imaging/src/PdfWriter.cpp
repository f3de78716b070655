#include "imaging/PdfWriter.h"

#include <hpdf.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "UserFilePath.h"
#include "imaging/Rgb24.h"
#include "platform/FileWriter.h"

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
    return WritePdfPages(path, std::span(&image, 1), options, error);
}

WriteResult WritePdfPages(const QString& path, std::span<const QImage> images,
                          const PdfWriteOptions& options, QString* error) {
    if (images.empty()) return WriteResult::Failed;
    for (const QImage& image : images)
        if (image.isNull()) return WriteResult::Failed;
    ErrorState state;
    state.options = &options;
    Document doc(HPDF_New(OnLibraryError, &state));
    if (!doc) return WriteResult::Failed;
    HPDF_SetCompressionMode(doc.get(), HPDF_COMP_ALL);
    int rowsBefore = 0;  // the progress counts rows over every page, in page order
    for (const QImage& image : images) {
        const QImage rgb = image.format() == QImage::Format_RGB888 ? image : ToRgb24(image);
        const int width = rgb.width();
        const int height = rgb.height();
        // libharu takes packed rows. Rows whose width already fills their stride are handed
        // over as they are; otherwise one buffer of the image's pixel-data size gets the rows
        // packed, white where the packed pixels do not reach. Either way the progress steps once
        // per row.
        const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
        const bool packed = static_cast<std::size_t>(rgb.bytesPerLine()) == rowBytes;
        std::unique_ptr<unsigned char[]> buffer;
        if (!packed) {
            const std::size_t size = static_cast<std::size_t>(rgb.sizeInBytes());
            buffer.reset(new unsigned char[size]);
            std::memset(buffer.get() + rowBytes * static_cast<std::size_t>(height), 0xFF,
                        size - rowBytes * static_cast<std::size_t>(height));
        }
        for (int y = 0; y < height; ++y) {
            if (!packed) {
                std::memcpy(buffer.get() + rowBytes * static_cast<std::size_t>(y),
                            rgb.constScanLine(y), rowBytes);
            }
            if (options.afterRow && !options.afterRow(rowsBefore + y))
                return WriteResult::Cancelled;
        }
        rowsBefore += height;
        const unsigned char* pixels = packed ? rgb.constBits() : buffer.get();

        // Every page is laid out as a document of that page alone would be. libharu copies the
        // pixels into its own stream here, so the packed rows go with this page.
        HPDF_Page page = HPDF_AddPage(doc.get());
        HPDF_Image raw =
            HPDF_LoadRawImageFromMem(doc.get(), pixels, static_cast<HPDF_UINT>(width),
                                     static_cast<HPDF_UINT>(height), HPDF_CS_DEVICE_RGB, 8);
        if (state.failed || page == nullptr || raw == nullptr) return WriteResult::Failed;
        const PdfPageLayout layout = LayoutPdfPage(width, height, options.portrait);
        HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_A4,
                          options.portrait ? HPDF_PAGE_PORTRAIT : HPDF_PAGE_LANDSCAPE);
        HPDF_Page_DrawImage(page, raw, static_cast<HPDF_REAL>(layout.x),
                            static_cast<HPDF_REAL>(layout.y), static_cast<HPDF_REAL>(layout.width),
                            static_cast<HPDF_REAL>(layout.height));
        if (state.failed) return WriteResult::Failed;
    }
    // libharu builds the file in its memory stream; it is handed to the writer in pieces.
    if (HPDF_SaveToStream(doc.get()) != HPDF_OK || state.failed) {
        if (error) *error = QStringLiteral("the PDF could not be written");
        return WriteResult::Failed;
    }
    platform::FileWriter file(UserFilePath(path));
    if (!file.Open()) {
        if (error) *error = QString::fromLocal8Bit(file.Reason());
        return WriteResult::Failed;
    }
    // Exactly the stream's size is read: a read at its end counts as a library error.
    std::vector<HPDF_BYTE> chunk(64 * 1024);
    for (HPDF_UINT32 left = HPDF_GetStreamSize(doc.get()); left > 0;) {
        HPDF_UINT32 size = std::min<HPDF_UINT32>(left, static_cast<HPDF_UINT32>(chunk.size()));
        if (HPDF_ReadFromStream(doc.get(), chunk.data(), &size) != HPDF_OK || size == 0 ||
            state.failed) {
            if (error) *error = QStringLiteral("the PDF could not be written");
            return WriteResult::Failed;
        }
        if (!file.Write({reinterpret_cast<const char*>(chunk.data()), size})) break;
        left -= size;
    }
    doc.reset();
    if (!file.Commit()) {
        if (error) *error = QString::fromLocal8Bit(file.Reason());
        return WriteResult::Failed;
    }
    return WriteResult::Written;
}

}  // namespace deskmate::imaging
