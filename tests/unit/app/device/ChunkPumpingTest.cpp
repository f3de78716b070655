// Tovel runs none of our events: the session serves them from its progress callback, after every
// chunk but the last, so the windows stay alive while a long block goes out.
#include <QTimer>

#include "SessionFixture.h"

using namespace fixture;

TEST_F(SessionTest, WindowEventsRunWhileAPacketGoesOut) {
    Attach();
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    const Bytes block(200, 0x5A);  // four chunks: events run between them
    ASSERT_TRUE(session.Send(block, device::RetryKind::None));
    EXPECT_TRUE(ran);
}

TEST_F(SessionTest, AOneChunkPacketRunsNoEventDuringTheWrite) {
    Attach();
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    ASSERT_TRUE(session.Send(Bytes(64, 0x5A), device::RetryKind::None));
    EXPECT_FALSE(ran);
    Pump();
    EXPECT_TRUE(ran);
}
