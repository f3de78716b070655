// sane_control_option takes its values from the frontend: out-of-range indexes, actions,
// strings without an end, values off the lists and null pointers are refused and change
// nothing. The backend runs in this process against the in-process simulator.

#include <gtest/gtest.h>
#include <poll.h>
#include <sane/sane.h>
#include <sane/saneopts.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "Eventually.h"
#include "TempDir.h"
#include "sim/BoardSimulator.h"

extern "C" {
// The backend's SANE entry points under its own prefix, called directly so the backend runs inside
// this test process.
SANE_Status sane_deskmate_init(SANE_Int*, SANE_Auth_Callback);
void sane_deskmate_exit();
SANE_Status sane_deskmate_open(SANE_String_Const, SANE_Handle*);
void sane_deskmate_close(SANE_Handle);
const SANE_Option_Descriptor* sane_deskmate_get_option_descriptor(SANE_Handle, SANE_Int);
SANE_Status sane_deskmate_control_option(SANE_Handle, SANE_Int, SANE_Action, void*, SANE_Int*);
SANE_Status sane_deskmate_get_parameters(SANE_Handle, SANE_Parameters*);
SANE_Status sane_deskmate_start(SANE_Handle);
SANE_Status sane_deskmate_read(SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int*);
void sane_deskmate_cancel(SANE_Handle);
SANE_Status sane_deskmate_set_io_mode(SANE_Handle, SANE_Bool);
SANE_Status sane_deskmate_get_select_fd(SANE_Handle, SANE_Int*);
}

using namespace deskmate;

namespace {

// Each test gets its own simulated R-30T on a socket in a fresh temporary folder, an initialised
// backend and one open handle; TearDown closes that handle and exits the backend.
class SaneOptions : public ::testing::Test {
  protected:
    void SetUp() override {
        auto model = sim::BoardModel::ForName("R-30T");
        m_board = std::make_unique<sim::BoardSimulator>(*model);
        m_board->SetTimings(sim::BoardTimings::Uniform(std::chrono::milliseconds(20)));
        // TOVEL_SIMULATOR is set only once the board listens, and before init and open, so the
        // handle opened below reaches this board.
        ASSERT_TRUE(m_board->Start(m_dir.File("board.sock")));
        ::setenv("TOVEL_SIMULATOR", m_dir.File("board.sock").c_str(), 1);
        ASSERT_EQ(sane_deskmate_init(nullptr, nullptr), SANE_STATUS_GOOD);
        ASSERT_EQ(sane_deskmate_open("", &m_handle), SANE_STATUS_GOOD);
    }
    void TearDown() override {
        // A failed ASSERT in SetUp leaves m_handle null, and then only exit runs.
        if (m_handle) sane_deskmate_close(m_handle);
        sane_deskmate_exit();
        ::unsetenv("TOVEL_SIMULATOR");
    }
    // Walks the descriptors from 1, because index 0 is the option count, until one comes back
    // null; returns -1 when no option has that name, and entries with a null name never match.
    SANE_Int Index(const char* name) const {
        for (SANE_Int i = 1;; ++i) {
            const auto* d = sane_deskmate_get_option_descriptor(m_handle, i);
            if (!d) return -1;
            if (d->name && std::strcmp(d->name, name) == 0) return i;
        }
    }

