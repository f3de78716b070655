// The settings window's firmware and header/footer pages against the in-process board
// simulator: what the board receives, what the user is told, and the window and tray exit held
// while the board is busy with the file.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <filesystem>

#include "BoardAppFixture.h"
#include "FileBytes.h"
#include "OffscreenScreens.h"
#include "TempDir.h"
#include "protocol/Codes.h"
#include "protocol/Packet.h"
#include "settings/FirmwarePage.h"
#include "settings/HeaderFooterPage.h"
#include "settings/TFormSettings.h"

using namespace guifixture;
using namespace std::chrono_literals;
using deskmate::sim::Direction;
using deskmate::sim::Fault;
using Bytes = std::vector<std::uint8_t>;
using settings::FirmwarePage;

namespace {

// The screen this program runs on: one 1920 x 1080 monitor (set before the application starts).
const bool kScreenSet = UseOffscreenScreens();

// Deterministic test content: byte i is the low 8 bits of i*13 + i/509. Byte 1 is 13, byte 20 is
// 260 mod 256 = 4, and byte 509 is 6617 + 1 = 6618, whose low byte is 218.
Bytes Pattern(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + i / 509);
    return bytes;
}

// Fixture for both settings pages on top of WithBoard. The helpers drive the pages as a user
// would, through scripted file dialogs and the button handlers, and then read back what the
// simulated board logged.
class Pages : public WithBoard {
  protected:
    FirmwarePage& Firmware() { return *Settings().firmwarePage; }
    settings::HeaderFooterPage& HeaderFooter() { return *Settings().headerFooterPage; }

    // A board in update mode, found by the application: the settings window opens on the page.
    void StartInUpdateMode(const char* product) {
        StartWithBoard(product);
        // Unplug first and wait until the session has seen the board leave. The replug below is
        // then a fresh attach of a board already in update mode, which is what must open the
        // settings window awaited last.
        board->Unplug();
        ASSERT_TRUE(Eventually([&] { return !Main().Session().Connected(); }));
        board->SetUpdateMode(true);
        board->Replug();
        ASSERT_TRUE(Eventually([&] { return Settings().isVisible(); }));
    }
    // `name` in the test's folder with `bytes`, chosen through the page's open button.
    std::string ChooseFirmware(const std::string& name, const Bytes& bytes) {
        // The file is written and its name queued before the open handler runs, so the page's
        // dialog returns this path to an existing file. The path is returned so a test can delete
        // the file afterwards.
        const std::string path = files.File(name);
        deskmate::testing::WriteBytes(path, bytes);
        dialogs.QueueFileName(QString::fromStdString(path));
        Firmware().btFileOpenClick();
        return path;
    }
    std::string ChooseHeaderFooter(std::size_t size) {
        // The size goes into the name, so calls with different sizes in one test write separate
        // files.
        const std::string path = files.File("strips" + std::to_string(size) + ".hfd");
        deskmate::testing::WriteBytes(path, Pattern(size));
        dialogs.QueueFileName(QString::fromStdString(path));
        HeaderFooter().btOpenHFDClick();
        return path;
    }
    std::vector<deskmate::sim::PacketRecord> Sent(int code, std::size_t from = 0) const {
        std::vector<deskmate::sim::PacketRecord> found;
        // Keeps only host-to-board packets with this code whose record index is at least `from`.
        // With the default 0, the board's whole log is searched.
        for (const auto& record : board->Records()) {
            if (record.direction == Direction::HostToBoard && record.code == code &&
                record.index >= from) {
                found.push_back(record);
            }
        }
        return found;
    }
    // The captions of the messages shown, in order (the file dialogs left out).
    std::vector<QString> MessageCaptions() const {
        std::vector<QString> captions;
        for (const auto& shown : dialogs.Record()) {
            // The scripted record also holds the file dialogs, so only Message entries are kept.
            if (shown.kind == deskmate::platform::ScriptedDialogs::Kind::Message) {
                captions.push_back(shown.caption);
            }
        }
        return captions;
    }
    // Held means the settings Close button and the main window's PopList2 are both disabled; free
    // means both are enabled. A mix satisfies neither, so the two helpers are not each other's
    // negation.
    bool WindowHeld() { return !Settings().btClose->isEnabled() && !Main().PopList2->isEnabled(); }
    bool WindowFree() { return Settings().btClose->isEnabled() && Main().PopList2->isEnabled(); }

