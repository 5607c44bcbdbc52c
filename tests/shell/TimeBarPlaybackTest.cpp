// The playback-time bar as the playback block makes, shows and drives it: through the block
// manager's "Playback Time" operations, at run start on the demo data, and from the after-draw
// pass while the demo plays on another thread, as the tick does.
// The data-block headers come before any Qt header: they use "slots" as a plain name.
#include "datablocks/CBPlayBack.h"
#include "manager/CodeBlocks.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QSlider>

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "platform/ProfileFile.h"
#include "shell/DockingBarPBTime.h"
#include "shell/SkerrowApp.h"
#include "support/OffscreenQtApp.h"
#include "support/FakeUiPort.h"
#include "support/ScratchDir.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"

namespace {

void EnsureApplication() { testsupport::OffscreenQtApp(); }

// The application object's real bar factory behind a scripted port, so that no report can open
// a modal box in a test.
class AppBarPort : public FakeUiPort {
public:
    explicit AppBarPort(CSkerrowApp* app) : m_pApp(app) {}
    std::unique_ptr<PlaybackTimeBar> CreatePlaybackTimeBar(double* time, double* endTime) override
    {
        return m_pApp ? m_pApp->CreatePlaybackTimeBar(time, endTime) : nullptr;
    }

private:
    CSkerrowApp* m_pApp;
};

// An application object (its log in a scratch folder) with G at its defaults.
class TimeBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        ASSERT_NE(::getcwd(m_cwd, sizeof m_cwd), nullptr);
        ASSERT_EQ(::chdir(m_dir.Path().c_str()), 0);
        zephro_global_clear();
        zephro_init_defaults();
        zephro_dbm_init();
        G.n_user_data = 20;
    }
    void TearDown() override
    {
        zephro_dbm_init();
        ASSERT_EQ(::chdir(m_cwd), 0);
    }

    testsupport::ScratchDir m_dir;
    char m_cwd[4096] = {};
};

// The demo playback loaded as the manager loads a mode-5 file.
void LoadDemo(CBPlayBack& b)
{
    b.SetMode(5);
    b.ClearData(1);
    for (const std::string& s : platform::ProfileSectionNames("demo.ply.ini")) b.LoadSection(s, "demo.ply.ini", 1);
    b.LoadData();
}

}  // namespace

TEST_F(TimeBarTest, PlaybackTimeCommandShowsAndHidesTheBar)
{
    struct Case {
        const char* what;
        const char* commandLine;  // null: no application object, as in tests without a shell
        bool bar;
    };
    const Case cases[] = {
        {"bar", "tovrek", true},
        {"-no_charts", "tovrek -no_charts", false},
        {"no shell", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CSkerrowApp> app;
        if (c.commandLine) app = std::make_unique<CSkerrowApp>(c.commandLine);
        AppBarPort port(app.get());
        FakeUiPort::Installed installed{port};
        auto manager = std::make_unique<CCodeBlocks>(nullptr);
        DockingBarPBTime* bar = app ? app->barPBTime : nullptr;
        ASSERT_EQ(bar != nullptr, c.bar);

        auto frame = std::make_unique<QMainWindow>();
        if (bar) {
            ASSERT_EQ(bar->Create(frame.get(), 223, 0, 223, 1, 0), 1);
            frame->resize(800, 300);
            frame->show();
            QCoreApplication::processEvents();
            EXPECT_FALSE(bar->isVisible());  // hidden until the command shows it
        }
        EXPECT_EQ(manager->IsPlaybackTimeVisible(), 0);
        EXPECT_EQ(manager->ShowPlaybackTime(1), 1);
        EXPECT_EQ(manager->IsPlaybackTimeVisible(), c.bar ? 1 : 0);
        if (bar) {
            EXPECT_TRUE(bar->isVisible());
            EXPECT_EQ(bar->Slider()->maximum(), 1000);  // the end time before any data: 10 s
            EXPECT_EQ(bar->Slider()->tickInterval(), 100);
        }
        EXPECT_EQ(manager->ShowPlaybackTime(0), 1);
        EXPECT_EQ(manager->IsPlaybackTimeVisible(), 0);
        if (bar) {
            EXPECT_FALSE(bar->isVisible());

            // Asked from another thread: the flag changes at once, the window only on the UI thread.
            std::thread([&] { manager->ShowPlaybackTime(1); }).join();
            EXPECT_EQ(manager->IsPlaybackTimeVisible(), 1);
            EXPECT_FALSE(bar->isVisible());
            EXPECT_EQ(port.RunPosted(), 1);
            EXPECT_TRUE(bar->isVisible());

            // Closed from its title bar: the command then shows it again.
            bar->close();
            EXPECT_EQ(manager->IsPlaybackTimeVisible(), 0);

            // At shut-down the frame goes first and takes the window with it.
            frame.reset();
            EXPECT_EQ(app->barPBTime, nullptr);
            EXPECT_EQ(manager->IsPlaybackTimeVisible(), 0);
            manager->ShowPlaybackTime(1);
        }
        manager.reset();
        if (app) {
            EXPECT_EQ(app->barPBTime, nullptr);
        }
    }
}

TEST_F(TimeBarTest, FollowsTheDemoPlaybackFromTheAfterDrawPass)
{
    CSkerrowApp app("tovrek");
    AppBarPort port(&app);
    FakeUiPort::Installed installed{port};
    G.mode = 5;
    CSimClock clock;
    const std::string here = m_dir.Path();
    ASSERT_EQ(::chdir((std::string(TOVREK_DATA_DIR) + "/playback").c_str()), 0);
    CBPlayBack b(nullptr, &clock);
    DockingBarPBTime* bar = app.barPBTime;
    ASSERT_NE(bar, nullptr);
    QMainWindow frame;
    bar->Create(&frame, 223, 0, 223, 1, 0);
    frame.resize(800, 300);
    frame.show();
    b.ShowWindow(1);
    QCoreApplication::processEvents();

    // Run start lays the slider out for the loaded data: the demo ends at 138.4 s.
    LoadDemo(b);
    b.PlaybackCommand(1);  // a time left over from before the run
    b.Reset();             // in the mode's folder, as the manager runs it
    ASSERT_EQ(::chdir(here.c_str()), 0);
    EXPECT_EQ(bar->Slider()->maximum(), 13840);
    EXPECT_EQ(bar->Slider()->tickInterval(), 1000);
    EXPECT_EQ(bar->Slider()->value(), 0);
    EXPECT_EQ(bar->Readout()->text(), "0.00");

    // Four times normal speed, 40 ms steps, on the "tick" thread; the window thread only draws.
    // No events are processed here, so what the bar shows comes from the after-draw pass.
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
        b.FrameDraw();
        seen.insert(bar->Slider()->value());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    tick.join();
    b.FrameDraw();
    const double t = b.PlayTime();
    EXPECT_GT(t, 10.0);
    EXPECT_EQ(bar->Slider()->value(), PlaybackTimeModel::ToPosition(t));
    EXPECT_EQ(bar->Readout()->text(), QString::asprintf("%3.2f", t));
    EXPECT_GE(seen.size(), 5u);  // it moved along during the playback, not only at the end

    // Dragging the bar moves the playback.
    bar->Slider()->setSliderPosition(5000);
    bar->Slider()->triggerAction(QAbstractSlider::SliderMove);
    EXPECT_DOUBLE_EQ(b.PlayTime(), 50.0);

    // A hidden bar is left alone by the after-draw pass.
    b.ShowWindow(0);
    b.PlaybackCommand(0);
    b.FrameDraw();
    EXPECT_EQ(bar->Slider()->value(), 5000);
    b.Terminate();
}
