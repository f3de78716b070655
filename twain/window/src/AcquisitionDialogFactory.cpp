#include "twain/AcquisitionDialogFactory.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "AcquisitionDialog.h"
#include "platform/ConfigFolder.h"
#include "twain/ModulePath.h"

namespace deskmate::twain {
namespace {

namespace fs = std::filesystem;

// lib/twain/<source>.ds -> share/deskmate, as the build tree and an installation lay it out.
fs::path InstalledShareFolder() {
    const fs::path module = ThisModulePath();
    if (module.empty()) return {};
    return module.parent_path().parent_path().parent_path() / "share" / "deskmate";
}

// A window needs the host's widget application, of our Qt, running on the calling thread.
bool HostRunsWidgets() {
    const auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app != nullptr && app->thread() == QThread::currentThread() &&
           QLibraryInfo::version().majorVersion() == QT_VERSION_MAJOR;
}

}  // namespace

std::unique_ptr<AcquisitionWindow> CreateAcquisitionDialog(AcquisitionHost& host) {
    if (!HostRunsWidgets()) {
        std::fprintf(stderr, "%s: the application runs no Qt widget application on this thread\n",
                     host.Model().productName);
        return nullptr;
    }
    const fs::path config = platform::ConfigFolder(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString());
    return std::make_unique<AcquisitionDialog>(
        host, LanguagePaths::For(host.Model(), config, InstalledShareFolder()));
}

}  // namespace deskmate::twain
