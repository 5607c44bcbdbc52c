// The playback-time bar bound to the playback block while it plays the demo data file on
// another thread, as the tick does.
// The data-block headers come before any Qt header: they use "slots" as a plain name.
#include "datablocks/CBPlayBack.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QSlider>
#include <QThread>

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

#include "platform/ProfileFile.h"
#include "shell/DockingBarPBTime.h"
#include "support/FakeUiPort.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"

TEST(TimeBarPlayback, FollowsTheDemoPlayback)
{
    static int argc = 1;
    static char name[] = "test_shell";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QApplication::instance()) new QApplication(argc, argv);

    zephro_global_clear();
    zephro_init_defaults();
    zephro_dbm_init();
    G.n_user_data = 20;
    G.mode = 5;
    FakeUiPort ui;
    FakeUiPort::Installed installed{ui};
    CSimClock clock;

    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir((std::string(TOVREK_DATA_DIR) + "/playback").c_str()), 0);
    CBPlayBack b(nullptr, &clock);
    b.SetMode(5);
    b.ClearData(1);
    for (const std::string& s : platform::ProfileSectionNames("demo.ply.ini")) b.LoadSection(s, "demo.ply.ini", 1);
    b.LoadData();
    ASSERT_GT(b.EndTime(), 100.0);
    b.Reset();  // in the mode's folder, as the manager runs it
    ASSERT_EQ(::chdir(cwd), 0);

    double end = b.EndTime();
    QMainWindow frame;
    auto* bar = new DockingBarPBTime(&b.PlayTime(), &end, &frame);
    bar->Create(&frame, 223, 0, 223, 1, 0);
    frame.resize(800, 300);
    frame.show();
    bar->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->Slider()->maximum(), PlaybackTimeModel::ToPosition(end));
    EXPECT_GT(bar->Slider()->maximum(), 10000);

    // Four times normal speed, 40 ms steps, on the "tick" thread.
    for (int i = 0; i < 3; ++i) b.PlaybackCommand(3);
    std::atomic<bool> done{false};
    std::thread tick([&] {
        for (int i = 0; i < 150; ++i) {
            b.Step(0.04, i * 0.04);
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        done = true;
    });
    std::set<int> seen;
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        seen.insert(bar->Slider()->value());
        QThread::msleep(2);
    }
    tick.join();
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 4 * DockingBarPBTime::kFollowPeriodMs) QCoreApplication::processEvents();

    const double t = b.PlayTime();
    EXPECT_GT(t, 10.0);
    EXPECT_EQ(bar->Slider()->value(), PlaybackTimeModel::ToPosition(t));
    EXPECT_EQ(bar->Readout()->text(), QString::asprintf("%3.2f", t));
    EXPECT_GE(seen.size(), 5u);  // it moved along during the playback, not only at the end

    // Dragging the bar moves the playback.
    bar->Slider()->setSliderPosition(5000);
    bar->Slider()->triggerAction(QAbstractSlider::SliderMove);
    EXPECT_DOUBLE_EQ(b.PlayTime(), 50.0);
    b.Terminate();
    zephro_dbm_init();
}
