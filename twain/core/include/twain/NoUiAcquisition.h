#pragma once
// The acquisition without a window: a virtual scanner, built only into the data sources the
// tests load (never into the shipped ones). When DESKMATE_TWAIN_IMAGE is set it stands in for
// the window: naming an 8-bit BMP (the form the file transfer writes), that image is delivered
// as the finished scan; otherwise, or when the file cannot be used (reason on stderr), the
// source asks to be closed. Delivery runs on a worker thread, as a board's image arrives on the
// transport's thread.

#include <memory>
#include <string>
#include <thread>

#include "twain/AcquisitionWindow.h"

namespace deskmate::twain {

inline constexpr const char* kVirtualScanVariable = "DESKMATE_TWAIN_IMAGE";

class NoUiAcquisition final : public AcquisitionWindow {
  public:
    explicit NoUiAcquisition(AcquisitionHost& host);
    ~NoUiAcquisition() override;

    // The virtual scanner when DESKMATE_TWAIN_IMAGE is set, else null (the window shows).
    static std::unique_ptr<AcquisitionWindow> CreateIfAsked(AcquisitionHost& host);

    bool ProcessEvent(TW_MEMREF) override { return false; }

  private:
    void Run();

    AcquisitionHost& m_host;
    std::string m_imagePath;
    std::thread m_worker;
};

}  // namespace deskmate::twain
