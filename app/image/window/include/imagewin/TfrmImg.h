#pragma once
// The image window: the received sheet fitted to a window sized from the screen, as a stack of
// layers on the display control VIkDisp1, with the hidden VIkDisp2 holding the flattened image
// while it leaves the window. Created once and hidden; the scan shows it after each sheet.
//
// Saving and printing are done by SaveCommands. In projection mode the projector layer (the
// captured projector screen warped onto the sheet) lies under the body, with eight handles that
// move and reshape it.

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "imagewin/LayerStack.h"
#include "imagewin/PageSet.h"
#include "imagewin/ReceivedSheet.h"
#include "imagewin/WindowFitting.h"
#include "imaging/PixelDensity.h"
#include "projector/MarkerQuad.h"
#include "projector/ProjectorOverlay.h"

class QAction;
class QCheckBox;
class QMenu;
class QMenuBar;
class QProgressBar;
class QToolButton;

namespace deskmate::platform {
class Dialogs;
}

namespace deskmate::projector {
class TfrmFull;
}

namespace deskmate::imagewin {

class LayeredDisplay;
class PageStrip;
class SaveCommands;

class TfrmImg : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmImg(platform::Dialogs& dialogs, QWidget* parent = nullptr);
    ~TfrmImg() override;

    // --- what the scan sets before it shows a sheet
    void SetBoard(const BoardFacts& board, bool portraitInstallation);
    // The screen the sizing rule fits to (the primary screen unless set).
    void SetScreenSize(QSize screen) { m_screen = screen; }
    void SetScanOptions(int resolution, bool headerFooter);
    int Resolution() const { return m_resolution; }
    bool HeaderFooter() const { return m_headerFooter; }

    // The received image's size after its 24-bit copy, before any cut: the sizing rule's aspect.
    void SetScanSize(double width, double height) {
        m_scanWidth = width;
        m_scanHeight = height;
    }
    // Releases every image of the scan shown (base, flattened, layers, bands).
    void FreeScanImages();
    // Projection mode: set by the projector capture before the scan, cleared as a scan starts.
    void SetProjection(bool on);
    // Monitor origin from the main panel's position, buttons for the mode, stretch, shown.
    void SetupMode(bool projection, QPoint mainPanelTopLeft);
    // Squeeze flags, default display size and the window placed on the screen.
    void SizeWindow();
    // Builds the layers of `sheet` and shows them.
    void ComposeAndDisplay(const ReceivedSheet& sheet);
    // Shows the current layers again (a scan that brought nothing).
    void Redisplay();
    // 0: the flattened image is in VIkDisp2; 1: only the base image exists; -1: failed.
    FlattenResult Flatten();
    // The image leaving the window: flattened (or the base), squeezed for the wide T-30.
    QImage OutputImage();
    // The density an output image of `size` is written with (unknown when the board did not
    // say).
    imaging::PixelDensity OutputDensity(QSize size) const;
    // The aspect button: toggles the squeeze.
    void AspectChange();
    // Menu items and tool buttons take clicks (or not) around an acquisition.
    void EnableMenu(bool on);
    // Progress of a long image operation, 0 to 100.
    void Progress(int percent);

    // --- projection
    // The full-screen window SpeedButton3 shows the sheet in.
    void SetFullScreenWindow(projector::TfrmFull* window) { m_fullScreen = window; }
    // SpeedButton3: the flattened sheet (or the base image) on the full-screen window.
    void SpeedButton3Click();
    // The projector monitor as grabbed before the scan; replaced at each capture.
    void SetCapturedScreen(const QImage& capture) { m_captured = capture; }
    const QImage& CapturedScreen() const { return m_captured; }
    // The marker search's result for the next composition (sheet pixels, all zero: not found);
    // the composition stores the corners it used back here.
    void SetMarkerDetection(const projector::MarkerCorners& corners) { m_detection = corners; }
    const projector::MarkerCorners& MarkerDetection() const { return m_detection; }
    const projector::ProjectorOverlay& Overlay() const { return m_overlay; }
    bool HandlesShown() const { return m_handlesShown; }

    bool HasUnsavedImage() const;
    void SkipSaveQuestion() { m_skipSaveQuestion = true; }
    // The documents folder, where the save dialog opens until a save remembers another folder.
    void SetFilePath(const QString& folder);
    QString FilePath() const;
    // Path the image was last saved to; empty while unsaved.
    QString CurrentFileName() const { return m_currentFileName; }
    void SetCurrentFileName(const QString& path) { m_currentFileName = path; }
    // The display holds a sheet.
    bool HasImage() const;
    // The save button, Save as, Save and Print.
    SaveCommands& Saving() { return *m_saving; }

