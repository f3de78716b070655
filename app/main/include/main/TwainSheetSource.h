#pragma once
// The sheet source of the running application: our TWAIN client acquiring from the board's data
// source, and the reception turning what it delivers into the window's images.

#include <functional>

#include "image/ScanReception.h"
#include "image/TwainClient.h"
#include "main/SheetSource.h"

namespace deskmate::main {

class TwainSheetSource final : public SheetSource {
  public:
    // `settings` gives the main window's values at the moment the image arrives (band heights
    // from the last capture-bands reply, the device's settings copied at the button press).
    explicit TwainSheetSource(std::function<image::ReceptionSettings()> settings);

    int InitialiseTwain() override { return m_client.Initialise(); }
    int Acquire(const QString& searched) override;
    bool ReceptionPending() const override { return m_reception.Pending(); }
    imagewin::ReceivedSheet TakeSheet(bool cleanUp) override;

    image::TwainClient& Client() { return m_client; }

  private:
    std::function<image::ReceptionSettings()> m_settings;
    image::TwainClient m_client;
    image::ScanReception m_reception;
};

}  // namespace deskmate::main
