/*
 * Turns a --fault command-line spec into a FaultOption and later arms a BoardSimulator with it.
 * Parse cuts the spec from the right: first everything after '+' as a byte count, then a packet
 * code after '@', then a count after ':'. The bare name that is left picks one of three kinds:
 * unplug, flood (plain or spoiled), or a reply fault, with stop-reading among the reply faults.
 * Apply dispatches on that kind to the matching board call, so Parse must fill every field Apply
 * reads for that kind. FaultOptionHelp returns the usage text for the same grammar.
 */
#include "sim/FaultOption.h"

#include <charconv>
#include <climits>

#include "protocol/Codes.h"
#include "sim/BoardSimulator.h"

namespace deskmate::sim {

namespace {

// Packets a second for a flood whose spec gives no ":RATE".
constexpr int kDefaultFloodRate = 1000;

// Pairs a command-line name with the Fault it selects; both tables below are searched by exact
// string match.
struct Named {
    const char* name;
    Fault fault;
};

// The reply faults by their command-line names; StopReading is spelled apart (no count).
constexpr Named kReplyFaults[] = {
    {"bad-checksum", Fault::BadChecksum},
    {"wrong-length", Fault::WrongLength},
    {"stall", Fault::Stall},
    {"refuse", Fault::Refuse},
    {"alter-last-byte", Fault::AlterLastByte},
    {"corrupt-image", Fault::CorruptImage},
    {"block-failed", Fault::BlockFailed},
    {"unplug-mid-image", Fault::UnplugMidImage},
    {"stall-mid-image", Fault::StallMidImage},
};

// Flood names that send their unasked replies malformed, each mapped to the Fault that spoils
// them; plain "flood" is matched apart from this table.
constexpr Named kFloodSpoils[] = {
    {"flood-bad-checksum", Fault::BadChecksum},
    {"flood-wrong-length", Fault::WrongLength},
    {"flood-alter-last-byte", Fault::AlterLastByte},
};

// Accepts a whole number in decimal, or in hex after 0x/0X, from 0 to max. Empty text, a bare
// "0x", trailing characters, a minus sign or overflow give nullopt. E.g. "0x28" gives 40, while
// "12abc" fails because from_chars stops short of the end.
std::optional<long long> Number(std::string_view text, long long max) {
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 ||
        value > max)
        return std::nullopt;
    return value;
}

// Tries a number up to 255 first, then compares the text with protocol::CodeName of every byte
// value and takes the first match, so "40" and "0x28" give the same code, and a name must be
// spelled as CodeName spells it.
std::optional<std::uint8_t> Code(std::string_view text) {
    if (auto number = Number(text, 255)) return static_cast<std::uint8_t>(*number);
    for (int code = 0; code < 256; ++code) {
        if (text == protocol::CodeName(static_cast<std::uint8_t>(code)))
            return static_cast<std::uint8_t>(code);
    }
    return std::nullopt;
}

}  // namespace

