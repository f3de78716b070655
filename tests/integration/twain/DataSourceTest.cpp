// The data sources' TWAIN side through the real manager: identity, capabilities, the fixed
// triplets and malformed application input.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "TwainApp.h"
#include "twaindsm/TwainStrings.h"

namespace deskmate::testing {
namespace {

using platform::TwainString;

// Each case gets one TwainApp with the manager open and one source opened by name. The source's
// state and its kept condition code carry across calls within a test, so the order of calls in a
// case matters.
class DataSourceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test build of the source: the same as the shipped one while DESKMATE_TWAIN_IMAGE
        // is unset, the virtual scanner once a test sets it.
        setenv("DESKMATE_TWAIN_PATH", DESKMATE_TWAIN_VIRTUAL, 1);
        // Cleared so a value left by an earlier test cannot switch this one to the virtual
        // scanner.
        unsetenv("DESKMATE_TWAIN_IMAGE");
        ASSERT_TRUE(app.OpenManager());
        ASSERT_TRUE(app.OpenSource("VANTOR R-30 Series"));
    }
    TwainApp app;
};

TEST(DataSourceIdentity, EachSourceNamesItselfAndItsDefaultFile) {
    // This test drops the test-build path the fixture sets, and opens each source in a fresh
    // TwainApp so nothing from the previous source stays open.
    unsetenv("DESKMATE_TWAIN_PATH");
    const struct {
        const char* name;
        const char* file;
    } sources[] = {{"VANTOR R-30 Series", "R30Img.bmp"}, {"VANTOR V-8 Series", "V8Img.bmp"}};
    for (const auto& expected : sources) {
        TwainApp app;
        ASSERT_TRUE(app.OpenManager());
        ASSERT_TRUE(app.OpenSource(expected.name)) << expected.name;
        TW_IDENTITY id{};
        // The identity is read through the source itself, and every field down to language and
        // country is pinned, so a change to any of them shows.
        ASSERT_EQ(app.Ds(DG_CONTROL, DAT_IDENTITY, MSG_GET, &id), TWRC_SUCCESS);
        EXPECT_EQ(TwainString(id.ProductName), expected.name);
        EXPECT_EQ(TwainString(id.ProductFamily), "Ideawall");
        EXPECT_EQ(TwainString(id.Version.Info), "");
        EXPECT_EQ(id.Version.MajorNum, 1);
        EXPECT_EQ(id.Version.MinorNum, 0);
        EXPECT_EQ(id.Version.Language, 13);
        EXPECT_EQ(id.Version.Country, 1);
        EXPECT_EQ(id.ProtocolMajor, 1);
        EXPECT_EQ(id.ProtocolMinor, 9);
        EXPECT_EQ(TW_UINT32{id.SupportedGroups}, 3u);  // a copy: the struct is packed
        TW_SETUPFILEXFER setup{};
        // MSG_GETDEFAULT answers the source's own default file name and BMP format, apart from
        // anything an application has set.
        ASSERT_EQ(app.Ds(DG_CONTROL, DAT_SETUPFILEXFER, MSG_GETDEFAULT, &setup), TWRC_SUCCESS);
        EXPECT_EQ(TwainString(setup.FileName), expected.file);
        EXPECT_EQ(setup.Format, TWFF_BMP);
    }
}

// MSG_GET of `code`, which must answer `conType`; the container is freed with the holder.
std::unique_ptr<void, decltype(&std::free)> GetList(TwainApp& app, TW_UINT16 code,
                                                    TW_UINT16 conType) {
    // ConType 0 and a null container go in, and the source fills both. The container it returns is
    // released with std::free by the holder. For a container of the wrong type the holder is
    // empty, so callers check for null before reading.
    TW_CAPABILITY cap{code, 0, nullptr};
    EXPECT_EQ(app.Ds(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap), TWRC_SUCCESS);
    EXPECT_EQ(cap.ConType, conType);
    return {cap.ConType == conType ? cap.hContainer : nullptr, &std::free};
}

