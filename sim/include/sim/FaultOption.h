#pragma once
// A fault given on boardsim's command line (`--fault SPEC`), so anyone can replay against the
// real programs what the tests make the board do. One SPEC per fault:
//
//   NAME[:COUNT][@CODE]   the next COUNT replies (a number or "all"; default 1), to CODE only
//                         when given, go wrong as NAME says: bad-checksum, wrong-length, stall,
//                         refuse, alter-last-byte, corrupt-image, block-failed,
//                         unplug-mid-image, stall-mid-image
//   stop-reading[@CODE]   the board takes nothing more off the link (after the next CODE)
//   unplug[@CODE][+BYTES] the cable is pulled once BYTES (default 0) bytes of the host's next
//                         packet (of CODE) have arrived
//   flood[:RATE]          RATE status replies a second (default 1000) that nobody asked for;
//   flood-bad-checksum[:RATE], flood-wrong-length[:RATE], flood-alter-last-byte[:RATE]
//                         the same, each spoiled that way
//
// CODE is a packet code as a number (12, 0x28) or by its name in the logs (SendImage,
// DataBlock).

#include <optional>
#include <string>
#include <string_view>

#include "sim/Fault.h"

namespace deskmate::sim {

class BoardSimulator;

struct FaultOption {
    enum class Kind { Reply, Unplug, Flood };
    Kind kind = Kind::Reply;
    Fault fault = Fault::Stall;  // Reply; Flood: the spoiling, when `spoiled`
    int count = 1;               // Reply: how many replies; Flood: packets a second
    bool spoiled = false;
    std::optional<std::uint8_t> code;
    std::size_t bytes = 0;  // Unplug

    // Parses one SPEC; nullopt with `error` set when it is not one.
    static std::optional<FaultOption> Parse(std::string_view spec, std::string* error);
    // Arms the fault on `board` (started or not).
    void Apply(BoardSimulator& board) const;
};

// The lines of --help describing SPEC.
const char* FaultOptionHelp();

}  // namespace deskmate::sim
