/*
 * Loads the application's configuration record from INI-style profile files and keeps one
 * process-wide copy. A table pairs each section and key of the texts file with a pointer to the
 * AppConfig member it fills, and ReadField picks a string or integer read from that member's type.
 * The service, factory and QC files are then read key by key. ChooseTextsFile and MessageLocale
 * pick the texts file, LoadAppConfig stores the result in a function-local static, and Config,
 * ConfigFolder and ConfigTextsFile return references into it. SaveTestPlan writes to the QC file
 * of the folder the last load recorded.
 */
#include "settings/AppConfig.h"

#include <array>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <variant>

#include "platform/ExecutablePath.h"
#include "platform/ProfileFile.h"

namespace deskmate::settings {
namespace {

using platform::ProfileFile;

using Field =
    std::variant<std::string AppConfig::*, std::int32_t AppConfig::*, std::uint8_t AppConfig::*>;

// One row of the texts-file table: where a value lives in the file and which AppConfig member
// receives it. The pointers refer to string literals, so a row needs no storage of its own.
struct KeyField {
    // The bracketed section name, matched by ProfileFile; the table groups rows by section in file
    // order.
    const char* section;
    // The key inside the section. It is also what AppConfigKeys reports, so renaming it changes
    // both the lookup and the published key list.
    const char* key;
    // The member pointer; which of the three alternatives it holds decides in ReadField whether a
    // string, a 32-bit integer or a truncated byte is read.
    Field field;
};

// Reading order: General, MenuText, DialogCaption, Filters, MessageText.
const KeyField kKeyFields[] = {
    // [General]
    {"General", "Mode_Font", &AppConfig::Mode_Font},
    {"General", "Mode_Font_Size", &AppConfig::Mode_Font_Size},
    {"General", "Mode_Font_Charset", &AppConfig::Mode_Font_Charset},
    {"General", "CaptureWait", &AppConfig::CaptureWait},
    {"General", "HelpLanguage", &AppConfig::HelpLanguage},
    // [MenuText]
    {"MenuText", "MenuFile", &AppConfig::MenuFile},
    {"MenuText", "SubMenuOverWrite", &AppConfig::SubMenuOverWrite},
    {"MenuText", "SubMenuSave", &AppConfig::SubMenuSave},
    {"MenuText", "SubMenuPrint", &AppConfig::SubMenuPrint},
    {"MenuText", "SubMenuScanAllPages", &AppConfig::SubMenuScanAllPages},
    // [DialogCaption]
    {"DialogCaption", "SpBtCloseHint", &AppConfig::SpBtCloseHint},
    {"DialogCaption", "SpBtMinimumHint", &AppConfig::SpBtMinimumHint},
    {"DialogCaption", "SpBtHelpHint", &AppConfig::SpBtHelpHint},
    {"DialogCaption", "SpBtColorScanHint", &AppConfig::SpBtColorScanHint},
    {"DialogCaption", "SpBtMonoScanHint", &AppConfig::SpBtMonoScanHint},
    {"DialogCaption", "SpBtFeedHint", &AppConfig::SpBtFeedHint},
    {"DialogCaption", "SpBtSetting", &AppConfig::SpBtSetting},
    {"DialogCaption", "SpBtCtrlPanelHint", &AppConfig::SpBtCtrlPanelHint},
    {"DialogCaption", "HintMark", &AppConfig::HintMark},
    {"DialogCaption", "HintScanAllPagesR35", &AppConfig::HintScanAllPagesR35},
    {"DialogCaption", "HintPagePrev", &AppConfig::HintPagePrev},
    {"DialogCaption", "HintPageNext", &AppConfig::HintPageNext},
    {"DialogCaption", "LabelPageOf", &AppConfig::LabelPageOf},
    {"DialogCaption", "LabelScanningPage", &AppConfig::LabelScanningPage},
    {"DialogCaption", "ButtonStopPages", &AppConfig::ButtonStopPages},
    {"DialogCaption", "PopList1Caption", &AppConfig::PopList1Caption},
    {"DialogCaption", "PopList2Caption", &AppConfig::PopList2Caption},
    {"DialogCaption", "PopList3Caption", &AppConfig::PopList3Caption},
    {"DialogCaption", "FormSettingsCaption", &AppConfig::FormSettingsCaption},
    {"DialogCaption", "TabSettingCaption", &AppConfig::TabSettingCaption},
    {"DialogCaption", "GrBxOutputCaption", &AppConfig::GrBxOutputCaption},
    {"DialogCaption", "GrBxPrintCaption", &AppConfig::GrBxPrintCaption},
    {"DialogCaption", "GrBxDateTimeCaption", &AppConfig::GrBxDateTimeCaption},
    {"DialogCaption", "RadioColorCaption", &AppConfig::RadioColorCaption},
    {"DialogCaption", "RadioColorItem1", &AppConfig::RadioColorItem1},
    {"DialogCaption", "RadioColorItem2", &AppConfig::RadioColorItem2},
    {"DialogCaption", "RadioDensityCaption", &AppConfig::RadioDensityCaption},
    {"DialogCaption", "RadioDensityItem1", &AppConfig::RadioDensityItem1},
    {"DialogCaption", "RadioDensityItem2", &AppConfig::RadioDensityItem2},
    {"DialogCaption", "RadioMarginCaption", &AppConfig::RadioMarginCaption},
    {"DialogCaption", "RadioMarginItem1", &AppConfig::RadioMarginItem1},
    {"DialogCaption", "RadioMarginItem2", &AppConfig::RadioMarginItem2},
    {"DialogCaption", "RadioPaperSizeCaption", &AppConfig::RadioPaperSizeCaption},
    {"DialogCaption", "RadioPaperSizeItem1", &AppConfig::RadioPaperSizeItem1},
    {"DialogCaption", "RadioPaperSizeItem2", &AppConfig::RadioPaperSizeItem2},
    {"DialogCaption", "RadioTimeStampCaption", &AppConfig::RadioTimeStampCaption},
    {"DialogCaption", "RadioTimeStampItem1", &AppConfig::RadioTimeStampItem1},
    {"DialogCaption", "RadioTimeStampItem2", &AppConfig::RadioTimeStampItem2},
    {"DialogCaption", "RadioCompModeCaption", &AppConfig::RadioCompModeCaption},
    {"DialogCaption", "RadioCompModeItem1", &AppConfig::RadioCompModeItem1},
    {"DialogCaption", "RadioCompModeItem2", &AppConfig::RadioCompModeItem2},
    {"DialogCaption", "RadioTSTypeCaption", &AppConfig::RadioTSTypeCaption},
    {"DialogCaption", "RadioTSTypeItem1", &AppConfig::RadioTSTypeItem1},
    {"DialogCaption", "RadioTSTypeItem2", &AppConfig::RadioTSTypeItem2},
    {"DialogCaption", "RadioTSTypeItem3", &AppConfig::RadioTSTypeItem3},
    {"DialogCaption", "RadioOrientationCaption", &AppConfig::RadioOrientationCaption},
    {"DialogCaption", "RadioOrientationItem1", &AppConfig::RadioOrientationItem1},
    {"DialogCaption", "RadioOrientationItem2", &AppConfig::RadioOrientationItem2},
    {"DialogCaption", "RadioFileTypeCaption", &AppConfig::RadioFileTypeCaption},
    {"DialogCaption", "RadioFileTypeItem1", &AppConfig::RadioFileTypeItem1},
    {"DialogCaption", "RadioFileTypeItem2", &AppConfig::RadioFileTypeItem2},
    {"DialogCaption", "RadioFileTypeItem3", &AppConfig::RadioFileTypeItem3},
    {"DialogCaption", "RadioHeaderFooterCaption", &AppConfig::RadioHeaderFooterCaption},
    {"DialogCaption", "RadioCheckEraseCaption", &AppConfig::RadioCheckEraseCaption},
    {"DialogCaption", "RadioResolutionCaption", &AppConfig::RadioResolutionCaption},
    {"DialogCaption", "RadioResolutionItem1", &AppConfig::RadioResolutionItem1},
    {"DialogCaption", "RadioResolutionItem2", &AppConfig::RadioResolutionItem2},
    {"DialogCaption", "GrBxDataCaption", &AppConfig::GrBxDataCaption},
    {"DialogCaption", "RadioNoColorCaption", &AppConfig::RadioNoColorCaption},
    {"DialogCaption", "RadioNoColorItem1", &AppConfig::RadioNoColorItem1},
    {"DialogCaption", "RadioNoColorItem2", &AppConfig::RadioNoColorItem2},
    {"DialogCaption", "ButtonGetNowCaption", &AppConfig::ButtonGetNowCaption},
    {"DialogCaption", "ButtonInitValueCaption", &AppConfig::ButtonInitValueCaption},
    {"DialogCaption", "ButtonSettingCaption", &AppConfig::ButtonSettingCaption},
    {"DialogCaption", "ButtonCloseCaption", &AppConfig::ButtonCloseCaption},
    {"DialogCaption", "TabFirmUpdateCaption", &AppConfig::TabFirmUpdateCaption},
    {"DialogCaption", "LabeFirmTitleCaption", &AppConfig::LabeFirmTitleCaption},
    {"DialogCaption", "LabelIPLTitleCaption", &AppConfig::LabelIPLTitleCaption},
    {"DialogCaption", "btFileOpenCaption", &AppConfig::btFileOpenCaption},
    {"DialogCaption", "btUpdateCaption", &AppConfig::btUpdateCaption},
    {"DialogCaption", "ButtonNewHFCaption", &AppConfig::ButtonNewHFCaption},
    {"DialogCaption", "ButtonEditHFCaption", &AppConfig::ButtonEditHFCaption},
    {"DialogCaption", "ButtonOpenHFDCaption", &AppConfig::ButtonOpenHFDCaption},
    {"DialogCaption", "ButtonTransHFDCaption", &AppConfig::ButtonTransHFDCaption},
    {"DialogCaption", "TabSecurityCaption", &AppConfig::TabSecurityCaption},
    {"DialogCaption", "LabelAnnounce1Caption", &AppConfig::LabelAnnounce1Caption},
    {"DialogCaption", "LabelAnnounce2Caption", &AppConfig::LabelAnnounce2Caption},
    {"DialogCaption", "LabelEnableCaption", &AppConfig::LabelEnableCaption},
    {"DialogCaption", "LabelDisableCaption", &AppConfig::LabelDisableCaption},
    {"DialogCaption", "LabelUSBCaption", &AppConfig::LabelUSBCaption},
    {"DialogCaption", "LabelPCCaption", &AppConfig::LabelPCCaption},
    {"DialogCaption", "LabelReprintCaption", &AppConfig::LabelReprintCaption},
    {"DialogCaption", "BtSecuritySetCaption", &AppConfig::BtSecuritySetCaption},
    {"DialogCaption", "BtSecuritySaveCaption", &AppConfig::BtSecuritySaveCaption},
    {"DialogCaption", "LabelDriveCaption", &AppConfig::LabelDriveCaption},
    {"DialogCaption", "LabelPasswordCaption", &AppConfig::LabelPasswordCaption},
    {"DialogCaption", "TabCapSettingCaption", &AppConfig::TabCapSettingCaption},
    {"DialogCaption", "GroupMonitorSelecct", &AppConfig::GroupMonitorSelecct},
    {"DialogCaption", "GroupPosColorSelect", &AppConfig::GroupPosColorSelect},
    {"DialogCaption", "ComboColor1", &AppConfig::ComboColor1},
    {"DialogCaption", "ComboColor2", &AppConfig::ComboColor2},
    {"DialogCaption", "ComboColor3", &AppConfig::ComboColor3},
    {"DialogCaption", "ComboColor4", &AppConfig::ComboColor4},
    {"DialogCaption", "ComboColor5", &AppConfig::ComboColor5},
    {"DialogCaption", "ComboDisplay1", &AppConfig::ComboDisplay1},
    {"DialogCaption", "ComboDisplay2", &AppConfig::ComboDisplay2},
    {"DialogCaption", "ComboDisplay3", &AppConfig::ComboDisplay3},
    {"DialogCaption", "ComboDisplay4", &AppConfig::ComboDisplay4},
    {"DialogCaption", "ComboDisplay5", &AppConfig::ComboDisplay5},
    {"DialogCaption", "ButtonOK", &AppConfig::ButtonOK},
    {"DialogCaption", "FrameDisplay", &AppConfig::FrameDisplay},
    {"DialogCaption", "HintSave", &AppConfig::HintSave},
    {"DialogCaption", "HintAspect", &AppConfig::HintAspect},
    {"DialogCaption", "HintActualSize", &AppConfig::HintActualSize},
    {"DialogCaption", "FrameGetImage", &AppConfig::FrameGetImage},
    {"DialogCaption", "LabelProjectorUse", &AppConfig::LabelProjectorUse},
    {"DialogCaption", "ButtonYes", &AppConfig::ButtonYes},
    {"DialogCaption", "ButtonNo", &AppConfig::ButtonNo},
    {"DialogCaption", "HintYes", &AppConfig::HintYes},
    {"DialogCaption", "HintNo", &AppConfig::HintNo},
    {"DialogCaption", "FormProgressCaption", &AppConfig::FormProgressCaption},
    {"DialogCaption", "btCancelCaption", &AppConfig::btCancelCaption},
    {"DialogCaption", "FormModelSelect", &AppConfig::FormModelSelect},
    {"DialogCaption", "LabelV8", &AppConfig::LabelV8},
    {"DialogCaption", "LabelR30", &AppConfig::LabelR30},
    {"DialogCaption", "LabelT30", &AppConfig::LabelT30},
    {"DialogCaption", "LabelCtrlPanelCaption", &AppConfig::LabelCtrlPanelCaption},
    {"DialogCaption", "SpBtPrintHint", &AppConfig::SpBtPrintHint},
    {"DialogCaption", "SpBtColorHint", &AppConfig::SpBtColorHint},
    {"DialogCaption", "SpBtDensHint", &AppConfig::SpBtDensHint},
    {"DialogCaption", "SpBtStopHint", &AppConfig::SpBtStopHint},
    {"DialogCaption", "LabelPrintCaption", &AppConfig::LabelPrintCaption},
    {"DialogCaption", "LabelColorCaption", &AppConfig::LabelColorCaption},
    {"DialogCaption", "LabelDensCaption", &AppConfig::LabelDensCaption},
    {"DialogCaption", "LabelStopCaption", &AppConfig::LabelStopCaption},
    {"DialogCaption", "LabelFeedCaption", &AppConfig::LabelFeedCaption},
    {"DialogCaption", "SpBtPagePrevHint", &AppConfig::SpBtPagePrevHint},
    {"DialogCaption", "SpBtPageNextHint", &AppConfig::SpBtPageNextHint},
    {"DialogCaption", "SpBtScreenHint", &AppConfig::SpBtScreenHint},
    // [Filters]
    {"Filters", "Filter0", &AppConfig::Filter0},
    {"Filters", "Filter1", &AppConfig::Filter1},
    {"Filters", "Filter2", &AppConfig::Filter2},
    {"Filters", "Filter3", &AppConfig::Filter3},
    {"Filters", "Filter4", &AppConfig::Filter4},
    {"Filters", "Filter5", &AppConfig::Filter5},
    {"Filters", "Filter6", &AppConfig::Filter6},
    {"Filters", "Filter7", &AppConfig::Filter7},
    {"Filters", "Filter8", &AppConfig::Filter8},
    {"Filters", "FilterDiv", &AppConfig::FilterDiv},
    {"Filters", "FilterL0", &AppConfig::FilterL0},
    {"Filters", "FilterL1", &AppConfig::FilterL1},
    {"Filters", "FilterL2", &AppConfig::FilterL2},
    {"Filters", "FilterL3", &AppConfig::FilterL3},
    {"Filters", "FilterL4", &AppConfig::FilterL4},
    {"Filters", "FilterL5", &AppConfig::FilterL5},
    {"Filters", "FilterL6", &AppConfig::FilterL6},
    {"Filters", "FilterL7", &AppConfig::FilterL7},
    {"Filters", "FilterL8", &AppConfig::FilterL8},
    {"Filters", "FilterLDiv", &AppConfig::FilterLDiv},
    // [MessageText]
    {"MessageText", "MsgConfirmation", &AppConfig::MsgConfirmation},
    {"MessageText", "MsgUsbOpenErr", &AppConfig::MsgUsbOpenErr},
    {"MessageText", "MsgDetatchErr", &AppConfig::MsgDetatchErr},
    {"MessageText", "MsgWriteErr", &AppConfig::MsgWriteErr},
    {"MessageText", "MsgNotUsbConnect", &AppConfig::MsgNotUsbConnect},
    {"MessageText", "MsgCmdErr", &AppConfig::MsgCmdErr},
    {"MessageText", "MsgModeErr", &AppConfig::MsgModeErr},
    {"MessageText", "MsgInitScanErr", &AppConfig::MsgInitScanErr},
    {"MessageText", "MsgExecScanErr", &AppConfig::MsgExecScanErr},
    {"MessageText", "MsgCaptureErr", &AppConfig::MsgCaptureErr},
    {"MessageText", "MsgFileSaveErr", &AppConfig::MsgFileSaveErr},
    {"MessageText", "MsgPrintErr", &AppConfig::MsgPrintErr},
    {"MessageText", "MsgFileNotSave", &AppConfig::MsgFileNotSave},
    {"MessageText", "MsgFileNotSaveApp", &AppConfig::MsgFileNotSaveApp},
    {"MessageText", "MsgUpDateModeErr", &AppConfig::MsgUpDateModeErr},
    {"MessageText", "MsgUpDateModeErr2", &AppConfig::MsgUpDateModeErr2},
    {"MessageText", "MsgUpdateFileErr", &AppConfig::MsgUpdateFileErr},
    {"MessageText", "MsgHfdTransErr", &AppConfig::MsgHfdTransErr},
    {"MessageText", "MsgOperateText", &AppConfig::MsgOperateText},
    {"MessageText", "MsgOperateCaption", &AppConfig::MsgOperateCaption},
    {"MessageText", "MsgPasswordNumErrText", &AppConfig::MsgPasswordNumErrText},
    {"MessageText", "MsgPasswordCharErrText", &AppConfig::MsgPasswordCharErrText},
    {"MessageText", "MsgPasswordSaveText", &AppConfig::MsgPasswordSaveText},
    {"MessageText", "MsgPasswordSaveCaption", &AppConfig::MsgPasswordSaveCaption},
    {"MessageText", "MsgPasswordOverwriteText", &AppConfig::MsgPasswordOverwriteText},
    {"MessageText", "MsgPasswordOverwriteCaption", &AppConfig::MsgPasswordOverwriteCaption},
    {"MessageText", "MsgVerifyErr", &AppConfig::MsgVerifyErr},
    {"MessageText", "MsgNoBoard", &AppConfig::MsgNoBoard},
    {"MessageText", "MsgBoardConnected", &AppConfig::MsgBoardConnected},
    {"MessageText", "MsgBoardLent", &AppConfig::MsgBoardLent},
    {"MessageText", "MsgPageScanErr", &AppConfig::MsgPageScanErr},
    {"MessageText", "MsgPagesKept", &AppConfig::MsgPagesKept},
    {"MessageText", "MsgNoBoardFound", &AppConfig::MsgNoBoardFound},
    {"MessageText", "MsgUsbNoAccess", &AppConfig::MsgUsbNoAccess},
};

// Built once during static initialization from kKeyFields, which is defined earlier in this file
// and so is initialized first. It has the same length and order as the table, copying only the
// section and key pointers. Adding a row to kKeyFields grows this array automatically through
// std::size.
const std::array<AppConfigKey, std::size(kKeyFields)> kKeys = [] {
    std::array<AppConfigKey, std::size(kKeyFields)> keys{};
    // Index i here is the same row i of kKeyFields, so position in AppConfigKeys matches reading
    // order.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keys[i] = {kKeyFields[i].section, kKeyFields[i].key};
    }
    return keys;
}();

// Reads one table row into the matching member of config. std::visit calls the generic lambda with
// the concrete member pointer, and the if constexpr chain compiles only the branch for that
// member's type. The member's current value is passed to the read along with section and key. For
// the byte fields the integer read is cast to std::uint8_t, which wraps modulo 256: 300 becomes 44
// and -1 becomes 255.
void ReadField(const ProfileFile& ini, const KeyField& entry, AppConfig& config) {
    std::visit(
        [&](auto member) {
            using Value = std::remove_reference_t<decltype(config.*member)>;
            // Binds to the member inside config itself. The assignment below therefore changes the
            // record, not a copy.
            Value& value = config.*member;
            // std::string members are the menu, caption, filter and message texts, plus the font
            // name and help language.
            if constexpr (std::is_same_v<Value, std::string>) {
                value = ini.ReadString(entry.section, entry.key, value);
            } else if constexpr (std::is_same_v<Value, std::uint8_t>) {
                // Font size and character set keep only the low byte of what is written.
                value = static_cast<std::uint8_t>(ini.ReadInteger(entry.section, entry.key, value));
            } else {
                // The remaining alternative is std::int32_t, for example CaptureWait. The result
                // of ReadInteger is assigned without a range check.
                value = ini.ReadInteger(entry.section, entry.key, value);
            }
        },
        entry.field);
}

// Builds array-style keys for the QC file. For example, IndexedKey("TestItem", 3) gives
// "TestItem[3]" and IndexedKey("TestWait", 0) gives "TestWait[0]". Indexes start at 0.
std::string IndexedKey(const char* name, std::size_t index) {
    return std::string(name) + "[" + std::to_string(index) + "]";
}

// Everything LoadAppConfig remembers between calls: the record itself, the folder it was read from
// and the texts file used. Each load overwrites all three.
struct State {
    AppConfig config;
    std::filesystem::path folder;
    std::filesystem::path textsFile;
};

// The single State of the process. As a function-local static it is constructed on first use, and
// C++ makes that construction thread-safe. Before any load, it holds a default AppConfig and two
// empty paths.
State& TheState() {
    static State state;
    return state;
}

}  // namespace

