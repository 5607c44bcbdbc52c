// The playback-time bar and the frame placement on a real (offscreen) Qt platform.
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "shell/DockingBarPBTime.h"
#include "shell/FramePlacement.h"
#include "shell/PersistentFrame.h"
#include "support/OffscreenQtApp.h"

namespace {

QApplication& App()
{
    QApplication& app = testsupport::OffscreenQtApp();
    QCoreApplication::setOrganizationName("TovrekTest");
    QCoreApplication::setApplicationName("FrameWidgetsTest");
    return app;
}


// Every test gets its own settings folder.
class QtFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        ASSERT_TRUE(dir.isValid());
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        QSettings().clear();
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(QtFixture, TimeBarFollowsThePlaybackAndSetsIt)
{
    double time = 0.0, end = 250.0;
    CPersistentFrame frame;
    auto* bar = new DockingBarPBTime(&time, &end, &frame);
    ASSERT_EQ(bar->Create(&frame, 223, 0, 223, 1, 0), 1);
    frame.resize(800, 400);
    frame.show();
    bar->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->Slider()->maximum(), 25000);
    EXPECT_EQ(bar->Slider()->tickInterval(), 1000);

    // The playback advances on the tick thread: the visible bar follows without being told.
    for (double t : {1.5, 20.25, 249.99}) {
        time = t;
        EXPECT_TRUE(testsupport::PumpUntil([&] { return bar->Slider()->value() == PlaybackTimeModel::ToPosition(t); },
                                           10000))
            << t << ": " << bar->Slider()->value();
    }
    EXPECT_EQ(bar->Readout()->text(), "249.99");
    EXPECT_DOUBLE_EQ(time, 249.99);  // following never writes the time back

    // A user move writes the playback time.
    bar->Slider()->setSliderPosition(1234);
    bar->Slider()->triggerAction(QAbstractSlider::SliderMove);
    EXPECT_DOUBLE_EQ(time, 12.34);
    EXPECT_EQ(bar->Readout()->text(), "12.34");

    // A new data file with another end time lays the range out again.
    end = 80.0;
    EXPECT_TRUE(testsupport::PumpUntil([&] { return bar->Slider()->maximum() == 8000; }, 10000))
        << bar->Slider()->maximum();
    EXPECT_EQ(bar->Slider()->tickInterval(), 100);
}

TEST_F(QtFixture, PlacementRestoredOnRestart)
{
    // This platform draws a frame of its own around a window, as a window manager does.
    QPoint corner;
    {
        CPersistentFrame first;
        first.ActivateFrame();  // first run: most of the screen
        QCoreApplication::processEvents();
        const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
        const PlacementRect expected = FirstFrameRect({{a.left(), a.top(), a.left() + a.width(), a.top() + a.height()}});
        // Placed by the frame's corner, where the title bar starts.
        EXPECT_EQ(first.frameGeometry().topLeft(), QPoint(expected.left, expected.top));
        EXPECT_EQ(first.size(), QSize(expected.Width(), expected.Height()));
        first.setGeometry(40, 60, 640, 380);
        QCoreApplication::processEvents();
        corner = first.frameGeometry().topLeft();
        first.close();
    }
    ASSERT_NE(corner, QPoint(40, 60)) << "the platform draws no frame";
    QSettings settings;
    EXPECT_EQ(settings.value("Window size/Rect").toString().toStdString(),
              FormatPlacementRect({corner.x(), corner.y(), corner.x() + 640, corner.y() + 380}));
    EXPECT_EQ(settings.value("Window size/max").toInt(), 0);

    CPersistentFrame second;
    second.ActivateFrame();
    QCoreApplication::processEvents();
    EXPECT_EQ(second.geometry(), QRect(40, 60, 640, 380)) << "back where it was";
    second.setGeometry(0, 0, 100, 100);
    second.ActivateFrame();  // later activations never move the window
    EXPECT_EQ(second.geometry(), QRect(0, 0, 100, 100));
}

TEST_F(QtFixture, MaximisedAndOffScreenPlacements)
{
    QSettings settings;
    settings.setValue("Window size/Rect", "0100 0100 0500 0400");
    settings.setValue("Window size/max", 1);
    {
        CPersistentFrame frame;
        frame.ActivateFrame();
        QCoreApplication::processEvents();
        EXPECT_TRUE(frame.isMaximized());
        frame.close();
    }
    EXPECT_EQ(QSettings().value("Window size/max").toInt(), 1);
    EXPECT_EQ(QSettings().value("Window size/Rect").toString(), "0100 0100 0500 0400");

    // A monitor that is gone: the window comes back onto the screen there is.
    settings.setValue("Window size/Rect", "9000 9000 9400 9300");
    settings.setValue("Window size/max", 0);
    CPersistentFrame frame;
    frame.ActivateFrame();
    QCoreApplication::processEvents();
    const std::vector<PlacementRect> screens = CPersistentFrame::ScreenAreas();
    ASSERT_FALSE(screens.empty());
    const QRect screen(screens[0].left, screens[0].top, screens[0].Width(), screens[0].Height());
    EXPECT_TRUE(screen.contains(frame.frameGeometry().topLeft())) << frame.geometry().x() << "," << frame.geometry().y();
    EXPECT_EQ(frame.geometry().size(), QSize(400, 300));
}

TEST_F(QtFixture, GeneralValuesAndRecentFiles)
{
    EXPECT_EQ(CPersistentFrame::GeneralInt("ToolTips", 1), 1);
    CPersistentFrame::SetGeneralInt("ToolTips", 0);
    EXPECT_EQ(CPersistentFrame::GeneralInt("ToolTips", 1), 0);
    for (const char* f : {"a.ini", "b.ini", "c.ini", "d.ini", "e.ini", "c.ini"}) CPersistentFrame::AddToRecentFiles(f);
    EXPECT_EQ(CPersistentFrame::RecentFiles(), (std::vector<std::string>{"c.ini", "e.ini", "d.ini", "b.ini"}));
}
