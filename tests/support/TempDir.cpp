#include "TempDir.h"

#include <stdlib.h>

#include <system_error>

namespace deskmate::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "deskmate-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
}

}  // namespace deskmate::testing
