/*
 * Shows a received scan sheet in a layered display, with header and footer bands and an optional
 * projector overlay with draggable handles. A menu and tool buttons handle saving, printing,
 * aspect change and full-screen viewing. ComposeAndDisplay builds the layers from a sheet, and
 * Flatten merges them into the hidden second display, whose base OutputImage scales for saving. A
 * resize is marked as programmatic by m_programmatic; a user's resize is fitted to the display
 * once a short timer settles. Several-page runs keep sheets in a PageSet and show them through the
 * same compose path, with a PageStrip for stepping.
 */
#include "imagewin/TfrmImg.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QWindow>
#include <algorithm>

#include "imagewin/LayeredDisplay.h"
#include "imagewin/PageStrip.h"
#include "imagewin/SaveCommands.h"
#include "imaging/Compose.h"
#include "imaging/Resample.h"
#include "platform/Dialogs.h"
#include "projector/FullScreenLayout.h"
#include "projector/TfrmFull.h"
#include "settings/AppConfig.h"
#include "settings/ConfigText.h"

namespace deskmate::imagewin {

using settings::Config;
using settings::Text;

namespace {

// The frame the window keeps around its client area in the fitting rule: client = window less it.
constexpr int kFrameWidth = 10;
constexpr int kFrameHeight = 66;
// A user's drag is over once the window has been still this long.
constexpr int kDragSettleMs = 250;

int Trunc(double value) {
    return static_cast<int>(value);
}

QToolButton* MakeToolButton(const char* name, QWidget* parent, QStyle::StandardPixmap glyph,
                            const QString& hint, int left) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(parent->style()->standardIcon(glyph));
    button->setIconSize({24, 24});
    button->setToolTip(hint);
    // The buttons share one row, and callers pass left edges 32 apart.
    button->setGeometry(left, 24, 30, 18);
    button->setAutoRaise(true);
    return button;
}

// The middle three quarters of `band`, stretched back to the band's size: the squeezed
// proportion at the band's own width.
QImage SqueezeBand(const QImage& band) {
    if (band.isNull()) return band;
    const int w = band.width();
    // A 400-pixel band keeps columns 50 to 349 and stretches those 300 columns back to 400.
    const int strip = w * 3 / 4;
    const QImage middle = band.copy((w - strip) / 2, 0, strip, band.height());
    return imaging::ResampleSmooth(middle, band.size());
}

// The sizing cursor shown while a handle (layers 2 to 9) is dragged.
Qt::CursorShape HandleCursor(int layer) {
    // Opposite handles share a cursor: layers 2 and 6 use one diagonal, 4 and 8 the other, 3 and 7
    // the vertical, and any other layer the horizontal.
    switch (layer) {
        case 2:
        case 6:
            return Qt::SizeFDiagCursor;
        case 3:
        case 7:
            return Qt::SizeVerCursor;
        case 4:
        case 8:
            return Qt::SizeBDiagCursor;
        default:
            return Qt::SizeHorCursor;
    }
}

// Nine weights and a divisor for each of the overlay's two filters, read from the configuration on
// each call.
projector::OverlayFilters FiltersFromConfig() {
    const settings::AppConfig& c = Config();
    projector::OverlayFilters filters;
    filters.large.weights = {c.Filter0, c.Filter1, c.Filter2, c.Filter3, c.Filter4,
                             c.Filter5, c.Filter6, c.Filter7, c.Filter8};
    filters.large.divisor = c.FilterDiv;
    filters.small.weights = {c.FilterL0, c.FilterL1, c.FilterL2, c.FilterL3, c.FilterL4,
                             c.FilterL5, c.FilterL6, c.FilterL7, c.FilterL8};
    filters.small.divisor = c.FilterLDiv;
    return filters;
}

QPolygon Closed(const std::array<QPoint, 4>& corners) {
    // Repeats the first corner so the drawn outline is closed.
    return QPolygon({corners[0], corners[1], corners[2], corners[3], corners[0]});
}

}  // namespace

