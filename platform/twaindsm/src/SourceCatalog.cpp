/*
 * Builds the list of available data sources. SearchDirectories collects directories from
 * DESKMATE_TWAIN_PATH, then twain/ beside this library. Scan loads each .ds file in them and asks
 * for its identity on behalf of the given application. It keeps the file path with a bounded copy
 * of that identity. Each library is unloaded when its loop iteration ends, so the entries hold no
 * loaded libraries.
 */
#include "SourceCatalog.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "DataSourceLibrary.h"
#include "twaindsm/TwainStrings.h"

namespace deskmate::platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPathVariable = "DESKMATE_TWAIN_PATH";

void AddDirectory(std::vector<std::string>& directories, const fs::path& directory) {
    std::error_code error;
    // canonical fails for paths that do not exist, so missing or non-directory items are skipped
    // silently; the canonical form lets two spellings of one directory count once.
    const fs::path canonical = fs::canonical(directory, error);
    if (error || !fs::is_directory(canonical, error)) {
        return;
    }
    if (std::find(directories.begin(), directories.end(), canonical.string()) ==
        directories.end()) {
        directories.push_back(canonical.string());
    }
}

// Any address inside this library locates it; the installed sources lie in twain/ beside it.
fs::path InstalledDirectory() {
    Dl_info info{};
    // dladdr returns 0 when the address lies in no loaded object; the empty path then means no
    // installed directory.
    if (dladdr(reinterpret_cast<const void*>(&InstalledDirectory), &info) == 0 ||
        info.dli_fname == nullptr) {
        return {};
    }
    return fs::path(info.dli_fname).parent_path() / "twain";
}

void Skip(const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "twaindsm: skipped data source %s: %s\n", path.c_str(), reason.c_str());
}

}  // namespace

std::vector<std::string> SourceCatalog::SearchDirectories() {
    std::vector<std::string> directories;
    if (const char* list = std::getenv(kPathVariable); list != nullptr) {
        std::string_view rest(list);
        while (!rest.empty()) {
            // Splits on colons and skips empty items, e.g. "a::b:" yields only "a" and "b".
            const std::size_t colon = rest.find(':');
            const std::string_view item = rest.substr(0, colon);
            if (!item.empty()) {
                AddDirectory(directories, fs::path(std::string(item)));
            }
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    if (const fs::path installed = InstalledDirectory(); !installed.empty()) {
        AddDirectory(directories, installed);
    }
    return directories;
}

std::vector<CatalogEntry> SourceCatalog::Scan(const std::vector<std::string>& directories,
                                              TW_IDENTITY& application) {
    std::vector<CatalogEntry> entries;
    for (const std::string& directory : directories) {
        std::vector<std::string> files;
        std::error_code error;
        // A listing error ends that directory's listing; files gathered so far are still loaded.
        for (fs::directory_iterator it(directory, error), end; !error && it != end;
             it.increment(error)) {
            const fs::path& path = it->path();
            if (path.extension() == ".ds" && !it->is_directory(error)) {
                files.push_back(path.string());
            }
        }
        // Sorting makes the entries' order independent of the directory listing order.
        std::sort(files.begin(), files.end());
        for (const std::string& file : files) {
            std::string reason;
            auto library = DataSourceLibrary::Load(file, reason);
            if (!library) {
                Skip(file, reason);
                continue;
            }
            CatalogEntry entry{file, {}};
            // The application identity is the origin; a source answering anything but TWRC_SUCCESS
            // is skipped.
            if (library->Call(&application, DG_CONTROL, DAT_IDENTITY, MSG_GET, &entry.identity) !=
                TWRC_SUCCESS) {
                Skip(file, "DS_Entry does not answer its identity");
                continue;
            }
            // The strings come from the source: make sure each ends inside its field.
            SetTwainString(entry.identity.Version.Info, TwainString(entry.identity.Version.Info));
            // Each field is rewritten in place: a 34-byte TW_STR32 with no terminator keeps 33
            // bytes, and its last byte becomes zero.
            SetTwainString(entry.identity.Manufacturer, TwainString(entry.identity.Manufacturer));
            SetTwainString(entry.identity.ProductFamily, TwainString(entry.identity.ProductFamily));
            SetTwainString(entry.identity.ProductName, TwainString(entry.identity.ProductName));
            // The Id the source reported is not kept in the catalog.
            entry.identity.Id = 0;
            entries.push_back(entry);
        }
    }
    return entries;
}

}  // namespace deskmate::platform
