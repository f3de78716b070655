#pragma once
// Where the scan gets its sheet: the TWAIN client talking to the board's own data source, and the
// reception that turns the delivered bitmap into the images the image window shows.

#include <QString>

#include "imagewin/ReceivedSheet.h"

namespace deskmate::main {

class SheetSource {
  public:
    virtual ~SheetSource() = default;
    // 0, or 3 when the source manager cannot be initialised. Once per process.
    virtual int InitialiseTwain() = 0;
    // One acquisition from the first source whose name contains `searched`: 0 finished,
    // 4 no such source, 5 it cannot be opened, 6 the acquisition failed.
    virtual int Acquire(const QString& searched) = 0;
    // Still set after Acquire: the source delivered nothing.
    virtual bool ReceptionPending() const = 0;
    // The received sheet, its body cleaned of near-white when `cleanUp`; the source lets go of it.
    virtual imagewin::ReceivedSheet TakeSheet(bool cleanUp) = 0;
};

}  // namespace deskmate::main
