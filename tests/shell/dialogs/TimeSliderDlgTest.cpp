// The time slider dialog: opened on G's playback time, its slider sets it, its close tells the view.
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QSlider>

#include <gtest/gtest.h>

#include "shell/dialogs/TimeSliderDlg.h"
#include "support/OffscreenQtApp.h"
#include "world/GlobalState.h"

TEST(TimeSliderDlg, FollowsAndSetsThePlaybackTime)
{
    testsupport::OffscreenQtApp();
    zephro_global_clear();
    zephro_init_defaults();
    G.play_time_max = 250.5;
    G.play_time = 12.34;
    CTimeSliderDlg dlg;
    int closed = 0;
    dlg.onClosed = [&] { ++closed; };
    ASSERT_TRUE(dlg.Create());
    auto* slider = dlg.Window()->findChild<QSlider*>(QStringLiteral("playTime"));
    auto* text = dlg.Window()->findChild<QLineEdit*>(QStringLiteral("playTimeText"));
    ASSERT_TRUE(slider && text);
    EXPECT_EQ(slider->maximum(), 25050);
    EXPECT_EQ(slider->tickInterval(), 1000);
    EXPECT_EQ(slider->value(), 1234);
    EXPECT_EQ(text->text(), "12.34");
    // Opening must not write a rounded slider value back to G.
    EXPECT_EQ(G.play_time, 12.34);

    slider->setValue(20050);
    EXPECT_EQ(G.play_time, 200.5);
    EXPECT_EQ(text->text(), "200.50");

    dlg.Window()->close();
    EXPECT_FALSE(dlg.HasWindow());
    EXPECT_EQ(closed, 1);
    // No event loop runs here, so objects waiting for deferred deletion are released by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
