// The camera adjustment dialog: the slider rules against G, and the dialog window on the
// offscreen Qt platform.
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>

#include "scene/Cameras.h"
#include "shell/dialogs/PositionAdjustDlg.h"
#include "shell/dialogs/PositionAdjustModel.h"
#include "support/OffscreenQtApp.h"
#include "support/TickHoldsTheLock.h"
#include "world/Craft.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"

namespace {

constexpr double kRad = 0.017453292;

class PositionAdjust : public ::testing::Test {
protected:
    void SetUp() override
    {
        zephro_global_clear();
        zephro_init_defaults();
        zephro_camera_state_reset();
        G.view_width = 800;
        G.view_height = 600;
        G.hud_cursor_x = 400;
        G.hud_cursor_y = 300;
    }
};

// Axis value the sliders give back after a refresh placed them (moving the fine slider to where
// it already sits runs the scroll formula on the remembered pair).
int ValueBack(int fineId, const PositionAdjustState& s)
{
    AxisPositions m = s.remembered;
    const int slot = fineId == kIdcXFine ? kXFine : fineId == kIdcYFine ? kYFine : kZFine;
    return PositionAdjustScroll(fineId, m[slot], m);
}

}  // namespace

TEST_F(PositionAdjust, RefreshPlacesTheSlidersSoTheyGiveTheValueBack)
{
    struct Case {
        int cameraType;
        int fineId;
        double set;  // degrees, feet or tower offset in feet
        int shown;
    };
    const Case cases[] = {
        {3, kIdcXFine, 45, 45},       {3, kIdcXFine, -30, 330},   {2, kIdcXFine, 725, 5},
        {3, kIdcYFine, 150, 150},     {3, kIdcYFine, 1234, 1234}, {3, kIdcZFine, 45, 45},
        {3, kIdcZFine, -85, -85},     {3, kIdcZFine, -90, -90},   {3, kIdcZFine, 90, 90},
        {1, kIdcYFine, 150, 150},     {1, kIdcYFine, 2000, 2000}, {4, kIdcXFine, -1500, -1500},
        {4, kIdcXFine, -1, -1},       {4, kIdcYFine, 250, 250},   {4, kIdcZFine, 1000, 1000},
        {4, kIdcZFine, 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        G.camera_type = c.cameraType;
        G.tower_init[0] = 5000000;
        G.tower_init[1] = 6000000;
        G.tower_init[2] = 1000;
        const double tower = c.set * kUnitsPerFoot + (c.set < 0 ? -1.0 : 1.0);
        switch (c.fineId) {
        case kIdcXFine:
            if (c.cameraType == 4) G.tower_x = G.tower_init[0] + static_cast<int>(tower);
            else (c.cameraType == 2 ? G.orbit_azimuth_set : G.orbit_azimuth) = (c.set + (c.set < 0 ? -0.5 : 0.5)) * kRad;
            break;
        case kIdcYFine:
            if (c.cameraType == 4) G.tower_y = G.tower_init[1] + static_cast<int>(tower);
            else if (c.cameraType == 1) G.chase_distance = static_cast<int>(c.set * kUnitsPerFoot + 1);
            else G.orbit_distance = c.set * kUnitsPerFoot + 1;
            break;
        default:
            if (c.cameraType == 4) G.tower_z = G.tower_init[2] + static_cast<int>(tower);
            else G.orbit_elevation = (c.set + (c.set < 0 ? -0.5 : 0.5)) * kRad;
            break;
        }
        const PositionAdjustState s = PositionAdjustRefresh(CameraPageOf(c.cameraType));
        const int shown = c.fineId == kIdcXFine ? s.xValue : c.fineId == kIdcYFine ? s.yValue : s.zValue;
        EXPECT_EQ(shown, c.shown) << c.cameraType << " " << c.fineId << " " << c.set;
        EXPECT_EQ(ValueBack(c.fineId, s), c.shown) << c.cameraType << " " << c.fineId << " " << c.set;
    }
}

TEST_F(PositionAdjust, OrbitAzimuthAndElevationLimits)
{
    G.camera_type = 3;
    G.orbit_azimuth = -30.5 * kRad;
    PositionAdjustState s = PositionAdjustRefresh(CameraPage::Orbitview);
    EXPECT_EQ(s.xValue, 330);
    EXPECT_EQ(s.xCoarse.position, 2);
    EXPECT_EQ(s.xFine.position, 10);

    G.orbit_azimuth = 360.5 * kRad;
    s = PositionAdjustRefresh(CameraPage::Orbitview);
    EXPECT_EQ(s.xValue, 360);
    EXPECT_EQ(s.xCoarse.position, 0);
    EXPECT_EQ(s.xFine.position, 10);

    G.orbit_elevation = -120 * kRad;
    s = PositionAdjustRefresh(CameraPage::Orbitview);
    EXPECT_EQ(s.zValue, -90);
    EXPECT_EQ(s.zCoarse.position, 9);
}

TEST_F(PositionAdjust, ScrollWritesTheCameraThatTheCameraTypeNames)
{
    AxisPositions m{};
    // Orbitview, varying azimuth: the azimuth the orbit eases back to.
    G.camera_type = 2;
    G.orbit_azimuth = 1.0;
    m[kXFine] = 0;
    EXPECT_EQ(PositionAdjustScroll(kIdcXCoarse, 10, m), 260);  // 10 * 25 - 0 + 10
    EXPECT_NEAR(G.orbit_azimuth_set, 260 * kRad, 1e-9);
    EXPECT_EQ(G.orbit_azimuth, 1.0);
    EXPECT_NEAR(zephro_camera_state().saved_azimuth, 1.0 / kRad, 1e-6) << "the copy is of the azimuth in use";

    // Orbit distance in feet into height units; the playback camera's copy follows.
    G.camera_type = 3;
    m[kYFine] = 100;
    EXPECT_EQ(PositionAdjustScroll(kIdcYCoarse, 999, m), 100);
    EXPECT_NEAR(G.orbit_distance, 100 * kUnitsPerFoot, 1e-9);
    EXPECT_NEAR(zephro_camera_state().saved_distance, 100.0, 1e-9);

    // The elevation's coarse term stops at -9: no lower than -90 degrees plus the fine part.
    m[kZFine] = 10;
    EXPECT_EQ(PositionAdjustScroll(kIdcZCoarse, 9, m), -90);
    EXPECT_NEAR(G.orbit_elevation, -90 * kRad, 1e-9);

    // Trailview: truncated height units.
    G.camera_type = 1;
    m[kYFine] = 50;
    EXPECT_EQ(PositionAdjustScroll(kIdcYCoarse, 99, m), 150);
    EXPECT_EQ(G.chase_distance, static_cast<int>(150 * kUnitsPerFoot));

    // Pylonview: offsets from the tower base.
    G.camera_type = 4;
    G.tower_init[0] = 1000000;
    m[kXFine] = 1000;
    EXPECT_EQ(PositionAdjustScroll(kIdcXCoarse, 2, m), -2000);
    EXPECT_EQ(G.tower_x, static_cast<int>(1000000 - 2000 * kUnitsPerFoot));

    // Page Helmview but an Orbitview camera: the sliders of a disabled group write nothing.
    G.camera_type = 0;
    const double distance = G.orbit_distance;
    const int32_t tower = G.tower_x;
    for (int id : {kIdcXCoarse, kIdcYFine, kIdcZCoarse}) EXPECT_EQ(PositionAdjustScroll(id, 3, m), 0);
    EXPECT_EQ(G.orbit_distance, distance);
    EXPECT_EQ(G.tower_x, tower);
}

TEST_F(PositionAdjust, ZoomAndHeadSliders)
{
    AxisPositions m{};
    struct Case {
        int cameraType, position, shown;
    };
    for (const Case& c : {Case{0, 40, 60}, Case{0, 120, 0}, Case{1, 4, 6}, Case{4, 25, 75}, Case{3, 10, 0}}) {
        SetUp();
        G.camera_type = c.cameraType;
        EXPECT_EQ(PositionAdjustScroll(kIdcZoom, c.position, m), c.shown) << c.cameraType;
        if (c.cameraType == 0) { EXPECT_EQ(G.zoom_steps, c.shown * 50); }
        if (c.cameraType == 1) { EXPECT_EQ(G.chase_gain, c.shown); }
        if (c.cameraType == 4) { EXPECT_DOUBLE_EQ(G.tower_zoom, c.shown / 100.0); }
        if (c.cameraType == 3) { EXPECT_EQ(G.zoom_steps, 0); }
    }

    // The pilot-eye offset reads back on the same scale it was set with.
    G.camera_type = 0;
    G.zoom_steps = 1230;
    PositionAdjustState s = PositionAdjustRefresh(CameraPage::Helmview);
    EXPECT_EQ(s.zoomValue, 24);
    EXPECT_EQ(PositionAdjustScroll(kIdcZoom, s.zoom.position, m), 24);

    // Head: 30 degrees up and 90 degrees right of the centre, and back.
    EXPECT_EQ(PositionAdjustScroll(kIdcHeadVert, -30, m), 30);
    EXPECT_EQ(G.hud_cursor_y, 120 * 600 / 180);
    EXPECT_EQ(PositionAdjustScroll(kIdcHeadHoriz, -90, m), 90);
    EXPECT_EQ(G.hud_cursor_x, 270 * 800 / 360);
    s = PositionAdjustRefresh(CameraPage::Helmview);
    EXPECT_EQ(s.vert.position, -30);
    EXPECT_EQ(s.vertValue, 30);
    EXPECT_EQ(s.horiz.position, -90);
    EXPECT_EQ(s.horizValue, 90);

    // A view without size counts as one pixel.
    G.view_width = G.view_height = 0;
    s = PositionAdjustRefresh(CameraPage::Helmview);
    EXPECT_EQ(s.horiz.position, -180);
}

TEST_F(PositionAdjust, GroupsByPage)
{
    struct Case {
        CameraPage page;
        PageGroups groups;
    };
    for (const Case& c : {Case{CameraPage::Helmview, {false, false, false, true, true, false}},
                          Case{CameraPage::Orbitview, {true, true, true, false, true, false}},
                          Case{CameraPage::Trailview, {false, true, false, true, true, false}},
                          Case{CameraPage::Pylonview, {true, true, true, true, true, true}}}) {
        const PageGroups g = PositionAdjustGroups(c.page);
        EXPECT_EQ(std::tie(g.x, g.y, g.z, g.zoom, g.head, g.reset),
                  std::tie(c.groups.x, c.groups.y, c.groups.z, c.groups.zoom, c.groups.head, c.groups.reset));
    }
    EXPECT_EQ(CameraPageOf(7), CameraPage::Helmview);
}

// ---- The window ----

TEST_F(PositionAdjust, WindowFollowsGAndWritesIt)
{
    testsupport::OffscreenQtApp();
    G.camera_type = 3;
    G.orbit_distance = 150 * kUnitsPerFoot + 1;
    CPositionAdjustDlg dlg;
    dlg.SelectTrailview();  // no window yet: only the page changes
    EXPECT_EQ(dlg.Page(), CameraPage::Trailview);
    EXPECT_EQ(dlg.Control<QSlider>(kIdcYCoarse), nullptr);

    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.Page(), CameraPage::Orbitview) << "the page follows the camera type on opening";
    EXPECT_FALSE(dlg.Control<QSlider>(kIdcZoom)->isEnabled());
    EXPECT_TRUE(dlg.Control<QSlider>(kIdcXCoarse)->isEnabled());
    EXPECT_FALSE(dlg.Control<QPushButton>(kIdcResetPylok)->isEnabled());
    EXPECT_EQ(dlg.Control<QLabel>(kIdcYValue)->text(), "150");
    EXPECT_EQ(dlg.Control<QSlider>(kIdcYCoarse)->value(), 999);
    EXPECT_EQ(dlg.Control<QSlider>(kIdcYFine)->value(), 50);
    EXPECT_NEAR(G.orbit_distance, 150 * kUnitsPerFoot + 1, 1e-9) << "placing the sliders writes nothing";

    // The user moves the fine slider: G and the label follow at once.
    dlg.Control<QSlider>(kIdcYFine)->setValue(0);
    EXPECT_EQ(dlg.Control<QLabel>(kIdcYValue)->text(), "200");
    EXPECT_NEAR(G.orbit_distance, 200 * kUnitsPerFoot, 1e-9);

    // A camera step elsewhere, then the view's refresh.
    zephro_orbit_farther();
    dlg.Refresh();
    const int feet = static_cast<int>(static_cast<int>(G.orbit_distance) / kUnitsPerFoot);
    EXPECT_GT(feet, 200);
    EXPECT_EQ(dlg.Control<QLabel>(kIdcYValue)->text(), QString::number(feet));

    // The view's camera commands select the page while the dialog is open.
    G.camera_type = 1;
    G.chase_gain = 4;
    dlg.SelectTrailview();
    EXPECT_EQ(dlg.Control<QLabel>(kIdcZoomName)->text(), "W Gain");
    EXPECT_EQ(dlg.Control<QSlider>(kIdcZoom)->value(), 6);
    EXPECT_FALSE(dlg.Control<QSlider>(kIdcXCoarse)->isEnabled());
    dlg.SelectOrbitview();
    EXPECT_EQ(dlg.Control<QLabel>(kIdcZoomName)->text(), "Zoom");
}

