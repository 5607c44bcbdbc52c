// The scene settings dialogs: their slider rules against G, the terrain level change and its
// warning, and the windows on the offscreen Qt platform.
#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "scene/Terrain.h"
#include "shell/CommandRules.h"
#include "shell/dialogs/SceneDialogs.h"
#include "shell/dialogs/SceneSettingsModel.h"
#include "shell/ViewCommands.h"
#include "support/FakeUiPort.h"
#include "support/OffscreenQtApp.h"
#include "world/GlobalState.h"

namespace {

// Checks the scene settings at two levels: first the free functions that convert between G and
// slider positions, then the dialog windows built on them. Values pass from G to a control when a
// window opens and back to G when the control moves, often with the direction reversed because the
// top of a slider is its lowest position. Some writes also raise a pending flag in G, so tests
// clear that flag before the move. All tests share G, which is reset before each one, and terrain
// memory is released afterwards.
class SceneDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        zephro_global_clear();
        zephro_init_defaults();
    }
    // Runs after tests that never called zephro_terrain_init as well as after those that did.
    void TearDown() override { zephro_terrain_free(); }
};

}  // namespace

TEST_F(SceneDialogs, SliderRulesBothWays)
{
    // One row checks two independent conversions: a value put into G must show at a position, then
    // a move to another position must write a value.
    struct Case {
        const char* name;
        std::function<void(int)> setG;    // a stored value
        std::function<int()> position;    // where the slider shows it
        std::function<void(int)> move;    // the user moves the slider
        std::function<double()> readG;
        // The closing numbers of a row in order: 2, 3, 1, 4 means that a stored 2 shows at 3 (5 -
        // 2), and moving to 1 writes 4 (5 - 1).
        int stored, shownAt, movedTo;
        double written;
    };
    const Case cases[] = {
        // Height exaggeration: 4 at the top, 1 at the bottom; above 4 shows at the top.
        {"exaggeration", [](int v) { G.height_exaggeration = v; }, ExaggerationPosition, ExaggerationMoved,
         [] { return double(G.height_exaggeration); }, 2, 3, 1, 4},
        {"exaggeration above 4", [](int v) { G.height_exaggeration = v; }, ExaggerationPosition, ExaggerationMoved,
         [] { return double(G.height_exaggeration); }, 7, 1, 4, 1},
        // Visibility in miles: 200 at the top.
        {"visibility", [](int v) { G.visibility = v; }, VisibilityPosition, VisibilityMoved,
         [] { return double(G.visibility); }, 10, 190, 0, 200},
        {"visibility beyond the slider", [](int v) { G.visibility = v; }, VisibilityPosition, VisibilityMoved,
         [] { return double(G.visibility); }, 350, 0, 200, 0},
        // Object scale: whole numbers 1 to 99, never 0 or 100.
        {"object scale 1", [](int v) { G.object_scale = v; }, ObjectScalePosition, ObjectScaleMoved,
         [] { return G.object_scale; }, 1, 99, 100, 1},
        {"object scale top", [](int v) { G.object_scale = v; }, ObjectScalePosition, ObjectScaleMoved,
         [] { return G.object_scale; }, 150, 1, 1, 99},
    };
    for (const Case& c : cases) {
        // Restores the defaults for each row, so nothing written by the previous row carries over.
        SetUp();
        c.setG(c.stored);
        EXPECT_EQ(c.position(), c.shownAt) << c.name;
        c.move(c.movedTo);
        EXPECT_EQ(c.readG(), c.written) << c.name;
    }
    SetUp();
    // Cleared first, so the flag can only come from the move.
    G.palette_pending = 0;
    VisibilityMoved(100);
    EXPECT_EQ(G.palette_pending, 1) << "the terrain palette follows the visibility";
    // The slider writes whole numbers, but a fractional scale already in G keeps its fraction in
    // the text.
    G.object_scale = 2.5;
    EXPECT_EQ(ObjectScaleText(), "2.5");
}