TEST_F(DataSourceTest, SupportedCapsAndListsAreAnsweredInTheirContainers) {
    auto list = GetList(app, CAP_SUPPORTEDCAPS, TWON_ARRAY);
    const auto* array = static_cast<const TW_ARRAY*>(list.get());
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->ItemType, TWTY_UINT16);
    ASSERT_EQ(TW_UINT32{array->NumItems}, 18u);  // a copy: the struct is packed
    std::vector<TW_UINT16> codes(18);
    // The 36 bytes are 18 two-byte codes. Copying them out avoids reading the packed struct in
    // place, and the list's order is checked as well.
    std::memcpy(codes.data(), array->ItemList, 36);
    EXPECT_EQ(codes, (std::vector<TW_UINT16>{0x0001, 0x1005, 0x100E, 0x0100, 0x1120, 0x1112, 0x1111,
                                             0x111F, 0x112B, 0x111C, 0x0101, 0x0102, 0x0103, 0x1118,
                                             0x1119, 0x1014, 0x100B, 0x1122}));

    // Each enumeration's item type sets the width of its items. Its list is checked in order, with
    // current and default both at index 0.
    const struct {
        TW_UINT16 code;
        TW_UINT16 itemType;
        std::vector<TW_UINT32> items;
    } enumerations[] = {
        {ICAP_XFERMECH, TWTY_UINT16, {TWSX_NATIVE, TWSX_FILE, TWSX_MEMORY}},
        {ICAP_YRESOLUTION, TWTY_FIX32, {Fix32(200)}},
    };
    for (const auto& expected : enumerations) {
        list = GetList(app, expected.code, TWON_ENUMERATION);
        const auto* e = static_cast<const TW_ENUMERATION*>(list.get());
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->ItemType, expected.itemType);
        ASSERT_EQ(TW_UINT32{e->NumItems}, expected.items.size());  // copies: the struct is packed
        EXPECT_EQ(TW_UINT32{e->CurrentIndex}, 0u);
        EXPECT_EQ(TW_UINT32{e->DefaultIndex}, 0u);
        // Items lie back to back at i × size, so the third transfer mechanism starts at byte 4 and
        // the one resolution item fills bytes 0 to 3.
        const std::size_t size = expected.itemType == TWTY_FIX32 ? 4 : 2;
        for (std::size_t i = 0; i < expected.items.size(); ++i) {
            TW_UINT32 item = 0;
            std::memcpy(&item, e->ItemList + i * size, size);
            EXPECT_EQ(item, expected.items[i]) << expected.code << " item " << i;
        }
    }
}