// Returns a view over kKeys, which lives for the whole program. The view stays valid and lists the
// texts-file keys in the order ReadAppConfig reads them.
std::span<const AppConfigKey> AppConfigKeys() {
    return kKeys;
}

// Builds a fresh record, so every member starts from AppConfig's own initial values before any
// file is read. Files are read in a fixed order: first the texts file, then the service, factory
// and QC files in folder. Each of these last three values is read with 0 as the value passed in.
AppConfig ReadAppConfig(const std::filesystem::path& folder,
                        const std::filesystem::path& textsFile) {
    AppConfig config;
    {
        // An empty textsFile falls back to kAppIniName inside folder. The enclosing block ends the
        // ProfileFile's lifetime before the other files are opened.
        const ProfileFile ini(textsFile.empty() ? folder / kAppIniName : textsFile);
        // Range-for over the array visits rows in declaration order: General, MenuText,
        // DialogCaption, Filters, then MessageText.
        for (const KeyField& entry : kKeyFields) ReadField(ini, entry, config);
    }
    // Each of these files is opened only for a single read, through a temporary ProfileFile that
    // ends with the statement.
    config.ServiceMode =
        ProfileFile(folder / kServiceIniName).ReadInteger("Service", "ServiceMode", 0);
    config.FactoryMode =
        ProfileFile(folder / kFactoryIniName).ReadInteger("Factory", "FactoryMode", 0);

    // Kept as a named object because eleven or more keys come from the same QC file.
    const ProfileFile qc(folder / kQcIniName);
    config.QCMode = qc.ReadInteger("QC", "QCMode", 0);
    // The loop bound is the size of the record's own array. The number of TestItem[i] keys read
    // therefore follows AppConfig, not a constant here.
    for (std::size_t i = 0; i < config.TestItem.size(); ++i) {
        config.TestItem[i] = qc.ReadInteger("QC", IndexedKey("TestItem", i), 0);
    }
    // TestWait is read separately from TestItem because the record keeps them as separate arrays,
    // which may differ in length.
    for (std::size_t i = 0; i < config.TestWait.size(); ++i) {
        config.TestWait[i] = qc.ReadInteger("QC", IndexedKey("TestWait", i), 0);
    }
    config.TestScan = qc.ReadInteger("QC", "TestScan", 0);
    config.WHLevel = qc.ReadInteger("QC", "WHLevel", 0);
    return config;
}

