#pragma once
// Whether a board is there at all, without taking it: a board that is there but never reaches
// us is held by another program (Tovel gives the board to one process), which a frontend must
// hear as "busy", not as "no such device".

namespace deskmate::sane {

// The simulator's socket when TOVEL_SIMULATOR is set, else a USB device with the board's
// vendor and product identifier in sysfs.
bool BoardPresent();

}  // namespace deskmate::sane
