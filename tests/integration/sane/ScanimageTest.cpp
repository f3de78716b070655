// scanimage against the simulated board: the listing, the sheet pixel for pixel in colour and
// grey on every sheet layout, scanimage's own backend test, cancel, unplug and a second
// frontend.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "Eventually.h"
#include "ScanimageRun.h"
#include "TempDir.h"
#include "protocol/BoardStates.h"
#include "sim/BoardSimulator.h"
#include "sim/SheetImage.h"
#include "twain/Palette.h"

using namespace deskmate;
using namespace std::chrono_literals;
using deskmate::testing::Pnm;
using deskmate::testing::ScanimageRun;

namespace {

class SaneScan : public ::testing::Test {
  protected:
    // `reportedName`: what the board answers as its model name, when not its own.
    void StartBoard(const std::string& name, bool rotated = false,
                    std::chrono::milliseconds scan = 50ms, const std::string& reportedName = {}) {
        auto model = sim::BoardModel::ForName(name);
        ASSERT_TRUE(model);
        model->rotatedLayout = rotated;
        if (!reportedName.empty()) model->name = reportedName;
        m_board = std::make_unique<sim::BoardSimulator>(*model);
        auto timings = sim::BoardTimings::Uniform(20ms);
        timings.scan = scan;
        m_board->SetTimings(timings);
        ASSERT_TRUE(m_board->Start(m_dir.File("board.sock")));
    }
    std::unique_ptr<ScanimageRun> Scanimage(const std::vector<std::string>& args,
                                            const std::string& name = "run") {
        std::filesystem::create_directories(m_dir / name);
        auto run = std::make_unique<ScanimageRun>(m_dir.File(name), m_dir.File("board.sock"), args);
        EXPECT_TRUE(run->Started());
        return run;
    }
    // Until the board reports `state`.
    bool AwaitState(std::uint8_t state) {
        return deskmate::testing::Eventually([&] { return m_board->State() == state; });
    }
    // The sheet as a frontend must get it: lines top first, grey bytes, or colour bytes through
    // the board's 3-3-2 palette.
    std::vector<std::uint8_t> ExpectedPixels(bool colour) const {
        const bool v8 = m_board->Model().family == protocol::ModelFamily::V8;
        // The V-8 sends its sheet in groups; the sheet's own lines are what a frontend sees.
        const std::vector<std::uint8_t> lines =
            v8 ? sim::EncodeLines(m_board->Sheet(), colour) : m_board->ExpectedImage().bytes;
        if (!colour) return lines;
        std::vector<std::uint8_t> rgb;
        rgb.reserve(lines.size() * 3);
        for (const std::uint8_t byte : lines) {
            const twain::Rgb entry = twain::PaletteEntry(true, byte);
            rgb.insert(rgb.end(), {entry.red, entry.green, entry.blue});
        }
        return rgb;
    }
    std::string Device() const { return "deskmate:" + m_board->Model().name; }

    deskmate::testing::TempDir m_dir;
    std::unique_ptr<sim::BoardSimulator> m_board;
};

TEST_F(SaneScan, ListsEachSimulatedModel) {
    for (const std::string& name : sim::BoardModel::ProductNames()) {
        SCOPED_TRACE(name);
        StartBoard(name);
        auto run = Scanimage({"-L"}, name);
        EXPECT_EQ(run->Wait(), 0) << run->Messages();
        // The monochrome R-30U reports the name of the board it is built on.
        const std::string reported = m_board->Model().name;
        const std::string model = name == "R-30U" ? reported + " monochrome" : reported;
        EXPECT_NE(run->Output().find("device `deskmate:" + reported + "' is a VANTOR " + model +
                                     " whiteboard scanner"),
                  std::string::npos)
            << run->Output();
        m_board.reset();
    }
}

TEST_F(SaneScan, DeviceNamesHoldOnlyThePrintableCharactersOfTheModelName) {
    struct NameCase {
        std::string reported;
        std::string device;
    };
    const NameCase cases[] = {
        // As a board answering garbage once did: bytes of no character around a V and a quote.
        {"\xCF\x99V\xEF\xBF\xBD\"\x01", "deskmate:V\""},
        // Nothing printable at all: the name that stands for any board.
        {"\x01\x7F\xFF", "deskmate:board"},
    };
    int run = 0;
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.device);
        StartBoard("R-30T", false, 50ms, c.reported);
        auto list = Scanimage({"-L"}, "list" + std::to_string(run));
        ASSERT_EQ(list->Wait(), 0) << list->Messages();
        const std::string listed = list->Output();
        EXPECT_NE(listed.find("device `" + c.device + "' is a VANTOR "), std::string::npos)
            << listed;
        EXPECT_TRUE(std::all_of(listed.begin(), listed.end(), [](unsigned char ch) {
            return ch == '\n' || (ch >= ' ' && ch < 0x7F);
        })) << listed;
        // The name listed is the name that opens the board.
        auto scan = Scanimage({"-d", c.device, "--mode", "Gray", "--format=pnm"},
                              "scan" + std::to_string(run++));
        ASSERT_EQ(scan->Wait(), 0) << scan->Messages();
        Pnm image;
        EXPECT_TRUE(deskmate::testing::ParsePnm(scan->Output(), &image));
        m_board.reset();
    }
}

