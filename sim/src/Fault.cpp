/*
 * Maps each Fault to the short name used in logs and messages; a Fault holding a value that no
 * case lists falls out of the switch and gets "?".
 */
#include "sim/Fault.h"

namespace deskmate::sim {

const char* FaultName(Fault fault) {
    switch (fault) {
        case Fault::BadChecksum:
            return "bad checksum";
        case Fault::WrongLength:
            return "wrong length";
        case Fault::Stall:
            return "stall";
        case Fault::Refuse:
            return "refuse";
        case Fault::AlterLastByte:
            return "alter last byte";
        case Fault::CorruptImage:
            return "corrupt image";
        case Fault::UnplugMidImage:
            return "unplug mid-image";
        case Fault::StallMidImage:
            return "stall mid-image";
        case Fault::BlockFailed:
            return "block failed";
        case Fault::StopReading:
            return "stop reading";
    }
    return "?";
}

}  // namespace deskmate::sim