// The dynamics tick moves the cameras under the world lock: while it holds the lock, the window
// neither writes a camera nor reads one, and does both, in order, once the lock is free.
TEST_F(PositionAdjust, TheWindowWaitsForTheWorldWithoutBlocking)
{
    testsupport::OffscreenQtApp();
    G.camera_type = 3;
    G.orbit_distance = 150 * kUnitsPerFoot + 1;
    CPositionAdjustDlg dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_EQ(dlg.Control<QLabel>(kIdcYValue)->text(), "150");

    auto tick = std::make_unique<testsupport::TickHoldsTheLock>();
    dlg.Control<QSlider>(kIdcYFine)->setValue(0);    // 200 ft
    dlg.Control<QSlider>(kIdcYFine)->setValue(20);   // then 180 ft
    EXPECT_EQ(dlg.Control<QLabel>(kIdcYValue)->text().toStdString(), "150");
    testsupport::PumpEvents(20);
    EXPECT_NEAR(G.orbit_distance, 150 * kUnitsPerFoot + 1, 1e-9) << "written while the tick held the world";
    tick.reset();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return dlg.Control<QLabel>(kIdcYValue)->text() == "180"; }, 10000));
    EXPECT_NEAR(G.orbit_distance, 180 * kUnitsPerFoot, 1e-9);

    // A camera step of the tick, then the view's refresh while the tick holds the world again.
    zephro_orbit_farther();
    const int feet = static_cast<int>(static_cast<int>(G.orbit_distance) / kUnitsPerFoot);
    tick = std::make_unique<testsupport::TickHoldsTheLock>();
    dlg.Refresh();
    EXPECT_EQ(dlg.Control<QLabel>(kIdcYValue)->text().toStdString(), "180") << "read while the tick held the world";
    tick.reset();
    EXPECT_TRUE(testsupport::PumpUntil([&] { return dlg.Control<QLabel>(kIdcYValue)->text() == QString::number(feet); },
                                       10000));

    // "Reset Pylok" moves the tower base to the viewed craft: a walk of the craft records.
    craft viewed{};
    viewed.Ipos_X = 1000, viewed.Ipos_Y = 2000, viewed.Ipos_Z = 3000;
    G.view_craft = &viewed;
    G.camera_type = 4;
    tick = std::make_unique<testsupport::TickHoldsTheLock>();
    dlg.OnResetPylok();
    EXPECT_NE(G.tower_init[0], 1000) << "the tower moved while the tick held the world";
    tick.reset();
    EXPECT_TRUE(testsupport::PumpUntil([] { return G.tower_init[0] == 1000; }, 10000));
    EXPECT_EQ(dlg.Page(), CameraPage::Pylonview);
    G.view_craft = nullptr;
}

