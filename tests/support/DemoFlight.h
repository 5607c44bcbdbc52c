#pragma once
// The opening and the end of a program test that flies the demo: the started program comes up,
// START is pressed, and the pointer rests at the centre of the view, where the stick is neutral;
// STOP, and the run has ended.
#include <QWindow>

#include "shell/CommandRules.h"
#include "shell/MainFrame.h"
#include "shell/SkerrowView.h"
#include "support/DemoProgram.h"

namespace testsupport {

// Pumps events until the started program's window is on the screen and its view can draw.
inline bool WaitUntilUp(CMainFrame& frame, int boundMs = 60000)
{
    return PumpUntil(
        [&frame] {
            const CSkerrowView* view = frame.View();
            return frame.isVisible() && frame.windowHandle() && frame.windowHandle()->isExposed() && view &&
                   view->isValid();
        },
        boundMs);
}

// Whether the run began.
inline bool StartTheDemoFlight(CMainFrame& frame, CSkerrowView* view)
{
    if (!WaitUntilUp(frame)) return false;
    frame.RunCommand(ID_START);
    if (!view->IsRunning()) return false;
    HoldThePointer(view);
    return true;
}

// STOP, then events until the run has ended: the stop finishes once the dynamics worker is idle.
inline bool StopTheRun(CMainFrame& frame, int boundMs = 60000)
{
    frame.RunCommand(ID_STOP);
    return PumpUntil([&frame] { return !frame.View()->IsRunning(); }, boundMs);
}

}  // namespace testsupport
