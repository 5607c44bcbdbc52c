// The "Simulation Gauges" window as the "Gauges" block drives it: its layout, the bars and numbers
// it is handed, blank gauges, and the user's Close.
#include "world/CBGauges.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include "shell/dialogs/GaugesDlg.h"
#include "support/FakeUiPort.h"
#include "support/OffscreenQtApp.h"

namespace {

// The shell's own window behind a scripted port.
class DialogPort : public FakeUiPort {
public:
    std::unique_ptr<GaugesWindow> CreateGaugesWindow() override
    {
        auto made = std::make_unique<CGaugesDlg>();
        dialog = made.get();
        return made;
    }
    CGaugesDlg* dialog = nullptr;
};

TEST(GaugesDlg, ShowsWhatTheBlockHandsItAndClosesOnClose)
{
    testsupport::OffscreenQtApp();
    DialogPort port;
    FakeUiPort::Installed installed{port};
    CSimClock clock;
    CCodeBlock source(nullptr, &clock);
    source.m_strOutputNames = "Fuel StickThrottle Engine StickPitch StickRoll StickYaw";
    source.ParseSignalNames();
    CBGauges gauges(&clock);
    for (int i = 0; i < 6; ++i) gauges.ConnectInput(&source, i, i);

    ASSERT_EQ(gauges.ShowWindow(0), 1);
    ASSERT_NE(port.dialog, nullptr);
    QDialog* window = port.dialog->Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Simulation Gauges");
    auto* group = window->findChild<QGroupBox*>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), "Commands");
    const int maxima[7] = {100, 100, 255, 200, 200, 200, 100};
    for (int i = 0; i < 7; ++i) {
        auto* bar = port.dialog->Control<QProgressBar>(CGaugesDlg::kBarIds[i]);
        ASSERT_NE(bar, nullptr) << i;
        EXPECT_EQ(bar->minimum(), 0);
        EXPECT_EQ(bar->maximum(), maxima[i]);
        // The pitch, roll, yaw and flap bars sit in the commands group, the others above it.
        EXPECT_EQ(group->isAncestorOf(bar), i >= 3) << i;
    }
    auto bar = [&](int i) { return port.dialog->Control<QProgressBar>(CGaugesDlg::kBarIds[i])->value(); };
    auto number = [&](int i) {
        return port.dialog->Control<QLabel>(CGaugesDlg::kNumberIds[i])->text().toStdString();
    };
    // The flap input has no source: blank from the start.
    EXPECT_EQ(number(6), "");
    EXPECT_EQ(bar(3), 100);

    const double values[6] = {0.42, 0.9, 128.0, -1.0, 0.5, 2.0};
    for (int i = 0; i < 6; ++i) *source.GetOutputValuePointer(i) = values[i];
    ASSERT_EQ(gauges.Reset(), 1);
    EXPECT_EQ(bar(0), 42);
    EXPECT_EQ(number(1), "90");
    EXPECT_EQ(bar(2), 128);
    EXPECT_EQ(number(2), "50");
    EXPECT_EQ(bar(3), 0);
    EXPECT_EQ(number(3), "-100");
    EXPECT_EQ(bar(4), 150);
    EXPECT_EQ(bar(5), 200);
    EXPECT_EQ(number(5), "200");

    // Close takes the window away; the block sees it and the next command opens a new one.
    auto* close = port.dialog->Control<QPushButton>(1);
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_EQ(gauges.IsWindowVisible(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(gauges.ShowWindow(0), 1);
    EXPECT_EQ(number(3), "-100") << "a new window shows the last values";
    EXPECT_EQ(gauges.ShowWindow(0), 0);
    EXPECT_EQ(port.dialog->Window(), nullptr);
}

}  // namespace