TfrmImg::TfrmImg(platform::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_dialogs(dialogs),
      m_saving(std::make_unique<SaveCommands>(*this, dialogs)) {
    setObjectName(QStringLiteral("frmImg"));
    setWindowTitle(Text(Config().FrameDisplay));
    setFont(settings::ConfigFont());
    // The controls are created after m_saving, which holds a reference to this window.
    CreateControls();
    // A single-shot timer restarted on each user resize, so the fit runs once after the drag has
    // paused for kDragSettleMs.
    m_fitAfterDrag.setSingleShot(true);
    m_fitAfterDrag.setInterval(kDragSettleMs);
    connect(&m_fitAfterDrag, &QTimer::timeout, this, &TfrmImg::FitToWindowNow);
    connect(VIkDisp1, &LayeredDisplay::LayerPressed, this, &TfrmImg::ProjectorPressed);
    connect(VIkDisp1, &LayeredDisplay::MouseMoved, this, &TfrmImg::ProjectorMoved);
    connect(VIkDisp1, &LayeredDisplay::MouseReleased, this, &TfrmImg::ProjectorReleased);
}

TfrmImg::~TfrmImg() = default;

void TfrmImg::CreateControls() {
    const settings::AppConfig& c = Config();
    MenuBar = new QMenuBar(this);
    // Kept inside the window so resizeEvent can lay it across the top.
    MenuBar->setNativeMenuBar(false);
    QMenu* file = MenuBar->addMenu(Text(c.MenuFile));
    file->setObjectName(QStringLiteral("MenuFile"));
    file->setToolTipsVisible(true);
    OverWrite1 = file->addAction(Text(c.SubMenuOverWrite));
    Save1 = file->addAction(Text(c.SubMenuSave));
    file->addSeparator();
    Print1 = file->addAction(Text(c.SubMenuPrint));
    // Clicks count only while the menu is on (not during an acquisition).
    connect(OverWrite1, &QAction::triggered, this, [this] {
        if (m_menuOn) m_saving->OverWrite1Click();
    });
    connect(Save1, &QAction::triggered, this, [this] {
        if (m_menuOn) m_saving->Save1Click();
    });
    connect(Print1, &QAction::triggered, this, [this] {
        if (m_menuOn) m_saving->Print1Click();
    });
    OverWrite1->setObjectName(QStringLiteral("OverWrite1"));
    Save1->setObjectName(QStringLiteral("Save1"));
    Print1->setObjectName(QStringLiteral("Print1"));
    CreatePageControls(file);

    SpeedButton1 =
        MakeToolButton("SpeedButton1", this, QStyle::SP_DialogSaveButton, Text(c.HintSave), 4);
    connect(SpeedButton1, &QToolButton::clicked, this, [this] {
        if (m_menuOn) m_saving->SpeedButton1Click();
    });
    SpeedButton2 =
        MakeToolButton("SpeedButton2", this, QStyle::SP_BrowserReload, Text(c.HintAspect), 36);
    SpeedButton3 = MakeToolButton("SpeedButton3", this, QStyle::SP_TitleBarMaxButton,
                                  Text(c.HintActualSize), 68);
    connect(SpeedButton3, &QToolButton::clicked, this, [this] {
        if (m_menuOn) SpeedButton3Click();
    });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] {
        // The aspect button acts only when squeezing is available for the board.
        if (m_menuOn && m_squeeze.available) AspectChange();
    });

    CheckBox1 = new QCheckBox(QStringLiteral("座標"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->move(104, 24);
    CheckBox1->hide();

    VIkDisp1 = new LayeredDisplay(this);
    VIkDisp1->setObjectName(QStringLiteral("VIkDisp1"));
    // The main display sits at a fixed origin; PlaceDisplay sizes it and puts the progress bar
    // just below it.
    VIkDisp1->move(kDisplayLeft, kDisplayTop);
    // The second display stays hidden and holds only the flattened image.
    VIkDisp2 = new LayeredDisplay(this);
    VIkDisp2->setObjectName(QStringLiteral("VIkDisp2"));
    VIkDisp2->hide();

    ProgressBar2 = new QProgressBar(this);
    ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
    // Ten steps; Progress maps a percentage onto them by integer division, so 95 percent shows 9.
    ProgressBar2->setRange(0, 10);
    ProgressBar2->setTextVisible(false);
    ProgressBar2->setFixedHeight(6);
}

void TfrmImg::SetBoard(const BoardFacts& board, bool portraitInstallation) {
    m_board = board;
    m_portraitInstallation = portraitInstallation;
}

void TfrmImg::SetScanOptions(int resolution, bool headerFooter) {
    m_resolution = resolution;
    m_headerFooter = headerFooter;
}

// Drops all pages and layers, any drag, the overlay and the saved unsqueezed bands, so HasImage
// becomes false.
void TfrmImg::FreeScanImages() {
    m_pages.Clear();
    m_strip->hide();
    VIkDisp1->Layers().Clear();
    VIkDisp1->Refresh();
    VIkDisp2->Layers().Clear();
    CancelDrag();
    m_overlay = projector::ProjectorOverlay();
    m_handlesShown = false;
    m_headerUnsqueezed = QImage();
    m_footerUnsqueezed = QImage();
}

void TfrmImg::SetProjection(bool on) {
    m_projection = on;
    if (!on) CancelDrag();
}

void TfrmImg::SetupMode(bool projection, QPoint mainPanelTopLeft) {
    // The monitor holding the main panel: the last in the system's order whose left and top are
    // not beyond the panel's.
    m_monitorOrigin = {};
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->geometry();
        // With screens at x 0 and 1920 and the panel at x 2000, both qualify, and the later one in
        // the list wins.
        if (area.left() <= mainPanelTopLeft.x() && area.top() <= mainPanelTopLeft.y()) {
            m_monitorOrigin = area.topLeft();
        }
    }
    CheckBox1->hide();
    m_portrait = false;
    m_projection = projection;
    if (!projection) CancelDrag();
    // The aspect and actual-size buttons appear in projection mode or for a t30 board.
    const bool buttons = projection || m_board.t30;
    SpeedButton2->setVisible(buttons);
    SpeedButton3->setVisible(buttons);
    if (!isVisible()) show();
}

