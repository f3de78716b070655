#pragma once
// Where the data source finds its neighbours: relative to its own file, so the build tree and an
// installation (lib/twain/<source>.ds) work alike.

#include <filesystem>

namespace deskmate::twain {

// The full path of the .ds (or program) this code is linked into; empty when unknown.
std::filesystem::path ThisModulePath();

}  // namespace deskmate::twain
