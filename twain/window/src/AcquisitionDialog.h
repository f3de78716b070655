#pragma once
// The acquisition window: a Qt dialog inside the data source, shown once the board has
// answered. It holds the board conversation and shows its state: the device line, a progress
// bar with the state and progress beside it, and the Close button (or Escape) that cancels the
// scan. A right click offers English and Japanese texts.
//
// Created and destroyed on the thread of the host's QApplication.

#include <QDialog>
#include <memory>

#include "twain/AcquisitionWindow.h"
#include "twain/BoardConversation.h"
#include "twain/ConversationView.h"
#include "twain/LanguageTexts.h"

class QAction;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace deskmate::twain {

class AcquisitionDialog final : public QDialog, public AcquisitionWindow, public ConversationView {
  public:
    AcquisitionDialog(AcquisitionHost& host, LanguagePaths paths);
    ~AcquisitionDialog() override;

    // The application's events are not Qt's: the host's event loop already serves the window.
    bool ProcessEvent(TW_MEMREF) override { return false; }

    // ConversationView
    void ShowMessage(const std::string& text, bool standardTitle) override;
    void HideWindow() override;
    void LayOutAndShow() override;
    void RefreshTexts() override;
    void SetProgressVisible(bool visible) override;
    void SetProgress(int percent) override;
    void ShowStatus(const std::string& text) override;
    void SetCloseEnabled(bool enabled) override;

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Escape is the Close button, as for any dialog's cancel button.
    void reject() override;

  private:
    void LoadTexts();
    void SwitchLanguage(Language language);
    QString Text(const char* key) const;

    AcquisitionHost& m_host;
    LanguagePaths m_paths;
    LanguageTexts m_texts;

    QPushButton* m_close = nullptr;
    QPushButton* m_acquire = nullptr;
    QRadioButton* m_resolution200 = nullptr;
    QRadioButton* m_resolution300 = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;  // beside the bar: the title bar is not shown everywhere
    QLabel* m_firmVersion = nullptr;
    QGroupBox* m_group = nullptr;
    QLabel* m_deviceLine = nullptr;
    QAction* m_english = nullptr;
    QAction* m_japanese = nullptr;

    // Last: destroyed first, closing the link while the controls still exist.
    std::unique_ptr<BoardConversation> m_conversation;
};

}  // namespace deskmate::twain