void TfrmImg::RecomputeDefaultSize() {
    // Recomputed from the scan size, the squeeze state and the board, against m_screen or, when
    // that is unset, the primary screen.
    m_r = AspectRatio(m_scanWidth, m_scanHeight, m_squeeze.on, IsWideT30(m_board));
    QSize screen = m_screen;
    if (!screen.isValid()) screen = QGuiApplication::primaryScreen()->size();
    m_defaultDisplay = DefaultDisplaySize({screen.width(), screen.height()}, m_r);
}

void TfrmImg::SizeWindow() {
    m_squeeze = SqueezeFor(m_board);
    SpeedButton2->setEnabled(m_squeeze.available && m_menuOn);
    RecomputeDefaultSize();
    m_portrait = m_board.v8 && m_portraitInstallation;
    QSize screen = m_screen;
    if (!screen.isValid()) screen = QGuiApplication::primaryScreen()->size();
    const Rect place = WindowPlacement(m_defaultDisplay, {screen.width(), screen.height()},
                                       m_monitorOrigin.x(), m_monitorOrigin.y());
    PlaceDisplay(m_defaultDisplay);
    // The flag keeps resizeEvent from treating this geometry change as a user drag.
    m_programmatic = true;
    setGeometry(place.left, place.top, place.width, place.height);
    m_programmatic = false;
    // Both sizes are reset so the next user drag is compared with this placement.
    m_lastSize = size();
    m_sizeBeforeDrag = size();
}

void TfrmImg::PlaceDisplay(Size display) {
    VIkDisp1->setGeometry(kDisplayLeft, kDisplayTop, display.width, display.height);
    ProgressBar2->setGeometry(kDisplayLeft, kDisplayTop + display.height + 4, display.width, 6);
}

void TfrmImg::ResizeProgrammatically(QSize size) {
    m_programmatic = true;
    resize(size);
    m_programmatic = false;
}