    // Per-test folder holding every file written by ChooseFirmware and ChooseHeaderFooter.
    deskmate::testing::TempDir files;
};

}  // namespace

TEST_F(Pages, FirmwareUpdateAnnouncesSendsAndFollowsTheBoardsFourSteps) {
    StartInUpdateMode("R-30T");
    ASSERT_EQ(Settings().ActivePage(), Settings().TabFirmUpdate);
    // 123456 is 0x0001E240, which the start packet below carries as the little-endian bytes 40 E2
    // 01 00 after the name's zero terminator.
    const Bytes content = Pattern(123456);
    ChooseFirmware("BOARD_V0123.mot", content);
    EXPECT_TRUE(Firmware().btUpdate->isEnabled());

    std::vector<QString> texts;
    // Reassigned on every bar report, so it ends up holding what the last report saw: window and
    // tray exit held, and the update button off.
    bool heldWhileSending = false;
    QObject::connect(&Main().Session().Firmware(), &device::FirmwareSignals::Progress, &Firmware(),
                     [&] { texts.push_back(Firmware().progressLabel->text()); });
    QObject::connect(&Main().Session().Firmware(), &device::FirmwareSignals::Bar, &Firmware(),
                     [&] { heldWhileSending = WindowHeld() && !Firmware().btUpdate->isEnabled(); });
    // The click returns only after the file has gone out, so the bar checks above have already
    // run. The board is still working on the file, which keeps the window held until the wait
    // below.
    Firmware().btUpdateClick();
    EXPECT_TRUE(heldWhileSending);
    EXPECT_TRUE(WindowHeld());

    // Exactly one start packet (code 24) is expected. The name compare skips its first 6 bytes,
    // and the first four of those, read little-endian, must give 23.
    const auto start = Sent(24);
    ASSERT_EQ(start.size(), 1u);
    Bytes expected{'B', 'O', 'A', 'R', 'D', '_', 'V', '0', '1', '2', '3', '.', 'm', 'o', 't'};
    for (std::uint8_t b : {0x00, 0x40, 0xE2, 0x01, 0x00, 0x00, 0x53}) expected.push_back(b);
    EXPECT_EQ(Bytes(start[0].bytes.begin() + 6, start[0].bytes.end()), expected);
    EXPECT_EQ(deskmate::protocol::ReadLe32(start[0].bytes.data()), 23u);

    ASSERT_TRUE(Eventually([&] { return WindowFree(); }));
    EXPECT_EQ(board->Firmware(), content);
    EXPECT_EQ(Firmware().progressLabel->text(), FirmwarePage::CompletionText());
    EXPECT_TRUE(Firmware().btUpdate->isEnabled());
    EXPECT_EQ(Rec().firmwareTransferRunning, 0);
    // Each step's text in turn, the completion text last.
    std::vector<QString> steps;
    // Progress may repeat a text, so runs of equal texts are collapsed before comparing: A A B B B
    // C becomes A B C.
    for (const QString& text : texts)
        if (steps.empty() || steps.back() != text) steps.push_back(text);
    EXPECT_EQ(steps, (std::vector<QString>{FirmwarePage::StepText(0), FirmwarePage::StepText(1),
                                           FirmwarePage::StepText(2), FirmwarePage::StepText(3),
                                           FirmwarePage::CompletionText()}));
    // Any message box during a successful update fails the test and prints its text.
    for (const QString& text : Texts()) ADD_FAILURE() << text.toStdString();
}

struct RefusalCase {
    const char* product;
    // Pointer to the AppConfig member whose text the refusal must show; it is read through
    // settings::Config() below.
    std::string settings::AppConfig::*text;
};

class Refusal : public Pages, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, BoardOutsideUpdateModeRefusesWithTheKeyOfItsFamily) {
    // The board starts outside update mode. The start packet goes out, is refused, and no data
    // packet (code 26) follows.
    StartWithBoard(GetParam().product);
    ChooseFirmware("BOARD_V0123.mot", Pattern(1000));
    Firmware().btUpdateClick();
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], QString::fromStdString(settings::Config().*GetParam().text));
    EXPECT_EQ(MessageCaptions().at(0), QString::fromStdString(settings::Config().MsgConfirmation));
    EXPECT_EQ(Sent(24).size(), 1u);
    EXPECT_TRUE(Sent(26).empty());
    EXPECT_TRUE(WindowFree());
    EXPECT_TRUE(Firmware().btUpdate->isEnabled());
}

