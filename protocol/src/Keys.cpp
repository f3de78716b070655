/*
 * Translates between the board key enumeration and the key numbers each model family uses, with
 * one constant table per family. WithTable picks the table and passes it to a lookup lambda; T30
 * and any unlisted family value share the last table. KeyNumber and KeyFromNumber search that
 * table linearly, in either direction, and yield nothing for a key or number the family lacks.
 */
#include "protocol/Keys.h"

#include <array>
#include <span>
#include <utility>

namespace deskmate::protocol {

namespace {

using Entry = std::pair<BoardKey, std::uint8_t>;

// A key missing from a table has no number on that family; V8, for example, has only Feed.
constexpr std::array kV8{Entry{BoardKey::Feed, 3}};
constexpr std::array kR30{Entry{BoardKey::Print, 8}, Entry{BoardKey::Color, 4},
                          Entry{BoardKey::Density, 3}, Entry{BoardKey::Feed, 6}};
constexpr std::array kR35{Entry{BoardKey::Stop, 0},     Entry{BoardKey::Density, 1},
                          Entry{BoardKey::Color, 2},    Entry{BoardKey::Screen, 4},
                          Entry{BoardKey::PageBack, 5}, Entry{BoardKey::PageForward, 6},
                          Entry{BoardKey::Print, 8}};
constexpr std::array kT30{Entry{BoardKey::Stop, 0}, Entry{BoardKey::Feed, 6}};

// Every branch calls f with the same span type, so auto deduces a single return type from the
// lambda.
template <typename F>
auto WithTable(ModelFamily family, F&& f) {
    switch (family) {
        case ModelFamily::V8:
            return f(std::span<const Entry>(kV8));
        case ModelFamily::R30:
            return f(std::span<const Entry>(kR30));
        case ModelFamily::R35:
            return f(std::span<const Entry>(kR35));
        case ModelFamily::T30:
            break;
    }
    // Both T30 and an enum value outside the listed cases end here.
    return f(std::span<const Entry>(kT30));
}

}  // namespace

std::optional<std::uint8_t> KeyNumber(ModelFamily family, BoardKey key) {
    return WithTable(family, [key](std::span<const Entry> table) -> std::optional<std::uint8_t> {
        // The first match wins; no table repeats a key or a number, so the search order never
        // changes the result.
        for (const auto& [k, n] : table)
            if (k == key) return n;
        return std::nullopt;
    });
}

std::optional<BoardKey> KeyFromNumber(ModelFamily family, std::uint8_t number) {
    return WithTable(family, [number](std::span<const Entry> table) -> std::optional<BoardKey> {
        for (const auto& [k, n] : table)
            if (n == number) return k;
        return std::nullopt;
    });
}

const char* BoardKeyName(BoardKey key) {
    switch (key) {
        case BoardKey::Stop:
            return "stop";
        case BoardKey::Print:
            return "print";
        case BoardKey::Color:
            return "colour";
        case BoardKey::Density:
            return "density";
        case BoardKey::Feed:
            return "feed";
        case BoardKey::PageBack:
            return "page back";
        case BoardKey::PageForward:
            return "page forward";
        case BoardKey::Screen:
            return "screen";
    }
    return "?";
}

}  // namespace deskmate::protocol