void TfrmImg::ComposeAndDisplay(const ReceivedSheet& sheet) {
    LayerStack& layers = VIkDisp1->Layers();
    layers.ClearLayers();
    // A new sheet starts unsaved: the current file name is cleared and the save commands are told
    // of the new sheet.
    SpeedButton2->setEnabled(m_squeeze.available && m_menuOn);
    m_currentFileName.clear();
    m_saving->NewSheet();
    m_skipSaveQuestion = false;
    m_scanWidth = sheet.scanWidth;
    m_scanHeight = sheet.scanHeight;

    Layer& body = layers.At(kBodyLayer);
    body.whiteTransparent = true;
    body.position = {0, 0};
    QImage whole = sheet.whole;
    // The body's rows in the whole image: below the header band where the board printed bands,
    // from the top where it did not (the band heights are the board's even then).
    const int bodyTop = sheet.bands ? sheet.header.height() : 0;
    bool basePlaced = false;
    // On this path a 600x400 body becomes 1200x800 before it is pasted at bodyTop.
    if (sheet.projection && sheet.resolution == 1 && m_board.t30 && !whole.isNull()) {
        // The body was halved for the marker search; the layers work at full size.
        body.image =
            imaging::ResampleSmooth(sheet.body, {sheet.body.width() * 2, sheet.body.height() * 2});
        imaging::PasteOpaque(whole, body.image, {0, bodyTop});
        layers.SetBase(whole);
        basePlaced = true;
    } else {
        body.image = sheet.body;
    }
    // With bands, the base is the whole image with the body pasted in, and the body layer sits
    // under the header; otherwise the base is the body alone.
    if (sheet.bands && !whole.isNull()) {
        if (!basePlaced) {
            imaging::PasteOpaque(whole, sheet.body, {0, bodyTop});
            layers.SetBase(whole);
        }
        body.position = {0, sheet.header.height()};
    } else if (!basePlaced) {
        layers.SetBase(sheet.body);
    }
    body.shown = true;
    if (sheet.bands) {
        Layer& header = layers.At(kHeaderLayer);
        header.image = sheet.header;
        header.position = {0, 0};
        header.shown = true;
        Layer& footer = layers.At(kFooterLayer);
        footer.image = sheet.footer;
        // The footer sits at the bottom of the whole image: a height of 1000 with a 60-row footer
        // puts it at row 940.
        footer.position = {0, whole.height() - sheet.footer.height()};
        footer.shown = true;
    }
    // Any saved unsqueezed bands belong to the previous sheet and are dropped.
    m_headerUnsqueezed = QImage();
    m_footerUnsqueezed = QImage();
    m_bands = sheet.bands;
    // Only a projection sheet with a captured image gets an overlay.
    if (sheet.projection && !m_captured.isNull()) {
        // The layer is built from a copy of the capture and filtered as it is placed.
        m_overlay.SetCapture(m_captured);
        m_overlay.SetFilters(FiltersFromConfig());
        projector::OverlaySheet geometry = OverlayGeometry();
        // Taken from the layer just placed, which on the doubled path is twice the height of the
        // sheet's body.
        geometry.bodyHeight = body.image.height();
        // The previous detection is passed in, and the overlay's result replaces it.
        m_detection =
            m_overlay.Build(m_detection, geometry, projector::HandleSide(sheet.resolution));
        const QImage glyph = projector::HandleGlyph(projector::HandleSide(sheet.resolution));
        for (int index = kFirstHandleLayer; index <= kLastHandleLayer; ++index) {
            Layer& handle = layers.At(index);
            handle.image = glyph;
            handle.whiteTransparent = true;
        }
        // The handles start hidden until the overlay is pressed.
        m_handlesShown = false;
        SyncProjectorLayers();
    }
    VIkDisp1->Refresh();
    // Events are processed so the new sheet paints before the caller continues.
    QApplication::processEvents();
}

projector::OverlaySheet TfrmImg::OverlayGeometry() const {
    const LayerStack& layers = VIkDisp1->Layers();
    projector::OverlaySheet geometry;
    geometry.bodyHeight = layers.At(kBodyLayer).image.height();
    geometry.displayControl = VIkDisp1->size();
    geometry.bounds = QRect(QPoint(0, 0), layers.Base().size());
    // Band heights are filled in only when the sheet has bands.
    if (m_bands) {
        geometry.headerHeight = layers.At(kHeaderLayer).image.height();
        geometry.footerHeight = layers.At(kFooterLayer).image.height();
    }
    return geometry;
}

