#include <QApplication>

#include <string>

#include "platform/Locale.h"
#include "shell/FrameSettings.h"
#include "shell/ProgramProcess.h"
#include "shell/SkerrowApp.h"

int main(int argc, char** argv)
{
    PrepareProgramProcess();
    // Before Qt and the libraries under it open any of them by name.
    CheckFilesOpenedByName();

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
