#pragma once
// The PDF progress dialog: a small fixed dialog with a bar that steps once per row of the pixel
// copy and a Cancel button, seen by the writer after the row it was pressed in.

#include <QDialog>

class QProgressBar;
class QPushButton;

namespace deskmate::imagewin {

class TFormProgress : public QDialog {
    Q_OBJECT
  public:
    explicit TFormProgress(QWidget* parent = nullptr);

    // Shows the dialog (modeless) with its bar from 0 to `rows`; clears the cancel flag.
    void Start(int rows);
    // Steps the bar to `row` + 1 and lets pending events run (the Cancel button among them).
    // False once Cancel has been pressed.
    bool RowDone(int row);
    bool Cancelled() const { return m_cancelled; }

    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* btCancel = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    // Escape or the window's close: the same as Cancel; the writer closes the dialog.
    void reject() override;

  private:
    void btCancelClick();

    bool m_cancelled = false;
};

}  // namespace deskmate::imagewin