// The T-30 is put in update mode with its Feed key, the others with Save.
INSTANTIATE_TEST_SUITE_P(
    Families, Refusal,
    ::testing::Values(RefusalCase{"T-30L", &settings::AppConfig::MsgUpDateModeErr2},
                      RefusalCase{"R-30L", &settings::AppConfig::MsgUpDateModeErr}),
    [](const auto& info) { return std::string(info.index == 0 ? "T30" : "R30"); });

TEST_F(Pages, SilentBoardGivesNoResponseAndNoDataAndALongNameIsCut) {
    StartInUpdateMode("R-30T");
    // Forty characters. The start packet carries only the first 31, followed by a zero byte at
    // payload offset 31.
    const std::string forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.mot";
    ChooseFirmware(forty, Pattern(5000));
    // The board stays silent on the first code-24 packet, so the page gives up before any data is
    // sent.
    board->InjectFault(Fault::Stall, 1, 24);
    Firmware().btUpdateClick();
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], QStringLiteral("No Response"));
    EXPECT_EQ(MessageCaptions().at(0), QStringLiteral("Error"));
    const auto start = Sent(24);
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(std::string(start[0].bytes.begin() + 6, start[0].bytes.begin() + 6 + 31),
              forty.substr(0, 31));
    EXPECT_EQ(start[0].bytes[6 + 31], 0);
    EXPECT_TRUE(Sent(26).empty());
    EXPECT_TRUE(WindowFree());
}

TEST_F(Pages, FirmwareFileGoneBeforeTheUpdateSendsNothing) {
    StartInUpdateMode("R-30T");
    const std::string path = ChooseFirmware("BOARD.mot", Pattern(1000));
    // The file vanishes after being chosen. The click must then send not even the start packet and
    // must show no message.
    std::filesystem::remove(path);
    Firmware().btUpdateClick();
    EXPECT_TRUE(Sent(24).empty());
    for (const QString& text : Texts()) ADD_FAILURE() << text.toStdString();
    EXPECT_TRUE(WindowFree());
}

TEST_F(Pages, UnplugDuringTheDataPacketEndsTheUpdate) {
    StartInUpdateMode("R-30T");
    ChooseFirmware("BOARD.mot", Pattern(200000));
    bool pulled = false;
    // Unplugs once, when the bar first reaches 30 percent; `pulled` keeps later reports from
    // unplugging again.
    QObject::connect(&Main().Session().Firmware(), &device::FirmwareSignals::Bar, &Firmware(),
                     [&](int percent) {
                         if (percent >= 30 && !pulled) {
                             pulled = true;
                             board->Unplug();
                         }
                     });
    Firmware().btUpdateClick();
    ASSERT_TRUE(pulled);
    // The removal is reported once it is known: normally the detach notification comes within
    // the half second the failed write waits for it (MsgDetatchErr); on a slow machine it may
    // come later, and the write failure is reported instead (MsgWriteErr).
    const QString detached = QString::fromStdString(settings::Config().MsgDetatchErr);
    const QString writeError = QString::fromStdString(settings::Config().MsgWriteErr);
    ASSERT_TRUE(Eventually([&] { return !Texts().empty(); }));
    EXPECT_TRUE(Texts().front() == detached || Texts().front() == writeError)
        << Texts().front().toStdString();
    // Whichever message came, the transfer flag is cleared, the window is freed and the board
    // holds no partial firmware.
    EXPECT_EQ(Rec().firmwareTransferRunning, 0);
    EXPECT_TRUE(WindowFree());
    EXPECT_TRUE(board->Firmware().empty());
}

