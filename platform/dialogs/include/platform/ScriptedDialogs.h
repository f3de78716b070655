#pragma once
// Dialogs for tests: nothing is shown; every call is recorded with its exact text and caption,
// and questions and file dialogs are answered from a script.

#include <QString>
#include <deque>
#include <functional>
#include <vector>

#include "platform/Dialogs.h"

namespace deskmate::platform {

class ScriptedDialogs final : public Dialogs {
  public:
    enum class Kind { Message, Question, OpenFile, SaveFile, Print, Color };

    struct Shown {
        Kind kind = Kind::Message;
        QString text;
        QString caption;
    };

    // Answers for the next questions, in order; when none is left, `DefaultAnswer` is given.
    void QueueAnswer(Answer answer) { m_answers.push_back(answer); }
    void SetDefaultAnswer(Answer answer) { m_defaultAnswer = answer; }
    // File names for the next file dialogs, in order; an empty string when none is left.
    void QueueFileName(QString name) { m_fileNames.push_back(std::move(name)); }
    // Answers for the next save dialogs with file types, in order; a cancel when none is left.
    void QueueSaveAnswer(SaveFileAnswer answer) { m_saveAnswers.push_back(std::move(answer)); }
    // The last save dialog with file types as it was asked for.
    const SaveFileRequest& LastSaveRequest() const { return m_lastSaveRequest; }
    // Answers for the next print dialogs: the copies chosen, or 0 for a cancel; when none is
    // left, the dialog is cancelled.
    void QueuePrintCopies(int copies) { m_printCopies.push_back(copies); }
    const PrintRequest& LastPrintRequest() const { return m_lastPrintRequest; }
    // Colours for the next colour dialogs, in order (nothing: cancelled); cancelled when none is
    // left.
    void QueueColor(std::optional<std::uint32_t> rgb) { m_colors.push_back(rgb); }

    // Runs while each message is up, as a shown box runs the application's events until the
    // user closes it; without one the box closes at once.
    void SetWhileMessageShown(std::function<void()> whileShown) {
        m_whileMessageShown = std::move(whileShown);
    }

    const std::vector<Shown>& Record() const { return m_record; }
    // Texts of the messages and questions shown, in order.
    std::vector<QString> Texts() const;
    void Clear() { m_record.clear(); }

    void Message(const QString& text, const QString& caption, Icon icon, QWidget* parent) override;
    Answer Question(const QString& text, const QString& caption, Buttons buttons,
                    QWidget* parent) override;
    QString OpenFileName(const QString& caption, const QString& directory, const QString& filter,
                         QWidget* parent) override;
    QString SaveFileName(const QString& caption, const QString& fileName, const QString& filter,
                         QWidget* parent) override;
    SaveFileAnswer SaveFile(const SaveFileRequest& request, QWidget* parent) override;
    bool PrintSetup(PrintRequest& request, QWidget* parent) override;
    std::optional<std::uint32_t> ChooseColor(std::uint32_t initial, QWidget* parent) override;

  private:
    QString NextFileName();

    std::vector<Shown> m_record;
    std::deque<Answer> m_answers;
    std::deque<QString> m_fileNames;
    std::deque<SaveFileAnswer> m_saveAnswers;
    SaveFileRequest m_lastSaveRequest;
    std::deque<int> m_printCopies;
    PrintRequest m_lastPrintRequest;
    std::deque<std::optional<std::uint32_t>> m_colors;
    Answer m_defaultAnswer = Answer::Yes;
    std::function<void()> m_whileMessageShown;
};

}  // namespace deskmate::platform
