/*
 * Creates a uniquely named directory under the system temporary folder when constructed and
 * deletes it with all its contents when destroyed; File joins a name onto it.
 */
#pragma once
// A private temporary directory, removed with everything in it.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace deskmate::testing {

class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "twain-XXXXXX").string();
        // If mkdtemp fails, m_path stays empty, File yields bare names, and the destructor removes
        // nothing.
        if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    std::filesystem::path Path() const { return m_path; }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

  private:
    std::filesystem::path m_path;
};

}  // namespace deskmate::testing
