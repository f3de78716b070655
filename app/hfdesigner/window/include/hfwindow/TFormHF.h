#pragma once
// The header/footer designer: the header and footer areas scaled to W screen pixels, the items
// on them (images, text, one date, lines, backgrounds), two-step undo, and the .hfd file the
// board's strips are sent from. Created hidden at start; the settings window's New and Edit
// show it empty or with a file (OpenDesigner). Not modal.
//
// GUI thread. Texts from section "FormHF" of the application's Vantor_dm.ini; every message and
// file or colour dialog through the Dialogs service.

#include <QWidget>
#include <filesystem>
#include <memory>
#include <vector>

#include "hfdesigner/HfDocument.h"
#include "hfedit/ItemGeometry.h"
#include "hfedit/UndoHistory.h"
#include "hfwindow/ItemView.h"

class QAction;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;

namespace deskmate::platform {
class Dialogs;
}

namespace deskmate::hfwindow {

class TDlgString;
class TImageBase;

class TFormHF : public QWidget, private ItemHost {
    Q_OBJECT
  public:
    TFormHF(platform::Dialogs& dialogs, QWidget* parent = nullptr);
    ~TFormHF() override;
    // The text item dialog, created after the designer and living as long; without one the
    // text tool does nothing.
    void SetTextDialog(TDlgString* dialog) { m_textDialog = dialog; }

    // New (false): an empty document. Edit (true): a file chosen in the open dialog; cancelled,
    // the designer stays hidden. Nothing happens while the designer is shown.
    void OpenDesigner(bool editExisting);
    // The close query: true when the designer may close (asking to save a changed document).
    bool CloseQuery();

    hfdesigner::HfDocument& Document() { return m_document; }
    const hfedit::UndoHistory& Undo() const { return m_undo; }
    // The view of the document's item at `index` (in list order).
    ItemView* View(std::size_t index) const;
    hfedit::EditMode EditMode() const override { return m_editMode; }
    bool HeaderActive() const;
    int ScreenWidth() const { return m_w; }

    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolBtnSave = nullptr;
    QToolButton* ToolBtnSaveAs = nullptr;
    QToolButton* ToolBtnUndo = nullptr;
    QToolButton* ToolBtnRedo = nullptr;
    QToolButton* ToolBtnDelete = nullptr;
    QToolButton* ToolBtnText = nullptr;
    QToolButton* ToolBtnImage = nullptr;
    QToolButton* ToolBtnDate = nullptr;
    QToolButton* ToolBtnColor = nullptr;
    QToolButton* ToolBtnLine = nullptr;
    QToolButton* ToolBtnGrid = nullptr;
    QMenu* PopupMenuDate = nullptr;
    QAction* Date1 = nullptr;
    QAction* Date2 = nullptr;
    QAction* Date3 = nullptr;
    QMenu* PopupMenuLine = nullptr;
    QAction* Line1 = nullptr;
    QAction* Line2 = nullptr;
    QAction* Line3 = nullptr;
    QLabel* LabelHeader = nullptr;
    QLabel* LabelFooter = nullptr;
    QWidget* PanelHeader = nullptr;
    QWidget* PanelFooter = nullptr;
    TImageBase* BaseHeader = nullptr;
    TImageBase* BaseFooter = nullptr;

    void ToolBtnSaveClick();
    void ToolBtnSaveAsClick();
    void ToolBtnUndoClick();
    void ToolBtnRedoClick();
    void ToolBtnDeleteClick();
    void ToolBtnTextClick();
    void ToolBtnImageClick();
    void ToolBtnDateClick();
    void ToolBtnColorClick();
    void ToolBtnLineClick();
    void ToolBtnGridClick();

  signals:
    // The designer closed (hidden and emptied).
    void Closed();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    // After undo or redo: the views of the restored items, nothing selected.
    void ShowRestoredSnapshot();
    // ItemHost
    void SetEditMode(hfedit::EditMode mode) override;
    void DeselectAll() override;
    void ActivateArea(const hfdesigner::TImageListItem& item) override;
    void UpdateButtons() override;
    QSize AreaSize(const hfdesigner::TImageListItem& item) const override;
    void ItemChanged() override;
    void EditItem(ItemView& view) override;
    void Reorder(ItemView& view, int tag) override;

    void LayOut();
    void SetActiveArea(hfdesigner::TParentType area);
    hfdesigner::TParentType ActiveArea() const;
    QWidget* PanelOf(hfdesigner::TParentType area) const;
    void RebuildViews();
    void SetModified(bool modified) { m_document.SetModified(modified); }
    // The common end of every tool: snapshot, date in front, `item` alone selected, buttons,
    // modified.
    void FinishChange(const hfdesigner::TImageListItem* item);
    // The image tool on a new item (nullptr) or on `edited`.
    void RunImageTool(hfdesigner::TImageListItem* edited);
    // The text tool: the dialog, then ApplyTextDialog on OK.
    void RunTextTool(hfdesigner::TImageListItem* edited);
    void ApplyTextDialog(hfdesigner::TImageListItem* edited);
    // Writes the document to its path; false (reported, still modified) on failure.
    bool WriteTo(const QString& path);
    // The save dialog starting at `start`; empty when cancelled.
    QString AskSavePath(const QString& start);
    void ClearDocument();
    int CheckedLine() const;
    int CheckedDate() const;
    void LineMenuChanged();

    platform::Dialogs& m_dialogs;
    TDlgString* m_textDialog = nullptr;
    int m_w = 0;
    hfdesigner::HfDocument m_document;
    hfedit::UndoHistory m_undo;
    hfedit::EditMode m_editMode = hfedit::EditMode::None;
    std::vector<ItemView*> m_views;
    QString m_openSaveFilter;
    QString m_openSaveDefaultExt;
    QString m_openImageFilter;
};

}  // namespace deskmate::hfwindow
