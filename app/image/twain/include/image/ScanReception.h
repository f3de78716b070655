#pragma once
// What the image window keeps of one scan and how the delivered bitmap becomes the images it
// shows: the 24-bit copy, the T-30's header band / body / footer band, the half size used in
// projection mode, and the near-white clean-up of the T-30 body.

#include <QImage>
#include <future>

#include "image/SheetPixels.h"

namespace deskmate::image {

// Copied from the main window when the scan button is pressed and when the image arrives.
struct ReceptionSettings {
    bool t30 = false;           // T-30L / T-30T: the board prints header and footer bands
    bool headerFooter = false;  // the device's header/footer setting is on
    int resolution = 0;         // the device's resolution setting: 0 standard, 1 high
    bool projection = false;    // this scan is merged with the projected image
    int headerHeight = 0;       // band heights in scan pixels (capture-bands reply)
    int footerHeight = 0;
};

class ScanReception {
  public:
    void SetSettings(const ReceptionSettings& settings) { m_settings = settings; }
    const ReceptionSettings& Settings() const { return m_settings; }

    // Set just before the acquisition starts; still set after it means no image arrived.
    void SetPending() { m_pending = true; }
    bool Pending() const { return m_pending; }

    // The after-scan handler: converts `delivered` to 24-bit, records the scan size and the band
    // heights, cuts the T-30 bands when the header/footer setting is on, halves the body in
    // projection mode at high resolution, and clears the pending flag. The bands and a body that
    // is not halved are read-only views of the whole's rows, not copies.
    //
    // The conversion goes on on a thread of its own after this returns; every reader below
    // waits for it, so callers see the finished images and never a half-converted one.
    void AfterScan(const QImage& delivered);

    // Hands the body over as the image to display, first whitening near-white pixels when
    // `cleanUp` is set; the body is empty afterwards.
    //
    // The scan sequence asks for the clean-up exactly on the T-30, so a T-30 body that is not
    // halved is cleaned while it is converted (on a palette sheet that is 256 colours, not
    // millions of pixels): Whole() then shows the cleaned body between the bands, as the window
    // composes it anyway. Asked not to clean such a body, this converts it again as scanned.
    QImage PrepareDisplayImage(bool cleanUp);

    // Frees every image of the scan (the next scan, or the window closing).
    void FreeImages();

    double ScanWidth() const {
        WaitForConversion();
        return m_scanWidth;
    }
    double ScanHeight() const {
        WaitForConversion();
        return m_scanHeight;
    }
    int HeaderHeight() const { return m_headerHeight; }
    int FooterHeight() const { return m_footerHeight; }

    const QImage& Body() const {
        WaitForConversion();
        return m_body;
    }
    const QImage& HeaderBand() const {
        WaitForConversion();
        return m_headerBand;
    }
    const QImage& FooterBand() const {
        WaitForConversion();
        return m_footerBand;
    }
    // The complete 24-bit image, kept when the body is a band cut or a half size of it.
    const QImage& Whole() const {
        WaitForConversion();
        return m_whole;
    }

  private:
    void Convert(const QImage& delivered, const ReceptionSettings& settings);
    void WaitForConversion() const;

    // The conversion AfterScan started; the images below are its to write until it is waited for.
    mutable std::future<void> m_converting;
    SheetPixels m_pixels;  // the memory of the 24-bit sheet the images below are over
    QImage m_delivered;    // kept while the body is cleaned already, to undo that if asked
    int m_bodyFirstRow = 0;
    bool m_bodyCleaned = false;
    ReceptionSettings m_settings;
    bool m_pending = false;
    double m_scanWidth = 0;
    double m_scanHeight = 0;
    int m_headerHeight = 0;
    int m_footerHeight = 0;
    QImage m_body;
    QImage m_headerBand;
    QImage m_footerBand;
    QImage m_whole;
};

}  // namespace deskmate::image
