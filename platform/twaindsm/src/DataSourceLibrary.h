#pragma once
// One loaded data source (*.ds): the shared object and its DS_Entry. Unloads on destruction.

#include <memory>
#include <string>

#include "twaindsm/twain.h"

namespace deskmate::platform {

class DataSourceLibrary {
  public:
    // Loads `path` and finds DS_Entry. On failure returns null and says why in `reason`.
    static std::unique_ptr<DataSourceLibrary> Load(const std::string& path, std::string& reason);

    ~DataSourceLibrary();
    DataSourceLibrary(const DataSourceLibrary&) = delete;
    DataSourceLibrary& operator=(const DataSourceLibrary&) = delete;

    TW_UINT16 Call(pTW_IDENTITY origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                   TW_MEMREF data) const {
        return m_entry(origin, dg, dat, msg, data);
    }

  private:
    DataSourceLibrary(void* handle, DSENTRYPROC entry) : m_handle(handle), m_entry(entry) {}

    void* m_handle = nullptr;
    DSENTRYPROC m_entry = nullptr;
};

}  // namespace deskmate::platform
