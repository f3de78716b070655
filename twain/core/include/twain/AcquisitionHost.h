#pragma once
// What the acquisition window (and the board conversation behind it) may ask of the data
// source. Every call may come from any thread: the window's, the transport's notification
// thread or its listening thread.

#include "twain/DibImage.h"
#include "twain/SourceModel.h"

namespace deskmate::twain {

class AcquisitionHost {
  public:
    // Takes the finished image as the source's image handle (dropping one not yet transferred)
    // and announces MSG_XFERREADY to the application.
    virtual void DeliverImage(DibImage image) = 0;
    // Announces MSG_XFERREADY without a new image (the window's hidden acquire button).
    virtual void AnnounceTransferReady() = 0;
    // Announces MSG_CLOSEDSREQ: the acquisition ended without an image.
    virtual void RequestClose() = 0;
    // The next native transfer answers TWRC_CANCEL.
    virtual void SetCancelPending() = 0;
    virtual const SourceModel& Model() const = 0;

  protected:
    ~AcquisitionHost() = default;
};

}  // namespace deskmate::twain