TEST_F(SceneDialogs, ClipNearLogarithmicSliderAndEdit)
{
    // Text taken from the edit: clamped to 0.1 .. 79200 feet; a decimal comma is a decimal mark;
    // anything that is no number leaves the plane where it was.
    struct Entry {
        const char* text;
        double feet;
    };
    // The order of the entries matters, since a rejected text gives back the value left by the
    // entry before it: "abc" keeps the 0.1 from "0", "nan" keeps 79200, and "3 ft" keeps 2.25
    // because of its trailing letters. "-4" is a number, so it is clamped to 0.1 instead.
    for (const Entry& e : {Entry{"0", 0.1}, Entry{"abc", 0.1}, Entry{"100000", 79200}, Entry{"nan", 79200},
                           Entry{"12.5", 12.5}, Entry{"2,25", 2.25}, Entry{"3 ft", 2.25}, Entry{"-4", 0.1}}) {
        EXPECT_NEAR(ClipNearEntered(e.text), e.feet, 1e-6 * e.feet) << e.text;
        EXPECT_DOUBLE_EQ(G.near_plane, e.feet * kNearPlanePerFoot) << e.text;
        EXPECT_NEAR(NearPlaneFeet(), e.feet, 1e-6 * e.feet) << e.text;
    }
    EXPECT_EQ(ClipNearText(12.5), "12.5");
    EXPECT_EQ(ClipNearText(79200), "79200");

    // Slider: the top is the farthest plane, the bottom 0.1 ft.
    EXPECT_DOUBLE_EQ(ClipNearMoved(kClipNearSteps), 0.1);
    // e^13.5 times 0.1 is about 72942 feet, so the slider's top lies below the 79200 that the edit
    // accepts. A plane beyond the top shows at position 0.
    EXPECT_NEAR(ClipNearMoved(0), std::exp(13.5) * 0.1, 1e-6);
    // 23 steps above the bottom, at about 0.1 in the exponent per step, give e^2.3 = 9.97 times
    // 0.1 ft, or 0.997 ft. That is why the tolerance is 0.01.
    EXPECT_NEAR(ClipNearMoved(kClipNearSteps - 23), 1.0, 0.01);
    EXPECT_EQ(ClipNearPosition(0.1), kClipNearSteps);
    EXPECT_EQ(ClipNearPosition(79200), 0);
    EXPECT_EQ(ClipNearPosition(1.0), kClipNearSteps - 23);
    // A near plane of 0 (or none) sits at the bottom instead of a logarithm of zero.
    EXPECT_EQ(ClipNearPosition(0.0), kClipNearSteps);
    // NaN takes the same bottom position as 0.
    EXPECT_EQ(ClipNearPosition(std::nan("")), kClipNearSteps);
}

