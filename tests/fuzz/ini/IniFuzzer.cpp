// libFuzzer entry for profile files. The first byte picks the form of the file: the bytes as
// they are (taken as UTF-8 when valid, else Shift-JIS), the text re-encoded as Shift-JIS, or
// UTF-8 behind a byte-order mark. The file is read, a few names found in it are looked up, and
// one value is written and must read back as written, or be refused with the file unchanged.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/ProfileFile.h"
#include "platform/TextEncoding.h"

using namespace deskmate::platform;

namespace {

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = "/dev/shm/ini-fuzz-XXXXXX";
        if (::access("/dev/shm", W_OK) != 0) pattern = "/tmp/ini-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        return std::filesystem::path(pattern);
    }();
    return folder;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 1:
            if (auto sjis = EncodeShiftJis(SanitizeUtf8(bytes))) bytes = *sjis;
            break;
        case 2:
            bytes = "\xEF\xBB\xBF" + bytes;
            break;
        default:
            break;
    }
    const std::filesystem::path path = Folder() / "fuzz.ini";
    WriteFile(path, bytes);

    ProfileFile ini(path);
    // Names that often occur in what the fuzzer makes of the seeds.
    for (const char* section : {"S", "General", "表示"}) {
        for (const char* key : {"K", "Language", "題名"}) {
            (void)ini.ReadString(section, key, "", 16);
            (void)ini.ReadInteger(section, key, 0);
        }
    }

    // The value written: the tail of the input as UTF-8 text, at most one line of it.
    std::string value = SanitizeUtf8(bytes.substr(bytes.size() / 2));
    value = value.substr(0, value.find_first_of("\r\n"));
    const std::string before = ReadFile(path);
    const ProfileWriteResult written = ini.WriteString("S", "K", value);
    if (written) {
        const std::string back = ProfileFile(path).ReadString("S", "K", "<missing>");
        if (value.size() <= ProfileFile::kMaxValueBytes && back != value) std::abort();
    } else if (ReadFile(path) != before) {
        std::abort();
    }
    return 0;
}
