// The boardsim program as a person runs it: options, a PNG sheet, the packet log, and a clean
// end on SIGTERM.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "Eventually.h"
#include "SimClient.h"
#include "TempDir.h"
#include "protocol/ImageReceiver.h"
#include "protocol/Packet.h"

// Passed to posix_spawn so boardsim inherits this test's environment.
extern char** environ;

using namespace deskmate;
using namespace std::chrono_literals;
using deskmate::testing::Eventually;
using protocol::BuildPacket;
using protocol::Code;
using sim::test::Bytes;

namespace {

const std::string kBoardsim = DESKMATE_BINARY_DIR "/bin/boardsim";

// Starts boardsim with `args`, its output going to `outputPath`.
pid_t Spawn(const std::vector<std::string>& args, const std::string& outputPath) {
    // argv[0] is the program path; the caller's options follow it.
    std::vector<std::string> all{kBoardsim};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers point into the strings in `all`, which outlive the posix_spawn call.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The output file is opened as fd 1 and truncated, so each run starts with an empty file;
    // RefusesBadOptions depends on this because it reuses one file.
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // This runs after the open, so fd 2 becomes a copy of the file: error messages and the packet
    // log end up in one place.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    // Any spawn error leaves `pid` at -1, which the tests reject with ASSERT_GT.
    if (posix_spawn(&pid, kBoardsim.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Exit code of `pid`; -1 when it did not end (it is then killed).
int WaitExit(pid_t pid) {
    int status = 0;
    // Polls the non-blocking waitpid until the child is reaped; a child killed by a signal gives
    // -2, which is distinct from the -1 timeout and from real exit codes.
    if (Eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }))
        return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    kill(pid, SIGKILL);
    // The blocking reap after SIGKILL keeps the child from staying a zombie.
    waitpid(pid, nullptr, 0);
    return -1;
}

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened yields an empty string.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Boardsim, ServesAPngSheetLogsPacketsAndEndsOnSigterm) {
    deskmate::testing::TempDir dir;
    const std::string png = dir.File("sheet.png");
    QImage red(60, 40, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(red.save(QString::fromStdString(png)));
    const std::string socketPath = dir.File("board.sock");
    const std::string output = dir.File("out.txt");
    // `--link-pace` takes bytes a second, judging by its error message.
    const pid_t pid = Spawn({"--model", "R-35", "--socket", socketPath, "--sheet", png, "--log",
                             "--scan-ms", "10", "--link-pace", "50000000"},
                            output);
    ASSERT_GT(pid, 0);

    sim::test::SimClient host;
    // The output so far goes into the failure message, so a boardsim that failed to start shows
    // why.
    ASSERT_TRUE(Eventually([&] { return host.Connect(socketPath); })) << ReadFile(output);

    auto info = host.Ask(BuildPacket(Code::DeviceInfo));
    ASSERT_TRUE(info);
    // The model name is read as a NUL-terminated string at byte 21 of the reply.
    EXPECT_STREQ(reinterpret_cast<const char*>(info->data() + 6 + 15), "R-35");

    // Scan in colour (the R-35 default): every byte is the 3-3-2 red of the PNG.
    ASSERT_TRUE(host.Send(BuildPacket(Code::StartScan)));
    // Polls Status until byte 6 reads 16; only then is the image requested.
    ASSERT_TRUE(Eventually([&] {
        const auto status = host.Ask(BuildPacket(Code::Status));
        return status && (*status)[6] == 16;
    }));
    ASSERT_TRUE(host.Send(BuildPacket(Code::SendImage)));
    // The buffer is sized up front and handed to the receiver, which fills it.
    Bytes buffer(9945088);
    protocol::ImageReceiver receiver(buffer);
    const auto state = host.ReceiveImage(receiver);
    ASSERT_EQ(state, protocol::ImageReceiver::Status::Complete);
    EXPECT_TRUE(receiver.Header().IsColor());
    // In 3-3-2, red 255 keeps the top three bits for red and zero for green and blue: 1110 0000 =
    // 0xE0. The count must therefore equal the image size.
    EXPECT_EQ(std::count(receiver.Image().begin(), receiver.Image().end(), 0xE0),
              static_cast<std::ptrdiff_t>(receiver.Image().size()));

    // A clean SIGTERM must give exit code 0 and must remove the socket file.
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitExit(pid), 0);
    EXPECT_FALSE(std::filesystem::exists(socketPath)) << "the socket is removed on exit";
    // The log is read only after the process has been reaped, so everything boardsim wrote is in
    // the file.
    const std::string log = ReadFile(output);
    EXPECT_NE(log.find("-> DeviceInfo"), std::string::npos) << log;
    EXPECT_NE(log.find("<- Status 10"), std::string::npos) << log;
    // The 60×40 picture is reported as 1500 wide and 1000 high, and every byte came back red, so
    // the picture covers the whole image.
    EXPECT_NE(log.find("<- SendImage height 1000 width 1500 colour"), std::string::npos) << log;
}

// --page-sheet gives one page of the R-35 its own picture; the other pages keep theirs.
TEST(Boardsim, PageSheetPutsAPictureOnThatPageAlone) {
    deskmate::testing::TempDir dir;
    const std::string png = dir.File("page2.png");
    QImage red(60, 40, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(red.save(QString::fromStdString(png)));
    const std::string socketPath = dir.File("board.sock");
    const std::string output = dir.File("out.txt");
    // "2=" + path gives page 2 alone the picture.
    const pid_t pid = Spawn({"--model", "R-35", "--socket", socketPath, "--page-sheet", "2=" + png,
                             "--scan-ms", "10", "--page-ms", "10"},
                            output);
    ASSERT_GT(pid, 0);
    sim::test::SimClient host;
    ASSERT_TRUE(Eventually([&] { return host.Connect(socketPath); })) << ReadFile(output);

    auto scanPage = [&](int page) -> std::size_t {
        // Page forward until the sheet stands on `page` (P6 of the status) in standby.
        EXPECT_TRUE(Eventually([&] {
            const auto status = host.Ask(BuildPacket(Code::Status));
            // Looks at the page only in standby (byte 6 equal to 1); otherwise it keeps polling.
            if (!status || (*status)[6] != 1) return false;
            if ((*status)[12] == page) return true;
            // Ask reads the key's reply, so the next Status Ask gets its own reply rather than
            // this one.
            host.Ask(BuildPacket(Code::Key, {6}));
            return false;
        }));
        EXPECT_TRUE(host.Send(BuildPacket(Code::StartScan)));
        EXPECT_TRUE(Eventually([&] {
            const auto status = host.Ask(BuildPacket(Code::Status));
            return status && (*status)[6] == 16;
        }));
        EXPECT_TRUE(host.Send(BuildPacket(Code::SendImage)));
        Bytes buffer(9945088);
        protocol::ImageReceiver receiver(buffer);
        EXPECT_EQ(host.ReceiveImage(receiver), protocol::ImageReceiver::Status::Complete);
        return static_cast<std::size_t>(
            std::count(receiver.Image().begin(), receiver.Image().end(), 0xE0));
    };
    // 1500 × 1000 = 1,500,000 one-byte pixels.
    const std::size_t sheetBytes = 1500 * 1000;
    // Fewer than 750,000 red bytes shows that page 1 did not get the red picture.
    EXPECT_LT(scanPage(1), sheetBytes / 2) << "page 1 keeps its drawing";
    EXPECT_EQ(scanPage(2), sheetBytes) << "page 2 is the red picture";
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitExit(pid), 0);
}

// --log-bytes writes each packet whole (head and checksum included), so two runs of a program
// can be compared byte for byte.
TEST(Boardsim, LogBytesShowsEveryByteOfEachPacket) {
    deskmate::testing::TempDir dir;
    const std::string socketPath = dir.File("board.sock");
    const std::string output = dir.File("out.txt");
    const pid_t pid = Spawn({"--model", "R-30T", "--socket", socketPath, "--log-bytes"}, output);
    ASSERT_GT(pid, 0);

    sim::test::SimClient host;
    ASSERT_TRUE(Eventually([&] { return host.Connect(socketPath); })) << ReadFile(output);
    const auto info = host.Ask(BuildPacket(Code::DeviceInfo));
    ASSERT_TRUE(info);

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitExit(pid), 0);
    const std::string log = ReadFile(output);
    // The request is logged as its whole six bytes, from the head through the last byte.
    EXPECT_NE(log.find("-> DeviceInfo | 01 00 00 00 02 01\n"), std::string::npos) << log;
    // The answer's line holds every byte the host received, the model name among them.
    const auto answer = log.find("<- DeviceInfo | 1A 00 00 00");
    ASSERT_NE(answer, std::string::npos) << log;
    // Takes the answer's log line up to its newline.
    const std::string line = log.substr(answer, log.find('\n', answer) - answer);
    // There is one space after "<-" and one before each token after it. For a three-byte reply,
    // "<- X | AA BB CC" has 2 + 3 = 5 spaces, so the count shows that every received byte was
    // logged.
    EXPECT_EQ(static_cast<std::size_t>(std::count(line.begin(), line.end(), ' ')), 2 + info->size())
        << line;
    EXPECT_NE(line.find(" 52 2D 33 30 54 "), std::string::npos) << "R-30T in the name: " << line;
}