TEST_F(Pages, HeaderFooterOpenWithoutBoardThenTransferFollowsTheBoardsReadiness) {
    StartWithBoard("R-30T");
    board->Unplug();
    ASSERT_TRUE(Eventually([&] { return !Main().Session().Connected(); }));
    // Chosen while no board is attached, so the transfer button must stay off.
    ChooseHeaderFooter(300000);
    EXPECT_FALSE(HeaderFooter().btTransHFD->isEnabled());

    // In state 2 the reattached board is busy. The application marks an operation in progress, and
    // the button must stay off until a ready status arrives.
    board->SetState(2);  // scanning and printing
    board->Replug();
    ASSERT_TRUE(Eventually([&] { return Main().isVisible() && Rec().operationInProgress; }));
    EXPECT_FALSE(HeaderFooter().btTransHFD->isEnabled());

    // The next status the board sends says ready.
    board->SetState(1);
    // One status query with no retry fetches state 1 at once, without waiting for the next poll.
    Main().Session().Query(deskmate::protocol::ToByte(deskmate::protocol::Code::Status),
                           deskmate::client::RetryKind::None);
    EXPECT_TRUE(Eventually([&] { return HeaderFooter().btTransHFD->isEnabled(); }));
}

TEST_F(Pages, HeaderFooterSendsTheStripsOfAFileAndReportsTheBoardsAnswer) {
    StartWithBoard("R-30T");
    ASSERT_TRUE(Eventually([&] { return Rec().ready != 0; }));

    // A document without items ends before the strips do: nothing is sent, nothing said.
    ChooseHeaderFooter(287992);
    ASSERT_TRUE(HeaderFooter().btTransHFD->isEnabled());
    HeaderFooter().btTransHFDClick();
    // Code 40 is the header/footer packet; the short file must not produce one.
    EXPECT_TRUE(Sent(40).empty());
    EXPECT_TRUE(Texts().empty());

    const std::string path = ChooseHeaderFooter(300000);
    int bars = 0;
    bool held = false;
    QObject::connect(&Main().Session().Transfers(), &device::TransferSignals::HeaderFooterBar,
                     &HeaderFooter(), [&] {
                         ++bars;
                         held = WindowHeld() && !HeaderFooter().btTransHFD->isEnabled();
                     });
    HeaderFooter().btTransHFDClick();
    const auto sent = Sent(40);
    ASSERT_EQ(sent.size(), 1u);
    // 294918 is 4608 × 64 + 6, matching the per-piece bar count below. The board's stored block is
    // compared with only the first kHeaderFooterBlockSize bytes of the file.
    EXPECT_EQ(sent[0].bytes.size(), 294918u);
    const Bytes whole = deskmate::testing::ReadByteVector(path);
    EXPECT_EQ(board->HeaderFooterBlock(),
              Bytes(whole.begin(), whole.begin() + deskmate::protocol::kHeaderFooterBlockSize));
    // One report per piece: 4608 pieces of 64 bytes and one of 6.
    EXPECT_EQ(bars, 4609);
    EXPECT_TRUE(held);
    EXPECT_EQ(Texts(),
              (std::vector<QString>{QString::fromStdString(settings::Config().MsgOperateText)}));
    // After the board's answer the bar is back at 0, and the panel poll, checked last, runs again.
    EXPECT_EQ(HeaderFooter().ProgressBar2->value(), 0);
    EXPECT_TRUE(WindowFree());
    EXPECT_TRUE(HeaderFooter().btTransHFD->isEnabled());
    EXPECT_TRUE(Main().Session().PanelPollActive());
}

TEST_F(Pages, HeaderFooterRefusedOrUnansweredSaysSo) {
    StartWithBoard("T-30T");
    ASSERT_TRUE(Eventually([&] { return Rec().ready != 0; }));
    ChooseHeaderFooter(300000);
    const QString error = QString::fromStdString(settings::Config().MsgHfdTransErr);
    for (Fault fault : {Fault::BlockFailed, Fault::Stall}) {
        SCOPED_TRACE(deskmate::sim::FaultName(fault));
        // Clearing the recorded dialogs means each fault's pass sees only its own message.
        dialogs.Clear();
        // Each fault acts on the first code-40 packet. Both must end in MsgHfdTransErr with the
        // window free.
        board->InjectFault(fault, 1, 40);
        HeaderFooter().btTransHFDClick();
        EXPECT_EQ(Texts(), (std::vector<QString>{error}));
        EXPECT_TRUE(WindowFree());
    }
}

