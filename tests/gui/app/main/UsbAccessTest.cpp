// A board that libusb lists but this user cannot open (a device node without access, the usual
// state before the udev rule is installed), in a umockdev testbed: libusb's own answer, and what
// the application tells the user about it.
#include <fcntl.h>
#include <sys/stat.h>
#include <umockdev.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "GuiFixture.h"
#include "main/UsbAccessProbe.h"

using namespace guifixture;

namespace {

const bool kScreenSet = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}();

// A 0x1335:0x1006 device record: device, configuration, one vendor interface, two bulk pipes.
constexpr const char* kBoardRecord =
    "P: /devices/usb1/1-1\n"
    "N: bus/usb/001/002\n"
    "E: SUBSYSTEM=usb\n"
    "E: DEVTYPE=usb_device\n"
    "E: DRIVER=usb\n"
    "E: BUSNUM=001\n"
    "E: DEVNUM=002\n"
    "E: DEVNAME=/dev/bus/usb/001/002\n"
    "A: busnum=1\\n\n"
    "A: devnum=2\\n\n"
    "A: bConfigurationValue=1\\n\n"
    "A: speed=12\\n\n"
    "H: descriptors=12010002000000403513061000010000000109022000010100803209040000"
    "02ff0000000705010240000007058202400000\n";

// The testbed's copy of the device node, made unreadable. Root opens anything whatever its
// mode, so a test run as root continues as an ordinary user.
class UnopenableBoard : public AppTest {
  protected:
    static void SetUpTestSuite() {
        if (::geteuid() == 0) {
            ASSERT_EQ(::setgid(65534), 0);
            ASSERT_EQ(::setuid(65534), 0);
        }
    }
    void SetUp() override {
        if (!InMockEnvironment()) GTEST_SKIP() << "needs umockdev's preload library";
        AppTest::SetUp();
        m_testbed = umockdev_testbed_new();
        ASSERT_TRUE(umockdev_testbed_add_from_string(m_testbed, kBoardRecord, nullptr));
        gchar* root = umockdev_testbed_get_root_dir(m_testbed);  // ours to free
        const std::string node = std::string(root) + "/dev/bus/usb/001/002";
        g_free(root);
        ASSERT_EQ(::chmod(node.c_str(), 0), 0);
        ASSERT_LT(::open(node.c_str(), O_RDWR), 0) << "the node must refuse this user";
    }
    void TearDown() override {
        AppTest::TearDown();
        if (m_testbed != nullptr) g_object_unref(m_testbed);
    }
    static bool InMockEnvironment() {
        const char* preload = std::getenv("LD_PRELOAD");
        return preload != nullptr && std::strstr(preload, "libumockdev-preload") != nullptr;
    }

  private:
    UMockdevTestbed* m_testbed = nullptr;
};

client::TransportApi NoArrivalTransport() {
    client::TransportApi api;
    api.init = [](TovelNotify, TovelNotify) -> int32_t { return 0; };
    api.unInit = []() -> int32_t { return 0; };
    api.open = [](uint16_t, uint16_t) -> int32_t { return 0; };
    api.close = []() -> int32_t { return 0; };
    api.listen = [](TovelDataCallback) -> int32_t { return 1; };
    api.closeListen = []() -> int32_t { return 0; };
    api.write = [](const void*, uint32_t, uint32_t, TovelProgress) -> int32_t { return 1; };
    return api;
}

TEST_F(UnopenableBoard, LibusbListsItAndRefusesToOpenIt) {
    const main::UsbAccess access = main::ProbeUsbAccess(0x1335, 0x1006);
    EXPECT_EQ(access.state, main::UsbAccess::State::CannotOpen);
    EXPECT_EQ(access.error, "LIBUSB_ERROR_ACCESS");
    EXPECT_EQ(main::ProbeUsbAccess(0x1335, 0x1007).state, main::UsbAccess::State::NotListed);
}

TEST_F(UnopenableBoard, TheApplicationSaysSoOnceWithWhatToDo) {
    usbProbe = [] { return main::ProbeUsbAccess(0x1335, 0x1006); };
    noBoardWaitMs = 20;
    Start(NoArrivalTransport());
    ASSERT_TRUE(Eventually([&] { return !Texts().empty(); }));
    platform::PumpEvents();
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0],
              QStringLiteral("本体は接続されていますが、このユーザーには使う権限がありません。"
                             "deskmate パッケージをインストールするか、root で Drvsetup "
                             "を実行してから、USBケーブルを抜き差ししてください。"));
    EXPECT_FALSE(Main().Session().Connected());
}

}  // namespace