// The cases run in order on one source, so a RESET row sees the SET above it. Bit depth is set to
// 24 and then reset back to 8, and the transfer count set to 5 is reset to 1.
TEST_F(DataSourceTest, CapabilityMessagesFollowEachCapabilitysRules) {
    struct Case {
        TW_UINT16 cap;
        TW_UINT16 msg;
        TW_UINT32 value;  // for MSG_SET
        TW_UINT16 rc;
        TW_UINT16 condition;  // after a failure
        TW_UINT32 current;    // MSG_GETCURRENT afterwards
    };
    // Some rows succeed without storing anything: the pixel type set to 3 and the indicators set
    // to 0 both return success while the current value stays as it was.
    const Case cases[] = {
        {ICAP_PIXELTYPE, MSG_SET, 0, TWRC_FAILURE, TWCC_CAPBADOPERATION, TWPT_PALETTE},
        {ICAP_PIXELTYPE, MSG_SET, 3, TWRC_SUCCESS, 0, TWPT_PALETTE},
        {ICAP_SUPPORTEDSIZES, MSG_SET, 2, TWRC_FAILURE, TWCC_CAPBADOPERATION, TWSS_A4LETTER},
        {ICAP_COMPRESSION, MSG_SET, 0, TWRC_FAILURE, TWCC_BADCAP, TWCP_NONE},
        {ICAP_PLANARCHUNKY, MSG_SET, 1, TWRC_FAILURE, TWCC_BADCAP, TWPC_CHUNKY},
        {CAP_UICONTROLLABLE, MSG_SET, 1, TWRC_FAILURE, TWCC_BADCAP, 0},
        {CAP_INDICATORS, MSG_SET, 0, TWRC_SUCCESS, 0, 1},  // accepted, nothing stored
        {CAP_XFERCOUNT, MSG_SET, 5, TWRC_SUCCESS, 0, 5},
        {CAP_XFERCOUNT, MSG_RESET, 0, TWRC_SUCCESS, 0, 1},
        {ICAP_XFERMECH, MSG_SET, TWSX_MEMORY, TWRC_SUCCESS, 0, TWSX_MEMORY},
        {ICAP_BITDEPTH, MSG_SET, 24, TWRC_SUCCESS, 0, 24},
        {ICAP_BITDEPTH, MSG_RESET, 0, TWRC_SUCCESS, 0, 8},
        {ICAP_XRESOLUTION, MSG_SET, Fix32(300), TWRC_SUCCESS, 0, Fix32(300)},
        {ICAP_COMPRESSION, MSG_RESET, 0, TWRC_FAILURE, TWCC_BADCAP, TWCP_NONE},
        {CAP_INDICATORS, MSG_RESET, 0, TWRC_FAILURE, TWCC_BADCAP, 1},
        {ICAP_SUPPORTEDSIZES, MSG_RESET, 0, TWRC_SUCCESS, 0, TWSS_A4LETTER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "cap 0x" << std::hex << c.cap << " msg 0x" << c.msg);
        TW_UINT16 rc;
        if (c.msg == MSG_SET) {
            // Each container carries the capability's own item type.
            const OneValue byDefault = GetCapability(app, MSG_GETDEFAULT, c.cap);
            // A MSG_SET container must carry the capability's own item type, so it is taken from
            // MSG_GETDEFAULT, with UINT16 used if that call fails.
            const TW_UINT16 itemType =
                byDefault.returnCode == TWRC_SUCCESS ? byDefault.itemType : TW_UINT16{TWTY_UINT16};
            rc = SetCapability(app, c.cap, itemType, c.value);
        } else {
            rc = GetCapability(app, c.msg, c.cap).returnCode;
        }
        EXPECT_EQ(rc, c.rc);
        if (c.rc == TWRC_FAILURE) {
            EXPECT_EQ(app.DsCondition(), c.condition);
        }
        // Every row, failing ones too, must leave GETCURRENT answering a one-value container, so
        // no refused message may disturb the current value.
        const OneValue current = GetCapability(app, MSG_GETCURRENT, c.cap);
        ASSERT_EQ(current.returnCode, TWRC_SUCCESS);
        EXPECT_EQ(current.conType, TWON_ONEVALUE);
        EXPECT_EQ(current.item, c.current);
    }
    // Defaults stay what they were; the resolutions and the mechanism answer single values.
    EXPECT_EQ(GetCapability(app, MSG_GETDEFAULT, ICAP_XRESOLUTION).item, Fix32(200));
    EXPECT_EQ(GetCapability(app, MSG_GETDEFAULT, ICAP_XRESOLUTION).itemType, TWTY_FIX32);
    EXPECT_EQ(GetCapability(app, MSG_GETDEFAULT, ICAP_XFERMECH).item, TWSX_NATIVE);
    EXPECT_EQ(GetCapability(app, MSG_GETDEFAULT, CAP_INDICATORS).itemType, TWTY_BOOL);
    EXPECT_EQ(GetCapability(app, MSG_GET, ICAP_PHYSICALWIDTH).item, Fix32(200));
}

