/*
 * Writes debug messages to stderr, prefixed and newline-ended, when their level does not exceed
 * the one read once from SANE_DEBUG_DESKMATE.
 */
#include "DebugLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace deskmate::sane {
namespace {

int Level() {
    // Read on the first call only; later changes to the variable are ignored.
    static const int level = [] {
        const char* text = std::getenv("SANE_DEBUG_DESKMATE");
        if (!text) return 0;
        const long value = std::strtol(text, nullptr, 10);
        // Clamped to 0..255: "-3" gives 0, "300" gives 255, non-numeric text gives 0.
        return value < 0 ? 0 : value > 255 ? 255 : static_cast<int>(value);
    }();
    return level;
}

}  // namespace

void DebugLog(int level, const char* format, ...) {
    if (level > Level()) return;
    std::va_list args;
    va_start(args, format);
    std::fprintf(stderr, "[deskmate] ");
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}

}  // namespace deskmate::sane
