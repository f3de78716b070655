#pragma once
// What the board conversation changes on the acquisition window. Called on the window's
// thread only.

#include <string>

namespace deskmate::twain {

class ConversationView {
  public:
    // An exclamation message box; `standardTitle` for the two boxes at opening, otherwise the
    // source's own caption.
    virtual void ShowMessage(const std::string& text, bool standardTitle = false) = 0;
    virtual void HideWindow() = 0;
    // The board has answered: system menu gone, final size and positions, empty title, shown,
    // texts refreshed, progress bar at 0 and shown, Close enabled.
    virtual void LayOutAndShow() = 0;
    // Device line, button and label texts from the texts and the conversation's state.
    virtual void RefreshTexts() = 0;
    virtual void SetProgressVisible(bool visible) = 0;
    virtual void SetProgress(int percent) = 0;
    // The state and progress text: in the window beside the bar, and in its title.
    virtual void ShowStatus(const std::string& text) = 0;
    virtual void SetCloseEnabled(bool enabled) = 0;

  protected:
    ~ConversationView() = default;
};

}  // namespace deskmate::twain