TEST_F(Pages, UnplugDuringTheHeaderFooterBlockEndsTheTransferAndTheBoardComesBack) {
    StartWithBoard("R-30T");
    ASSERT_TRUE(Eventually([&] { return Rec().ready != 0; }));
    ChooseHeaderFooter(300000);
    // A third of the block on the link, then the cable is out.
    board->UnplugDuringPacket(deskmate::protocol::ToByte(deskmate::protocol::Code::DataBlock),
                              100000);
    HeaderFooter().btTransHFDClick();
    // The click returns with the board already unplugged. The message can arrive later, hence the
    // wait below.
    ASSERT_FALSE(board->Plugged());
    // As with the firmware: the detach if it is known in time, otherwise the failed write.
    const QString detached = QString::fromStdString(settings::Config().MsgDetatchErr);
    const QString writeError = QString::fromStdString(settings::Config().MsgWriteErr);
    ASSERT_TRUE(Eventually([&] { return !Texts().empty(); }));
    // Just one message, even though both the detach and the failed write may be noticed.
    EXPECT_EQ(Texts().size(), 1u);
    EXPECT_TRUE(Texts().front() == detached || Texts().front() == writeError)
        << Texts().front().toStdString();
    EXPECT_TRUE(board->HeaderFooterBlock().empty());
    EXPECT_TRUE(WindowFree());

    // Replugging must bring the session back to ready. With the file still chosen, the transfer
    // button comes back on.
    board->Replug();
    ASSERT_TRUE(Eventually([&] { return Main().Session().Connected() && Rec().ready != 0; }));
    EXPECT_TRUE(HeaderFooter().btTransHFD->isEnabled());
}

TEST_F(Pages, DesignerButtonsAreLiveAndCloseEmptiesBothPages) {
    StartWithBoard("R-30T");
    for (QPushButton* button : {HeaderFooter().btNewHF, HeaderFooter().btEditHF}) {
        EXPECT_TRUE(button->isEnabled());
        EXPECT_TRUE(button->toolTip().isEmpty());
    }
    ChooseHeaderFooter(300000);
    ChooseFirmware("BOARD.mot", Pattern(10));
    // Shown first so the Close handler acts on a visible window, as when the user clicks it.
    // Closing must empty both file fields and turn both send buttons off.
    Settings().show();
    Settings().btCloseClick();
    EXPECT_TRUE(Firmware().edFileName->text().isEmpty());
    EXPECT_FALSE(Firmware().btUpdate->isEnabled());
    EXPECT_TRUE(HeaderFooter().edHfdName->text().isEmpty());
    EXPECT_FALSE(HeaderFooter().btTransHFD->isEnabled());
}

// Both pages in both languages: every button shows its whole text. With DESKMATE_SHOT_DIR set
// the window is saved there as PNG, one picture per page and language.
TEST_F(Pages, PagesFitTheirTextsInBothLanguages) {
    for (const char* language : {"JPN", "ENG"}) {
        SCOPED_TRACE(language);
        // Loads the language's texts before StartWithBoard, so the widgets are built with them.
        settings::LoadAppConfig(std::filesystem::path(DESKMATE_SOURCE_DIR) / "resources/ini" /
                                language);
        StartWithBoard("R-30T");
        ChooseFirmware("BOARD_V0123.mot", Pattern(10));
        // A step text and a bar value fill the firmware page's progress area, so its label is
        // measured with text rather than empty.
        Firmware().progressLabel->setText(FirmwarePage::StepText(1));
        Firmware().ProgressBar1->setValue(40);
        ChooseHeaderFooter(300000);
        Settings().show();
        for (QWidget* page : {Settings().TabFirmUpdate, Settings().TabHeaderEdit}) {
            Settings().SetActivePage(page);
            // Lets the page switch and its layout take effect before any width is read.
            deskmate::platform::PumpEvents();
            for (QPushButton* button : page->findChildren<QPushButton*>()) {
                // A button narrower than its size hint would cut its text; labels are checked the
                // same way below.
                EXPECT_GE(button->width(), button->sizeHint().width())
                    << button->text().toStdString();
            }
            for (QLabel* label : page->findChildren<QLabel*>()) {
                EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
            }
            if (const QByteArray dir = qgetenv("DESKMATE_SHOT_DIR"); !dir.isEmpty()) {
                Settings().grab().save(QStringLiteral("%1/%2-%3.png")
                                           .arg(QString::fromLocal8Bit(dir), page->objectName(),
                                                QString::fromLatin1(language)));
            }
        }
        Settings().hide();
        // TearDown then SetUp gives the next language a fresh application. The SetUp after the
        // last language leaves the fixture ready for gtest's own TearDown.
        TearDown();
        SetUp();
    }
}
