#include "scan/ScanSequence.h"

namespace deskmate::scan {

void ScanSequence::RestartScreenKeeper() {
    if (m_t30) m_host.RestartScreenKeeper();
}

void ScanSequence::ResumeTimers() {
    RestartScreenKeeper();
    m_host.RestartPanelPoll();
}

void ScanSequence::RecoverAfterFailure(ScanMessage message) {
    m_host.Show(message);
    m_host.EnableButtons(true);
    RestartScreenKeeper();
    if (!m_host.ReopenLink()) {
        m_host.Show(ScanMessage::UsbOpenErr);
        m_host.CloseApplication();
    }
}

void ScanSequence::Run() {
    m_host.StopTimers();
    m_host.EnableButtons(false);
    m_host.ProgressToMinimum();
    m_projectionRequested = false;
    m_host.SetProjectionMode(false);

    // Every stop before the link is let go keeps the board connected: the timers stopped above
    // must run again, or the panel would stop following the board until the next scan.
    if (m_host.ImageWindowVisible() && m_host.ImageUnsaved() && !m_host.ConfirmDiscardImage()) {
        m_host.EnableButtons(true);
        ResumeTimers();
        return;
    }

    if (m_t30) {
        const ComposeAnswer answer = m_host.AskCompose();
        if (answer == ComposeAnswer::Closed) {
            m_host.EnableButtons(true);
            ResumeTimers();
            return;
        }
        m_projectionRequested = answer == ComposeAnswer::Yes;
        if (m_projectionRequested) {
            m_host.SetProjectionMode(true);
            if (!m_host.CaptureProjector()) {
                m_host.Show(ScanMessage::CaptureErr);
                m_host.ShowPanelAfterFailedCapture();
                m_host.EnableButtons(true);
                ResumeTimers();
                return;
            }
        }
    }

    m_host.ReleaseLink();

    if (m_host.InitialiseTwain() != 0) {
        RecoverAfterFailure(ScanMessage::InitScanErr);
        return;
    }

    const int acquired = m_host.Acquire();
    m_host.CloseFullScreen();
    if (acquired != 0) {
        RecoverAfterFailure(ScanMessage::ExecScanErr);
        return;
    }

    if (m_host.ReceptionPending()) {
        // The data source finished without an image: nothing to tell the user, the previous
        // image stays. The board re-announces itself once the link is back; if it does not, it
        // went while the source held it.
        if (m_host.ImageWindowVisible()) m_host.RedisplayImage();
        if (!m_host.ReopenLink()) {
            m_host.Show(ScanMessage::UsbOpenErr);
            m_host.CloseApplication();
            return;
        }
        if (!m_host.WaitForConnection()) m_host.PostBoardGone();
        return;
    }

    const bool reopened = m_host.ReopenLink();
    m_host.PrepareDisplay(m_t30);
    m_host.SetupWindow(m_projectionRequested);
    if (m_projectionRequested && m_host.FindMarkers() != 0) {
        // The search could not run at all: the sheet stays as prepared, not composed.
        m_host.ProgressToMaximum();
        m_host.EnableButtons(true);
        RestartScreenKeeper();
        if (reopened) m_host.RestartPanelPoll();
        return;
    }
    m_host.ShowSheet();

    m_host.EnableButtons(true);
    m_host.ProgressToMaximum();
    RestartScreenKeeper();
    if (!reopened) {
        m_host.Show(ScanMessage::UsbOpenErr);
        m_host.CloseApplication();
        return;
    }
    m_host.RestartPanelPoll();
}

}  // namespace deskmate::scan
