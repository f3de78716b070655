// The three transfers of a finished image, handed to the source by the no-UI acquisition.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "TempDir.h"
#include "TestScan.h"
#include "TwainApp.h"
#include "twain/Palette.h"
#include "twaindsm/TwainStrings.h"

namespace deskmate::testing {
namespace {

// Releases the native transfer's block with std::free, so unique_ptr returns it when the test
// ends.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// Reads a little-endian 32-bit value one byte at a time, with no alignment needed; bytes 28 00 00
// 00 give 40.
std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

class TransferTest : public ::testing::Test {
  protected:
    // Opens the R-30 source and lets it acquire a width x height scan.
    void Acquire(std::uint32_t width, std::uint32_t height, bool colour = false) {
        // Width rounded up to a multiple of 4, as BMP rows are padded: 101 gives 104 and 3456
        // stays 3456.
        m_stride = (width + 3) & ~3u;
        m_height = height;
        const std::string scan = m_dir.File("scan.bmp");
        ASSERT_TRUE(WriteTestScan(scan, width, height, colour));
        // Both variables are set before OpenManager, so the virtual source sees the scanner folder
        // and the scan written just above.
        setenv("DESKMATE_TWAIN_PATH", DESKMATE_TWAIN_VIRTUAL, 1);  // with the virtual scanner
        setenv("DESKMATE_TWAIN_IMAGE", scan.c_str(), 1);
        ASSERT_TRUE(app.OpenManager());
        ASSERT_TRUE(app.OpenSource("VANTOR R-30 Series"));
        TW_USERINTERFACE ui{FALSE_TW, FALSE_TW, nullptr};
        ASSERT_EQ(app.Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
        // Exactly one MSG_XFERREADY, taken on the test thread, leaves the source ready to transfer
        // (state 6).
        const auto got = app.WaitForNotifications();
        ASSERT_EQ(got.size(), 1u);
        ASSERT_EQ(got[0].message, MSG_XFERREADY);
        EXPECT_EQ(got[0].thread, std::this_thread::get_id());
    }

    // Sends DAT_PENDINGXFERS with msg, which may be GET, RESET or ENDXFER, and returns Count; on
    // failure the zeroed struct makes it 0.
    TW_UINT16 PendingCount(TW_UINT16 msg = MSG_GET) {
        TW_PENDINGXFERS pending{};
        EXPECT_EQ(app.Ds(DG_CONTROL, DAT_PENDINGXFERS, msg, &pending), TWRC_SUCCESS);
        return pending.Count;
    }

    // On a refused transfer the handle stays null, so the returned pointer is null and frees
    // nothing.
    std::unique_ptr<std::uint8_t, FreeDeleter> Native(TW_UINT16 expected = TWRC_XFERDONE) {
        TW_HANDLE handle = nullptr;
        EXPECT_EQ(app.Ds(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle), expected);
        return std::unique_ptr<std::uint8_t, FreeDeleter>(static_cast<std::uint8_t*>(handle));
    }

    // Members are destroyed in reverse order, so app is torn down before m_dir removes the scan
    // the source read.
    TempDir m_dir;
    TwainApp app;
    std::uint32_t m_stride = 0;
    std::uint32_t m_height = 0;
};

TEST_F(TransferTest, MemoryTransferHandsOutWholeRowsUntilDone) {
    Acquire(3456, 200);
    TW_IMAGEINFO info{};
    ASSERT_EQ(app.Ds(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
    EXPECT_EQ(info.ImageWidth, 3456);
    EXPECT_EQ(info.ImageLength, 200);
    EXPECT_EQ(info.PixelType, TWPT_PALETTE);
    EXPECT_EQ(info.BitsPerPixel, 8);
    EXPECT_EQ(info.BitsPerSample[7], 8);
    EXPECT_EQ(info.XResolution.Whole, 200);

    // Rows per call are whole rows only: 262144 / 3456 = 75 (76 rows would need 262656 bytes), so
    // 200 rows arrive as 75, 75 and 50, and only the last returns TWRC_XFERDONE.
    std::vector<std::uint8_t> buffer(262144);
    const std::uint32_t expectedRows[] = {75, 75, 50};
    const TW_UINT16 expectedRc[] = {TWRC_SUCCESS, TWRC_SUCCESS, TWRC_XFERDONE};
    std::uint32_t row = 0;
    for (int call = 0; call < 3; ++call) {
        SCOPED_TRACE(call);
        TW_IMAGEMEMXFER xfer{};
        // Every call is application-owned; the middle call flags the same buffer as a handle
        // instead of a pointer, and both are accepted.
        xfer.Memory = {TW_UINT32{TWMF_APPOWNS} | (call == 1 ? TWMF_HANDLE : TWMF_POINTER), 262144,
                       buffer.data()};
        ASSERT_EQ(app.Ds(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer), expectedRc[call]);
        EXPECT_EQ(TW_UINT32{xfer.Rows}, expectedRows[call]);  // a copy: the struct is packed
        EXPECT_EQ(TW_UINT32{xfer.YOffset}, row);
        EXPECT_EQ(TW_UINT32{xfer.BytesPerRow}, 3456u);
        EXPECT_EQ(TW_UINT32{xfer.Columns}, 3456u);
        EXPECT_EQ(TW_UINT32{xfer.BytesWritten}, 3456u * expectedRows[call]);
        EXPECT_EQ(TW_UINT16{xfer.Compression}, TWCP_NONE);
        // row runs on across calls, so it must match each call's YOffset; three columns per row
        // are compared with ScanPixel.
        for (std::uint32_t r = 0; r < xfer.Rows; ++r, ++row) {
            for (std::uint32_t c : {0u, 1234u, 3455u}) {
                ASSERT_EQ(buffer[r * 3456 + c], ScanPixel(row, c)) << "row " << row;
            }
        }
    }
    EXPECT_EQ(PendingCount(), 1);  // the memory transfer keeps the image

    // Buffers outside the limits, and a buffer without memory, are refused.
    for (const auto& [length, memory] : {std::pair<TW_UINT32, void*>{8191, buffer.data()},
                                         {262145, buffer.data()},
                                         {65536, nullptr}}) {
        TW_IMAGEMEMXFER bad{};
        bad.Memory = {TWMF_APPOWNS | TWMF_POINTER, length, memory};
        EXPECT_EQ(app.Ds(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &bad), TWRC_FAILURE) << length;
        // These refusals come from the source, so the code is read with DsCondition.
        EXPECT_EQ(app.DsCondition(), TWCC_BADVALUE);
    }
}

TEST_F(TransferTest, NativeTransferAfterResetOfPendingTransfersFails) {
    Acquire(64, 10);
    EXPECT_EQ(PendingCount(), 1);
    // RESET answers with the count left over, which is already 0, and GET confirms that nothing is
    // pending.
    EXPECT_EQ(PendingCount(MSG_RESET), 0);
    EXPECT_EQ(PendingCount(), 0);
    EXPECT_EQ(Native(TWRC_FAILURE), nullptr);
}

// From MSG_XFERREADY to MSG_ENDXFER only the transfer's own triplets answer; malformed ones
// in their state keep their own condition codes.
TEST_F(TransferTest, TheTransferStatesTakeOnlyTheirOwnTriplets) {
    Acquire(64, 10);
    // Capability, container type and a null container: only the state matters here, not what would
    // be set.
    TW_CAPABILITY cap{CAP_XFERCOUNT, TWON_DONTCARE16, nullptr};
    TW_USERINTERFACE ui{FALSE_TW, FALSE_TW, nullptr};
    TW_IMAGELAYOUT layout{};
    TW_SETUPFILEXFER setup{};
    setup.Format = TWFF_BMP;
    TW_PENDINGXFERS pending{};
    struct Case {
        const char* what;
        TW_UINT32 dg;
        TW_UINT16 dat;
        TW_UINT16 msg;
        void* data;
        TW_UINT16 condition;
    };
    // Each refused triplet must fail and leave its own condition code on the source.
    auto expectRefused = [&](const Case& c) {
        EXPECT_EQ(app.Ds(c.dg, c.dat, c.msg, c.data), TWRC_FAILURE) << c.what;
        EXPECT_EQ(app.DsCondition(), c.condition) << c.what;
    };
    // Ready (6).
    for (const Case& c : {
             // In state 6, well-formed setting and re-enable calls are out of sequence, while null
             // data for the image triplets gives TWCC_BADVALUE.
             Case{"capability set", DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap, TWCC_SEQERROR},
             Case{"native transfer without data", DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, nullptr,
                  TWCC_BADVALUE},
             Case{"enable again", DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui, TWCC_SEQERROR},
             Case{"memory transfer without data", DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, nullptr,
                  TWCC_BADVALUE},
             Case{"layout set", DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout, TWCC_SEQERROR},
             Case{"image info without data", DG_IMAGE, DAT_IMAGEINFO, MSG_GET, nullptr,
                  TWCC_BADVALUE},
         }) {
        expectRefused(c);
    }
    // A successful native transfer moves the source to state 7, where only MSG_ENDXFER may follow.
    auto block = Native();
    ASSERT_NE(block, nullptr);
    // Transferring (7): the image is gone, the next step is MSG_ENDXFER.
    TW_HANDLE handle = nullptr;
    for (const Case& c : {
             Case{"second native transfer", DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle,
                  TWCC_SEQERROR},
             Case{"file transfer", DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr, TWCC_SEQERROR},
             Case{"file setup", DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup, TWCC_SEQERROR},
             Case{"reset of transfers", DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending,
                  TWCC_SEQERROR},
         }) {
        expectRefused(c);
    }
    // The refused second native transfer wrote no handle.
    EXPECT_EQ(handle, nullptr);
    // ENDXFER answers with 0 pending, which returns the source to state 5 instead of state 6.
    EXPECT_EQ(PendingCount(MSG_ENDXFER), 0);
    // Enabled (5) again: no transfer to end, and the window can go.
    expectRefused(
        {"second end", DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending, TWCC_SEQERROR});
    EXPECT_EQ(app.Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
}

TEST_F(TransferTest, NativeTransferHandsTheBitmapTopRowFirst) {
    // 7 rows map memory row m to stored row 6 - m, so row 3 maps to itself; 101 columns pad to 104
    // bytes per row.
    Acquire(101, 7);  // odd height: the middle row stays; stride padded to 104
    auto block = Native();
    ASSERT_NE(block, nullptr);
    const std::uint8_t* h = block.get();
    // The header reads 40 bytes in size, with width 101, height 7 (positive, so bottom-up), 1
    // plane, 8 bits, no compression, equal pixels per metre at offsets 24 and 28, and 0 colours
    // used.
    EXPECT_EQ(Le32(h), 40u);
    EXPECT_EQ(Le32(h + 4), 101u);
    EXPECT_EQ(Le32(h + 8), 7u);
    EXPECT_EQ(h[12] | h[13] << 8, 1);
    EXPECT_EQ(h[14] | h[15] << 8, 8);
    EXPECT_EQ(Le32(h + 16), 0u);
    EXPECT_EQ(Le32(h + 24), 7875u);
    EXPECT_EQ(Le32(h + 28), 7875u);
    EXPECT_EQ(Le32(h + 32), 0u);
    EXPECT_EQ(h[40 + 4 * 200], 200);  // grey palette, blue of entry 200
    // Bottom-up bitmap: memory row 6 is shown at the top and holds stored row 0.
    for (std::uint32_t memoryRow = 0; memoryRow < 7; ++memoryRow) {
        // Pixels start at 1064 = 40-byte header + 256 palette entries × 4 bytes, and each row is
        // 104 bytes.
        const std::uint8_t* row = h + 1064 + memoryRow * 104;
        EXPECT_EQ(row[0], ScanPixel(6 - memoryRow, 0)) << memoryRow;
        EXPECT_EQ(row[100], ScanPixel(6 - memoryRow, 100)) << memoryRow;
    }
    // Handed over: nothing pending, a second native transfer fails.
    EXPECT_EQ(PendingCount(), 0);
    // The native transfer hands the image over, so a second one has nothing to transfer and
    // returns null.
    EXPECT_EQ(Native(TWRC_FAILURE), nullptr);
}

TEST_F(TransferTest, FileTransferWritesABmpShowingTheNativeTopRow) {
    Acquire(200, 30, /*colour=*/true);
    TW_SETUPFILEXFER setup{};
    const std::string file = m_dir.File("out.bmp");
    platform::SetTwainString(setup.FileName, file);
    setup.Format = TWFF_BMP;
    ASSERT_EQ(app.Ds(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup), TWRC_SUCCESS);
    ASSERT_EQ(app.Ds(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr), TWRC_XFERDONE);
    // 14-byte file header + 1064 bytes of header and palette + 200 × 30 pixels; 200 is already a
    // multiple of 4, so the rows need no padding.
    EXPECT_EQ(std::filesystem::file_size(file), 14u + 1064u + 200u * 30u);

    QImage read(QString::fromStdString(file));
    ASSERT_FALSE(read.isNull());
    ASSERT_EQ(read.width(), 200);
    ASSERT_EQ(read.height(), 30);
    // The colour palette the board's 3-3-2 byte needs.
    const std::uint8_t index = 0b101'011'10;
    const twain::Rgb expected = twain::PaletteEntry(true, index);
    EXPECT_EQ(expected, (twain::Rgb{0xBF, 0x60, 0xBF}));
    // The top row holds palette index c in column c, so column index shows that palette entry; the
    // mask drops QRgb's alpha.
    EXPECT_EQ(read.pixel(index, 0) & 0xFFFFFFu,  // top row, column c holds c
              static_cast<QRgb>(expected.red << 16 | expected.green << 8 | expected.blue));
    TW_PALETTE8 palette{};
    ASSERT_EQ(app.Ds(DG_IMAGE, DAT_PALETTE8, MSG_GET, &palette), TWRC_SUCCESS);
    EXPECT_EQ(palette.Colors[index].Channel1, 0xBF);
    EXPECT_EQ(palette.Colors[index].Channel2, 0x60);
    // The ends of the colour palette: entry 0 has no red and entry 255 full blue.
    EXPECT_EQ(palette.Colors[0].Channel1, 0);
    EXPECT_EQ(palette.Colors[255].Channel3, 0xFF);

    // The file transfer keeps the image; the native transfer's top row matches the file's.
    EXPECT_EQ(PendingCount(), 1);
    auto block = Native();
    ASSERT_NE(block, nullptr);
    for (int row : {0, 29}) {
        // Bottom-up: the top row (0) lies last in memory.
        const std::uint8_t* native = block.get() + 1064 + (29 - row) * 200;
        for (int c = 0; c < 200; c += 37) {
            // pixelIndex returns the file's palette index, which must equal the native byte at the
            // same place.
            EXPECT_EQ(read.pixelIndex(c, row), native[c]) << row << "," << c;
            EXPECT_EQ(native[c], ScanPixel(row, c));
        }
    }
}

TEST(NoUiAcquisition, AnUnusableScanEndsTheAcquisitionWithACloseRequest) {
    TempDir dir;
    const std::string scan = dir.File("scan.bmp");
    // A file that starts with "BM" but holds no valid bitmap.
    std::ofstream(scan) << "BM but nothing else";
    setenv("DESKMATE_TWAIN_PATH", DESKMATE_TWAIN_VIRTUAL, 1);  // with the virtual scanner
    setenv("DESKMATE_TWAIN_IMAGE", scan.c_str(), 1);
    TwainApp app;
    ASSERT_TRUE(app.OpenManager());
    ASSERT_TRUE(app.OpenSource("VANTOR V-8 Series"));
    TW_USERINTERFACE ui{FALSE_TW, FALSE_TW, nullptr};
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(app.Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    const auto got = app.WaitForNotifications();
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, MSG_CLOSEDSREQ);
    EXPECT_NE(log.find("VANTOR V-8 Series: " + scan + " is not a BMP file"), std::string::npos)
        << log;
    // The failed acquisition leaves nothing to transfer.
    TW_PENDINGXFERS pending{};
    ASSERT_EQ(app.Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.Count, 0);
}

TEST(SourceLoad, LoadsTheInstalledManagerWhenTheProcessHasNone) {
    // With RTLD_NOLOAD, dlopen returns a handle only if the library is already loaded; in that
    // case the test could not tell who loaded the manager, so it skips.
    if (dlopen("libtwaindsm.so", RTLD_NOW | RTLD_NOLOAD) != nullptr) {
        GTEST_SKIP() << "the manager is already loaded in this process";
    }
    const std::string path = std::string(DESKMATE_BINARY_DIR) + "/lib/twain/R30tw.ds";
    void* source = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(source, nullptr) << dlerror();
    // After only the source was loaded with RTLD_LOCAL, the manager must now be present, pulled in
    // by loading the source.
    void* manager = dlopen("libtwaindsm.so", RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(manager, nullptr);
    // Drops the reference that the successful NOLOAD lookup took, before the source itself is
    // closed.
    if (manager != nullptr) dlclose(manager);
    dlclose(source);
}

}  // namespace
}  // namespace deskmate::testing