TEST_F(SceneDialogs, LightingRules)
{
    // One component above the range, one inside it and one below: 1.7 becomes 1, -0.25 stays, -3
    // becomes -1.
    G.light_position[0] = 1.7f;
    G.light_position[1] = -0.25f;
    G.light_position[2] = -3.0f;
    G.light_position[3] = 1.0f;
    ClampLightPosition();
    EXPECT_EQ(G.light_position[0], 1.0f);
    EXPECT_EQ(G.light_position[2], -1.0f);
    EXPECT_EQ(G.light_position[3], 0.0f) << "a direction, not a point";
    // The label is the component times 100 and the slider position is its negative, so -0.25 reads
    // -25 and sits at 25.
    EXPECT_EQ(LightLabelValue(1), -25);
    EXPECT_EQ(LightSliderPosition(1), 25);

    EXPECT_EQ(LightPositionMoved(1, -60), 60);
    EXPECT_FLOAT_EQ(G.light_position[1], 0.6f);
    // Set to 1 again so that the move itself has to clear it, without a call to
    // ClampLightPosition.
    G.light_position[3] = 1.0f;
    // A position outside the slider is limited as well: 500 negates to -500 and stops at -100,
    // which stores -1.0.
    EXPECT_EQ(LightPositionMoved(0, 500), -100);
    EXPECT_FLOAT_EQ(G.light_position[0], -1.0f);
    EXPECT_EQ(G.light_position[3], 0.0f);

    G.palette_pending = 0;
    EXPECT_EQ(AmbientMoved(-40), 40);
    EXPECT_EQ(G.ambient_scale, 40);
    EXPECT_EQ(G.palette_pending, 1);
    EXPECT_EQ(AmbientMoved(150), -100);
    // A scale in G beyond the slider is limited only for display: 300 would be position -300 and
    // shows at -100.
    G.ambient_scale = 300;
    EXPECT_EQ(AmbientPosition(), -100);

    // A full channel stays full in the colour chooser instead of wrapping to black.
    G.ambient_light[0] = 1.0f;
    G.ambient_light[1] = 0.5f;
    G.ambient_light[2] = 0.0f;
    // Red is the lowest byte. Scaled by 256, a full red gives 256 and is capped at FF, and green
    // 0.5 gives 128, or 80 hex. Scaled by 255, green gives 127.5 and is cut to 7F.
    EXPECT_EQ(AmbientColorRef(256.0), 0x0080FFu);
    EXPECT_EQ(AmbientColorRef(255.0), 0x007FFFu);
    G.ambient_light[3] = 0.7f;
    // Setting divides by 256, so the FF in red comes back as 255/256, slightly under 1.0. Green 80
    // hex gives 128/256 and blue 40 hex gives 64/256.
    SetAmbientColorRef(0x4080FF);
    EXPECT_FLOAT_EQ(G.ambient_light[0], 255 / 256.0f);
    EXPECT_FLOAT_EQ(G.ambient_light[1], 128 / 256.0f);
    EXPECT_FLOAT_EQ(G.ambient_light[2], 64 / 256.0f);
    EXPECT_FLOAT_EQ(G.ambient_light[3], 0.7f) << "alpha unchanged";
}

TEST_F(SceneDialogs, TerrainLevelSplitAndMemory)
{
    struct Case {
        int level, lod, extra;
    };
    // terrain_lod takes the level up to 5 and terrain_lod_extra the rest, so 8 splits into 5 and
    // 3. Adding the two gives the level back.
    for (const Case& c : {Case{0, 0, 0}, Case{5, 5, 0}, Case{8, 5, 3}, Case{10, 5, 5}}) {
        SetTerrainDetailLevel(c.level);
        EXPECT_EQ(G.terrain_lod, c.lod) << c.level;
        EXPECT_EQ(G.terrain_lod_extra, c.extra) << c.level;
        EXPECT_EQ(TerrainDetailLevel(), c.level);
    }
    // 4 x 4 tiles of the level's height block plus 16384 bytes; above level 5 as level 5.
    EXPECT_FLOAT_EQ(TerrainMemoryMegabytes(2), 16.0f * (65536 + 16384) / 1e6f);
    EXPECT_FLOAT_EQ(TerrainMemoryMegabytes(8), TerrainMemoryMegabytes(5));
}