// Picks the texts file in two steps. A kAppIniName next to the program always wins. Otherwise the
// locale picks a language subfolder, and an empty path means neither file was found. The
// error_code overload of is_regular_file does not throw; on error it returns false, so the search
// moves on.
std::filesystem::path ChooseTextsFile(const std::filesystem::path& programFolder,
                                      const std::filesystem::path& languagesFolder,
                                      const std::string& locale) {
    std::error_code error;
    const std::filesystem::path beside = programFolder / kAppIniName;
    if (std::filesystem::is_regular_file(beside, error)) return beside;
    // Prefix test, since rfind at position 0 only matches at the start. For example, "ja_JP.UTF-8"
    // and "ja" give "JPN", while "en_US.UTF-8", "C", an empty string and "JA_JP" all give "ENG".
    const char* language = locale.rfind("ja", 0) == 0 ? "JPN" : "ENG";
    const std::filesystem::path shipped = languagesFolder / language / kAppIniName;
    // The path has the form languagesFolder/JPN/kAppIniName or languagesFolder/ENG/kAppIniName.
    // Only these two languages are looked for.
    if (std::filesystem::is_regular_file(shipped, error)) return shipped;
    return {};
}

// Returns the first set, non-empty value of LC_ALL, LC_MESSAGES or LANG. If none qualifies, it
// returns an empty string, which ChooseTextsFile treats as English.
std::string MessageLocale() {
    // The first of these that is set and not empty decides, as for any POSIX program.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // getenv's pointer is copied into the returned std::string right away, so later
        // environment changes cannot affect the result.
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return value;
    }
    return {};
}

