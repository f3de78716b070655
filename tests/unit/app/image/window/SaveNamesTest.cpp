// The generated names: model prefix, date and counter, the folder's existing files compared
// upper-cased, folders ignored; and the name in the save dialog following a new type or folder.
#include <gtest/gtest.h>

#include <QDir>

#include "FileBytes.h"
#include "TempDir.h"
#include "imagewin/SaveNames.h"

namespace deskmate::imagewin {
namespace {

using deskmate::testing::TempDir;

const QDate kDate(2025, 1, 31);

QString Q(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

TEST(GenerateName, CountsPastTheFilesOfItsTypeWhateverTheirCase) {
    struct Case {
        std::vector<std::string> files;
        std::vector<std::string> folders;
        QString model;
        ImageFileFormat format;
        QString expected;
    };
    const Case cases[] = {
        {{}, {}, "R-30L", ImageFileFormat::Jpeg, "R-30_250131_01.JPG"},
        {{"R-30_250131_01.JPG", "r-30_250131_02.jpg"},
         {},
         "R-30L",
         ImageFileFormat::Jpeg,
         "R-30_250131_03.JPG"},
        // A folder named like the candidate does not take the name.
        {{}, {"R-30_250131_01.JPG"}, "R-30L", ImageFileFormat::Jpeg, "R-30_250131_01.JPG"},
        // Each type counts its own files.
        {{"R-30_250131_01.JPG"}, {}, "R-30L", ImageFileFormat::Png, "R-30_250131_01.PNG"},
        // Pages saved a file each hold their name.
        {{"R-35_250131_01-1.png"}, {}, "R-35", ImageFileFormat::Png, "R-35_250131_02.PNG"},
        // A short model name is taken whole; the counter grows past two digits.
        {{}, {}, "V-8", ImageFileFormat::Pdf, "V-8_250131_01.PDF"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        for (const std::string& file : c.files) deskmate::testing::WriteBytes(dir / file, "x");
        for (const std::string& folder : c.folders) std::filesystem::create_directory(dir / folder);
        EXPECT_EQ(GenerateName(Q(dir.Path()), c.format, c.model, kDate), c.expected)
            << c.expected.toStdString();
    }
    TempDir full;
    for (int n = 1; n <= 100; ++n) {
        deskmate::testing::WriteBytes(
            full /
                QStringLiteral("T-30_250131_%1.PDF").arg(n, 2, 10, QLatin1Char('0')).toStdString(),
            "x");
    }
    EXPECT_EQ(GenerateName(Q(full.Path()), ImageFileFormat::Pdf, "T-30T", kDate),
              "T-30_250131_101.PDF");
}

TEST(DialogName, FollowsTheTypeAndFolderWhileStillGenerated) {
    TempDir here;
    TempDir there;
    deskmate::testing::WriteBytes(here / "R-30_250131_01.PDF", "x");
    const QString generated = GenerateName(Q(here.Path()), ImageFileFormat::Jpeg, "R-30L", kDate);
    const QString stem = NameStem(generated);
    EXPECT_EQ(stem, "R-30_25013");
    // The generated name is made anew, numbered among the PDFs.
    EXPECT_EQ(NameForNewType(generated, stem, Q(here.Path()), ImageFileFormat::Pdf, "R-30L", kDate),
              "R-30_250131_02.PDF");
    // The user's own name keeps everything before its last dot.
    EXPECT_EQ(NameForNewType("notes.final.jpg", stem, Q(here.Path()), ImageFileFormat::Pdf, "R-30L",
                             kDate),
              "notes.final.PDF");
    EXPECT_EQ(NameForNewType("notes", stem, Q(here.Path()), ImageFileFormat::Png, "R-30L", kDate),
              "notes.PNG");
    // Without a stem (Save as from an earlier name) nothing counts as generated.
    EXPECT_EQ(NameForNewType(generated, {}, Q(here.Path()), ImageFileFormat::Pdf, "R-30L", kDate),
              "R-30_250131_01.PDF");

    EXPECT_EQ(NameForNewFolder("R-30_250131_02.PDF", stem, Q(there.Path()), ImageFileFormat::Pdf,
                               "R-30L", kDate),
              "R-30_250131_01.PDF");
    EXPECT_EQ(
        NameForNewFolder("mine.PDF", stem, Q(there.Path()), ImageFileFormat::Pdf, "R-30L", kDate),
        "mine.PDF");
}

TEST(SaveFormats, FilterIndexAndBoardSettingMapToFormats) {
    EXPECT_EQ(FormatOfFilterIndex(2), ImageFileFormat::Png);
    EXPECT_EQ(FormatOfFilterIndex(3), ImageFileFormat::Pdf);
    EXPECT_EQ(FormatOfFilterIndex(7), ImageFileFormat::Jpeg);
    EXPECT_EQ(FormatOfBoardFileType(1), ImageFileFormat::Png);
    EXPECT_EQ(FormatOfBoardFileType(2), ImageFileFormat::Pdf);
    EXPECT_EQ(FormatOfBoardFileType(9), ImageFileFormat::Jpeg);
    for (ImageFileFormat f : {ImageFileFormat::Jpeg, ImageFileFormat::Png, ImageFileFormat::Pdf}) {
        EXPECT_EQ(FormatOfFilterIndex(FilterIndex(f)), f);
    }
    EXPECT_EQ(SaveFilters().size(), 3);
}

TEST(SettleSaveTarget, ATypedKnownExtensionBeatsTheListedType) {
    using F = ImageFileFormat;
    const struct {
        const char* typed;
        F listed;
        const char* path;
        F format;
    } cases[] = {
        // A known extension, any case: kept as typed, its format written.
        {"/d/board.jpg", F::Png, "/d/board.jpg", F::Jpeg},
        {"/d/board.JPEG", F::Pdf, "/d/board.JPEG", F::Jpeg},
        {"/d/board.Png", F::Jpeg, "/d/board.Png", F::Png},
        {"/d/board.pdf", F::Jpeg, "/d/board.pdf", F::Pdf},
        {"/d/R-30_250131_01.PNG", F::Png, "/d/R-30_250131_01.PNG", F::Png},
        // No extension, or one the list does not know: the listed type's is added.
        {"/d/board", F::Png, "/d/board.png", F::Png},
        {"/d/notes.final", F::Pdf, "/d/notes.final.pdf", F::Pdf},
        {"/d/board.jpg.bak", F::Jpeg, "/d/board.jpg.bak.jpg", F::Jpeg},
        // A dot in a folder's name is no extension.
        {"/d/shots.png/board", F::Jpeg, "/d/shots.png/board.jpg", F::Jpeg},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(SettleSaveTarget(QString::fromUtf8(c.typed), c.listed),
                  (SaveTarget{QString::fromUtf8(c.path), c.format}));
    }
}

TEST(PagePath, ThePageNumberGoesBeforeTheExtensionOfTheLastPartOnly) {
    const std::pair<QString, QString> cases[] = {
        {"/tmp/R-35_261214_01.PNG", "/tmp/R-35_261214_01-2.PNG"},
        {"/tmp/meeting.v2.jpg", "/tmp/meeting.v2-2.jpg"},
        {"/tmp/shots.d/board", "/tmp/shots.d/board-2"},
        {"/tmp/.hidden", "/tmp/.hidden-2"},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(PagePath(path, 2), expected) << path.toStdString();
    }
}

}  // namespace
}  // namespace deskmate::imagewin
