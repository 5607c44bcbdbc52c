#pragma once
// Answers the next modal dialog a command raises, as a user would: again and again until the dialog
// has closed, because an answer can come too early to take (a file dialog still loading its folder
// ignores an accept). A dialog that is still open after a bounded wait fails the test with what it
// showed and is closed, so a test never hangs on a dialog nobody answers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

namespace testsupport {

// What a dialog shows: its kind, title and, for a box or a file dialog, its text or folder and choice.
inline std::string DescribeDialog(const QWidget& dialog)
{
    std::string text = std::string(dialog.metaObject()->className()) + " \"" + dialog.windowTitle().toStdString() + "\"";
    if (auto* box = qobject_cast<const QMessageBox*>(&dialog)) text += " saying \"" + box->text().toStdString() + "\"";
    if (auto* files = qobject_cast<const QFileDialog*>(&dialog))
        text += " in " + files->directory().path().toStdString() + " with \"" +
                files->selectedFiles().join(QStringLiteral("\", \"")).toStdString() + "\" chosen";
    return text;
}

// Runs answer on the next modal dialog of type T each time it is found up, until it has closed. A
// dialog still up after patienceMs, or none shown within it, is a test failure naming the dialog.
template <class T>
void AnswerModal(std::function<void(T&)> answer, int patienceMs = 60000)
{
    struct State {
        QElapsedTimer waited;   // since the command, then since the dialog came up
        QPointer<QWidget> seen; // the dialog being answered
        bool answered = false;
    };
    auto state = std::make_shared<State>();
    state->waited.start();
    auto* timer = new QTimer(qApp);
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, [timer, state, answer, patienceMs] {
        const auto finish = [timer] {
            timer->stop();
            timer->deleteLater();
        };
        if (state->answered && (state->seen.isNull() || !state->seen->isVisible())) return finish();
        QWidget* shown = QApplication::activeModalWidget();
        T* dialog = dynamic_cast<T*>(shown);
        if (!dialog) {
            if (!state->answered && state->waited.elapsed() > patienceMs) {
                ADD_FAILURE() << "no " << T::staticMetaObject.className() << " was shown within " << patienceMs
                              << " ms" << (shown ? "; up instead: " + DescribeDialog(*shown) : std::string());
                finish();
            }
            return;
        }
        if (state->seen.data() != shown) {
            state->seen = shown;
            state->waited.restart();
        }
        if (state->waited.elapsed() > patienceMs) {
            ADD_FAILURE() << "still open after " << patienceMs << " ms of answers: " << DescribeDialog(*dialog);
            if (auto* closable = qobject_cast<QDialog*>(shown)) closable->reject();
            else shown->close();
            return;
        }
        state->answered = true;
        answer(*dialog);
    });
    timer->start();
}

}  // namespace testsupport
