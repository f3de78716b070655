// Qt's save dialog as the image window uses it: while it is open, a new file type and a new
// folder rename the file in its name field through the request's callbacks, and the type the
// user ends with comes back as the filter index.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include "TempDir.h"
#include "platform/QtDialogs.h"

namespace deskmate::platform {
namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "qt_dialogs_gui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

QFileDialog* OpenDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

TEST(QtSaveDialog, TypeAndFolderChangesRenameTheFileWhileItIsOpen) {
    App();
    deskmate::testing::TempDir dir;
    const QString folder = QString::fromStdString(dir.Path().string());
    SaveFileRequest request;
    request.folder = folder;
    request.fileName = QStringLiteral("R-30_250131_01.JPG");
    request.filters = {QStringLiteral("JPEG File (*.jpg)"), QStringLiteral("PNG File (*.png)"),
                       QStringLiteral("PDF File (*.pdf)")};
    request.filterIndex = 1;
    std::vector<int> typesSeen;
    request.typeChanged = [&](int index, const QString& name, const QString& shown) {
        typesSeen.push_back(index);
        EXPECT_TRUE(name.startsWith(QStringLiteral("R-30_250131_01."))) << name.toStdString();
        EXPECT_EQ(shown, folder);
        return QStringLiteral("R-30_250131_01.PDF");
    };
    QString nameAfterType;
    QTimer::singleShot(0, [&] {
        QFileDialog* dialog = OpenDialog();
        ASSERT_NE(dialog, nullptr);
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(types, nullptr);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), QStringLiteral("R-30_250131_01.JPG"));
        types->setCurrentIndex(2);
        emit types->activated(2);  // as the user's pick
        nameAfterType = name->text();
        QMetaObject::invokeMethod(dialog, "accept");
    });
    const SaveFileAnswer answer = QtDialogs().SaveFile(request, nullptr);
    EXPECT_EQ(typesSeen, std::vector<int>{3});
    EXPECT_EQ(nameAfterType, QStringLiteral("R-30_250131_01.PDF"));
    EXPECT_EQ(answer.filterIndex, 3);
    EXPECT_EQ(answer.path, folder + QStringLiteral("/R-30_250131_01.PDF"));
}

}  // namespace
}  // namespace deskmate::platform
