// The HUD properties and identification dialogs on the offscreen Qt platform: what they show of
// G, what their controls write, and how their windows come and go under the view's toggle.
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include "shell/CommandRules.h"
#include "shell/dialogs/HudDialogs.h"
#include "shell/ViewCommands.h"
#include "support/OffscreenQtApp.h"
#include "world/GlobalState.h"

namespace {

class HudDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::OffscreenQtApp();
        zephro_global_clear();
        zephro_init_defaults();
    }
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    template <class T>
    T* Find(CModelessDialog& dlg, const char* name)
    {
        T* w = dlg.Window() ? dlg.Window()->findChild<T*>(QString::fromUtf8(name)) : nullptr;
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString Text(CModelessDialog& dlg, const char* name) { return Find<QLabel>(dlg, name)->text(); }
};

TEST_F(HudDialogsTest, EditsThePairOfTheCameraInUse)
{
    G.hud_x = 70;
    G.hud_y = -23;
    G.hud_x_pilot = 12;
    G.hud_y_pilot = 150;  // beyond the slider: the label keeps it
    G.eye.external = 0;
    CHudPropertiesDlg dlg;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(Find<QSlider>(dlg, "hudX")->value(), -12);
    EXPECT_EQ(Text(dlg, "hudXText"), "12");
    EXPECT_EQ(Find<QSlider>(dlg, "hudY")->value(), -100);
    EXPECT_EQ(Text(dlg, "hudYText"), "150");
    EXPECT_EQ(G.hud_y_pilot, 150) << "opening writes nothing";

    Find<QSlider>(dlg, "hudX")->setValue(-30);  // up the slider: the value grows
    EXPECT_EQ(G.hud_x_pilot, 30);
    EXPECT_EQ(Text(dlg, "hudXText"), "30");
    EXPECT_EQ(G.hud_x, 70);

    // The pair is chosen again at each movement and each opening.
    G.eye.external = 1;
    Find<QSlider>(dlg, "hudY")->setValue(40);
    EXPECT_EQ(G.hud_y, -40);
    EXPECT_EQ(G.hud_y_pilot, 150);
    dlg.DestroyWindow();
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(Find<QSlider>(dlg, "hudX")->value(), -70);
    EXPECT_EQ(Text(dlg, "hudXText"), "70");
}

TEST_F(HudDialogsTest, SizeInStepsOfTheSlider)
{
    // Every whole number of steps stored by the slider reads back as itself.
    for (int steps = 0; steps <= kHudSizeMaxSteps; ++steps)
        EXPECT_EQ(HudSizeStepsOf(static_cast<float>(steps) * kHudSizeStep), steps) << steps;

    struct Case {
        float size;
        const char* label;
        int slider;
    } cases[] = {
        {0.0002f, "5", 10},   // the default
        {0.0008f, "20", 0},   // above the range: the label keeps it
        {0.0f, "0", 15},
        {0.00019f, "4", 11},  // a size between steps shows the step below
    };
    for (const Case& c : cases) {
        G.hud_size_pilot = c.size;
        CHudPropertiesDlg dlg;
        ASSERT_TRUE(dlg.Create());
        EXPECT_EQ(Text(dlg, "hudSizeText"), c.label) << c.size;
        EXPECT_EQ(Find<QSlider>(dlg, "hudSize")->value(), c.slider) << c.size;
        EXPECT_EQ(G.hud_size_pilot, c.size);
    }

    // From above the range, the first movement sets at most 15 steps.
    G.hud_size_pilot = 0.0008f;
    CHudPropertiesDlg dlg;
    ASSERT_TRUE(dlg.Create());
    Find<QSlider>(dlg, "hudSize")->setValue(1);
    EXPECT_EQ(G.hud_size_pilot, 14 * kHudSizeStep);
    EXPECT_EQ(Text(dlg, "hudSizeText"), "14");
    Find<QSlider>(dlg, "hudSize")->setValue(0);
    EXPECT_EQ(G.hud_size_pilot, 15 * kHudSizeStep);
}

TEST_F(HudDialogsTest, HeadingOffsetsAndWaterline)
{
    G.magnetic_correction = 11.7f;
    G.piper_offset = 7000;  // beyond the slider
    G.ladder_offset = -250;
    G.waterline_offset = 30;
    G.show_waterline = 1;
    CHudPropertiesDlg dlg;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(Find<QSlider>(dlg, "headingCorrection")->value(), 11);
    EXPECT_EQ(Text(dlg, "headingCorrectionText"), "11");
    EXPECT_EQ(Find<QSlider>(dlg, "flightPathOffset")->value(), 5000);
    EXPECT_EQ(Text(dlg, "flightPathOffsetText"), "7000");
    EXPECT_EQ(Find<QSlider>(dlg, "pitchLadderOffset")->value(), -250);
    EXPECT_EQ(Find<QSlider>(dlg, "waterlineOffset")->value(), 30);
    EXPECT_TRUE(Find<QCheckBox>(dlg, "showWaterline")->isChecked());
    EXPECT_EQ(G.piper_offset, 7000);
    EXPECT_FLOAT_EQ(G.magnetic_correction, 11.7f);

    Find<QSlider>(dlg, "headingCorrection")->setValue(-45);
    EXPECT_EQ(G.magnetic_correction, -45.0f);
    EXPECT_EQ(Text(dlg, "headingCorrectionText"), "-45");
    Find<QSlider>(dlg, "flightPathOffset")->setValue(100);
    Find<QSlider>(dlg, "pitchLadderOffset")->setValue(200);
    Find<QSlider>(dlg, "waterlineOffset")->setValue(-300);
    EXPECT_EQ(G.piper_offset, 100);
    EXPECT_EQ(G.ladder_offset, 200);
    EXPECT_EQ(G.waterline_offset, -300);
    EXPECT_EQ(Text(dlg, "waterlineOffsetText"), "-300");
    Find<QCheckBox>(dlg, "showWaterline")->click();
    EXPECT_EQ(G.show_waterline, 0);

    // A heading beyond the slider shows where the slider stands.
    dlg.DestroyWindow();
    G.magnetic_correction = 500.0f;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(Text(dlg, "headingCorrectionText"), "180");
}

