#pragma once
// The one QApplication of a test process, on the offscreen platform unless the test runs on a
// virtual display of its own (never on the display DISPLAY names otherwise: that may be a user's),
// with numbers read and written in the C locale as the program does.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "platform/Locale.h"
#include "support/VirtualDisplay.h"

namespace testsupport {

inline QApplication& OffscreenQtApp()
{
    static int argc = 1;
    static char name[] = "test_shell";
    static char* argv[] = {name, nullptr};
    if (auto* app = qobject_cast<QApplication*>(QApplication::instance())) return *app;
    if (!OnOwnDisplay()) qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* app = new QApplication(argc, argv);
    platform::UseCNumericLocale();
    return *app;
}

// Runs the event loop for about ms milliseconds.
inline void PumpEvents(int ms)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    } while (timer.elapsed() < ms);
}

// Runs the event loop until done() or ms have passed; done() at the end.
template <class Done>
bool PumpUntil(Done done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

}  // namespace testsupport