TEST_F(SceneDialogs, TerrainLevelChangeReallocatesUnlessTheWorldIsBusy)
{
    FakeUiPort ui;
    FakeUiPort::Installed installed{ui};
    // Set before zephro_terrain_init, which sizes the memory from it. terrain_level then records
    // the level that the memory was made for.
    G.terrain_lod = 1;
    zephro_terrain_init();
    ASSERT_EQ(G.terrain_level, 1);

    // The dynamics worker holds the world lock: nothing changes and the window thread goes on.
    {
        std::mutex m;
        std::condition_variable cv;
        bool held = false, release = false;
        // The lock has to be held by another thread: it is recursive, so this thread could simply
        // take it a second time and the change would go through.
        std::thread worker([&] {
            std::lock_guard<std::recursive_mutex> world(WorldLock());
            std::unique_lock<std::mutex> lock(m);
            held = true;
            cv.notify_all();
            // Waiting gives up m but not the world lock, which stays held until release is set.
            cv.wait(lock, [&] { return release; });
        });
        {
            std::unique_lock<std::mutex> lock(m);
            // Without this wait the call below could run before the worker has the lock, and the
            // level would change.
            cv.wait(lock, [&] { return held; });
        }
        // The call has to return without waiting for the lock. The worker lets go only after
        // release is set further down, so a blocking call would never come back.
        EXPECT_FALSE(ApplyTerrainDetailLevel(7));
        EXPECT_EQ(G.terrain_lod, 1);
        {
            std::lock_guard<std::mutex> lock(m);
            release = true;
        }
        cv.notify_all();
        // Joining guarantees that the world lock is free again before the next attempt.
        worker.join();
    }
    // With the lock free, 7 splits into 5 and 2, and the memory grows from level 1 to level 5.
    EXPECT_TRUE(ApplyTerrainDetailLevel(7));
    EXPECT_EQ(G.terrain_lod, 5);
    EXPECT_EQ(G.terrain_lod_extra, 2);
    EXPECT_EQ(G.terrain_level, 5) << "terrain memory sized for the new level";
    ASSERT_FALSE(ui.progress.empty());
    EXPECT_EQ(ui.progress.back(), "|Reallocating memory ...");
    // The progress display has to be taken down again once the reallocation is done.
    EXPECT_FALSE(ui.progressVisible);
}

// ---- The windows ----

TEST_F(SceneDialogs, EveryDialogTogglesAndClearsItsBitOnClose)
{
    testsupport::OffscreenQtApp();
    struct Entry {
        std::unique_ptr<CModelessDialog> dialog;
        int bit;
    };
    std::vector<Entry> dialogs;
    dialogs.push_back({std::make_unique<CTerrainDetailDlg>(), kShownTerrainDetail});
    dialogs.push_back({std::make_unique<CExaggerationDlg>(), kShownExaggeration});
    dialogs.push_back({std::make_unique<CLightingDlg>(), kShownLighting});
    dialogs.push_back({std::make_unique<CVisibilityDlg>(), kShownVisibility});
    dialogs.push_back({std::make_unique<CClipNearDlg>(), kShownClipNear});
    dialogs.push_back({std::make_unique<CObjectScaleDlg>(), kShownObjectScale});

    uint32_t shown = 0;
    for (Entry& e : dialogs) {
        CModelessDialog& d = *e.dialog;
        const int bit = e.bit;
        // The bit is captured by value and the shared mask by reference, so each dialog clears its
        // own bit and leaves the others alone.
        d.onClosed = [&shown, bit] { shown &= ~(1u << bit); };
        auto toggle = [&] {
            // ToggleDialog works only through these callbacks: it asks whether a window exists,
            // then destroys it or creates it, and keeps the mask in step.
            ToggleDialog(shown, bit, [&] { return d.HasWindow(); }, [&] { d.DestroyWindow(); }, [&] { d.Create(); });
        };
        toggle();
        EXPECT_TRUE(d.HasWindow()) << bit;
        EXPECT_TRUE(d.Window()->isVisible()) << bit;
        // The whole mask is compared, which works because every dialog leaves it at 0 before the
        // next one opens.
        EXPECT_EQ(shown, 1u << bit);
        toggle();
        EXPECT_FALSE(d.HasWindow()) << bit;
        EXPECT_EQ(shown, 0u);

        // Opens the window a third time, so that the Close button rather than the toggle takes it
        // away. Here onClosed has to clear the bit.
        toggle();
        d.Control<QPushButton>(kIdcClose)->click();
        EXPECT_FALSE(d.HasWindow()) << bit;
        EXPECT_EQ(shown, 0u) << "the dialog's own close clears its bit";
    }
    // Handles events left over from the closed windows while the dialog objects still exist.
    testsupport::PumpEvents(5);
}

