/*
 * Implements the dialog calls on Qt's own widgets, running each one modally with exec() and
 * mapping its result back into the project's Answer, SaveFileAnswer and PrintRequest types.
 * SaveFile is the involved one. It builds a non-native file dialog and finds its name field and
 * type list by object name. It then wires the request's typeChanged, folderChanged and confirmed
 * callbacks to the dialog's signals and to ConfirmingFileDialog's accept step, so each callback
 * may rewrite the typed name. File types cross between caller and dialog as 1-based positions in
 * request.filters.
 */
#include "platform/QtDialogs.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <algorithm>
#include <functional>

namespace deskmate::platform {

namespace {

// Icon::None, and any value the switch does not list, falls through to a box without an icon.
QMessageBox::Icon ToQt(Icon icon) {
    switch (icon) {
        case Icon::Information:
            return QMessageBox::Information;
        case Icon::Warning:
            return QMessageBox::Warning;
        case Icon::Error:
            return QMessageBox::Critical;
        case Icon::Question:
            return QMessageBox::Question;
        case Icon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// A value the switch does not list falls back to a single Ok button.
QMessageBox::StandardButtons ToQt(Buttons buttons) {
    switch (buttons) {
        case Buttons::Ok:
            return QMessageBox::Ok;
        case Buttons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case Buttons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case Buttons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// "JPEG File (*.jpg)" -> "jpg": the extension a name without one gets.
QString SuffixOf(const QString& filter) {
    // The first "*.ext" pattern wins, so "Images (*.png *.jpg)" gives "png"; "All files (*)" has
    // no match and gives an empty suffix, which clears the dialog's default suffix.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral(R"(\*\.(\w+))")).match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

// Qt's dialog with one step before it takes the name: the request may settle it first, so that
// the question about replacing a file concerns the file that will be written.
class ConfirmingFileDialog : public QFileDialog {
  public:
    using QFileDialog::QFileDialog;
    std::function<void()> beforeAccept;

    // The hook runs on every accept attempt before the base accept reads the name field, and the
    // base accept runs whatever the hook did.
    void accept() override {
        if (beforeAccept) beforeAccept();
        QFileDialog::accept();
    }
};

}  // namespace

void QtDialogs::Message(const QString& text, const QString& caption, Icon icon, QWidget* parent) {
    // The box always has only an Ok button, and its result is dropped.
    QMessageBox box(ToQt(icon), caption, text, QMessageBox::Ok, parent);
    box.exec();
}

Answer QtDialogs::Question(const QString& text, const QString& caption, Buttons buttons,
                           QWidget* parent) {
    QMessageBox box(QMessageBox::Question, caption, text, ToQt(buttons), parent);
    // Every other result, such as closing the box without pressing a listed button, is reported as
    // Cancel.
    switch (box.exec()) {
        case QMessageBox::Ok:
            return Answer::Ok;
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return Answer::Cancel;
    }
}

QString QtDialogs::OpenFileName(const QString& caption, const QString& directory,
                                const QString& filter, QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, caption, directory, filter);
}

QString QtDialogs::SaveFileName(const QString& caption, const QString& fileName,
                                const QString& filter, QWidget* parent) {
    return QFileDialog::getSaveFileName(parent, caption, fileName, filter);
}

SaveFileAnswer QtDialogs::SaveFile(const SaveFileRequest& request, QWidget* parent) {
    ConfirmingFileDialog dialog(parent, request.caption, request.folder);
    // Qt's own dialog: its name field can be renamed while it is open, which the type and
    // folder changes need; the desktop's dialog offers no such hook.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(request.filters);
    // The 1-based filterIndex is held inside the list: with three filters, 0 becomes 1 and 7
    // becomes 3; it is used only when the list is not empty.
    const int first = std::clamp(request.filterIndex, 1, static_cast<int>(request.filters.size()));
    if (!request.filters.isEmpty()) {
        dialog.selectNameFilter(request.filters[first - 1]);
        // The chosen type's extension is added to a name typed without one.
        dialog.setDefaultSuffix(SuffixOf(request.filters[first - 1]));
    }
    dialog.selectFile(request.fileName);
    // The name field is looked up by its object name inside Qt's widget dialog; when it is not
    // found, the callbacks below skip their work and only the suffix follows the type.
    auto* nameField = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const auto indexOf = [&request](const QString& filter) {
        // Maps a filter's text to its 1-based position; a text not in the list gives 0.
        return static_cast<int>(request.filters.indexOf(filter)) + 1;
    };
    const auto typeChanged = [&](const QString& filter) {
        dialog.setDefaultSuffix(SuffixOf(filter));
        if (!request.typeChanged || nameField == nullptr) return;
        // The callback gets the new type's position, the name as typed and the folder shown, and
        // what it returns replaces the name field's text.
        nameField->setText(request.typeChanged(indexOf(filter), nameField->text(),
                                               dialog.directory().absolutePath()));
    };
    // The user's pick in the type list; the dialog's own handler (which swaps the suffix) has
    // run by then, so the name given here is what the user sees.
    if (auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
        // activated fires only for the user's own choice, so the selectNameFilter call above does
        // not invoke typeChanged.
        QObject::connect(types, &QComboBox::activated, &dialog,
                         [&, types](int index) { typeChanged(types->itemText(index)); });
    } else {
        // Without the combo box, the dialog's own filterSelected signal drives the same handler.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, typeChanged);
    }
    // folderChanged gets the current type's position, the name and the folder just entered, and
    // its result replaces the name.
    QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, [&](const QString& folder) {
        if (!request.folderChanged || nameField == nullptr) return;
        nameField->setText(
            request.folderChanged(indexOf(dialog.selectedNameFilter()), nameField->text(), folder));
    });
    dialog.beforeAccept = [&] {
        // Nothing is settled without a callback, without the name field, or while the name is
        // empty.
        if (!request.confirmed || nameField == nullptr || nameField->text().isEmpty()) return;
        // A folder's name typed to go into it is no file name to settle.
        if (QFileInfo(dialog.directory().absoluteFilePath(nameField->text())).isDir()) return;
        nameField->setText(
            request.confirmed(indexOf(dialog.selectedNameFilter()), nameField->text()));
    };
    // A cancel, or an accept with no file, returns a default-constructed answer.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    // A selected filter not found in request.filters reports type 1, never 0.
    return {dialog.selectedFiles().constFirst(), std::max(1, indexOf(dialog.selectedNameFilter()))};
}

// The request is both input and output: its fields preset the printer and are written back only
// when the dialog is accepted, so a false return leaves them as they were.
bool QtDialogs::PrintSetup(PrintRequest& request, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    if (!request.printerName.isEmpty()) printer.setPrinterName(request.printerName);
    printer.setPageOrientation(request.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setCopyCount(request.copies);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    request.printerName = printer.printerName();
    request.landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    request.copies = printer.copyCount();
    return true;
}

std::optional<std::uint32_t> QtDialogs::ChooseColor(std::uint32_t initial, QWidget* parent) {
    // Only the low 24 bits are passed on as 0xRRGGBB, so any top byte in `initial` is dropped.
    QColorDialog dialog(QColor::fromRgb(initial & 0xFFFFFFu), parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // rgb() also carries alpha in the top byte; the mask keeps only the colour, so pure red comes
    // back as 0xFF0000.
    return dialog.selectedColor().rgb() & 0xFFFFFFu;
}

}  // namespace deskmate::platform
