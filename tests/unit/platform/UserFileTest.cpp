// Files a user points us at, read with a bound: what is refused unread, what is cut off while
// reading, and that the bytes read for a refused file stay near the limit whatever the file says
// about its size.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "FileBytes.h"
#include "TempDir.h"
#include "platform/UserFile.h"

namespace deskmate::platform {
namespace {

namespace fs = std::filesystem;
using Status = UserFileBytes::Status;
using testing::TempDir;
using testing::WriteBytes;

// Bytes this process has read through read() so far, by the kernel's count.
std::uintmax_t BytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    for (std::string line; std::getline(io, line);) {
        if (line.starts_with("rchar:")) return std::stoull(line.substr(6));
    }
    return 0;
}

TEST(UserFile, WhatIsNoFileOrTooLargeIsRefusedWithBoundedReading) {
    TempDir dir;
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // no writer: opening it to read would block
    const fs::path sparse = dir / "sparse.hfd";
    WriteBytes(sparse, "x");
    fs::resize_file(sparse, 100u << 20);  // 100 MB that cost no disk
    constexpr std::size_t kLimit = 1u << 20;
    const struct {
        const char* name;
        fs::path path;
        std::size_t limit;
        Status status;
        std::string error;
    } cases[] = {
        {"endless device", "/dev/zero", kLimit, Status::NotRegular, "Not a regular file"},
        {"FIFO", fifo, kLimit, Status::NotRegular, "Not a regular file"},
        {"folder", dir.Path(), kLimit, Status::NotRegular, "Not a regular file"},
        {"missing", dir / "gone.hfd", kLimit, Status::Missing, std::strerror(ENOENT)},
        {"100 MB file", sparse, kLimit, Status::TooLarge, "The file is larger than 1048576 bytes"},
        // Reports a size of 0 but is longer than this limit: only counting while reading sees it.
        {"size reported as 0", "/proc/self/maps", 64, Status::TooLarge,
         "The file is larger than 64 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uintmax_t before = BytesReadSoFar();
        const UserFileBytes read = ReadUserFile(c.path, c.limit);
        const std::uintmax_t readBytes = BytesReadSoFar() - before;
        EXPECT_EQ(read.status, c.status);
        EXPECT_FALSE(read.Ok());
        EXPECT_EQ(read.error, c.error);
        EXPECT_TRUE(read.bytes.empty());
        // The limit, one byte over it, and this probe's own read of /proc/self/io.
        EXPECT_LE(readBytes, c.limit + 1 + 4096);
    }
}

TEST(UserFile, AFileUpToTheLimitIsReadWhole) {
    TempDir dir;
    const std::string content = "0123456789";
    WriteBytes(dir / "ten", content);
    WriteBytes(dir / "empty", std::string_view());
    for (std::size_t limit : {std::size_t{10}, std::size_t{11}, std::size_t{1} << 20}) {
        SCOPED_TRACE(limit);
        const UserFileBytes read = ReadUserFile(dir / "ten", limit);
        ASSERT_TRUE(read.Ok()) << read.error;
        EXPECT_EQ(std::string(read.bytes.begin(), read.bytes.end()), content);
    }
    EXPECT_EQ(ReadUserFile(dir / "ten", 9).status, Status::TooLarge);
    const UserFileBytes empty = ReadUserFile(dir / "empty", 0);
    EXPECT_TRUE(empty.Ok());
    EXPECT_TRUE(empty.bytes.empty());
}

TEST(UserFile, TheStartOfAFileLongEnough) {
    TempDir dir;
    WriteBytes(dir / "ten", "0123456789");
    const UserFileBytes start = ReadUserFileStart(dir / "ten", 4);
    ASSERT_TRUE(start.Ok());
    EXPECT_EQ(std::string(start.bytes.begin(), start.bytes.end()), "0123");
    EXPECT_TRUE(ReadUserFileStart(dir / "ten", 10).Ok());
    const UserFileBytes tooShort = ReadUserFileStart(dir / "ten", 11);
    EXPECT_EQ(tooShort.status, Status::Failed);
    EXPECT_TRUE(tooShort.bytes.empty());
    EXPECT_EQ(ReadUserFileStart("/dev/zero", 4).status, Status::NotRegular);
}

}  // namespace
}  // namespace deskmate::platform