TEST_F(SceneDialogs, SliderWindowsShowGAndWriteIt)
{
    testsupport::OffscreenQtApp();
    G.height_exaggeration = 2;
    G.visibility = 10;
    G.object_scale = 1.0;

    CExaggerationDlg exaggeration;
    ASSERT_TRUE(exaggeration.Create());
    EXPECT_EQ(exaggeration.Control<QSlider>(kIdcExaggeration)->value(), 3);
    EXPECT_EQ(exaggeration.Control<QLabel>(kIdcExaggerationValue)->text(), "2");
    // setValue on a new position emits the same change signal as a drag, so it passes through the
    // dialog's own handler to G and the label.
    exaggeration.Control<QSlider>(kIdcExaggeration)->setValue(1);
    EXPECT_EQ(G.height_exaggeration, 4);
    EXPECT_EQ(exaggeration.Control<QLabel>(kIdcExaggerationValue)->text(), "4");

    CVisibilityDlg visibility;
    ASSERT_TRUE(visibility.Create());
    EXPECT_EQ(visibility.Control<QSlider>(kIdcVisibility)->value(), 190);
    visibility.Control<QSlider>(kIdcVisibility)->setValue(150);
    EXPECT_EQ(G.visibility, 50);
    EXPECT_EQ(visibility.Control<QLabel>(kIdcVisibilityValue)->text(), "50");

    CObjectScaleDlg scale;
    ASSERT_TRUE(scale.Create());
    EXPECT_EQ(scale.Control<QSlider>(kIdcObjectScale)->value(), 99);
    EXPECT_EQ(scale.Control<QLabel>(kIdcObjectScaleValue)->text(), "1");
    // Position 90 writes 100 - 90 = 10.
    scale.Control<QSlider>(kIdcObjectScale)->setValue(90);
    EXPECT_EQ(G.object_scale, 10.0);
    EXPECT_EQ(scale.Control<QLabel>(kIdcObjectScaleValue)->text(), "10");
}

TEST_F(SceneDialogs, LightingWindow)
{
    testsupport::OffscreenQtApp();
    // Both the range and the fourth component start out wrong, so the window has to correct G
    // before it places its sliders.
    G.light_position[0] = 2.0f;
    G.light_position[3] = 1.0f;
    G.ambient_scale = 30;
    G.ambient_light[0] = G.ambient_light[1] = G.ambient_light[2] = 1.0f;
    CLightingDlg dlg;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(G.light_position[0], 1.0f) << "opening clamps the light position";
    EXPECT_EQ(G.light_position[3], 0.0f);
    EXPECT_EQ(dlg.Control<QSlider>(kIdcLightX)->value(), -100);
    EXPECT_EQ(dlg.Control<QLabel>(kIdcLightXValue)->text(), "100");
    EXPECT_EQ(dlg.Control<QSlider>(kIdcAmbient)->value(), -30);
    EXPECT_EQ(dlg.Control<QLabel>(kIdcAmbientValue)->text(), "30");
    EXPECT_EQ(dlg.SwatchColor(), 0xFFFFFFu);

    // The sign turns around: position 50 stores -0.5 and reads -50.
    dlg.Control<QSlider>(kIdcLightZ)->setValue(50);
    EXPECT_FLOAT_EQ(G.light_position[2], -0.5f);
    EXPECT_EQ(dlg.Control<QLabel>(kIdcLightZValue)->text(), "-50");

    // The chooser opens on the current colour; Cancel changes nothing, OK sets it.
    uint32_t offered = 0;
    bool accept = false;
    // The callback overwrites the colour on both runs, so on the refused run only its return value
    // can keep the new colour out of G.
    dlg.chooseColor = [&](uint32_t& c) {
        offered = c;
        c = 0x000080;
        return accept;
    };
    dlg.Control<QPushButton>(kIdcLightColor)->click();
    EXPECT_EQ(offered, 0xFFFFFFu);
    EXPECT_EQ(G.ambient_light[2], 1.0f);
    accept = true;
    dlg.Control<QPushButton>(kIdcLightColor)->click();
    // 0x000080 has its 128 in the lowest byte, which is red.
    EXPECT_FLOAT_EQ(G.ambient_light[0], 128 / 256.0f);
    EXPECT_FLOAT_EQ(G.ambient_light[2], 0.0f);
    EXPECT_EQ(dlg.SwatchColor(), 0x000080u);
    QLineEdit* swatch = dlg.Control<QLineEdit>(kIdcSwatch);
    // Grabbing the widget checks what is really painted, not just the stored colour. The centre
    // pixel must be dark red, which would fail if red and blue were swapped.
    const QImage painted = swatch->grab().toImage();
    EXPECT_EQ(painted.pixelColor(painted.width() / 2, painted.height() / 2), QColor(128, 0, 0));
}

