/*
 * Keeps the interface texts of a source in a profile file of key=value sections, together with one
 * copy of that file per language. LanguagePaths finds the active file and the English and Japanese
 * copies under the config folder. It seeds missing files from the installed folder, and switching
 * language copies one language's file over the active one. LanguageTexts builds every key with its
 * default in the constructor. Load then reads the values from the file and writes back any missing
 * key. Keys are stored in the file padded to a fixed length.
 */
#include "twain/LanguageTexts.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "platform/ProfileFile.h"
#include "protocol/BoardStates.h"
#include "protocol/ErrorCodes.h"

namespace deskmate::twain {
namespace fs = std::filesystem;
namespace {

constexpr const char* kLocFolder = "Loc";
constexpr const char* kEnglishFolder = "ENG";
constexpr const char* kJapaneseFolder = "JPN";
constexpr const char* kTwainFolder = "twain_32";
constexpr const char* kGeneral = "General";
constexpr const char* kLanguageKey = "Language";
constexpr const char* kMessages = "Messages";

const char* LanguageName(Language language) {
    return language == Language::Japanese ? "JAPANESE" : "ENGLISH";
}

// Creates the parent folders, then overwrites the target. On failure it fills error, if one is
// given, with both paths and the system message, and returns false.
bool CopyOver(const fs::path& from, const fs::path& to, std::string* error) {
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    if (!ec) fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec && error != nullptr) *error = from.string() + " -> " + to.string() + ": " + ec.message();
    return !ec;
}

}  // namespace

// Truncates the key to kLanguageKeyLength, then pads it with underscores. For example, at a length
// of 12, "Language" becomes "Language____".
std::string PadLanguageKey(std::string_view key) {
    std::string padded(key.substr(0, kLanguageKeyLength));
    padded.resize(kLanguageKeyLength, '_');
    return padded;
}

LanguagePaths LanguagePaths::For(const SourceModel& model, const fs::path& configFolder,
                                 const fs::path& installedFolder) {
    LanguagePaths paths;
    const fs::path folder = configFolder / kTwainFolder / model.languageFolder;
    paths.file = folder / model.languageFile;
    paths.english = folder / kLocFolder / kEnglishFolder / model.languageFile;
    paths.japanese = folder / kLocFolder / kJapaneseFolder / model.languageFile;
    paths.installed = installedFolder / kTwainFolder / model.languageFolder / kLocFolder;
    return paths;
}

// Never overwrites a file that already exists. Each language copy is seeded from the installed
// folder, and then the active file from the English copy. Placing the copy before `&& ok` means a
// failure does not skip the remaining copies. A failed existence check counts as a missing file.
bool LanguagePaths::PutInPlace(std::string* error) const {
    bool ok = true;
    const fs::path name = file.filename();
    std::error_code ec;
    for (const auto& [copy, language] :
         {std::pair{english, kEnglishFolder}, std::pair{japanese, kJapaneseFolder}}) {
        const fs::path source = installed / language / name;
        if (!fs::exists(copy, ec) && fs::exists(source, ec))
            ok = CopyOver(source, copy, error) && ok;
    }
    if (!fs::exists(file, ec) && fs::exists(english, ec)) ok = CopyOver(english, file, error) && ok;
    return ok;
}

bool LanguagePaths::Switch(Language language, std::string* error) const {
    return CopyOver(language == Language::Japanese ? japanese : english, file, error);
}

