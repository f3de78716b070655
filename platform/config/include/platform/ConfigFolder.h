#pragma once
// The folder below the user's configuration directory that every program of the system keeps its
// settings in: the image window's memory, the security store, the data sources' texts
// (twain_32/...). Earlier versions spread these over folders of other names; the first program
// that asks for the folder moves what those hold into it.
//
// Threads: any. Two programs may move at once: a file is never overwritten, so whichever moves a
// file first wins and the other finds it there.

#include <array>
#include <filesystem>

namespace deskmate::platform {

inline constexpr const char* kConfigFolderName = "vantor-deskmate";

// The application's own name (Qt's per-application folder, the image window's memory) and the
// data sources' folder (their language files).
inline constexpr std::array<const char*, 2> kEarlierConfigFolderNames{"VANTOR DESKMATE",
                                                                      "deskmate"};

// `configHome`/vantor-deskmate (`configHome` being the user's configuration directory, as
// QStandardPaths' GenericConfigLocation gives it), once MoveEarlierConfigFolders(configHome) has
// run. Not created here: writers create what they write. Empty for an empty `configHome`.
std::filesystem::path ConfigFolder(const std::filesystem::path& configHome);

// Moves every file below the earlier folders in `configHome` to the same place below the
// configuration folder, keeping names. A file already there is kept and the earlier copy left
// where it was; the earlier folders go once emptied. Nothing to move does nothing. Failures
// leave files where they were (the programs then start from their defaults, as on a first run).
void MoveEarlierConfigFolders(const std::filesystem::path& configHome);

}  // namespace deskmate::platform
