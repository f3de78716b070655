/*
 * Wraps dlopen and dlsym so that a data source exists only once its shared object and its DS_Entry
 * are both found; dlclose runs when the owner drops it.
 */
#include "DataSourceLibrary.h"

#include <dlfcn.h>

namespace deskmate::platform {

std::unique_ptr<DataSourceLibrary> DataSourceLibrary::Load(const std::string& path,
                                                           std::string& reason) {
    // Local binding: two sources built from one code base must not share each other's symbols.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // With RTLD_NOW, an unresolved symbol makes the load fail here rather than on a later call.
    if (handle == nullptr) {
        const char* error = dlerror();
        reason = error != nullptr ? error : "cannot be loaded";
        return nullptr;
    }
    auto entry = reinterpret_cast<DSENTRYPROC>(dlsym(handle, "DS_Entry"));
    if (entry == nullptr) {
        // Closing before returning keeps a rejected library from staying mapped.
        dlclose(handle);
        reason = "no DS_Entry export";
        return nullptr;
    }
    return std::unique_ptr<DataSourceLibrary>(new DataSourceLibrary(handle, entry));
}

DataSourceLibrary::~DataSourceLibrary() {
    if (m_handle != nullptr) {
        dlclose(m_handle);
    }
}

}  // namespace deskmate::platform
