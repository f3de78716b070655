#pragma once
// The text item dialog: the text, a face from the fonts the application ships, the face's
// character sets, size, bold, italic and colour. Modal; created once with the designer and kept
// until the end, so its working font (face, size, style, colour, character set) carries over
// from one text to the next. The shipped fonts it registers are removed when it goes.
//
// GUI thread. Texts from section "StringDialog" of the application's Vantor_dm.ini.

#include <QDialog>
#include <QFont>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "hfdesigner/HfTypes.h"

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace deskmate::platform {
class Dialogs;
}
namespace deskmate::hfdesigner {
class TImageListItem;
}
namespace deskmate::hfedit {
class ShippedFonts;
}

namespace deskmate::hfwindow {

class TDlgString : public QDialog {
    Q_OBJECT
  public:
    // `fontFolder`: where the shipped fonts are ("Font" beside the program).
    TDlgString(platform::Dialogs& dialogs, const std::filesystem::path& fontFolder,
               QWidget* parent = nullptr);
    ~TDlgString() override;

    // Before a new text: empty, black, 24 points, neither bold nor italic; face and character
    // set stay as they were.
    void ResetForNewText();
    // Before editing `item`: its text (decoded with its character set), face, colour, style,
    // size and character set.
    void LoadItem(const hfdesigner::TImageListItem& item);
    // Shows the dialog modally for an area `areaDots` high (140 header, 50 footer); true on OK.
    bool Run(int areaDots);

    // The text as the item keeps it: lines joined by CR LF.
    QString Text() const;
    QFont WorkingFont() const;
    QString FaceName() const { return m_face; }
    int FontSize() const { return m_size; }
    std::uint8_t FontStyle() const { return m_style; }
    hfdesigner::TColor FontColor() const { return m_colour; }
    std::uint8_t FontCharset() const { return m_charset; }
    const hfedit::ShippedFonts& Fonts() const { return *m_fonts; }

    QToolButton* ToolBtnColor = nullptr;
    QComboBox* ComboBoxFont = nullptr;
    QComboBox* ComboBoxCharSet = nullptr;
    QSpinBox* EditFontSize = nullptr;  // the size box with its up-down arrows (UpDown1)
    QToolButton* ToolBtnBold = nullptr;
    QToolButton* ToolBtnItalic = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QPlainTextEdit* RichEdit1 = nullptr;

    void ToolBtnColorClick();
    void ComboBoxFontChange();
    void ComboBoxCharSetChange();
    void UpDown1Changing(int value);
    void ToolBtnStyleClick();
    void RichEdit1Change();
    void LimitFontSize();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void ApplyWorkingFont();
    void SelectWorkingFontInControls();

    platform::Dialogs& m_dialogs;
    std::unique_ptr<hfedit::ShippedFonts> m_fonts;
    // The character sets behind the entries of ComboBoxCharSet.
    std::vector<std::uint8_t> m_charsetTable;
    int m_areaDots = hfdesigner::kHeaderStripHeight;
    bool m_checkingText = false;

    QString m_face;
    int m_size = 20;
    std::uint8_t m_style = 0;
    hfdesigner::TColor m_colour = 0;
    std::uint8_t m_charset = 0;
};

}  // namespace deskmate::hfwindow
