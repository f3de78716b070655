/*
 * Couples a scan client to an image reception. Acquire and each delivered scan reload the
 * reception settings from the supplied callback, so changes made between scans take effect.
 * TakeSheet copies the reception's images, sizes and settings into a ReceivedSheet, builds the
 * display body, and then frees the reception's images.
 */
#include "main/TwainSheetSource.h"

namespace deskmate::main {

TwainSheetSource::TwainSheetSource(std::function<image::ReceptionSettings()> settings)
    : m_settings(std::move(settings)) {
    m_client.SetAfterScan([this](const QImage& delivered) {
        m_reception.SetSettings(m_settings());
        m_reception.AfterScan(delivered);
    });
}

int TwainSheetSource::Acquire(const QString& searched) {
    m_reception.SetSettings(m_settings());
    m_reception.SetPending();
    return m_client.Acquire(searched.toStdString());
}

imagewin::ReceivedSheet TwainSheetSource::TakeSheet(bool cleanUp) {
    const image::ReceptionSettings& settings = m_reception.Settings();
    imagewin::ReceivedSheet sheet;
    sheet.whole = m_reception.Whole();
    sheet.header = m_reception.HeaderBand();
    sheet.footer = m_reception.FooterBand();
    sheet.scanWidth = m_reception.ScanWidth();
    sheet.scanHeight = m_reception.ScanHeight();
    sheet.headerHeight = m_reception.HeaderHeight();
    sheet.footerHeight = m_reception.FooterHeight();
    // Bands are reported only when both t30 and headerFooter are set.
    sheet.bands = settings.t30 && settings.headerFooter;
    sheet.projection = settings.projection;
    sheet.resolution = settings.resolution;
    // The body must be prepared before FreeImages releases the reception's images.
    sheet.body = m_reception.PrepareDisplayImage(cleanUp);
    m_reception.FreeImages();
    return sheet;
}

}  // namespace deskmate::main
