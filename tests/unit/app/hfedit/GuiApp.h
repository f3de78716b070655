#pragma once
// One QGuiApplication for the tests that need fonts, made on first use and kept.

#include <QGuiApplication>

namespace deskmate::hfedit::test {

inline QGuiApplication& GuiApp() {
    static int argc = 1;
    static char arg0[] = "hfedit_unit_tests";
    static char* argv[] = {arg0, nullptr};
    static auto* app = new QGuiApplication(argc, argv);
    return *app;
}

}  // namespace deskmate::hfedit::test