TEST_F(SceneDialogs, ClipNearWindow)
{
    testsupport::OffscreenQtApp();
    G.near_plane = 10.0 * kNearPlanePerFoot;
    G.near_plane_auto = 1;
    CClipNearDlg dlg;
    ASSERT_TRUE(dlg.Create());
    EXPECT_TRUE(dlg.Control<QCheckBox>(kIdcClipAutomatic)->isChecked());
    EXPECT_FALSE(dlg.Control<QSlider>(kIdcClipSlider)->isEnabled());
    EXPECT_FALSE(dlg.Control<QLineEdit>(kIdcClipEdit)->isEnabled());

    // The cameras moved the plane while it was automatic; unchecking shows where it is now.
    G.near_plane = 100.0 * kNearPlanePerFoot;
    dlg.Control<QCheckBox>(kIdcClipAutomatic)->click();
    EXPECT_EQ(G.near_plane_auto, 0);
    EXPECT_TRUE(dlg.Control<QSlider>(kIdcClipSlider)->isEnabled());
    EXPECT_EQ(dlg.Control<QLineEdit>(kIdcClipEdit)->text(), "100");
    EXPECT_EQ(dlg.Control<QSlider>(kIdcClipSlider)->value(), ClipNearPosition(100.0));

    QLineEdit* edit = dlg.Control<QLineEdit>(kIdcClipEdit);
    edit->setText(QStringLiteral("100000"));
    // In Qt, setText does not signal that editing has finished, so the handler is called directly.
    dlg.OnEditTaken();
    EXPECT_EQ(edit->text(), "79200");
    EXPECT_DOUBLE_EQ(G.near_plane, 79200 * kNearPlanePerFoot);
    // 79200 ft is beyond the slider's top, so the slider stops at 0. The plane keeps the full
    // 79200, which shows that placing the slider does not write its own value back.
    EXPECT_EQ(dlg.Control<QSlider>(kIdcClipSlider)->value(), 0);

    dlg.Control<QSlider>(kIdcClipSlider)->setValue(kClipNearSteps);
    EXPECT_EQ(edit->text(), "0.1");
    EXPECT_DOUBLE_EQ(G.near_plane, 0.1 * kNearPlanePerFoot);
}