// Startup load from the folder holding the executable. The languages folder is looked for at
// ../share/deskmate/lang relative to that folder.
void LoadAppConfig() {
    const std::filesystem::path folder = platform::ExecutableFolder();
    const std::filesystem::path texts =
        ChooseTextsFile(folder, folder / ".." / "share" / "deskmate" / "lang", MessageLocale());
    State& state = TheState();
    // When no texts file was found, the path beside the program is still recorded and read.
    // ConfigTextsFile is then never empty, and the record keeps its initial texts wherever that
    // file supplies none.
    state.textsFile = texts.empty() ? folder / kAppIniName : texts;
    // The texts path is settled before the read so that the file read and the file reported by
    // ConfigTextsFile are the same.
    state.config = ReadAppConfig(folder, state.textsFile);
    state.folder = folder;
}

// Loads from an explicit folder. It calls ReadAppConfig's one-argument form and records
// folder/kAppIniName as the texts file without consulting the locale or the languages folder.
void LoadAppConfig(const std::filesystem::path& folder) {
    State& state = TheState();
    // The old record, folder and texts path are all replaced. References obtained earlier from
    // Config or ConfigFolder still point to the same State members and show the new values.
    state.config = ReadAppConfig(folder);
    state.folder = folder;
    state.textsFile = folder / kAppIniName;
}