void TfrmImg::SyncProjectorLayers() {
    LayerStack& layers = VIkDisp1->Layers();
    Layer& projectorLayer = layers.At(kProjectorLayer);
    projectorLayer.image = m_overlay.Layer();
    projectorLayer.position = m_overlay.Position();
    // An empty overlay image hides the projector layer and, with it, every handle.
    projectorLayer.shown = !projectorLayer.image.isNull();
    for (int i = 0; i < projector::kHandleCount; ++i) {
        Layer& handle = layers.At(kFirstHandleLayer + i);
        handle.position = m_overlay.Handles()[std::size_t(i)];
        handle.shown = m_handlesShown && projectorLayer.shown;
    }
}

void TfrmImg::ShowHandles(bool shown) {
    m_handlesShown = shown;
    SyncProjectorLayers();
    VIkDisp1->Refresh();
}

void TfrmImg::CancelDrag() {
    // A refresh is needed only when a drag was in progress, since only then can an outline have
    // been drawn.
    const bool dragging = m_pressedHandle >= 0 || m_draggingLayer;
    m_pressedHandle = -1;
    m_draggingLayer = false;
    VIkDisp1->unsetCursor();
    VIkDisp1->SetOutline({});
    if (dragging) VIkDisp1->Refresh();
}

void TfrmImg::ProjectorPressed(int layer, QPoint point, Qt::MouseButton button) {
    // Ignored outside projection mode or when no overlay exists.
    if (!m_projection || m_overlay.Layer().isNull()) return;
    if (m_overlay.LayerRect().contains(point)) {
        // Inside the overlay, a right click hides the handles; any other press starts a layer
        // drag, keeping the offset from the pointer to the layer's origin and showing the handles.
        if (button == Qt::RightButton) {
            ShowHandles(false);
            return;
        }
        m_draggingLayer = true;
        m_grabOffset = m_overlay.Position() - point;
        if (!m_handlesShown) ShowHandles(true);
    }
    // Both flags can be set by one press, and ProjectorMoved then treats it as a handle drag.
    if (layer >= kFirstHandleLayer && layer <= kLastHandleLayer && button != Qt::RightButton) {
        m_pressedHandle = layer;
        VIkDisp1->setCursor(HandleCursor(layer));
        const auto handle = static_cast<projector::Handle>(layer - kFirstHandleLayer);
        VIkDisp1->SetOutline(Closed(m_overlay.Outline(handle, point)));
    }
}

void TfrmImg::ProjectorMoved(QPoint point) {
    if (m_pressedHandle < 0 && !m_draggingLayer) return;
    if (point.x() <= 0 || point.y() <= 0 || point.x() >= VIkDisp1->Layers().Base().width() ||
        point.y() >= VIkDisp1->Layers().Base().height()) {
        // The pointer left the sheet: the drag is over without a change.
        CancelDrag();
        return;
    }
    // A handle drag only redraws the outline; the overlay itself changes on release.
    if (m_pressedHandle >= 0) {
        const auto handle = static_cast<projector::Handle>(m_pressedHandle - kFirstHandleLayer);
        VIkDisp1->SetOutline(Closed(m_overlay.Outline(handle, point)));
        return;
    }
    // The grab offset keeps the layer under the same point of the pointer.
    m_overlay.MoveLayer(point + m_grabOffset, OverlayGeometry());
    SyncProjectorLayers();
    VIkDisp1->Refresh();
}

void TfrmImg::ProjectorReleased(QPoint point, Qt::MouseButton button) {
    // The drag state is cleared first, so every release ends the drag even when nothing changes.
    const int pressed = m_pressedHandle;
    m_draggingLayer = false;
    m_pressedHandle = -1;
    VIkDisp1->unsetCursor();
    VIkDisp1->SetOutline({});
    if (pressed < 0 || button == Qt::RightButton) return;
    // Base pixels per display pixel: a 2400-wide base shown 800 wide gives 3.0, and a display with
    // no width gives 1.0.
    const double perDisplayPixel =
        VIkDisp1->width() > 0 ? double(VIkDisp1->Layers().Base().width()) / VIkDisp1->width() : 1.0;
    // The progress bar goes from empty to full around the handle's rebuild.
    ProgressBar2->setValue(ProgressBar2->minimum());
    const auto handle = static_cast<projector::Handle>(pressed - kFirstHandleLayer);
    if (m_overlay.ReleaseHandle(handle, point, perDisplayPixel, OverlayGeometry())) {
        // The new corners become the detection reused when the next sheet is composed.
        m_detection = m_overlay.Corners();
        SyncProjectorLayers();
        VIkDisp1->Refresh();
    }
    ProgressBar2->setValue(ProgressBar2->maximum());
}