std::optional<FaultOption> FaultOption::Parse(std::string_view spec, std::string* error) {
    // Prefixes the reason with the whole spec and stores it only when error is non-null; it always
    // yields nullopt, so each check can return it directly.
    auto fail = [&](const std::string& why) -> std::optional<FaultOption> {
        if (error) *error = std::string(spec) + ": " + why;
        return std::nullopt;
    };
    FaultOption option;
    std::string_view name = spec;
    // '+' is split off the whole spec first, then '@' is sought in what is left, and ':' last;
    // this fixes the order NAME:COUNT@CODE+BYTES. E.g. "stall@40:3" fails, because "40:3" is taken
    // as the code.
    const std::size_t plus = name.find('+');
    std::string_view bytes;
    if (plus != std::string_view::npos) {
        bytes = name.substr(plus + 1);
        name = name.substr(0, plus);
    }
    if (const std::size_t at = name.find('@'); at != std::string_view::npos) {
        const std::string_view code = name.substr(at + 1);
        name = name.substr(0, at);
        option.code = Code(code);
        if (!option.code) return fail("not a packet code: " + std::string(code));
    }
    std::string_view count;
    if (const std::size_t colon = name.find(':'); colon != std::string_view::npos) {
        count = name.substr(colon + 1);
        name = name.substr(0, colon);
        // A ':' with nothing after it is an error, while no ':' leaves count empty, which the
        // branches below treat as "use the default".
        if (count.empty()) return fail("a count is missing after ':'");
    }
    // Checked before the name is looked up, so a '+' on any other name, even an unknown one, gets
    // this message rather than "no such fault".
    if (plus != std::string_view::npos && name != "unplug") return fail("only unplug takes +BYTES");

    if (name == "unplug") {
        option.kind = Kind::Unplug;
        if (!count.empty()) return fail("unplug takes no count");
        if (plus != std::string_view::npos) {
            const auto n = Number(bytes, LLONG_MAX);
            if (!n) return fail("not a byte count: " + std::string(bytes));
            option.bytes = static_cast<std::size_t>(*n);
        }
        return option;
    }
    // Every entry is compared; the names are distinct, so at most one sets spoiled and its
    // spoiling fault.
    const bool flood = name == "flood";
    for (const Named& spoil : kFloodSpoils) {
        if (name == spoil.name) {
            option.spoiled = true;
            option.fault = spoil.fault;
        }
    }
    if (flood || option.spoiled) {
        option.kind = Kind::Flood;
        // Apply's Flood call takes only the rate and the optional spoiling fault, so a code could
        // not be honoured.
        if (option.code) return fail("a flood takes no code");
        option.count = kDefaultFloodRate;
        if (!count.empty()) {
            // Rate 1 to 1,000,000; zero is refused, since it would mean no flood at all.
            const auto rate = Number(count, 1'000'000);
            if (!rate || *rate == 0) return fail("not packets a second: " + std::string(count));
            option.count = static_cast<int>(*rate);
        }
        return option;
    }
    // stop-reading is not in kReplyFaults; it may carry @CODE but no count.
    if (name == "stop-reading") {
        if (!count.empty()) return fail("stop-reading takes no count");
        option.fault = Fault::StopReading;
        return option;
    }
    for (const Named& reply : kReplyFaults) {
        if (name != reply.name) continue;
        option.fault = reply.fault;
        // "all" becomes INT_MAX, the most replies there can be; a number must lie from 1 to
        // INT_MAX. No count leaves option.count as the struct starts it, which the help text gives
        // as 1.
        if (count == "all") {
            option.count = INT_MAX;
        } else if (!count.empty()) {
            const auto n = Number(count, INT_MAX);
            if (!n || *n == 0) return fail("not a count: " + std::string(count));
            option.count = static_cast<int>(*n);
        }
        return option;
    }
    return fail("no such fault (see --help)");
}

// Each kind maps to one simulator call. A code Parse left empty goes through as nullopt, which the
// help text describes as the next packet of any code. A plain flood passes nullopt where a spoiled
// one passes its fault.
void FaultOption::Apply(BoardSimulator& board) const {
    switch (kind) {
        case Kind::Reply:
            board.InjectFault(fault, count, code);
            break;
        case Kind::Unplug:
            board.UnplugDuringPacket(code, bytes);
            break;
        case Kind::Flood:
            board.Flood(count, spoiled ? std::optional<Fault>(fault) : std::nullopt);
            break;
    }
}

// Kept in step with Parse by hand: a name added to a table above is accepted even if no line here
// mentions it.
const char* FaultOptionHelp() {
    return "  --fault SPEC        make the board misbehave (repeatable); SPEC is one of\n"
           "      NAME[:COUNT][@CODE]     the next COUNT replies (a number or all; default 1),\n"
           "                              to CODE only when given, go wrong as NAME says:\n"
           "        bad-checksum          checksum byte off by one\n"
           "        wrong-length          length field one more than the transfer carries\n"
           "        stall                 no reply at all (stall:all: the board stops answering)\n"
           "        refuse                a refusal (0xFC) instead of the reply\n"
           "        alter-last-byte       last parameter byte flipped, checksum made to match\n"
           "        corrupt-image         one image byte altered after the checksum\n"
           "        block-failed          a data block (code 40) answered 0xFF, not stored\n"
           "        unplug-mid-image      cable pulled after half the image bytes\n"
           "        stall-mid-image       nothing more after half the image bytes\n"
           "      stop-reading[@CODE]     the board takes nothing more off the link (after the\n"
           "                              next CODE): the host's writes time out\n"
           "      unplug[@CODE][+BYTES]   cable pulled once BYTES (default 0) bytes of the\n"
           "                              host's next packet (of CODE) have arrived\n"
           "      flood[:RATE]            RATE status replies a second nobody asked for\n"
           "                              (default 1000); flood-bad-checksum[:RATE],\n"
           "                              flood-wrong-length[:RATE], flood-alter-last-byte[:RATE]\n"
           "                              send them malformed that way\n"
           "      CODE is a number (12, 0x28) or a code's name as --log prints it (DataBlock)\n"
           "  --replug-ms MS      plug the board in again MS after a fault pulled the cable\n";
}

}  // namespace deskmate::sim