TEST_F(SceneDialogs, TerrainDetailWindow)
{
    testsupport::OffscreenQtApp();
    FakeUiPort ui;
    FakeUiPort::Installed installed{ui};
    G.terrain_lod = 2;
    // The check box shows the opposite of this flag: hidden terrain leaves it unchecked.
    G.terrain_hidden = 1;
    G.blending = 5;
    zephro_terrain_init();

    CTerrainDetailDlg dlg;
    int askedLevel = -1;
    float askedMegabytes = 0;
    bool proceed = false;
    // Takes the place of the modal warning and records what would be asked. proceed is captured by
    // reference, so the answer can change between clicks.
    dlg.confirmLevel = [&](int level, float megabytes) {
        askedLevel = level;
        askedMegabytes = megabytes;
        return proceed;
    };
    int glCalls = 0;
    // Only counts and never runs the function it is given, so the test needs no view or GL
    // context.
    dlg.inViewContext = [&](const std::function<void()>&) { ++glCalls; };

    // A run started before the window opened: the levels stay locked.
    dlg.EnableDetailLevels(0);
    ASSERT_TRUE(dlg.Create());
    // The buttons for levels 0 to 10 have consecutive ids starting at kIdcLevel0.
    auto level = [&](int k) { return dlg.Control<QPushButton>(kIdcLevel0 + k); };
    for (int k = 0; k <= 10; ++k) {
        EXPECT_FALSE(level(k)->isEnabled()) << k;
        EXPECT_EQ(level(k)->isChecked(), k == 2) << k;
    }
    EXPECT_FALSE(dlg.Control<QCheckBox>(kIdcVisibleTerrain)->isChecked());
    EXPECT_EQ(dlg.Control<QLabel>(kIdcBlendingValue)->text(), "5");
    dlg.EnableDetailLevels(1);
    EXPECT_TRUE(level(8)->isEnabled());

    // Cancelled warning: nothing changes and the old level is checked again.
    level(8)->click();
    EXPECT_EQ(askedLevel, 8);
    // The warning names the chosen level 8, but its memory figure is that of level 5, where the
    // tile size stops growing.
    EXPECT_FLOAT_EQ(askedMegabytes, TerrainMemoryMegabytes(5));
    EXPECT_EQ(G.terrain_lod, 2);
    EXPECT_EQ(G.terrain_level, 2);
    // The click moves the check mark before the question is answered, so a refusal has to move it
    // back to level 2.
    EXPECT_FALSE(level(8)->isChecked());
    EXPECT_TRUE(level(2)->isChecked());

    proceed = true;
    level(8)->click();
    EXPECT_EQ(G.terrain_lod, 5);
    EXPECT_EQ(G.terrain_lod_extra, 3);
    EXPECT_TRUE(level(8)->isChecked());
    EXPECT_FALSE(level(2)->isChecked());

    dlg.Control<QCheckBox>(kIdcVisibleTerrain)->click();
    EXPECT_EQ(G.terrain_hidden, 0);
    // Both settings are on by default, so one click on each turns it off.
    dlg.Control<QCheckBox>(kIdcSmoothShading)->click();
    dlg.Control<QCheckBox>(kIdcSolidGeometry)->click();
    EXPECT_EQ(G.smooth_shading, 0);
    EXPECT_EQ(G.solid_terrain, 0);
    EXPECT_EQ(glCalls, 2) << "shading and polygon mode change in the view's context at once";

    G.lod_table_pending = 0;
    dlg.Control<QSlider>(kIdcBlending)->setValue(8);
    EXPECT_EQ(G.blending, 8);
    EXPECT_EQ(G.lod_table_pending, 1);
    EXPECT_EQ(dlg.Control<QLabel>(kIdcBlendingValue)->text(), "8");
}

TEST_F(SceneDialogs, MemoryWarningAnswers)
{
    testsupport::OffscreenQtApp();
    struct Case {
        const char* press;  // button text, or "" for Escape
        int result;
    };
    for (const Case& c : {Case{"Proceed", 1}, Case{"Cancel", 0}, Case{"", 0}}) {
        // A new dialog for each answer, so no result is carried over from an earlier run.
        CTerrainMemoryDlg warning(8, 21.23456f);
        // The child widgets are named after their control numbers.
        EXPECT_EQ(warning.findChild<QLabel*>(QStringLiteral("1196"))->text(), "8");
        // The memory figure is shown with two decimals.
        EXPECT_EQ(warning.findChild<QLabel*>(QStringLiteral("1197"))->text(), "21.23");
        const std::string press = c.press;
        // Queued before Run, which blocks until the dialog is answered; the event loop inside it
        // delivers the press.
        QTimer::singleShot(0, &warning, [&warning, press] {
            if (press.empty()) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(&warning, &escape);
                return;
            }
            for (QPushButton* b : warning.findChildren<QPushButton*>())
                if (b->text().toStdString() == press) b->click();
        });
        // Escape has to give the same 0 as Cancel, so dismissing the warning never counts as
        // consent.
        EXPECT_EQ(warning.Run(), c.result) << c.press;
    }
}
