#pragma once
// A user's steps through the real program's window: a menu item reached by its texts, a tool-bar
// button pressed, a file typed into the next file dialog.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <string>
#include <vector>

#include "shell/MainFrame.h"
#include "support/ModalAnswer.h"

namespace testsupport {

// The menu item reached through the menu bar by its texts (mnemonics and key hints left out).
inline QAction* MenuItem(CMainFrame& frame, const std::vector<std::string>& path)
{
    auto plain = [](const QString& text) { return text.section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')).trimmed(); };
    QList<QAction*> actions = frame.menuBar()->actions();
    QAction* found = nullptr;
    for (const std::string& step : path) {
        found = nullptr;
        for (QAction* action : actions)
            if (plain(action->text()) == QString::fromStdString(step)) found = action;
        if (!found) return nullptr;
        if (found->menu()) {
            emit found->menu()->aboutToShow();
            actions = found->menu()->actions();
        }
    }
    return found;
}

inline void Choose(CMainFrame& frame, const std::vector<std::string>& path)
{
    QAction* item = MenuItem(frame, path);
    ASSERT_NE(item, nullptr) << path.back();
    ASSERT_TRUE(item->isEnabled()) << path.back();
    item->trigger();
}

// Clicks the button of a command on a tool bar (by its resource number).
inline void Press(CMainFrame& frame, int toolBar, int command)
{
    QToolBar* bar = frame.ToolBar(toolBar);
    ASSERT_NE(bar, nullptr) << "tool bar " << toolBar;
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(frame.CommandAction(command)));
    ASSERT_NE(button, nullptr) << "command " << command;
    ASSERT_TRUE(button->isEnabled()) << "command " << command;
    button->click();
}

// Types the file's path into the next file dialog's name box, as a user would, and presses OK once
// the dialog has taken it. (A file chosen in the list while the name box has the focus leaves the
// box's pattern there, and OK would then only filter the list.)
inline void ChooseFileInNextDialog(const std::string& path)
{
    const QString file = QString::fromStdString(path);
    AnswerModal<QFileDialog>([file](QFileDialog& dialog) {
        if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(file);
        else dialog.selectFile(file);
        if (dialog.selectedFiles() == QStringList{file}) static_cast<QDialog&>(dialog).accept();
    });
}

}  // namespace testsupport