void TfrmImg::SpeedButton3Click() {
    // Does nothing when no full-screen window is attached.
    if (!m_fullScreen) return;
    const bool flattened = m_projection || m_bands;
    QImage image;
    // With projection or bands the flattened image is shown; if flattening does not produce one,
    // the unflattened base is used.
    if (flattened && Flatten() == FlattenResult::Flattened) {
        image = VIkDisp2->Layers().Base();
    } else {
        image = VIkDisp1->Layers().Base();
    }
    if (image.isNull()) return;
    const double r =
        projector::FullScreenRatio(m_scanWidth, m_scanHeight, m_squeeze.on && IsWideT30(m_board));
    m_fullScreen->ShowFullScreen(image, r);
}

void TfrmImg::Redisplay() {
    VIkDisp1->Refresh();
}

FlattenResult TfrmImg::Flatten() {
    QImage flat;
    // Only a Flattened result replaces the second display's base; any other result leaves it as it
    // was.
    const FlattenResult result = VIkDisp1->Layers().Flatten(flat);
    if (result == FlattenResult::Flattened) {
        VIkDisp2->Layers().Clear();
        VIkDisp2->Layers().SetBase(std::move(flat));
        VIkDisp2->Refresh();
    }
    return result;
}

QImage TfrmImg::OutputImage() {
    const FlattenResult result = Flatten();
    // On Failed the empty image makes a single-image save report a save error and a print report a
    // print error.
    if (result == FlattenResult::Failed) return {};
    QImage image =
        result == FlattenResult::Flattened ? VIkDisp2->Layers().Base() : VIkDisp1->Layers().Base();
    // Only a t30 board with squeeze available is rescaled to the scan size; every other image is
    // returned as flattened.
    if (!m_board.t30 || !m_squeeze.available) return image;
    const bool squeezeWidth = IsWideT30(m_board) && m_squeeze.on;
    // A scan width of 1600, squeezed, gives 1200, three quarters of it; unsqueezed it stays 1600.
    const int width = squeezeWidth ? Trunc(m_scanWidth * 3 * 0.25) : Trunc(m_scanWidth);
    return imaging::ResampleSmooth(image, {width, Trunc(m_scanHeight)});
}

imaging::PixelDensity TfrmImg::OutputDensity(QSize size) const {
    return imaging::ScannedDensity(m_board.dotsPerInch, m_board.sheetWidth,
                                   {m_scanWidth, m_scanHeight}, size);
}

void TfrmImg::AspectChange() {
    LayerStack& layers = VIkDisp1->Layers();
    Layer& header = layers.At(kHeaderLayer);
    Layer& footer = layers.At(kFooterLayer);
    m_squeeze.on = !m_squeeze.on;
    // Turning squeeze off restores the saved bands; turning it on saves them first and then
    // squeezes, so repeated toggles do not compound.
    if (!m_squeeze.on) {
        if (!m_headerUnsqueezed.isNull()) header.image = m_headerUnsqueezed;
        if (!m_footerUnsqueezed.isNull()) footer.image = m_footerUnsqueezed;
    } else {
        m_headerUnsqueezed = header.image;
        m_footerUnsqueezed = footer.image;
        header.image = SqueezeBand(header.image);
        footer.image = SqueezeBand(footer.image);
    }
    RecomputeDefaultSize();
    Size display = m_defaultDisplay;
    // After a user resize the display keeps its height, capped at the new default, and takes its
    // width by dividing that height by m_r.
    if (m_userResized) {
        display.height = std::min(VIkDisp1->height(), m_defaultDisplay.height);
        display.width = Trunc(display.height / m_r);
    }
    PlaceDisplay(display);
    ResizeProgrammatically(
        {display.width + kWindowExtraWidth, display.height + kWindowExtraHeight});
    m_lastSize = size();
    VIkDisp1->Refresh();
}