TEST_F(DataSourceTest, WithoutAWidgetApplicationEnablingFailsCleanly) {
    // This process runs no QApplication: there is nothing to show a window with.
    TW_USERINTERFACE ui{TRUE_TW, FALSE_TW, nullptr};
    // The enable fails with TWCC_OPERATIONERROR, and DeliverNow has nothing to hand over
    // afterwards.
    EXPECT_EQ(app.Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_FAILURE);
    EXPECT_EQ(app.DsCondition(), TWCC_OPERATIONERROR);
    EXPECT_TRUE(app.DeliverNow().empty());
}

TEST_F(DataSourceTest, EnablingTwiceFailsUntilDisabled) {
    // The windowless acquisition: this test is about the triplets, not the board.
    setenv("DESKMATE_TWAIN_IMAGE", "", 1);
    TW_USERINTERFACE ui{TRUE_TW, FALSE_TW, nullptr};
    // The settings-only enable succeeds from the opened state and still allows MSG_ENABLEDS. A
    // second MSG_ENABLEDS is out of sequence until MSG_DISABLEDS returns the source to where
    // enabling works again.
    EXPECT_EQ(app.Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDSUIONLY, &ui), TWRC_SUCCESS);
    EXPECT_EQ(app.Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    EXPECT_EQ(app.Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_FAILURE);
    EXPECT_EQ(app.DsCondition(), TWCC_SEQERROR);
    EXPECT_EQ(app.Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    EXPECT_EQ(app.Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    // The settings-only window belongs to a source not yet enabled.
    EXPECT_EQ(app.Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDSUIONLY, &ui), TWRC_FAILURE);
    // An application's own event is not the source's: nothing to do with it.
    int someEvent = 0;
    TW_EVENT event{&someEvent, MSG_XFERREADY};
    EXPECT_EQ(app.Ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_NOTDSEVENT);
    // Null event data also gets TWRC_NOTDSEVENT, not a failure.
    EXPECT_EQ(app.Ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, nullptr), TWRC_NOTDSEVENT);
}

TEST_F(DataSourceTest, FixedTripletsAnswerTheirValues) {
    TW_SETUPMEMXFER mem{};
    ASSERT_EQ(app.Ds(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &mem), TWRC_SUCCESS);
    EXPECT_EQ(mem.MinBufSize, 8192u);
    EXPECT_EQ(mem.MaxBufSize, 262144u);
    EXPECT_EQ(mem.Preferred, 65536u);
    TW_UINT32 group = 0;
    ASSERT_EQ(app.Ds(DG_CONTROL, DAT_XFERGROUP, MSG_GET, &group), TWRC_SUCCESS);
    EXPECT_EQ(group, DG_IMAGE);
    TW_IMAGELAYOUT layout{};
    // Presetting a non-zero right edge is what lets the check below tell an untouched frame from a
    // zeroed one.
    layout.Frame.Right.Whole = 8;
    ASSERT_EQ(app.Ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout), TWRC_SUCCESS);
    EXPECT_EQ(layout.DocumentNumber, 1u);
    EXPECT_EQ(layout.PageNumber, 1u);
    EXPECT_EQ(layout.FrameNumber, 1u);
    EXPECT_EQ(layout.Frame.Right.Whole, 8);  // the frame is left as passed
    TW_PENDINGXFERS pending{};
    // Count is preset to 7, so the check below shows the source really writes 0 rather than
    // leaving a zeroed struct alone.
    pending.Count = 7;
    ASSERT_EQ(app.Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.Count, 0);
    TW_PALETTE8 palette{};
    ASSERT_EQ(app.Ds(DG_IMAGE, DAT_PALETTE8, MSG_GET, &palette), TWRC_SUCCESS);
    EXPECT_EQ(palette.NumColors, 256);
    EXPECT_EQ(palette.PaletteType, TWPA_RGB);
    EXPECT_EQ(palette.Colors[77].Channel1, 77);
    EXPECT_EQ(palette.Colors[77].Channel3, 77);
}

