#pragma once
// The scan behind the main panel's scan button, apart from any widget: the board can be held by
// one client at a time, so the application lets go of its device link, runs one TWAIN
// acquisition through the board's own data source without its user interface, and takes the
// link back. Every step and recovery is here; the host does the work of each step.

namespace deskmate::scan {

// Messages the sequence shows (each with the confirmation caption and an OK button).
enum class ScanMessage { InitScanErr, ExecScanErr, UsbOpenErr, CaptureErr };

// The T-30's compose question: merge the projected image (Yes), the sheet only (No), or closed
// without an answer.
enum class ComposeAnswer { Yes, No, Closed };

// What the sequence drives. GUI thread; the waits pump messages.
class ScanHost {
  public:
    virtual ~ScanHost() = default;
    // T-30 screen keeper and panel poll.
    virtual void StopTimers() = 0;
    virtual void RestartScreenKeeper() = 0;
    virtual void RestartPanelPoll() = 0;
    virtual void EnableButtons(bool on) = 0;
    // The image window's progress bar to its minimum / maximum.
    virtual void ProgressToMinimum() = 0;
    virtual void ProgressToMaximum() = 0;
    virtual bool ImageWindowVisible() = 0;
    virtual bool ImageUnsaved() = 0;
    // MsgFileNotSave, Yes/No; true on Yes.
    virtual bool ConfirmDiscardImage() = 0;
    virtual ComposeAnswer AskCompose() = 0;
    // Projection mode for this scan (cleared at the start, set by the compose question's Yes).
    virtual void SetProjectionMode(bool on) = 0;
    // The projector capture: markers off, panel hidden, the capture wait, the projector monitor
    // grabbed, markers back on and the panel back where it was. False when the grab failed (the
    // markers and the panel are then left as the failure found them).
    virtual bool CaptureProjector() = 0;
    // After a failed capture: the panel comes back when the projector monitor is the first one.
    virtual void ShowPanelAfterFailedCapture() = 0;
    virtual void ReleaseLink() = 0;
    // True when the link is open again.
    virtual bool ReopenLink() = 0;
    // 0, or 3 when TWAIN cannot be initialised.
    virtual int InitialiseTwain() = 0;
    // 0, 4, 5 or 6.
    virtual int Acquire() = 0;
    // Still set after the acquisition: nothing arrived.
    virtual bool ReceptionPending() = 0;
    virtual void CloseFullScreen() = 0;
    virtual void Show(ScanMessage message) = 0;
    virtual void CloseApplication() = 0;
    // The current image shown again.
    virtual void RedisplayImage() = 0;
    // Waits (pumping, about 1 s in 10 ms steps) for the board to be connected again.
    virtual bool WaitForConnection() = 0;
    virtual void PostBoardGone() = 0;
    // Frees the previous scan's images, moves the new body into the display (cleaning near-white
    // pixels when `cleanUp`), restores the application from the tray.
    virtual void PrepareDisplay(bool cleanUp) = 0;
    // Sets the image window up for a projection or plain scan and sizes it.
    virtual void SetupWindow(bool projection) = 0;
    // The marker search on the displayed body with the marker colour: 0 it ran (found or not),
    // -1 it could not run.
    virtual int FindMarkers() = 0;
    // Brings the image window to the front, composes and displays the layers (with the
    // projector layer in projection mode).
    virtual void ShowSheet() = 0;
};

class ScanSequence {
  public:
    ScanSequence(ScanHost& host, bool t30) : m_host(host), m_t30(t30) {}

    // Runs the whole scan. Returns when the sheet is shown or the sequence stopped.
    void Run();

    // Set by the compose question's Yes: the projector was captured before the scan.
    bool ProjectionRequested() const { return m_projectionRequested; }

  private:
    // Buttons back, screen keeper back (T-30), link reopened or the application closes.
    void RecoverAfterFailure(ScanMessage message);
    void RestartScreenKeeper();
    // Screen keeper (T-30) and panel poll, after a stop that kept the link.
    void ResumeTimers();

    ScanHost& m_host;
    bool m_t30;
    bool m_projectionRequested = false;
};

}  // namespace deskmate::scan
