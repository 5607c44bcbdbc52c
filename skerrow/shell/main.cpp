#include <QApplication>

#include <malloc.h>

#include <csignal>

#include <string>

#include "platform/Locale.h"
#include "shell/SkerrowApp.h"

int main(int argc, char** argv)
{
    // Mesa's software renderer frees and re-faults large buffers every frame under glibc's
    // default thresholds; keeping them mapped makes frames two to three times faster.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    // A file that reaches the user's file-size limit fails its write, which is reported like a
    // full disk, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);

    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Tovrek"));
    application.setOrganizationName(QStringLiteral("Tovrek"));
    // QApplication sets the locale from the environment; numbers in files need the C form.
    platform::UseCNumericLocale();

    std::string commandLine;
    for (int i = 0; i < argc; ++i) {
        if (i) commandLine += ' ';
        commandLine += argv[i];
    }
    CSkerrowApp app(commandLine);
    if (!app.InitInstance()) return 1;
    const int result = QApplication::exec();
    return result;
}