// All cases run on one open source in order, and each failure replaces the kept condition code. So
// the unknown-triplet row, which sets no code of its own, reads the TWCC_BADCAP left by the row
// before it.
TEST_F(DataSourceTest, MalformedApplicationInputFailsWithItsConditionCode) {
    TW_HANDLE handle = nullptr;
    struct Case {
        const char* what;
        TW_UINT32 dg;
        TW_UINT16 dat;
        TW_UINT16 msg;
        void* data;
        TW_UINT16 rc;
        TW_UINT16 condition;
    };
    TW_CAPABILITY unknownCap{0x7777, TWON_ONEVALUE, nullptr};
    // A one-item UINT16 enumeration is a well-formed container, but a MSG_SET of the pixel type
    // given in it fails with TWCC_BADVALUE.
    TW_ENUMERATION enumeration{TWTY_UINT16, 1, 0, 0, {3}};
    TW_CAPABILITY wrongContainer{ICAP_PIXELTYPE, TWON_ENUMERATION, &enumeration};
    TW_CAPABILITY noHandle{ICAP_UNITS, TWON_ONEVALUE, nullptr};
    TW_CAPABILITY listCurrent{CAP_SUPPORTEDCAPS, 0, nullptr};
    TW_SETUPFILEXFER tiff{};
    // A GET whose passed format is TIFF fails with TWCC_BADVALUE, while the same GET with TWFF_BMP
    // succeeds further down the file.
    tiff.Format = TWFF_TIFF;
    const Case cases[] = {
        {"capability without data", DG_CONTROL, DAT_CAPABILITY, MSG_GET, nullptr, TWRC_FAILURE,
         TWCC_BADVALUE},
        {"unknown capability", DG_CONTROL, DAT_CAPABILITY, MSG_GET, &unknownCap, TWRC_FAILURE,
         TWCC_BADCAP},
        {"set with an enumeration", DG_CONTROL, DAT_CAPABILITY, MSG_SET, &wrongContainer,
         TWRC_FAILURE, TWCC_BADVALUE},
        {"set without a container", DG_CONTROL, DAT_CAPABILITY, MSG_SET, &noHandle, TWRC_FAILURE,
         TWCC_BADVALUE},
        {"current of the supported list", DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &listCurrent,
         TWRC_FAILURE, TWCC_BADCAP},
        {"unknown triplet keeps the last code", DG_IMAGE, DAT_IMAGEINFO, MSG_SET, &handle,
         TWRC_FAILURE, TWCC_BADCAP},
        {"file setup in another format", DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, &tiff,
         TWRC_FAILURE, TWCC_BADVALUE},
        {"pending transfers without data", DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, nullptr,
         TWRC_FAILURE, TWCC_BADVALUE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app.Ds(c.dg, c.dat, c.msg, c.data), c.rc) << c.what;
        EXPECT_EQ(app.DsCondition(), c.condition) << c.what;
    }
    // The refused MSG_SET of image info wrote nothing through its data pointer.
    EXPECT_EQ(handle, nullptr);
    // The status query neither fails nor clears the kept code.
    EXPECT_EQ(app.DsCondition(), TWCC_BADVALUE);
}

