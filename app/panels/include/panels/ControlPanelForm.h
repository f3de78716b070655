#pragma once
// What the control panels share: a small borderless window with the board's keys
// in a top row (print, colour, density and a fourth key), the colour and density lamps, the
// labels under the keys, a caption label that drags the window, the device label and a close
// button; the print, colour and density sequences; the operations the session calls to drive
// the lamps and the colour glyph.
//
// Threads: GUI thread only. The connected, busy and page-moving flags the sequences test are
// written by the session (the busy flag by its packet handler on the listening thread) and are
// read here by polling.

#include <QDialog>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "device/BoardCommands.h"
#include "protocol/Keys.h"

class QLabel;
class QToolButton;

namespace deskmate::platform {
class Dialogs;
}

namespace deskmate::panels {

class PictureBox;

// What a panel works with. Everything must outlive the panel.
struct PanelContext {
    device::DeviceSession* session = nullptr;
    platform::Dialogs* dialogs = nullptr;
    // The main panel: the control panel is placed below it when it is on screen.
    QWidget* mainWindow = nullptr;
};

// The lefts of the top row's buttons in a window `windowWidth` wide with buttons `buttonWidth`
// wide, spread evenly: four buttons with colour, three without (the colour button is hidden).
struct TopRow {
    int print = 0;
    int colour = 0;  // meaningless when !colourShown
    int density = 0;
    int last = 0;  // feed or stop
    bool colourShown = true;
};
TopRow TopRowLayout(int windowWidth, int buttonWidth, bool colourCapable);

class ControlPanelForm : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kWidth = 233;
    static constexpr int kButtonSize = 40;
    static constexpr int kButtonTop = 25;
    static constexpr int kSmallSize = 16;

    // Object names of one family's controls.
    struct ControlNames {
        const char* form;
        const char* caption;
        const char* print;
        const char* colour;
        const char* density;
        const char* last;
        const char* colourLed;
        const char* densityLed;
        const char* labelPrint;
        const char* labelColour;
        const char* labelDensity;
        const char* labelLast;
        const char* labelDevice;
        const char* close;
    };
    struct Geometry {
        int height = 0;
        int indicatorTop = 0;
        int labelTop = 0;
        QPoint deviceLabel;
    };

    ~ControlPanelForm() override;

    // Shows the window modally (below the main panel when that is on screen); returns when the
    // window closes, by its close button or because the board went away.
    void ShowModal();

    // --- operations the session calls
    // The lamp shows indicator picture `value` (1 on, anything else off).
    void ShowColorIndicator(int value);
    void ShowDensityIndicator(int value);
    // The colour button's glyph: 1 normal, 0 colour prohibited.
    void SetColorGlyph(int index);
    // Colour prohibited: glyph 0, lamp off, colour clicks ignored. Allowed: glyph 1, clicks taken
    // again (unless a colour sequence is still running; it takes them again when it ends).
    void SetColourAllowed(bool allowed);
    // Colour is allowed (0) or prohibited (1, 2) while this panel's model is the board's.
    void FollowColourProhibition(int value);
    // the page display and the blinking mark; nothing on the R-30.
    virtual void ShowPage(int page);
    virtual void BlinkPage(int page);

    // --- what the window shows (for the main panel and tests)
    int ColourIndicatorValue() const;
    int DensityIndicatorValue() const;
    int ColourGlyphIndex() const { return m_colourGlyph; }
    // Whether a click on the colour button runs its sequence now.
    bool ColourClickAttached() const { return m_colourAllowed && !m_colourRunning; }

  protected:
    ControlPanelForm(PanelContext context, protocol::ModelFamily family, const ControlNames& names,
                     const Geometry& geometry, QWidget* parent);

    // Laid out and filled every time the window is shown: the top row for the board's colour
    // capability, the lamps from the mirrors, the device label from the session.
    virtual void PrepareShow();

    // The print, colour and density sequences (BoardCommands): the button ignores further clicks
    // while they run.
    void PrintSequence();
    void ColourSequence();
    void DensitySequence();
    // Not connected: the not-connected message, and false.
    bool RequireConnected();
    device::BoardCommands& Commands() { return m_commands; }
    protocol::ModelFamily Family() const { return m_family; }

    QToolButton* MakeButton(const char* name, const QIcon& glyph, int size,
                            const std::string& hint);
    QLabel* MakeLabel(const char* name, const std::string& text);

    device::DeviceSession& Session() const { return *m_context.session; }
    const device::SessionRecord& Rec() const;
    const PanelContext& Context() const { return m_context; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

    // Controls shared by both families (each family names them).
    PictureBox* m_image1 = nullptr;
    PictureBox* m_miniIcon = nullptr;
    QLabel* m_caption = nullptr;
    QToolButton* m_print = nullptr;
    QToolButton* m_colour = nullptr;
    QToolButton* m_density = nullptr;
    QToolButton* m_last = nullptr;
    PictureBox* m_colourLed = nullptr;
    PictureBox* m_densityLed = nullptr;
    QLabel* m_labelPrint = nullptr;
    QLabel* m_labelColour = nullptr;
    QLabel* m_labelDensity = nullptr;
    QLabel* m_labelLast = nullptr;
    QLabel* m_labelDevice = nullptr;
    QToolButton* m_close = nullptr;

  private:
    void LayOutTopRow(bool colourCapable);
    void PlaceBelowMainWindow();

    PanelContext m_context;
    device::BoardCommands m_commands;
    protocol::ModelFamily m_family = protocol::ModelFamily::R30;
    Geometry m_geometry;
    int m_colourGlyph = 1;
    bool m_printArmed = true;
    bool m_densityArmed = true;
    bool m_colourAllowed = true;
    bool m_colourRunning = false;
    bool m_dragging = false;
    QPoint m_dragOffset;
};

}  // namespace deskmate::panels