TEST_F(PositionAdjust, ResetPylokWithoutViewedCraftOnlyRefreshes)
{
    testsupport::OffscreenQtApp();
    G.camera_type = 4;
    G.tower_init[0] = 100, G.tower_init[1] = 200, G.tower_init[2] = 300;
    G.tower_x = 5000, G.tower_y = 6000, G.tower_z = 7000;
    G.tower_zoom = 0.5;
    G.view_craft = nullptr;
    CPositionAdjustDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.SelectHelmview();
    dlg.Control<QPushButton>(kIdcResetPylok)->setEnabled(true);
    dlg.Control<QPushButton>(kIdcResetPylok)->click();
    EXPECT_EQ(dlg.Page(), CameraPage::Pylonview);
    EXPECT_EQ(G.tower_init[0], 100);
    EXPECT_EQ(G.tower_x, 5000);
    EXPECT_EQ(G.tower_zoom, 0.5);
    EXPECT_EQ(dlg.Control<QLabel>(kIdcZoomValue)->text(), "50");
}

TEST_F(PositionAdjust, CloseRunsTheCloseHandlingAndEscapeOnlyHides)
{
    testsupport::OffscreenQtApp();
    CPositionAdjustDlg dlg;
    int closed = 0;
    dlg.onClosed = [&] { ++closed; };

    // "Close" button and the close box both clear the view's bit and take the window away.
    ASSERT_TRUE(dlg.Create());
    dlg.Control<QPushButton>(1)->click();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(dlg.HasWindow());
    ASSERT_TRUE(dlg.Create());
    dlg.Window()->close();
    EXPECT_EQ(closed, 2);
    EXPECT_FALSE(dlg.HasWindow());
    testsupport::PumpEvents(5);

    // Escape hides the window without the close handling; the view's next toggle destroys it.
    ASSERT_TRUE(dlg.Create());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(dlg.Window(), &escape);
    EXPECT_TRUE(dlg.HasWindow());
    EXPECT_FALSE(dlg.Window()->isVisible());
    EXPECT_EQ(closed, 2);
    dlg.DestroyWindow();
    EXPECT_FALSE(dlg.HasWindow());
    EXPECT_EQ(closed, 2) << "the view's own toggle is no user close";
}