    // --- several pages: an R-35's all-pages run leaves a set of pages the window steps through;
    // Save and Print then take them all. Any other scan, or closing, drops the set.
    // The menu entry that starts the run: on only for a board with pages, its tooltip says why
    // otherwise.
    void SetAllPagesAvailable(bool available);
    // A run of `count` pages begins at page `firstPage`: the sheet and the pages held so far
    // go; the strip shows the run with its Stop.
    void BeginPageRun(int firstPage, int count);
    // The run is about to scan page `number`, the `index`-th of `count`.
    void ShowPageProgress(int number, int index, int count);
    // Page `number` came in: it joins the set and is shown.
    void AddPage(int number, ReceivedSheet sheet);
    // The run is over: the first page is shown, with stepping when there are several.
    void EndPageRun();
    // Stop was pressed during the run.
    bool PageRunStopRequested() const;
    // Shows the page `delta` places on; false when there is none.
    bool StepPage(int delta);
    const PageSet& Pages() const { return m_pages; }
    PageStrip* Strip() const { return m_strip; }

    // --- read by tests and by output
    LayeredDisplay* Display() const { return VIkDisp1; }
    LayeredDisplay* FlatDisplay() const { return VIkDisp2; }
    Squeeze SqueezeState() const { return m_squeeze; }
    double ScanWidth() const { return m_scanWidth; }
    double ScanHeight() const { return m_scanHeight; }
    Size DefaultDisplay() const { return m_defaultDisplay; }
    double Ratio() const { return m_r; }
    bool Projection() const { return m_projection; }
    bool PortraitOutput() const { return m_portrait; }
    bool MenuOn() const { return m_menuOn; }
    // After a user move or resize the window fits its display to itself; tests call it directly
    // instead of waiting for the end of the drag.
    void FitToWindowNow();

    QMenuBar* MenuBar = nullptr;
    QAction* OverWrite1 = nullptr;
    QAction* Save1 = nullptr;
    QAction* Print1 = nullptr;
    QAction* ScanAllPages1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    LayeredDisplay* VIkDisp1 = nullptr;
    LayeredDisplay* VIkDisp2 = nullptr;
    QProgressBar* ProgressBar2 = nullptr;

  signals:
    // The menu's "Scan all pages" was chosen.
    void ScanAllPagesRequested();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void CreateControls();
    void CreatePageControls(QMenu* file);
    void ShowCurrentPage();
    // The base image's geometry as the projector layer's rules see it.
    projector::OverlaySheet OverlayGeometry() const;
    // Layers 0 and 2 to 9 from the overlay.
    void SyncProjectorLayers();
    void ShowHandles(bool shown);
    void ProjectorPressed(int layer, QPoint point, Qt::MouseButton button);
    void ProjectorMoved(QPoint point);
    void ProjectorReleased(QPoint point, Qt::MouseButton button);
    void CancelDrag();
    void PlaceDisplay(Size display);
    // Sets the window's size without it counting as the user's.
    void ResizeProgrammatically(QSize size);
    void RecomputeDefaultSize();

    platform::Dialogs& m_dialogs;
    BoardFacts m_board;
    bool m_portraitInstallation = false;
    QSize m_screen;
    int m_resolution = 0;
    bool m_headerFooter = false;
    std::unique_ptr<SaveCommands> m_saving;
    QString m_currentFileName;
    bool m_skipSaveQuestion = false;

    bool m_projection = false;
    QPoint m_monitorOrigin;
    Size m_defaultDisplay;
    double m_r = 1.0;
    double m_scanWidth = 0;
    double m_scanHeight = 0;
    Squeeze m_squeeze;
    bool m_userResized = false;
    QSize m_lastSize;
    bool m_maximisedSeen = false;
    bool m_portrait = false;
    bool m_menuOn = true;
    bool m_programmatic = false;
    QImage m_headerUnsqueezed;
    QImage m_footerUnsqueezed;
    bool m_bands = false;

    projector::TfrmFull* m_fullScreen = nullptr;
    QImage m_captured;
    projector::MarkerCorners m_detection;
    projector::ProjectorOverlay m_overlay;
    bool m_handlesShown = false;
    int m_pressedHandle = -1;  // layer 2 to 9 while a handle is dragged
    bool m_draggingLayer = false;
    QPoint m_grabOffset;
    // The end of a user's drag: Qt reports every step of it, the fit runs once it settles.
    QTimer m_fitAfterDrag;
    QSize m_sizeBeforeDrag;

    PageSet m_pages;
    PageStrip* m_strip = nullptr;
    bool m_allPagesAvailable = false;
};

}  // namespace deskmate::imagewin
