/*
 * Runs the hfdtool program as a child process and checks its exit code and what it writes to
 * standard output and standard error. Each test writes a header/footer file into a temporary
 * folder, either whole through WriteHfdFile or as damaged raw bytes. It then runs one command
 * through Tool and matches substrings of the output. The exit codes expected are 0 for success, 1
 * for a file that is missing, damaged or refused, and 2 for a wrong command line.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QProcess>
#include <filesystem>

#include "FileBytes.h"
#include "HfTestItems.h"
#include "TempDir.h"
#include "hfdesigner/HfdFile.h"
#include "hfdesigner/THeaderParam.h"

namespace deskmate::hfdesigner {
namespace {

using ::testing::HasSubstr;

// exitCode keeps -1 when the program timed out or did not exit normally, so a hang or crash never
// reads as success.
struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

ToolRun Tool(const QStringList& arguments) {
    QProcess process;
    process.start(HFDTOOL_PATH, arguments);
    ToolRun run;
    // After thirty seconds the child is killed and waited for, so it does not outlive the test;
    // the run keeps its defaults and its output stays empty.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // On a crash exitCode() carries no meaning, so the run reports -1 instead.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

QString Q(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

TEST(Hfdtool, InfoShowsTheRecordAndEveryItem) {
    deskmate::testing::TempDir dir;
    HfDocument doc = test::EveryKindDocument();
    doc.SetDateFormat(1);
    ASSERT_TRUE(WriteHfdFile(doc, Q(dir / "all.hfd")).ok);
    const ToolRun run = Tool({"info", Q(dir / "all.hfd")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("magic \"LSHF\""));
    EXPECT_THAT(run.out, HasSubstr("header strip 1500 x 140, footer strip 1500 x 50"));
    EXPECT_THAT(run.out,
                HasSubstr("date area 2 (footer)  date format 1  date bottom 0  date left 1228"));
    EXPECT_THAT(run.out, HasSubstr("header block at 256, footer block at 212992"));
    EXPECT_THAT(run.out, HasSubstr("items 6"));
    EXPECT_THAT(run.out, HasSubstr("type tyString  ParentType ptyHeader"));
    EXPECT_THAT(run.out, HasSubstr("text \"Minutes\\r\\nRoom 3\""));
    EXPECT_THAT(run.out, HasSubstr("FontStyle [fsBold,fsItalic]"));
    EXPECT_THAT(run.out, HasSubstr("Picture TBitmap 120 x 60"));
    EXPECT_THAT(run.out, HasSubstr("ImageLeft 20  ImageTop 10  ImageWidth 120  ImageHeight 60"));
}

TEST(Hfdtool, InfoReportsDamageAfterTheItemsBeforeIt) {
    deskmate::testing::TempDir dir;
    HfDocument doc = test::EveryKindDocument();
    auto bytes = BuildHfdFile(doc);
    // Dropping the last three bytes damages only the final item, so info still lists the five
    // items it read before the damage and then fails with exit code 1.
    bytes.resize(bytes.size() - 3);
    deskmate::testing::WriteBytes(dir / "cut.hfd", bytes);
    const ToolRun run = Tool({"info", Q(dir / "cut.hfd")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.out, HasSubstr("items 5"));
    EXPECT_THAT(run.err, HasSubstr("read error"));

    EXPECT_EQ(Tool({"info", Q(dir / "none.hfd")}).exitCode, 1);
    // render with no output path is a usage error (2), as is an empty command line; a damaged file
    // alone would give 1.
    EXPECT_EQ(Tool({"render", Q(dir / "cut.hfd")}).exitCode, 2);
    EXPECT_EQ(Tool({}).exitCode, 2);
}

TEST(Hfdtool, HelpGoesToStandardOutput) {
    const ToolRun run = Tool({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_THAT(run.out, HasSubstr("usage: hfdtool info FILE"));
    EXPECT_TRUE(run.err.empty());
}

// A file of another kind (longer than the header record) is refused by both commands alike.
TEST(Hfdtool, InfoAndRenderRefuseAFileThatIsNotAHeaderFooterFile) {
    deskmate::testing::TempDir dir;
    deskmate::testing::WriteBytes(dir / "notes.hfd",
                                  std::vector<std::uint8_t>(4096, static_cast<std::uint8_t>('x')));
    for (const QStringList& arguments :
         {QStringList{"info", Q(dir / "notes.hfd")},
          QStringList{"render", Q(dir / "notes.hfd"), Q(dir / "out.png")}}) {
        const ToolRun run = Tool(arguments);
        EXPECT_EQ(run.exitCode, 1) << arguments.join(' ').toStdString();
        EXPECT_THAT(run.err, HasSubstr("not a header/footer file: a strip block lies beyond"));
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

// What a user may point it at by mistake or on purpose: refused with a line, at once, in
// bounded memory (an endless source read whole would grow without end).
TEST(Hfdtool, WhatIsNoFileOrTooLargeIsRefusedWithoutReadingIt) {
    deskmate::testing::TempDir dir;
    const std::string fifo = dir.File("pipe.hfd");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // nobody writes: a read would wait for ever
    deskmate::testing::WriteBytes(dir / "huge.hfd", "x");
    // The file grows to 100 << 20 = 104857600 bytes without 100 MiB being written, which is above
    // the 67108864-byte limit named in the expected line.
    std::filesystem::resize_file(dir / "huge.hfd", std::uintmax_t{100} << 20);
    const struct {
        QString path;
        const char* line;
    } cases[] = {
        {"/dev/zero", "cannot open /dev/zero: Not a regular file"},
        {Q(fifo), "pipe.hfd: Not a regular file"},
        {Q(dir / "huge.hfd"), "huge.hfd: The file is larger than 67108864 bytes"},
    };
    // For each case the tool must give exit code 1 and its reason, and print nothing on standard
    // output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const ToolRun run = Tool({"info", c.path});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_THAT(run.err, HasSubstr(c.line));
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

TEST(Hfdtool, RenderShowsBothStripsFromThePixelBlocks) {
    deskmate::testing::TempDir dir;
    HfDocument doc(750);
    doc.Append(test::BackgroundItem(TParentType::ptyFooter, 750, 25, 0x00FFFF));  // yellow
    doc.Append(test::ImageItem(TParentType::ptyHeader, 5, 5, 10, 10,
                               test::Filled(2, 2, qRgb(0x20, 0x40, 0xC0))));
    ASSERT_TRUE(WriteHfdFile(doc, Q(dir / "strips.hfd")).ok);
    const ToolRun run = Tool({"render", Q(dir / "strips.hfd"), Q(dir / "strips.png")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QImage png(Q(dir / "strips.png"));
    // The header strip of 140 rows sits above the footer strip of 50 rows, so the render is 190
    // rows high, and row 140 is the first footer row.
    ASSERT_EQ(png.size(), QSize(1500, 190));
    // The image at 5,5 of size 10 covers pixels 10 to 29, so each document unit spans two pixels:
    // 5 * 2 = 10, and (5 + 10) * 2 = 30 is already white.
    EXPECT_EQ(png.pixel(0, 0), qRgb(255, 255, 255));
    // The colour 0x20, 0x40, 0xC0 keeps only its top three, three and two bits, so the render
    // shows the packed 3-3-2 value and not the original colour.
    EXPECT_EQ(png.pixel(10, 10), UnpackColor332(0x2B));  // 001 010 11
    EXPECT_EQ(png.pixel(29, 29), UnpackColor332(0x2B));
    EXPECT_EQ(png.pixel(30, 30), qRgb(255, 255, 255));
    EXPECT_EQ(png.pixel(0, 140), qRgb(255, 255, 0));
    EXPECT_EQ(png.pixel(1499, 189), qRgb(255, 255, 0));

    auto bytes = deskmate::testing::ReadByteVector(dir / "strips.hfd");
    bytes.resize(250000);  // footer block cut short
    deskmate::testing::WriteBytes(dir / "short.hfd", bytes);
    // A footer block that ends past the end of the file makes render fail with exit code 1 instead
    // of drawing a partial strip.
    const ToolRun cut = Tool({"render", Q(dir / "short.hfd"), Q(dir / "short.png")});
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_THAT(cut.err, HasSubstr("beyond the end"));
}

}  // namespace
}  // namespace deskmate::hfdesigner
