/*
 * Windowless acquisition: reads a BMP named by an environment variable on its own thread, then
 * delivers it to the host or asks the host to close. The destructor joins that thread.
 */
#include "twain/NoUiAcquisition.h"

#include <cstdio>
#include <cstdlib>

#include "twain/BmpFile.h"

namespace deskmate::twain {

std::unique_ptr<AcquisitionWindow> NoUiAcquisition::CreateIfAsked(AcquisitionHost& host) {
    // Only when the variable is set; null lets the caller pick another window.
    if (std::getenv(kVirtualScanVariable) == nullptr) return nullptr;
    return std::make_unique<NoUiAcquisition>(host);
}

NoUiAcquisition::NoUiAcquisition(AcquisitionHost& host) : m_host(host) {
    // Read here, on the application's thread: getenv is not safe against a concurrent setenv.
    if (const char* path = std::getenv(kVirtualScanVariable); path != nullptr) {
        m_imagePath = path;
    }
    // Started last, since Run reads m_imagePath; an empty path, e.g. after the variable was unset,
    // just closes.
    m_worker = std::thread([this] { Run(); });
}

NoUiAcquisition::~NoUiAcquisition() {
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

void NoUiAcquisition::Run() {
    if (m_imagePath.empty()) {
        m_host.RequestClose();
        return;
    }
    std::string error;
    DibImage image = ReadBmpFile(m_imagePath, error);
    if (image.Empty()) {
        std::fprintf(stderr, "%s: %s\n", m_host.Model().productName, error.c_str());
        m_host.RequestClose();
        return;
    }
    m_host.DeliverImage(std::move(image));
}

}  // namespace deskmate::twain
