// The contract suite on the libusb backend: Debian's libusb talks usbfs to a mock board in a
// umockdev testbed (the program runs under umockdev's preload library).
#include <gtest/gtest.h>
#include <stdlib.h>

#include "Eventually.h"
#include "MockUsbBoard.h"
#include "TovelContract.h"

namespace deskmate::transport::test {
namespace {

class UsbBoardEnd final : public BoardEnd {
  public:
    UsbBoardEnd() { unsetenv("TOVEL_SIMULATOR"); }
    void Plug() override { m_board.Plug(); }
    void Unplug() override { m_board.Unplug(); }
    // The mock answers the host's ioctls itself: a board that arrived is open.
    bool WaitConnected() override { return true; }
    void SetStalled(bool stalled) override { m_board.SetStalled(stalled); }
    bool WaitChunkHeld() override {
        return deskmate::testing::Eventually([this] { return m_board.HeldOut() > 0; });
    }
    void Send(const Bytes& transfer) override { m_board.Queue(transfer); }
    // Each OUT chunk is taken (or held) before the host's write of it returns.
    std::vector<Bytes> OutChunks(std::size_t) override { return m_board.OutTransfers(); }

  private:
    MockUsbBoard m_board;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Usb, TovelContract,
                         ::testing::Values(ContractBackend{
                             "usb",
                             [] {
                                 return MockUsbBoard::InMockEnvironment()
                                            ? std::string()
                                            : std::string("needs umockdev's preload library");
                             },
                             [] { return std::make_unique<UsbBoardEnd>(); }}),
                         [](const auto& info) { return info.param.name; });

}  // namespace deskmate::transport::test
