#pragma once
// Bounded access to the fixed TWAIN string fields: a field filled by the other side is not
// trusted to hold its terminator.

#include <cstring>
#include <string_view>

namespace deskmate::platform {

template <std::size_t N>
std::string_view TwainString(const char (&field)[N]) {
    return std::string_view(field, strnlen(field, N));
}

// Copies at most N - 1 bytes and always terminates; the rest of the field is zeroed. `text` may
// view the field itself.
template <std::size_t N>
void SetTwainString(char (&field)[N], std::string_view text) {
    const std::size_t count = text.size() < N - 1 ? text.size() : N - 1;
    std::memmove(field, text.data(), count);
    std::memset(field + count, 0, N - count);
}

}  // namespace deskmate::platform
