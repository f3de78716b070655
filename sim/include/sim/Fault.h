#pragma once
// Faults a test can make the simulated board commit: most on its next replies, StopReading on
// the link until it is cleared.

#include <cstdint>

namespace deskmate::sim {

enum class Fault {
    BadChecksum,     // the reply's checksum byte is off by one (image: the whole packet fails)
    WrongLength,     // the length field says one byte more than the transfer carries
    Stall,           // no reply at all
    Refuse,          // a two-byte reply with P0 = 0xFC instead of the real one
    AlterLastByte,   // the reply's last parameter byte flipped (checksum made to match)
    CorruptImage,    // image packet: one image byte altered after the checksum was computed
    BlockFailed,     // data block (code 40): answered 0xFF, nothing stored
    UnplugMidImage,  // image packet: the cable is pulled after half the image bytes
    StallMidImage,   // image packet: nothing more after half the image bytes, cable still in
    // A stalled OUT pipe: the board takes no more chunks off the link (the host's writes time
    // out) until BoardSimulator::ClearFault. Not tied to a reply: count and code do not apply.
    StopReading,
};

const char* FaultName(Fault fault);

}  // namespace deskmate::sim