    // Members are destroyed in reverse order, so the board stops before the folder holding its
    // socket goes away.
    deskmate::testing::TempDir m_dir;
    std::unique_ptr<sim::BoardSimulator> m_board;
    SANE_Handle m_handle = nullptr;
};

TEST_F(SaneOptions, RefusesWhatIsNotOnTheListsAndKeepsTheValue) {
    const SANE_Int mode = Index(SANE_NAME_SCAN_MODE);
    const SANE_Int resolution = Index(SANE_NAME_SCAN_RESOLUTION);
    const SANE_Int brX = Index(SANE_NAME_SCAN_BR_X);
    ASSERT_GT(mode, 0);
    ASSERT_GT(resolution, 0);
    ASSERT_GT(brX, 0);
    // For a string option, size is the whole buffer the backend reads, end byte included.
    const auto* modeDesc = sane_deskmate_get_option_descriptor(m_handle, mode);

    // A mode string filling the whole buffer without its end, one off the list, and a good one.
    std::vector<char> unterminated(static_cast<std::size_t>(modeDesc->size), 'C');
    // Every byte is 'C', so a backend reading up to a NUL would run past the buffer; the only
    // right answer is a refusal.
    EXPECT_EQ(sane_deskmate_control_option(m_handle, mode, SANE_ACTION_SET_VALUE,
                                           unterminated.data(), nullptr),
              SANE_STATUS_INVAL);
    // A standard mode name that this board's list lacks.
    char lineart[32] = SANE_VALUE_SCAN_MODE_LINEART;
    EXPECT_EQ(sane_deskmate_control_option(m_handle, mode, SANE_ACTION_SET_VALUE, lineart, nullptr),
              SANE_STATUS_INVAL);
    char gray[32] = SANE_VALUE_SCAN_MODE_GRAY;
    SANE_Int info = 0;
    EXPECT_EQ(sane_deskmate_control_option(m_handle, mode, SANE_ACTION_SET_VALUE, gray, &info),
              SANE_STATUS_GOOD);
    // A new mode changes the frame's bytes per line, so the frontend is told to fetch the
    // parameters again.
    EXPECT_TRUE(info & SANE_INFO_RELOAD_PARAMS);

    // Resolutions between the board's two, and an area other than the sheet.
    for (SANE_Word dpi : {0, 300, -200, 401}) {
        // Each value is refused, including 300, which lies between the two resolutions the board
        // offers.
        EXPECT_EQ(sane_deskmate_control_option(m_handle, resolution, SANE_ACTION_SET_VALUE, &dpi,
                                               nullptr),
                  SANE_STATUS_INVAL)
            << dpi;
    }
    // SANE_FIX turns 10.0 into the fixed-point word that coordinate options take; it is refused
    // because it does not match the sheet's edge.
    SANE_Word half = SANE_FIX(10.0);
    EXPECT_EQ(sane_deskmate_control_option(m_handle, brX, SANE_ACTION_SET_VALUE, &half, nullptr),
              SANE_STATUS_INVAL);

    // Indexes off the table, automatic values, a null value, the group entries.
    SANE_Word word = 0;
    // 9 is past the end of the table, and 0x7fffffff checks that the bounds test does not
    // overflow.
    for (SANE_Int bad : {-1, 9, 1000, 0x7fffffff})
        EXPECT_EQ(
            sane_deskmate_control_option(m_handle, bad, SANE_ACTION_GET_VALUE, &word, nullptr),
            SANE_STATUS_INVAL)
            << bad;
    // Resolution has no automatic value to set.
    EXPECT_EQ(
        sane_deskmate_control_option(m_handle, resolution, SANE_ACTION_SET_AUTO, &word, nullptr),
        SANE_STATUS_INVAL);
    EXPECT_EQ(
        sane_deskmate_control_option(m_handle, resolution, SANE_ACTION_GET_VALUE, nullptr, nullptr),
        SANE_STATUS_INVAL);
    // Index 0 is the read-only option count.
    EXPECT_EQ(sane_deskmate_control_option(m_handle, 0, SANE_ACTION_SET_VALUE, &word, nullptr),
              SANE_STATUS_INVAL);

    // What was set stays.
    char now[32] = {};
    ASSERT_EQ(sane_deskmate_control_option(m_handle, mode, SANE_ACTION_GET_VALUE, now, nullptr),
              SANE_STATUS_GOOD);
    EXPECT_STREQ(now, SANE_VALUE_SCAN_MODE_GRAY);
    ASSERT_EQ(
        sane_deskmate_control_option(m_handle, resolution, SANE_ACTION_GET_VALUE, &word, nullptr),
        SANE_STATUS_GOOD);
    // 200 is still the resolution, because each refused set above changed nothing.
    EXPECT_EQ(word, 200);
}

TEST_F(SaneOptions, ASecondOpenInTheSameProcessIsBusy) {
    SANE_Handle second = nullptr;
    // Both the default name and the model's own name are refused while the fixture's handle is
    // open.
    EXPECT_EQ(sane_deskmate_open("", &second), SANE_STATUS_DEVICE_BUSY);
    EXPECT_EQ(sane_deskmate_open("R-30T", &second), SANE_STATUS_DEVICE_BUSY);
}

TEST_F(SaneOptions, NonBlockingReadsFollowTheSelectFdToTheWholeImage) {
    // Before a scan there is neither a select fd nor an I/O mode.
    SANE_Int fd = -1;
    // Both calls are valid only while a scan runs.
    EXPECT_EQ(sane_deskmate_get_select_fd(m_handle, &fd), SANE_STATUS_INVAL);
    EXPECT_EQ(sane_deskmate_set_io_mode(m_handle, SANE_TRUE), SANE_STATUS_INVAL);

    ASSERT_EQ(sane_deskmate_start(m_handle), SANE_STATUS_GOOD);
    SANE_Parameters params{};
    ASSERT_EQ(sane_deskmate_get_parameters(m_handle, &params), SANE_STATUS_GOOD);
    // Non-blocking mode is chosen after start, because before start it is refused.
    ASSERT_EQ(sane_deskmate_set_io_mode(m_handle, SANE_TRUE), SANE_STATUS_GOOD);
    ASSERT_EQ(sane_deskmate_get_select_fd(m_handle, &fd), SANE_STATUS_GOOD);

    std::vector<SANE_Byte> buffer(10000);
    std::size_t total = 0;
    SANE_Status status = SANE_STATUS_GOOD;
    // A frontend's select loop: whenever the fd says so, read what is there, until the frame
    // ends.
    EXPECT_TRUE(deskmate::testing::Eventually([&] {
        pollfd watch{fd, POLLIN, 0};
        // A zero timeout returns at once; false lets Eventually try again later.
        if (::poll(&watch, 1, 0) <= 0) return false;
        SANE_Int length = 0;
        // Drains what is ready now: GOOD with zero bytes means nothing more for the moment, so
        // control goes back to poll.
        do {
            status = sane_deskmate_read(m_handle, buffer.data(),
                                        static_cast<SANE_Int>(buffer.size()), &length);
            total += static_cast<std::size_t>(length);
            // The lines are known once the image comes (-1 while the board scans).
            if (length > 0 && params.lines < 0) {
                EXPECT_EQ(sane_deskmate_get_parameters(m_handle, &params), SANE_STATUS_GOOD);
            }
        } while (status == SANE_STATUS_GOOD && length > 0);
        // Only a status other than GOOD ends the wait; EOF is the one expected below.
        return status != SANE_STATUS_GOOD;
    }));
    EXPECT_EQ(status, SANE_STATUS_EOF);
    ASSERT_GT(params.lines, 0);
    // The image is whole only if the bytes read equal exactly one frame of bytes_per_line times
    // lines.
    EXPECT_EQ(total, static_cast<std::size_t>(params.bytes_per_line) *
                         static_cast<std::size_t>(params.lines));
    // Cancel after EOF ends the scan as a frontend would.
    sane_deskmate_cancel(m_handle);
    EXPECT_EQ(m_board->State(), 1);
}

}  // namespace
