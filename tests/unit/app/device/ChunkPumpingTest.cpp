// Tovel runs none of our events: the session serves them from its progress callback, after every
// chunk, so the windows stay alive while a long block goes out.
#include <QTimer>

#include "SessionFixture.h"

using namespace fixture;

TEST_F(SessionTest, WindowEventsRunWhileAPacketGoesOut) {
    Attach();
    transport.reportProgress = true;
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    const Bytes block(200, 0x5A);
    ASSERT_TRUE(session.Send(block, device::RetryKind::None));
    EXPECT_TRUE(ran);
}

TEST_F(SessionTest, WithoutProgressReportsNoEventRunsDuringTheWrite) {
    Attach();
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    ASSERT_TRUE(session.Send(Bytes(200, 0x5A), device::RetryKind::None));
    EXPECT_FALSE(ran);
    Pump();
    EXPECT_TRUE(ran);
}
