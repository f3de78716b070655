/*
 * Binds to the TWAIN source manager at construction, keeps the library open until destruction and
 * resolves DSM_Entry once. Send forwards DAT_NULL control messages through it and does nothing if
 * either lookup failed.
 */
#include "twain/ManagerLink.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "twain/ModulePath.h"

namespace deskmate::twain {
namespace {

constexpr const char* kManagerName = "libtwaindsm.so";

std::string InstalledManagerPath() {
    const std::filesystem::path module = ThisModulePath();
    if (module.empty()) return {};
    return (module.parent_path().parent_path() / kManagerName).string();
}

}  // namespace

ManagerLink::ManagerLink() {
    // RTLD_NOLOAD finds only a copy that is already loaded; otherwise the copy two directories
    // above this module is loaded, e.g. /a/b/c.ds gives /a/libtwaindsm.so.
    m_handle = dlopen(kManagerName, RTLD_NOW | RTLD_NOLOAD);
    if (m_handle == nullptr) {
        if (const std::string path = InstalledManagerPath(); !path.empty()) {
            m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        }
    }
    if (m_handle != nullptr) {
        m_entry = reinterpret_cast<DSMENTRYPROC>(dlsym(m_handle, "DSM_Entry"));
    }
}

ManagerLink::~ManagerLink() {
    if (m_handle != nullptr) {
        dlclose(m_handle);
    }
}

void ManagerLink::Send(TW_IDENTITY source, TW_IDENTITY application, TW_UINT16 msg) const {
    if (m_entry != nullptr) {
        m_entry(&source, &application, DG_CONTROL, DAT_NULL, msg, nullptr);
    }
}

}  // namespace deskmate::twain