TEST_F(HudDialogsTest, ColourChooser)
{
    G.hud_color[0] = 1.0f;  // full intensity stays full, not the low byte of 256
    G.hud_color[1] = 0.5f;
    G.hud_color[2] = 0.0f;
    G.hud_color[3] = 0.75f;
    EXPECT_EQ(HudColourShown(), QColor(255, 128, 0));

    CHudPropertiesDlg dlg;
    QColor offered;
    QColor answer;
    dlg.chooseColour = [&](const QColor& initial) { offered = initial; return answer; };
    ASSERT_TRUE(dlg.Create());
    auto* swatch = Find<QLineEdit>(dlg, "colourSwatch");
    EXPECT_EQ(swatch->palette().color(QPalette::Base), QColor(255, 128, 0));

    answer = QColor();  // cancelled
    Find<QPushButton>(dlg, "selectColour")->click();
    EXPECT_EQ(offered, QColor(255, 128, 0));
    EXPECT_EQ(G.hud_color[0], 1.0f);

    answer = QColor(255, 255, 255);
    Find<QPushButton>(dlg, "selectColour")->click();
    for (int c = 0; c < 3; ++c) EXPECT_EQ(G.hud_color[c], 255.0f / 256.0f) << c;
    EXPECT_EQ(G.hud_color[3], 0.75f);
    EXPECT_EQ(swatch->palette().color(QPalette::Base), QColor(255, 255, 255));

    // Taking the offered colour unchanged keeps the colour.
    G.hud_color[0] = 0.25f;
    G.hud_color[1] = 1.0f;
    G.hud_color[2] = 0.5f;
    answer = HudColourShown();
    Find<QPushButton>(dlg, "selectColour")->click();
    EXPECT_EQ(HudColourShown(), answer);
}

TEST_F(HudDialogsTest, WindowFollowsTheViewsBit)
{
    uint32_t shown = 0;
    CHudPropertiesDlg hud;
    CSimulationIdDlg id;
    int hudClosed = 0;
    hud.onClosed = [&] {
        ++hudClosed;
        shown &= ~(1u << kShownHudProperties);
    };
    id.onClosed = [&] { shown &= ~(1u << kShownSimulationId); };
    auto toggle = [&](CModelessDialog& d, int bit) {
        ToggleDialog(shown, bit, [&] { return d.HasWindow(); }, [&] { d.DestroyWindow(); }, [&] { d.Create(); });
    };

    // The "Close" button.
    toggle(hud, kShownHudProperties);
    ASSERT_TRUE(hud.HasWindow());
    EXPECT_TRUE(hud.Window()->isVisible());
    EXPECT_EQ(shown, 1u << kShownHudProperties);
    Find<QPushButton>(hud, "close")->click();
    EXPECT_FALSE(hud.HasWindow());
    EXPECT_EQ(shown, 0u);
    EXPECT_EQ(hudClosed, 1);

    // The close box.
    toggle(hud, kShownHudProperties);
    hud.Window()->close();
    EXPECT_FALSE(hud.HasWindow());
    EXPECT_EQ(shown, 0u);
    EXPECT_EQ(hudClosed, 2);

    // The toggle itself destroys without the close handling.
    toggle(hud, kShownHudProperties);
    toggle(hud, kShownHudProperties);
    EXPECT_FALSE(hud.HasWindow());
    EXPECT_EQ(hudClosed, 2);

    // Escape hides the window; the bit stays and the next toggle destroys the hidden window.
    toggle(hud, kShownHudProperties);
    hud.Window()->reject();
    EXPECT_TRUE(hud.HasWindow());
    EXPECT_FALSE(hud.Window()->isVisible());
    EXPECT_EQ(shown, 1u << kShownHudProperties);
    toggle(hud, kShownHudProperties);
    EXPECT_FALSE(hud.HasWindow());
    EXPECT_EQ(shown, 0u);

    // The identification text starts empty at every opening and is kept nowhere.
    toggle(id, kShownSimulationId);
    Find<QLineEdit>(id, "simId")->setText("station 7");
    Find<QPushButton>(id, "close")->click();
    EXPECT_EQ(shown, 0u);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    toggle(id, kShownSimulationId);
    EXPECT_TRUE(Find<QLineEdit>(id, "simId")->text().isEmpty());
}

TEST_F(HudDialogsTest, WindowGoneWithItsParent)
{
    auto* parent = new QWidget;
    CHudPropertiesDlg dlg(parent);
    ASSERT_TRUE(dlg.Create());
    delete parent;
    EXPECT_FALSE(dlg.HasWindow());
    dlg.DestroyWindow();
}

}  // namespace
