#pragma once
// The data source's texts, kept in its language file:
//   <config>/twain_32/R30/R30Tw.ini (V8tw: twain_32/V8/V8Tw.ini)
// with an English and a Japanese copy below it in Loc/ENG and Loc/JPN. Keys are stored padded
// with underscores to 20 characters (longer ones cut to 20); every value read is written back
// at once, so a missing key appears with its default.
//
// Not thread-safe: the acquisition window's thread owns it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "twain/SourceModel.h"

namespace deskmate::twain {

inline constexpr std::size_t kLanguageKeyLength = 20;
inline constexpr std::size_t kLanguageValueBytes = 1023;

enum class Language { English, Japanese };

// "MsgStatusStandby" -> "MsgStatusStandby____".
std::string PadLanguageKey(std::string_view key);

// Where one source's language files lie.
struct LanguagePaths {
    std::filesystem::path file;       // the language file read
    std::filesystem::path english;    // Loc/ENG copy
    std::filesystem::path japanese;   // Loc/JPN copy
    std::filesystem::path installed;  // folder holding the installed Loc/ENG and Loc/JPN

    // `configFolder` is the user's configuration folder; `installedFolder` the folder the
    // sources' language copies were installed to (its twain_32/<source> below it).
    static LanguagePaths For(const SourceModel& model, const std::filesystem::path& configFolder,
                             const std::filesystem::path& installedFolder);
    // First use: the installed copies are put in place, and the language file made from the
    // English copy when there is none. False (with `error`) when a copy fails; the texts then
    // still load from their defaults.
    bool PutInPlace(std::string* error) const;
    // Replaces the language file by the copy of `language`.
    bool Switch(Language language, std::string* error) const;
};

class LanguageTexts {
  public:
    // The defaults, before anything is loaded.
    explicit LanguageTexts(const SourceModel& model);

    // Reads every text from `file`, writing each value back. A file that cannot be written
    // still gives its texts (or the defaults).
    void Load(const std::filesystem::path& file);
    // Sets General/Language ("ENGLISH" or "JAPANESE") in `file`.
    static bool WriteLanguage(const std::filesystem::path& file, Language language);

    // The text of `key`; empty for a key this source does not know.
    const std::string& Text(std::string_view key) const;
    // The board state's text, or null when the state leaves the shown text unchanged.
    const std::string* StateText(std::uint8_t state) const;
    const std::string& ErrorText(std::uint8_t code) const;

  private:
    struct Entry {
        const char* section;
        std::string key;
        std::string defaultValue;
        std::string value;
    };

    const SourceModel& m_model;
    std::vector<Entry> m_entries;
};

}  // namespace deskmate::twain
