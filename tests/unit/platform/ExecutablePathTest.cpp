#include <gtest/gtest.h>

#include "platform/ExecutablePath.h"

namespace deskmate::platform {
namespace {

TEST(ExecutablePathTest, IsTheFolderOfTheRunningProgram) {
    // Test programs are built into tests/ of the build tree.
    EXPECT_EQ(std::filesystem::canonical(ExecutableFolder()),
              std::filesystem::canonical(std::filesystem::path(DESKMATE_BINARY_DIR) / "tests"));
}

}  // namespace
}  // namespace deskmate::platform
