/*
 * Converts a delivered scan to 24-bit and splits it into the images the window shows. With the
 * T-30 header/footer setting on, it cuts header band, body and footer band. In projection mode at
 * high resolution, the body is a smoothed half size. AfterScan must run first: PrepareDisplayImage
 * hands the body over once, and FreeImages drops every image.
 */
#include "image/ScanReception.h"

#include <algorithm>

#include "imaging/Bands.h"
#include "imaging/NearWhite.h"
#include "imaging/Resample.h"
#include "imaging/Rgb24.h"

namespace deskmate::image {

void ScanReception::AfterScan(const QImage& delivered) {
    QImage copy = imaging::ToRgb24(delivered);
    m_scanWidth = copy.width();
    m_scanHeight = copy.height();
    m_headerHeight = m_settings.headerHeight;
    m_footerHeight = m_settings.footerHeight;
    m_headerBand = {};
    m_footerBand = {};
    m_whole = {};
    const bool halve = m_settings.projection && m_settings.resolution == 1;
    if (m_settings.t30 && m_settings.headerFooter) {
        // Heights from the board are trusted only as far as the image reaches: bands taller than
        // the sheet would otherwise give a body of negative height.
        const int height = copy.height();
        const int header = std::clamp(m_headerHeight, 0, height);
        // The footer is clamped to what the header leaves: height 100, header 30, footer 90 gives
        // footer 70 and a body of 0 rows.
        const int footer = std::clamp(m_footerHeight, 0, height - header);
        m_headerBand = imaging::CutRows(copy, 0, header);
        m_footerBand = imaging::CutRows(copy, height - footer, footer);
        m_body = imaging::CutRows(copy, header, height - header - footer);
        if (halve) m_body = imaging::HalfSizeSmooth(m_body);
        m_whole = std::move(copy);
    } else if (halve) {
        m_body = imaging::HalfSizeSmooth(copy);
        m_whole = std::move(copy);
    } else {
        // No whole is kept here: m_whole stays null from the reset above, since the body is the
        // whole.
        m_body = std::move(copy);
    }
    m_pending = false;
}

QImage ScanReception::PrepareDisplayImage(bool cleanUp) {
    QImage display = std::move(m_body);
    // A second call without a new scan returns a null image.
    m_body = {};
    if (cleanUp) imaging::WhitenNearWhite(display);
    return display;
}

void ScanReception::FreeImages() {
    m_body = {};
    m_headerBand = {};
    m_footerBand = {};
    m_whole = {};
}

}  // namespace deskmate::image