// Returns a reference, not a copy. It stays valid for the program's lifetime but reflects whatever
// the most recent LoadAppConfig stored.
const AppConfig& Config() {
    return TheState().config;
}

// The folder of the last load, used by SaveTestPlan to locate the QC file. It is empty before any
// load.
const std::filesystem::path& ConfigFolder() {
    return TheState().folder;
}

// The texts file of the last load. LoadAppConfig never leaves it empty.
const std::filesystem::path& ConfigTextsFile() {
    return TheState().textsFile;
}

// Writes the eight TestItem[i] keys (i from 0 to 7) into the QC file of ConfigFolder. It stops at
// the first failed write and returns that result, so earlier keys stay written. The in-memory
// Config().TestItem is not changed; only a new load picks the values up.
SaveResult SaveTestPlan(const std::array<std::int32_t, 8>& items) {
    // Before any load, ConfigFolder is empty, so this path is just kQcIniName relative to the
    // working directory.
    ProfileFile qc(ConfigFolder() / kQcIniName);
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto result = qc.WriteInteger("QC", IndexedKey("TestItem", i), items[i]);
        if (!result) return result;
    }
    // Returned only when all eight writes succeeded, as a success flag with a value-initialized
    // second member.
    return {true, {}};
}

}  // namespace deskmate::settings
