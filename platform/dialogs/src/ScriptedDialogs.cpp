/*
 * Stands in for the dialogs without showing any window. Each call appends what would have been
 * shown to m_record and takes its answer from the front of a queue filled in advance. When a queue
 * runs dry, the call falls back to a fixed answer, which for most calls means cancelled.
 */
#include "platform/ScriptedDialogs.h"

namespace deskmate::platform {

// Only messages and questions are kept, in the order they were shown; file, print and colour
// entries are left out.
std::vector<QString> ScriptedDialogs::Texts() const {
    std::vector<QString> texts;
    for (const Shown& shown : m_record) {
        if (shown.kind == Kind::Message || shown.kind == Kind::Question)
            texts.push_back(shown.text);
    }
    return texts;
}

void ScriptedDialogs::Message(const QString& text, const QString& caption, Icon, QWidget*) {
    m_record.push_back({Kind::Message, text, caption});
    // The hook runs after the message is recorded, so it acts while the message counts as shown.
    if (m_whileMessageShown) m_whileMessageShown();
}

Answer ScriptedDialogs::Question(const QString& text, const QString& caption, Buttons, QWidget*) {
    m_record.push_back({Kind::Question, text, caption});
    // With no scripted answers left, every question gets m_defaultAnswer.
    if (m_answers.empty()) return m_defaultAnswer;
    const Answer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

QString ScriptedDialogs::OpenFileName(const QString& caption, const QString&, const QString&,
                                      QWidget*) {
    // An open picker records no text. Open and save pickers draw from the one file-name queue, so
    // their names are consumed in call order.
    m_record.push_back({Kind::OpenFile, QString(), caption});
    return NextFileName();
}

QString ScriptedDialogs::SaveFileName(const QString& caption, const QString& fileName,
                                      const QString&, QWidget*) {
    m_record.push_back({Kind::SaveFile, fileName, caption});
    return NextFileName();
}

SaveFileAnswer ScriptedDialogs::SaveFile(const SaveFileRequest& request, QWidget*) {
    m_record.push_back({Kind::SaveFile, request.fileName, request.caption});
    // The whole request is kept for later inspection, including its filters and callbacks.
    m_lastSaveRequest = request;
    // An empty queue answers as a cancelled dialog.
    if (m_saveAnswers.empty()) return {};
    SaveFileAnswer answer = std::move(m_saveAnswers.front());
    m_saveAnswers.pop_front();
    return answer;
}

bool ScriptedDialogs::PrintSetup(PrintRequest& request, QWidget*) {
    m_record.push_back({Kind::Print, request.printerName, QString()});
    m_lastPrintRequest = request;
    if (m_printCopies.empty()) return false;
    const int copies = m_printCopies.front();
    m_printCopies.pop_front();
    // A scripted count of zero or less stands for a cancelled dialog. A positive count is written
    // back as the copies chosen, and every other field of the request is left unchanged.
    if (copies <= 0) return false;
    request.copies = copies;
    return true;
}

std::optional<std::uint32_t> ScriptedDialogs::ChooseColor(std::uint32_t initial, QWidget*) {
    // The initial colour is recorded as lowercase hex text, for example 0xFF8000 as "ff8000".
    m_record.push_back({Kind::Color, QString::number(initial, 16), QString()});
    if (m_colors.empty()) return std::nullopt;
    const auto colour = m_colors.front();
    m_colors.pop_front();
    return colour;
}

QString ScriptedDialogs::NextFileName() {
    // An empty queue gives an empty name, as a cancelled picker does.
    if (m_fileNames.empty()) return QString();
    QString name = std::move(m_fileNames.front());
    m_fileNames.pop_front();
    return name;
}

}  // namespace deskmate::platform
