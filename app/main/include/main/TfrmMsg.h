#pragma once
// The compose question asked by the T-30 scan before the projector screen is captured: merge the
// projected image with the sheet (Yes), the sheet only (No), or neither (closed by the title bar).

#include <QDialog>

class QLabel;
class QPushButton;

namespace deskmate::main {

class TfrmMsg : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmMsg(QWidget* parent = nullptr);

    // Set while the dialog is shown; cleared by either button.
    bool ClosedWithoutAnswer() const { return m_closedWithoutAnswer; }

    QLabel* Label1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    bool m_closedWithoutAnswer = false;
};

}  // namespace deskmate::main
