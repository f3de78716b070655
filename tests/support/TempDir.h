#pragma once
// A fresh directory per test (tests run in parallel), removed with everything in it afterwards.

#include <filesystem>
#include <string>
#include <string_view>

namespace deskmate::testing {

class TempDir {
  public:
    // Created under the system's temporary folder; Path() is empty when that failed.
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / name; }
    // The path of `name` inside, as a string (for C interfaces and environment variables).
    std::string File(std::string_view name) const { return (m_path / name).string(); }

  private:
    std::filesystem::path m_path;
};

}  // namespace deskmate::testing