// add keeps the first entry for a key whatever its section, so a later duplicate is dropped. Each
// entry's value and default start the same until Load replaces the value.
LanguageTexts::LanguageTexts(const SourceModel& model) : m_model(model) {
    auto add = [this](const char* section, std::string key, std::string value) {
        const auto same = [&](const Entry& e) { return e.key == key; };
        if (std::none_of(m_entries.begin(), m_entries.end(), same)) {
            m_entries.push_back({section, key, value, value});
        }
    };
    add(kGeneral, kLanguageKey, "ENGLISH");
    add("MainDialog", "DefaultFontName", "MS Sans Serif");
    add("MainDialog", "DefaultFontSize", "8");
    add("MainDialog", "DialogTitle", model.dialogTitle);
    add("MainDialog", "LabelFirmVersion", "Version:");
    add("MainDialog", "LabelDeviceType", "Model:");
    add("MainDialog", "GroupImageRes", "Image Resolution");
    add("MainDialog", "RadioImageRes1", "200 dpi");
    add("MainDialog", "ButtonClose2", "Close");
    add("MenuItem", "MenuEnglish", "ENGLISH");
    add("MenuItem", "MenuJapanese", "JAPANESE");
    add("MenuItem", "MenuChinese", "CHINESE");
    static constexpr struct {
        const char* part;
        const char* size;
        const char* weight;  // null: the button font has no weight or colour
        const char* colour;
    } kFonts[] = {{"Caption", "14", "700", "0,0,0"},
                  {"ImageFace", "8", "500", "255,0,0"},
                  {"StatusLbl", "8", "600", "120,120,120"},
                  {"CommandBtn", "8", nullptr, nullptr}};
    for (const auto& font : kFonts) {
        const std::string prefix = font.part;
        add("FontInfo", prefix + "FontName", "MS Sans Serif");
        add("FontInfo", prefix + "FontSize", font.size);
        if (font.weight != nullptr) add("FontInfo", prefix + "FontWeight", font.weight);
        if (font.colour != nullptr) add("FontInfo", prefix + "FontColor", font.colour);
    }
    const auto table = model.v8 ? protocol::StateTextTable::V8 : protocol::StateTextTable::R30;
    // Tries every state code and adds only those the table gives a key for.
    for (int state = 0; state < 256; ++state) {
        const protocol::StatusText text =
            protocol::StateText(static_cast<std::uint8_t>(state), table);
        if (text.key != nullptr) add(kMessages, text.key, text.defaultText);
    }
    add(kMessages, protocol::kPrintStatusText.key, protocol::kPrintStatusText.defaultText);
    for (int code = 1; code < 256; ++code) {
        const protocol::StatusText text = protocol::ErrorText(static_cast<std::uint8_t>(code));
        add(kMessages, text.key, text.defaultText);
    }
    const std::string board = model.boardName;
    add(kMessages, "MsgStatusScanModel", "Acquiring image from %1...");
    add(kMessages, "MsgStatusCancel", "Cancelling...");
    add(kMessages, "MsgComplete", "Completed.");
    add(kMessages, "MsgFileOpenError", "Unable to open the file:");
    add(kMessages, "MsgUSBOpenError", "USB could not be opened !");
    add(kMessages, "MsgSendPktError", "Send packet to " + board + " via USB failed !");
    add(kMessages, "MsgReceivePktError", "Receive packet from " + board + " via USB failed !");
    add(kMessages, "MsgReceiveBadPkt", "Receive bad packet from " + board + " devive !");
    add(kMessages, "MsgUSBlostError", "USB communications Lost !");
}

// Each value is read under its padded key, capped at kLanguageValueBytes, and falls back to the
// default. Keys missing from the file are collected so they can be written in one pass.
void LanguageTexts::Load(const fs::path& file) {
    platform::ProfileFile profile(file);
    std::vector<platform::ProfileEntry> missing;
    for (Entry& entry : m_entries) {
        const std::string key = PadLanguageKey(entry.key);
        entry.value =
            profile.ReadString(entry.section, key, entry.defaultValue, kLanguageValueBytes);
        // Only missing keys are written, with their defaults: a value longer than what is shown
        // stays whole in the file.
        if (!profile.HasKey(entry.section, key)) {
            missing.push_back({entry.section, key, entry.value});
        }
    }
    // One read-modify-write for all of them; a read-only file still gives its texts.
    if (!missing.empty()) profile.WriteStrings(missing);
}

bool LanguageTexts::WriteLanguage(const fs::path& file, Language language) {
    platform::ProfileFile profile(file);
    return static_cast<bool>(
        profile.WriteString(kGeneral, PadLanguageKey(kLanguageKey), LanguageName(language)));
}

// Linear scan, first match. An unknown key gets a reference to a static empty string that lives
// for the whole program.
const std::string& LanguageTexts::Text(std::string_view key) const {
    static const std::string kNone;
    for (const Entry& entry : m_entries) {
        if (entry.key == key) return entry.value;
    }
    return kNone;
}

// Returns null for a state without a key, so the caller can tell "no message" apart from an empty
// text.
const std::string* LanguageTexts::StateText(std::uint8_t state) const {
    const auto table = m_model.v8 ? protocol::StateTextTable::V8 : protocol::StateTextTable::R30;
    const protocol::StatusText text = protocol::StateText(state, table);
    return text.key == nullptr ? nullptr : &Text(text.key);
}

// A code without a key is looked up under an empty key instead of passing null to Text.
const std::string& LanguageTexts::ErrorText(std::uint8_t code) const {
    return Text(protocol::ErrorText(code).key != nullptr ? protocol::ErrorText(code).key : "");
}

}  // namespace deskmate::twain
