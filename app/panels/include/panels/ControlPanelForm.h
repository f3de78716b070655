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

#include "protocol/Keys.h"

class QLabel;
class QToolButton;

namespace deskmate::device {
class DeviceSession;
class SessionRecord;
}  // namespace deskmate::device
namespace deskmate::platform {
class Dialogs;
}

namespace deskmate::panels {

class PictureBox;

// What a panel works with. Everything must outlive the panel.
struct PanelContext {
    device::DeviceSession* session = nullptr;
    platform::Dialogs* dialogs = nullptr;
    // The main panel: the R-35 posts the page-status message to it, and the control panel is
    // placed below it when it is on screen.
    QWidget* mainWindow = nullptr;
    // The main panel's device label, copied whenever the panel is shown.
    std::function<QString()> deviceLabel;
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
    // capability, the lamps from the mirrors, the device label.
    virtual void PrepareShow();

    // The print, colour and density sequences: the button ignores further clicks while its key
    // goes out after a busy board was stopped, then waits for the board (colour and density ask
    // for the new value so the lamp follows).
    void PrintSequence();
    void ColourSequence();
    void DensitySequence();
    // Not connected: the not-connected message, and false.
    bool RequireConnected();
    // A busy board is stopped first, then waited for (at most 500 ms, no events run: the flag
    // comes from the listening thread); then the key goes out. True when it was written.
    bool SendKeyAfterBusy(protocol::BoardKey key);
    bool SendKey(std::uint8_t number);
    std::uint8_t KeyNumber(protocol::BoardKey key) const;

    QToolButton* MakeButton(const char* name, const QIcon& glyph, int size,
                            const std::string& hint);
    QLabel* MakeLabel(const char* name, const std::string& text);

    device::DeviceSession& Session() const { return *m_context.session; }
    device::SessionRecord& Rec() const;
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
    // The colour or density key, then its query, with the window kept alive meanwhile.
    void SettingSequence(protocol::BoardKey key, std::uint8_t queryCode);

    PanelContext m_context;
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
