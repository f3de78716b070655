#pragma once
// How many threads the test process runs now: a library that says it has stopped watching shows
// it by the thread it started being gone, after which nothing of it can act any more.

#include <cstddef>
#include <filesystem>
#include <iterator>

namespace deskmate::testing {

inline std::size_t ThreadCount() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                      std::filesystem::directory_iterator()));
}

}  // namespace deskmate::testing