struct ScanCase {
    const char* model;
    bool rotated;
    const char* mode;
    const char* resolution;
};

class SaneSheet : public SaneScan, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(SaneSheet, GivesTheSimulatorsSheetPixelExact) {
    const ScanCase c = GetParam();
    StartBoard(c.model, c.rotated);
    const bool colour = std::string(c.mode) == "Color";
    auto run =
        Scanimage({"-d", Device(), "--mode", c.mode, "--resolution", c.resolution, "--format=pnm"});
    ASSERT_EQ(run->Wait(), 0) << run->Messages();
    // The transport's announcement is neither in the image nor among the frontend's messages.
    EXPECT_EQ(run->Messages().find("Start listening"), std::string::npos) << run->Messages();
    Pnm image;
    ASSERT_TRUE(deskmate::testing::ParsePnm(run->Output(), &image));
    EXPECT_EQ(image.colour, colour);
    // The backend set the board's mode for the scan, so the board's image is of that mode.
    m_board->SetSetting(protocol::Code::ColorMode, colour ? 1 : 0);
    if (std::string(c.resolution) == "400") m_board->SetSetting(protocol::Code::Resolution, 1);
    const auto expected = ExpectedPixels(colour);
    ASSERT_EQ(image.pixels.size(), expected.size());
    EXPECT_TRUE(image.pixels == expected) << "pixels differ";
}

