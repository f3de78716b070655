#include "platform/QtDialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace deskmate::platform {

namespace {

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

}  // namespace

void QtDialogs::Message(const QString& text, const QString& caption, Icon icon, QWidget* parent) {
    QMessageBox box(ToQt(icon), caption, text, QMessageBox::Ok, parent);
    box.exec();
}

Answer QtDialogs::Question(const QString& text, const QString& caption, Buttons buttons,
                           QWidget* parent) {
    QMessageBox box(QMessageBox::Question, caption, text, ToQt(buttons), parent);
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

std::optional<std::uint32_t> QtDialogs::ChooseColor(std::uint32_t initial, QWidget* parent) {
    QColorDialog dialog(QColor::fromRgb(initial & 0xFFFFFFu), parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.selectedColor().rgb() & 0xFFFFFFu;
}

}  // namespace deskmate::platform