// Connects to a boardsim just started (it may not listen yet).
bool ConnectWhenListening(sim::test::SimClient& host, const std::string& socketPath) {
    // 500 tries with 10 ms between them allow about five seconds, plus the time of each Connect.
    for (int i = 0; i < 500; ++i) {
        if (host.Connect(socketPath)) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(Boardsim, HelpListsEveryFault) {
    deskmate::testing::TempDir dir;
    const std::string output = dir.File("out.txt");
    const pid_t pid = Spawn({"--help"}, output);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(WaitExit(pid), 0);
    const std::string help = ReadFile(output);
    // "stall " keeps its trailing space so it matches the plain stall fault, not "stall:all" or
    // "stall-mid-image".
    for (const char* fault :
         {"bad-checksum", "wrong-length", "stall ", "stall:all", "refuse", "alter-last-byte",
          "corrupt-image", "block-failed", "unplug-mid-image", "stall-mid-image",
          "stop-reading[@CODE]", "unplug[@CODE][+BYTES]", "flood[:RATE]", "flood-bad-checksum",
          "flood-wrong-length", "flood-alter-last-byte", "--replug-ms"}) {
        EXPECT_NE(help.find(fault), std::string::npos) << fault << "\n" << help;
    }
}

// Each fault as given on the command line, met by a raw host.
TEST(Boardsim, FaultsFromTheCommandLineMeetTheHost) {
    deskmate::testing::TempDir dir;
    const std::string socketPath = dir.File("board.sock");
    const std::string output = dir.File("out.txt");
    struct Case {
        const char* name;
        std::vector<std::string> faults;
        // `check` runs against a connected host; an ASSERT inside it returns only from the lambda,
        // and the loop then goes on to end boardsim.
        std::function<void(sim::test::SimClient&)> check;
    };
    const Case cases[] = {
        {"a code refused by name, once",
         {"--fault", "refuse@DeviceInfo"},
         [](sim::test::SimClient& host) {
             const auto refused = host.Ask(BuildPacket(Code::DeviceInfo));
             ASSERT_TRUE(refused);
             // The first DeviceInfo is answered with a DeviceInfo packet whose one payload byte is
             // kReplyRefused.
             EXPECT_EQ(*refused, BuildPacket(Code::DeviceInfo, {protocol::kReplyRefused}));
             const auto answered = host.Ask(BuildPacket(Code::DeviceInfo));
             ASSERT_TRUE(answered);
             // The refusal happens once: the next DeviceInfo gets a full answer, longer than 8
             // bytes.
             EXPECT_GT(answered->size(), 8u);
         }},
        {"malformed replies, counted",
         {"--fault", "bad-checksum:2", "--fault", "wrong-length@0x0A"},
         [](sim::test::SimClient& host) {
             // Two bad checksums use up the count of 2, the third Status reply comes with a wrong
             // length, and the fourth is good.
             for (auto expected :
                  {protocol::PacketCheck::BadChecksum, protocol::PacketCheck::BadChecksum,
                   protocol::PacketCheck::LengthMismatch, protocol::PacketCheck::Good}) {
                 const auto reply = host.Ask(BuildPacket(Code::Status));
                 ASSERT_TRUE(reply);
                 EXPECT_EQ(protocol::CheckPacket(*reply), expected);
             }
         }},
        {"a flood of malformed status replies nobody asked for",
         {"--fault", "flood-bad-checksum:2000"},
         [](sim::test::SimClient& host) {
             // Nothing is sent: the flooded Status packets arrive unasked, and byte 5 of each is
             // compared with the Status code.
             for (int i = 0; i < 50; ++i) {
                 const auto packet = host.Receive();
                 ASSERT_TRUE(packet);
                 EXPECT_EQ(protocol::CheckPacket(*packet), protocol::PacketCheck::BadChecksum);
                 EXPECT_EQ((*packet)[5], protocol::ToByte(Code::Status));
             }
         }},
        {"the cable pulled in the middle of a header/footer block, plugged in again",
         {"--fault", "unplug@DataBlock+65536", "--replug-ms", "0"},
         [&socketPath](sim::test::SimClient& host) {
             const Bytes block(protocol::kHeaderFooterBlockSize + 2, 0x55);
             // Send fails because the board drops the link after 65536 bytes, before the whole
             // block is written.
             EXPECT_FALSE(host.Send(BuildPacket(protocol::ToByte(Code::DataBlock), block)));
             bool closed = false;
             // Receive waits up to 5 s, gets nothing, and reports the hang-up through `closed`.
             EXPECT_FALSE(host.Receive(5s, &closed));
             EXPECT_TRUE(closed);
             host.Close();
             // With --replug-ms 0, the board listens again and a fresh connection answers Status.
             ASSERT_TRUE(ConnectWhenListening(host, socketPath));
             EXPECT_TRUE(host.Ask(BuildPacket(Code::Status)));
         }},
    };
    // Each case runs its own boardsim on the same socket path and output file. The previous one
    // was reaped and, as the first test shows, its socket file was removed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"--socket", socketPath, "--log"};
        args.insert(args.end(), c.faults.begin(), c.faults.end());
        const pid_t pid = Spawn(args, output);
        ASSERT_GT(pid, 0);
        {
            // The inner scope destroys the client, closing its connection before SIGTERM is sent.
            sim::test::SimClient host;
            ASSERT_TRUE(ConnectWhenListening(host, socketPath)) << ReadFile(output);
            c.check(host);
        }
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        EXPECT_EQ(WaitExit(pid), 0) << ReadFile(output);
    }
}

TEST(Boardsim, RefusesBadOptionsWithAMessage) {
    deskmate::testing::TempDir dir;
    const std::string output = dir.File("out.txt");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    // Bad option values exit with 2, a sheet or socket that fails at run time exits with 1, and
    // --help exits with 0.
    const Case cases[] = {
        {{"--model", "R-99"}, 2, "unknown model R-99"},
        {{"--model-code", "300"}, 2, "not a byte"},
        {{"--link-pace", "fast"}, 2, "not bytes a second"},
        {{"--socket", dir.File("s"), "--sheet", dir.File("missing.png")},
         1,
         "cannot read the sheet"},
        {{"--socket", dir.File("no/such/dir/s")}, 1, "cannot listen"},
        {{"--help"}, 0, "--model-code"},
        {{"--fault", "unplug-sometimes"}, 2, "--fault unplug-sometimes: no such fault"},
        {{"--fault", "refuse@NoSuchCode"}, 2, "not a packet code: NoSuchCode"},
        {{"--fault", "stall:0"}, 2, "not a count: 0"},
        {{"--fault", "flood@12"}, 2, "a flood takes no code"},
        {{"--fault", "refuse+10"}, 2, "only unplug takes +BYTES"},
        {{"--replug-ms", "soon"}, 2, "not a time in milliseconds"},
        {{"--model", "R-35", "--page-sheet", "sheet.png"}, 2, "--page-sheet: not N=PNG"},
        {{"--model", "R-35", "--page-sheet", "6=sheet.png"}, 2, "has 5 pages, not 6"},
        {{"--model", "R-30T", "--page-sheet", "2=sheet.png"}, 2, "has 1 page, not 2"},
    };
    for (const Case& c : cases) {
        const pid_t pid = Spawn(c.args, output);
        ASSERT_GT(pid, 0);
        // The first argument names the failing case.
        EXPECT_EQ(WaitExit(pid), c.exitCode) << c.args[0];
        EXPECT_NE(ReadFile(output).find(c.message), std::string::npos) << ReadFile(output);
    }
}

}  // namespace