void TfrmImg::FitToWindowNow() {
    FitRequest request;
    request.window = {width(), height()};
    // The client size is the window less the fixed frame: an 810x666 window gives 800x600.
    request.client = {width() - kFrameWidth, height() - kFrameHeight};
    // Changes are measured against the size before the drag, so a drag back to that size does
    // nothing unless the window is maximised.
    request.widthChanged = width() != m_sizeBeforeDrag.width();
    request.heightChanged = height() != m_sizeBeforeDrag.height();
    request.maximised = isMaximized();
    request.defaultDisplay = m_defaultDisplay;
    request.r = m_r;
    request.squeezeOn = m_squeeze.on;
    if (!request.maximised && !request.widthChanged && !request.heightChanged) return;
    const FitResult fit = FitToWindow(request);
    // A snapped result resizes only the window; otherwise the display takes the fitted size, the
    // window follows unless maximised, and the size counts as user-chosen.
    if (fit.snapped) {
        ResizeProgrammatically({fit.window.width, fit.window.height});
    } else {
        PlaceDisplay(fit.display);
        if (!request.maximised) ResizeProgrammatically({fit.window.width, fit.window.height});
        m_userResized = true;
    }
    m_lastSize = size();
    m_sizeBeforeDrag = size();
}

void TfrmImg::EnableMenu(bool on) {
    // Every command handler checks m_menuOn, so a click that still arrives is ignored.
    m_menuOn = on;
    for (QAction* action : {OverWrite1, Save1, Print1}) action->setEnabled(on);
    // Scanning all pages also needs SetAllPagesAvailable to have allowed it.
    ScanAllPages1->setEnabled(on && m_allPagesAvailable);
    SpeedButton1->setEnabled(on);
    SpeedButton2->setEnabled(on && m_squeeze.available);
    SpeedButton3->setEnabled(on);
}

void TfrmImg::Progress(int percent) {
    // Percent to steps of the ten-step bar: 0 to 9 shows 0, and 100 shows 10.
    ProgressBar2->setValue(percent / 10);
}

void TfrmImg::SetFilePath(const QString& folder) {
    m_saving->SetDefaultFolder(folder);
}

QString TfrmImg::FilePath() const {
    return m_saving->Folder();
}

bool TfrmImg::HasImage() const {
    return !VIkDisp1->Layers().Base().isNull();
}

bool TfrmImg::HasUnsavedImage() const {
    // An image counts as unsaved while it has no current file name.
    return !VIkDisp1->Layers().Base().isNull() && m_currentFileName.isEmpty();
}

void TfrmImg::showEvent(QShowEvent* event) {
    VIkDisp2->hide();
    m_lastSize = size();
    m_sizeBeforeDrag = size();
    // Each showing starts with the default size assumed and no maximise seen.
    m_userResized = false;
    m_maximisedSeen = false;
    QWidget::showEvent(event);
}

void TfrmImg::closeEvent(QCloseEvent* event) {
    // A hidden window closes without questions.
    if (!isVisible()) {
        event->accept();
        return;
    }
    const QCursor* cursor = QApplication::overrideCursor();
    // The wait cursor means a save or print is running.
    if ((cursor && cursor->shape() == Qt::WaitCursor) || m_strip->Running()) {
        // An all-pages run ends with its Stop, which still brings the sheet home.
        event->ignore();
        return;
    }
    if (HasUnsavedImage() && !m_skipSaveQuestion) {
        const settings::AppConfig& c = Config();
        if (m_dialogs.Question(Text(c.MsgFileNotSave), Text(c.MsgConfirmation),
                               platform::Buttons::YesNo, this) != platform::Answer::Yes) {
            event->ignore();
            return;
        }
    }
    // Closing frees all images and the capture, so the next showing starts empty.
    m_skipSaveQuestion = false;
    FreeScanImages();
    m_captured = QImage();
    event->accept();
}

void TfrmImg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The menu bar is laid out by hand across the top of the window.
    MenuBar->setGeometry(0, 0, width(), MenuBar->sizeHint().height());
    // Only a user resize of a normal window starts the settle timer; maximising is handled in
    // changeEvent.
    if (!m_programmatic && isVisible() && !isMaximized()) m_fitAfterDrag.start();
}