// Each refused triplet must set the code itself: a failure of another kind comes first.
void ExpectOutOfSequence(DSENTRYPROC entry, TW_IDENTITY& application, const char* what,
                         TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    TW_STATUS status{};
    ASSERT_EQ(entry(&application, DG_CONTROL, DAT_IDENTITY, MSG_GET, nullptr), TWRC_FAILURE);
    EXPECT_EQ(entry(&application, dg, dat, msg, data), TWRC_FAILURE) << what;
    // The status triplet must answer in every state, loaded, opened and closed alike, which is why
    // it can be read here each time.
    ASSERT_EQ(entry(&application, DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
    EXPECT_EQ(status.ConditionCode, TWCC_SEQERROR) << what;
}

TEST(DataSourceStates, TripletsOutsideTheirStatesAreOutOfSequence) {
    // Straight through DS_Entry: a manager passes nothing to a source it has not opened.
    const std::string path = std::string(DESKMATE_BINARY_DIR) + "/lib/twain/R30tw.ds";
    // The source library is loaded straight from the build tree. RTLD_NOW makes an unresolved
    // symbol fail here rather than at a later call, and RTLD_LOCAL keeps its symbols out of later
    // lookups.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto entry = reinterpret_cast<DSENTRYPROC>(dlsym(library, "DS_Entry"));
    ASSERT_NE(entry, nullptr);
    TW_IDENTITY application{};
    // The two identities only need distinct Ids, and every call passes the same application
    // identity.
    application.Id = 1;
    TW_IDENTITY source{};
    source.Id = 2;
    TW_PENDINGXFERS pending{};
    TW_SETUPFILEXFER setup{};
    // A file name other than the default, so that if the refused MSG_SET had stored it, the GET
    // below would show it.
    platform::SetTwainString(setup.FileName, "elsewhere.bmp");
    setup.Format = TWFF_BMP;
    TW_IMAGELAYOUT layout{};
    TW_USERINTERFACE ui{TRUE_TW, FALSE_TW, nullptr};
    TW_CAPABILITY cap{CAP_XFERCOUNT, TWON_DONTCARE16, nullptr};
    TW_HANDLE handle = nullptr;
    TW_IMAGEINFO info{};
    struct Case {
        const char* what;
        TW_UINT32 dg;
        TW_UINT16 dat;
        TW_UINT16 msg;
        void* data;
    };
    // Loaded (3): only the identity and the status answer.
    const Case beforeOpening[] = {
        {"pending transfers", DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending},
        {"end of transfer", DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending},
        {"file setup", DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup},
        {"layout set", DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout},
        {"disable", DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui},
        {"enable", DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui},
        {"capability", DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap},
        {"close", DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source},
    };
    for (const Case& c : beforeOpening) {
        ExpectOutOfSequence(entry, application, c.what, c.dg, c.dat, c.msg, c.data);
    }
    ASSERT_EQ(entry(&application, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source), TWRC_SUCCESS);
    // Opened (4): nothing to transfer or disable yet, and open already.
    const Case opened[] = {
        {"second open", DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source},
        {"end of transfer", DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending},
        {"reset of transfers", DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending},
        {"disable", DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui},
        {"native transfer", DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle},
        {"native transfer without data", DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, nullptr},
        {"file transfer", DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr},
        {"image info", DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info},
    };
    for (const Case& c : opened) {
        ExpectOutOfSequence(entry, application, c.what, c.dg, c.dat, c.msg, c.data);
    }
    // What was refused changed nothing.
    TW_SETUPFILEXFER got{};
    got.Format = TWFF_BMP;
    ASSERT_EQ(entry(&application, DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, &got), TWRC_SUCCESS);
    // The default name shows that the refused MSG_SET before opening stored nothing.
    EXPECT_EQ(TwainString(got.FileName), "R30Img.bmp");
    EXPECT_EQ(handle, nullptr);
    // Closing returns the source to the loaded state, where a second close is out of sequence
    // again.
    EXPECT_EQ(entry(&application, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_SUCCESS);
    ExpectOutOfSequence(entry, application, "close again", DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS,
                        &source);
    dlclose(library);
}

TEST_F(DataSourceTest, FileNameFromTheApplicationIsBoundedAndKept) {
    TW_SETUPFILEXFER set{};
    // The field is filled to its full size, so a source that read up to a terminator would run
    // past its end.
    std::memset(set.FileName, 'x', sizeof set.FileName);  // no terminator at all
    set.Format = TWFF_BMP;
    ASSERT_EQ(app.Ds(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &set), TWRC_SUCCESS);
    TW_SETUPFILEXFER got{};
    got.Format = TWFF_BMP;
    ASSERT_EQ(app.Ds(DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, &got), TWRC_SUCCESS);
    // 255 characters come back: the source keeps one byte fewer than the field holds, leaving room
    // for its terminator.
    EXPECT_EQ(std::string(got.FileName), std::string(255, 'x'));
}

}  // namespace
}  // namespace deskmate::testing
