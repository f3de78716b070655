// The contract suite on the simulator backend: the board's end is a socket peer the test steers.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "Eventually.h"
#include "LinkPeer.h"
#include "TempDir.h"
#include "TovelContract.h"

namespace deskmate::transport::test {
namespace {

using namespace std::chrono_literals;
using ::deskmate::testing::kHangGuard;

// Adapts a LinkPeer to BoardEnd for the simulator backend. Every wait is bounded by kHangGuard, so
// a broken transport fails the test instead of hanging it.
class LinkBoardEnd final : public BoardEnd {
  public:
    // The peer's thread starts here but takes no host until Plug. setenv, overwriting any earlier
    // value, points the library's simulator backend at the same socket path, and the test opens
    // the library only after this constructor has run.
    LinkBoardEnd() : m_peer(m_dir.File("board.sock"), 0x1335, 0x1006) {
        setenv("TOVEL_SIMULATOR", m_dir.File("board.sock").c_str(), 1);
    }
    void Plug() override { m_peer.Plug(); }
    void Unplug() override { m_peer.Unplug(); }
    bool WaitConnected() override { return m_peer.WaitConnected(kHangGuard); }
    // A held chunk shows as bytes left unread in the socket's receive queue, which can only happen
    // while the peer is stalled and skips its recv.
    bool WaitChunkHeld() override { return m_peer.WaitUnread(kHangGuard); }
    void SetStalled(bool stalled) override { m_peer.SetStalled(stalled); }
    void Send(const Bytes& transfer) override { EXPECT_TRUE(m_peer.Send(transfer)); }
    std::vector<Bytes> OutChunks(std::size_t count) override {
        // The result of the bounded wait is ignored. The caller compares the size of the returned
        // list itself, so a short list shows up as an assertion failure.
        m_peer.WaitReceived(count, kHangGuard);
        return m_peer.Received();
    }

  private:
    deskmate::testing::TempDir m_dir;  // before the peer, which listens inside it
    LinkPeer m_peer;
};

}  // namespace

// One instantiation, named "sim". unavailable returns an empty string, so the suite always runs on
// this backend, and each test builds a fresh board end with its own temporary directory.
INSTANTIATE_TEST_SUITE_P(Sim, TovelContract,
                         ::testing::Values(ContractBackend{
                             "sim", [] { return std::string(); },
                             [] { return std::make_unique<LinkBoardEnd>(); }}),
                         [](const auto& info) { return info.param.name; });

}  // namespace deskmate::transport::test