INSTANTIATE_TEST_SUITE_P(Layouts, SaneSheet,
                         ::testing::Values(ScanCase{"R-30T", false, "Color", "200"},
                                           ScanCase{"R-30T", false, "Gray", "200"},
                                           ScanCase{"R-30T", false, "Gray", "400"},
                                           ScanCase{"T-30T", false, "Color", "200"},
                                           ScanCase{"T-30T", false, "Gray", "200"},
                                           ScanCase{"V-8", false, "Color", "200"},
                                           ScanCase{"V-8", false, "Gray", "200"},
                                           ScanCase{"V-8", true, "Color", "200"},
                                           ScanCase{"V-8", true, "Gray", "200"}),
                         [](const auto& info) {
                             std::string name = std::string(info.param.model) +
                                                (info.param.rotated ? "Rotated" : "") +
                                                info.param.mode + info.param.resolution;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

TEST_F(SaneScan, PassesScanimagesBackendTest) {
    StartBoard("R-30T");
    auto run = Scanimage({"-d", Device(), "--mode", "Gray", "-T"});
    EXPECT_EQ(run->Wait(60s), 0) << run->Messages();
    EXPECT_EQ(run->Messages().find("FAIL"), std::string::npos) << run->Messages();
}

TEST_F(SaneScan, CancelMidScanEndsTheRunAndLeavesTheBoardIdle) {
    // The board's scan outlasts the hang guard twice over: a run that ends at all was ended by
    // the cancel, not by the scan running out.
    StartBoard("R-30T", false, 2 * deskmate::testing::kHangGuard);
    auto run = Scanimage({"-d", Device(), "--format=pnm"});
    ASSERT_TRUE(AwaitState(protocol::kStateScanPC));
    run->Interrupt();
    const int exitCode = run->Wait();
    EXPECT_NE(exitCode, -1) << "scanimage did not end";
    EXPECT_EQ(m_board->State(), protocol::kStateStandby);
}

TEST_F(SaneScan, UnplugMidScanIsAnIoErrorWithoutHang) {
    StartBoard("R-30T", false, 60s);
    auto run = Scanimage({"-d", Device(), "--format=pnm"});
    ASSERT_TRUE(AwaitState(protocol::kStateScanPC));
    m_board->Unplug();
    const int exitCode = run->Wait();
    EXPECT_NE(exitCode, -1) << "scanimage did not end";
    EXPECT_NE(exitCode, 0);
    EXPECT_NE(run->Messages().find("Error during device I/O"), std::string::npos)
        << run->Messages();
}

TEST_F(SaneScan, SecondFrontendIsBusyAndTheFirstScanStaysWhole) {
    StartBoard("R-30T", false, 6s);
    auto first = Scanimage({"-d", Device(), "--mode", "Gray", "--format=pnm"}, "first");
    ASSERT_TRUE(AwaitState(protocol::kStateScanPC));
    auto second = Scanimage({"-d", Device(), "--mode", "Gray", "--format=pnm"}, "second");
    EXPECT_NE(second->Wait(), 0);
    EXPECT_NE(second->Messages().find("Device busy"), std::string::npos) << second->Messages();
    EXPECT_TRUE(second->Output().empty());

    ASSERT_EQ(first->Wait(), 0) << first->Messages();
    Pnm image;
    ASSERT_TRUE(deskmate::testing::ParsePnm(first->Output(), &image));
    m_board->SetSetting(protocol::Code::ColorMode, 0);
    EXPECT_TRUE(image.pixels == ExpectedPixels(false));
}

// Source "All pages" on an R-35: one image per sane_start, page 1 to 4, then no more documents;
// the sheet goes back to the page it stood on. Each page has a sheet of its own.
TEST_F(SaneScan, AllPagesBatchGivesFourFilesEachItsPageAndTheSheetGoesHome) {
    StartBoard("R-35");
    m_board->SetSetting(protocol::Code::ColorMode, 0);  // the grey image of each sheet
    std::vector<std::vector<std::uint8_t>> expected;
    for (int page = 1; page <= 4; ++page) {
        m_board->SetSheet(sim::GenerateWhiteboard(m_board->Sheet().width(),
                                                  m_board->Sheet().height(), 70u + page),
                          page);
        m_board->SetPage(page);
        expected.push_back(ExpectedPixels(false));
    }
    m_board->SetPage(2);
    const std::string pattern = m_dir.File("page-%d.pnm");
    auto run = Scanimage({"-d", Device(), "--mode", "Gray", "--source", "All pages",
                          "--batch=" + pattern, "--format=pnm"});
    ASSERT_EQ(run->Wait(60s), 0) << run->Messages();
    EXPECT_NE(run->Messages().find("Batch terminated, 4 pages scanned"), std::string::npos)
        << run->Messages();
    for (int page = 1; page <= 4; ++page) {
        SCOPED_TRACE(page);
        std::ifstream file(m_dir.File("page-" + std::to_string(page) + ".pnm"), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), {});
        Pnm image;
        ASSERT_TRUE(deskmate::testing::ParsePnm(bytes, &image));
        EXPECT_TRUE(image.pixels == expected[std::size_t(page - 1)]) << "not that page's sheet";
    }
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("page-5.pnm")));
    EXPECT_EQ(m_board->Page(), 2);
}

TEST_F(SaneScan, OnlyTheR35OffersASource) {
    for (const char* name : {"R-35", "R-30T"}) {
        SCOPED_TRACE(name);
        StartBoard(name);
        auto run = Scanimage({"-d", Device(), "--help"}, name);
        EXPECT_EQ(run->Wait(), 0) << run->Messages();
        const bool offered = run->Output().find("--source Current page|All pages [Current page]") !=
                             std::string::npos;
        EXPECT_EQ(offered, std::string(name) == "R-35") << run->Output();
        m_board.reset();
    }
}

}  // namespace