void TfrmImg::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // A move during a pending fit restarts the timer so the fit waits for the whole drag; a move
    // alone never starts it.
    if (!m_programmatic && isVisible() && m_fitAfterDrag.isActive()) m_fitAfterDrag.start();
}

void TfrmImg::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    if (isMaximized()) {
        m_maximisedSeen = true;
        // Maximising fits at once, with no wait.
        FitToWindowNow();
    } else if (m_maximisedSeen && !isMinimized()) {
        m_maximisedSeen = false;
        // Back from maximised: fit to the restored size as if the user had dragged to it.
        m_sizeBeforeDrag = {};
        m_fitAfterDrag.start();
    }
}

// ---------------------------------------------------------------- several pages

void TfrmImg::CreatePageControls(QMenu* file) {
    file->addSeparator();
    ScanAllPages1 = file->addAction(Text(Config().SubMenuScanAllPages));
    ScanAllPages1->setObjectName(QStringLiteral("ScanAllPages1"));
    connect(ScanAllPages1, &QAction::triggered, this, [this] {
        // The scan itself is left to whoever listens for the signal.
        if (m_menuOn) emit ScanAllPagesRequested();
    });
    // Starts unavailable until SetAllPagesAvailable is called with true.
    SetAllPagesAvailable(false);
    m_strip = new PageStrip(this);
    // The strip sits in the tool row, to the right of the third tool button.
    m_strip->move(104, 22);
    connect(m_strip, &PageStrip::StepRequested, this, [this](int delta) {
        if (m_menuOn) StepPage(delta);
    });
}

void TfrmImg::SetAllPagesAvailable(bool available) {
    m_allPagesAvailable = available;
    ScanAllPages1->setEnabled(available && m_menuOn);
    // The tooltip is shown only while the command is unavailable.
    ScanAllPages1->setToolTip(available ? QString() : Text(Config().HintScanAllPagesR35));
}

void TfrmImg::BeginPageRun(int firstPage, int count) {
    // A run starts from an empty window, so earlier pages and overlays are dropped.
    FreeScanImages();
    ShowPageProgress(firstPage, 1, count);
}

void TfrmImg::ShowPageProgress(int number, int index, int count) {
    m_strip->ShowScanning(number, index, count);
    ProgressBar2->setValue(ProgressBar2->minimum());
}

void TfrmImg::AddPage(int number, ReceivedSheet sheet) {
    m_pages.Add(number, std::move(sheet));
    // Steps from the current index to the last, so the newest page is shown: with 3 pages and
    // current 0, the delta is 2.
    m_pages.Step(m_pages.Count() - 1 - m_pages.Current());
    ShowCurrentPage();
}

void TfrmImg::EndPageRun() {
    m_strip->EndRun();
    if (m_pages.Empty()) {
        m_strip->hide();
        return;
    }
    // Returns to the first page once the run ends.
    m_pages.Step(-m_pages.Current());
    ShowCurrentPage();
    // A run that yielded a single page shows no strip.
    if (!m_pages.Several()) m_strip->hide();
}

bool TfrmImg::PageRunStopRequested() const {
    return m_strip->StopRequested();
}

bool TfrmImg::StepPage(int delta) {
    if (!m_pages.Step(delta)) return false;
    ShowCurrentPage();
    return true;
}

void TfrmImg::ShowCurrentPage() {
    // Stepping is no new scan: what was saved stays saved.
    const QString saved = m_currentFileName;
    // ComposeAndDisplay clears the name, so it is restored right after.
    ComposeAndDisplay(m_pages.At(m_pages.Current()).sheet);
    m_currentFileName = saved;
    const PageSet::Page& page = m_pages.At(m_pages.Current());
    // While a run is scanning, the strip keeps its scanning text and its Stop button.
    if (!m_strip->Running()) {
        m_strip->ShowPage(page.number, m_pages.Current() + 1, m_pages.Count(),
                          m_pages.CanStepBack(), m_pages.CanStepForward());
    }
}

}  // namespace deskmate::imagewin
