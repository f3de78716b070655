#pragma once
// The data sources an application can choose from: every *.ds that loads, exports DS_Entry and
// answers its identity, in search order.

#include <string>
#include <vector>

#include "twaindsm/twain.h"

namespace deskmate::platform {

struct CatalogEntry {
    std::string path;
    TW_IDENTITY identity{};  // as the source reports it; Id assigned by the manager
};

class SourceCatalog {
  public:
    // The directories of DESKMATE_TWAIN_PATH (colon-separated) in order, then the installed
    // twain/ folder beside this library. Missing directories and repeats are left out.
    static std::vector<std::string> SearchDirectories();

    // Loads each *.ds of `directories` (file names sorted within a directory) and asks its
    // identity with `application` as the origin. A file that cannot serve as a source is skipped
    // with its reason on stderr. Ids are left 0.
    static std::vector<CatalogEntry> Scan(const std::vector<std::string>& directories,
                                          TW_IDENTITY& application);
};

}  // namespace deskmate::platform
