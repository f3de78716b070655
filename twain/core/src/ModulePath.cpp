/*
 * Finds the file of the shared object that holds this function, via dladdr; returns an empty path
 * on failure.
 */
#include "twain/ModulePath.h"

#include <dlfcn.h>

namespace deskmate::twain {

std::filesystem::path ThisModulePath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&ThisModulePath), &info) == 0 ||
        info.dli_fname == nullptr) {
        return {};
    }
    return info.dli_fname;
}

}  // namespace deskmate::twain
