#include "image/ScanReception.h"

#include <QRect>
#include <algorithm>

#include "imaging/NearWhite.h"
#include "imaging/Resample.h"
#include "imaging/Rgb24.h"

namespace deskmate::image {

void ScanReception::AfterScan(const QImage& delivered) {
    FreeImages();
    m_headerHeight = m_settings.headerHeight;
    m_footerHeight = m_settings.footerHeight;
    m_pending = false;
    // The conversion runs beside whatever the caller does next (the data source closing its link
    // takes its settle time), and every reader of the images waits for it.
    m_converting = std::async(std::launch::async, [this, delivered, settings = m_settings] {
        Convert(delivered, settings);
    });
}

void ScanReception::Convert(const QImage& delivered, const ReceptionSettings& settings) {
    const int height = delivered.height();
    const bool bands = settings.t30 && settings.headerFooter;
    const bool halve = settings.projection && settings.resolution == 1;
    // Heights from the board are trusted only as far as the image reaches: bands taller than the
    // sheet would otherwise give a body of negative height.
    const int header = bands ? std::clamp(m_headerHeight, 0, height) : 0;
    const int footer = bands ? std::clamp(m_footerHeight, 0, height - header) : 0;
    const int bodyRows = height - header - footer;

    m_bodyCleaned = settings.t30 && !halve && bodyRows > 0;
    m_bodyFirstRow = header;
    m_pixels = SheetPixels(delivered.size());
    QImage copy = m_pixels.Writable();
    if (!imaging::ConvertToRgb24(delivered, copy, header, m_bodyCleaned ? bodyRows : 0)) {
        copy = {};
        m_bodyCleaned = false;
    }
    if (m_bodyCleaned) m_delivered = delivered;
    m_scanWidth = copy.width();
    m_scanHeight = copy.height();
    if (bands && !copy.isNull()) {
        m_headerBand = m_pixels.Rows(0, header);
        m_footerBand = m_pixels.Rows(height - footer, footer);
        m_body = m_pixels.Rows(header, bodyRows);
        if (halve) m_body = imaging::HalfSizeSmooth(m_body);
        // Read-only too, now that views share its memory: a write to it through Qt copies it
        // rather than changing the bands and the body under their holders.
        m_whole = m_pixels.Rows(0, height);
    } else if (halve) {
        m_body = imaging::HalfSizeSmooth(copy);
        m_whole = std::move(copy);
    } else {
        m_body = std::move(copy);
    }
}

void ScanReception::WaitForConversion() const {
    if (m_converting.valid()) m_converting.get();
}

QImage ScanReception::PrepareDisplayImage(bool cleanUp) {
    WaitForConversion();
    QImage display = std::move(m_body);
    m_body = {};
    if (display.isNull() || cleanUp == m_bodyCleaned) return display;
    if (cleanUp) {
        imaging::WhitenNearWhite(display);
    } else {
        const QRect rows(0, m_bodyFirstRow, display.width(), display.height());
        display = imaging::ToRgb24(m_delivered.copy(rows));
    }
    return display;
}

void ScanReception::FreeImages() {
    WaitForConversion();
    m_body = {};
    m_headerBand = {};
    m_footerBand = {};
    m_whole = {};
    m_delivered = {};
    m_bodyCleaned = false;
    m_pixels = {};
}

}  // namespace deskmate::image
