#pragma once
// The one QApplication of a test process, on the offscreen platform unless a display is set, with
// numbers read and written in the C locale as the program does.
#include <QApplication>

#include "platform/Locale.h"

inline QApplication& QtTestApp()
{
    static int argc = 1;
    static char name[] = "test_shell";
    static char* argv[] = {name, nullptr};
    if (auto* app = qobject_cast<QApplication*>(QApplication::instance())) return *app;
    if (!qEnvironmentVariableIsSet("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* app = new QApplication(argc, argv);
    platform::UseCNumericLocale();
    return *app;
}
