/*
 * Translates camera values in G into slider settings and slider movements back into G, with
 * degrees and feet on the dialog's side. PositionAdjustRefresh picks the values by page, while
 * PositionAdjustScroll picks the target by G.camera_type. The AxisRule constants serve both ways:
 * PlaceAxis splits a value into coarse and fine, and AxisValue joins them again. A scroll reports
 * one slider only, so the caller has to hand back the remembered positions of the last refresh. No
 * lock is taken here; the caller must hold the world lock.
 */
#include "shell/dialogs/PositionAdjustModel.h"

#include <algorithm>
#include <cstdint>

#include "platform/WorldUnits.h"
#include "scene/Cameras.h"
#include "world/GlobalState.h"

namespace {

constexpr double kRadiansPerDegree = 0.017453292;

// One axis of one camera: step N, origin A and the lowest value (A - coarse) may take.
struct AxisRule {
    int step;
    int origin;
    int lowest;
};

// For orbit X, both sliders at 0 give 10 * 35 - 0 + 10 = 360, and coarse 35 with fine 10 gives 0 -
// 10 + 10 = 0.
constexpr AxisRule kOrbitX{10, 35, 0}, kOrbitY{100, 1000, 0}, kOrbitZ{10, 0, -9};
constexpr AxisRule kTrailY{100, 100, 0};
constexpr AxisRule kPylonX{1000, 0, -500}, kPylonY{1000, 0, -500}, kPylonZ{1000, 1000, 0};

int Truncate(double value) { return platform::WrapToInt32(value); }

int AxisValue(const AxisRule& rule, int coarse, int fine)
{
    // Worked in 64 bits so that neither the subtraction nor the product below can overflow. Orbit
    // X with coarse 17 and fine 5 has 18 steps, hence 180 - 5 + 10 = 185.
    const int64_t steps = std::max<int64_t>(rule.lowest, int64_t{rule.origin} - coarse);
    const int64_t value = rule.step * steps - fine + rule.step;
    return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Places the coarse and fine sliders of an axis for value V. Floor division keeps the fine
// slider in 0..N for negative values too, so the scroll formula gives V back whenever the coarse
// slider's range reaches it.
void PlaceAxis(int value, const AxisRule& rule, int coarseMin, int coarseMax, SliderSetting& coarse,
               SliderSetting& fine, int& rememberedCoarse, int& rememberedFine)
{
    const int64_t v = value, n = rule.step;
    int64_t q = v / n;
    // C++ division rounds towards zero, so a negative value with a remainder needs one step less.
    // With step 10, -5 gives q = -1 and r = 5; on orbit Z that is coarse 1 and fine 5, which read
    // back as -10 - 5 + 10 = -5.
    if (v % n != 0 && v < 0) --q;
    const int64_t r = v - q * n;
    // For 185 on orbit X, q is 18 and r is 5, so coarse is 35 - 18 = 17 and fine is 10 - 5 = 5.
    // The clamp comes before the narrowing to int.
    coarse = {coarseMin, coarseMax, static_cast<int>(std::clamp<int64_t>(rule.origin - q, coarseMin, coarseMax))};
    fine = {0, rule.step, static_cast<int>(n - r)};
    // Stores the clamped position, the one the slider really shows, so the next scroll starts from
    // what the user sees.
    rememberedCoarse = coarse.position;
    rememberedFine = fine.position;
}

// Parks the sliders of an axis the page does not use.
void Idle(SliderSetting& coarse, SliderSetting& fine)
{
    coarse = {0, 1, 0};
    fine = {0, 1, 0};
}

int OrbitAzimuthDegrees()
{
    // Type 2 has its own azimuth field; PositionAdjustScroll makes the same choice when it writes.
    int v = Truncate((G.camera_type == 2 ? G.orbit_azimuth_set : G.orbit_azimuth) / kRadiansPerDegree);
    // Into 0..360 by whole turns; 360 itself stays, so a full turn still shows as 360.
    if (v > 360) v = (v - 1) % 360 + 1;
    // The remainder keeps the sign of v, so -370 gives -10 and then 350. Whole negative turns are
    // caught first and give 0.
    if (v < 0) v = v % 360 == 0 ? 0 : v % 360 + 360;
    return v;
}

int TowerOffsetFeet(int32_t position, int32_t base)
{
    // Subtracted as doubles because the difference of two int32 coordinates may not fit in an
    // int32.
    return Truncate((static_cast<double>(position) - static_cast<double>(base)) / kUnitsPerFoot);
}

}  // namespace

CameraPage CameraPageOf(int cameraType)
{
    switch (cameraType) {
    case 1: return CameraPage::Trailview;
    case 2:
    case 3: return CameraPage::Orbitview;
    case 4: return CameraPage::Pylonview;
    default: return CameraPage::Helmview;
    }
}

PageGroups PositionAdjustGroups(CameraPage page)
{
    // The flags are positional, in the order x, y, z, zoom, head, reset.
    switch (page) {
    case CameraPage::Orbitview: return {true, true, true, false, true, false};
    case CameraPage::Trailview: return {false, true, false, true, true, false};
    case CameraPage::Pylonview: return {true, true, true, true, true, true};
    case CameraPage::Helmview:
    default: return {false, false, false, true, true, false};
    }
}

PositionAdjustState PositionAdjustRefresh(CameraPage page)
{
    PositionAdjustState s;
    s.groups = PositionAdjustGroups(page);

    // A view without a size yet counts as one pixel, which avoids a division by zero.
    const int64_t width = G.view_width == 0 ? 1 : G.view_width;
    const int64_t height = G.view_height == 0 ? 1 : G.view_height;
    // The view width spans 360 degrees. With width 1600 and cursor 1200, h is 270, so the slider
    // stands at -90 and the label shows 90. The wide clamp keeps the later subtractions within
    // int.
    const int h = static_cast<int>(std::clamp<int64_t>(int64_t{G.hud_cursor_x} * 360 / width, -100000, 100000));
    const int v = static_cast<int>(std::clamp<int64_t>(int64_t{G.hud_cursor_y} * 180 / height, -100000, 100000));
    s.horiz = {-180, 180, std::clamp(180 - h, -180, 180)};
    s.horizValue = h - 180;
    s.vert = {-180, 180, std::clamp(90 - v, -90, 180)};
    s.vertValue = v - 90;

    AxisPositions& m = s.remembered;
    m.fill(0);
    Idle(s.xCoarse, s.xFine);
    Idle(s.yCoarse, s.yFine);
    Idle(s.zCoarse, s.zFine);
    s.zoom = {0, 1, 0};
    s.zoomName = "Zoom";

    switch (page) {
    case CameraPage::Helmview: {
        // One scale both ways: the slider counts steps of 50 units of the pilot-eye offset.
        const int steps = G.zoom_steps / 50;
        // The slider runs against the value: zoom_steps 1500 is 30 steps, position 70. An offset
        // between two steps is shown as the lower one when positive.
        s.zoom = {0, 100, std::clamp(100 - steps, 0, 100)};
        s.zoomValue = steps;
        break;
    }
    case CameraPage::Orbitview:
        s.xValue = OrbitAzimuthDegrees();
        PlaceAxis(s.xValue, kOrbitX, 0, 35, s.xCoarse, s.xFine, m[kXCoarse], m[kXFine]);
        s.yValue = Truncate(Truncate(G.orbit_distance) / kUnitsPerFoot);
        PlaceAxis(s.yValue, kOrbitY, 0, 1000, s.yCoarse, s.yFine, m[kYCoarse], m[kYFine]);
        // The floor of -90 is the lowest value the sliders reach: coarse 9 and fine 10.
        s.zValue = std::max(-90, Truncate(G.orbit_elevation / kRadiansPerDegree));
        PlaceAxis(s.zValue, kOrbitZ, -9, 9, s.zCoarse, s.zFine, m[kZCoarse], m[kZFine]);
        break;
    case CameraPage::Trailview:
        s.yValue = Truncate(G.chase_distance / kUnitsPerFoot);
        PlaceAxis(s.yValue, kTrailY, 0, 100, s.yCoarse, s.yFine, m[kYCoarse], m[kYFine]);
        // Only the slider is clamped; the label shows the gain as it is. A gain of 3 puts the
        // slider at 7.
        s.zoom = {0, 10, std::clamp(10 - G.chase_gain, 0, 10)};
        s.zoomValue = G.chase_gain;
        s.zoomName = "W Gain";
        break;
    case CameraPage::Pylonview:
        // The tower is shown as an offset from tower_init. 2500 feet gives coarse -2 and fine 500,
        // since 2000 - 500 + 1000 = 2500.
        s.xValue = TowerOffsetFeet(G.tower_x, G.tower_init[0]);
        PlaceAxis(s.xValue, kPylonX, -500, 500, s.xCoarse, s.xFine, m[kXCoarse], m[kXFine]);
        s.yValue = TowerOffsetFeet(G.tower_y, G.tower_init[1]);
        PlaceAxis(s.yValue, kPylonY, -500, 500, s.yCoarse, s.yFine, m[kYCoarse], m[kYFine]);
        s.zValue = TowerOffsetFeet(G.tower_z, G.tower_init[2]);
        PlaceAxis(s.zValue, kPylonZ, 0, 1000, s.zCoarse, s.zFine, m[kZCoarse], m[kZFine]);
        s.zoom = {0, 100, std::max(0, Truncate(100 - G.tower_zoom * 100))};
        s.zoomValue = Truncate(G.tower_zoom * 100);
        break;
    }
    return s;
}

int PositionAdjustValueLabel(int controlId)
{
    switch (controlId) {
    case kIdcXCoarse: case kIdcXFine: return kIdcXValue;
    case kIdcYCoarse: case kIdcYFine: return kIdcYValue;
    case kIdcZCoarse: case kIdcZFine: return kIdcZValue;
    case kIdcZoom: return kIdcZoomValue;
    case kIdcHeadVert: return kIdcVertValue;
    case kIdcHeadHoriz: return kIdcHorizValue;
    default: return 0;
    }
}

int PositionAdjustScroll(int controlId, int position, AxisPositions& m)
{
    const int type = G.camera_type;
    const bool orbit = type == 2 || type == 3;
    switch (controlId) {
    case kIdcXCoarse:
    case kIdcXFine: {
        // Stored before the camera type is tested, so the slot follows the slider even when this
        // camera has no X axis.
        m[controlId == kIdcXCoarse ? kXCoarse : kXFine] = position;
        if (orbit) {
            const int value = AxisValue(kOrbitX, m[kXCoarse], m[kXFine]);
            (type == 2 ? G.orbit_azimuth_set : G.orbit_azimuth) = value * kRadiansPerDegree;
            // The call takes no argument, so the new value has to be in G first; the Y and Z axes
            // keep the same order.
            zephro_orbit_get();
            return value;
        }
        if (type == 4) {
            const int value = AxisValue(kPylonX, m[kXCoarse], m[kXFine]);
            G.tower_x = Truncate(G.tower_init[0] + value * kUnitsPerFoot);
            return value;
        }
        // A camera without this axis leaves G as it was, and the label shows 0.
        return 0;
    }
    case kIdcYCoarse:
    case kIdcYFine: {
        m[controlId == kIdcYCoarse ? kYCoarse : kYFine] = position;
        if (orbit) {
            const int value = AxisValue(kOrbitY, m[kYCoarse], m[kYFine]);
            G.orbit_distance = value * kUnitsPerFoot;
            zephro_orbit_get();
            return value;
        }
        if (type == 1) {
            // With coarse 95 and fine 50 the distance is 500 - 50 + 100 = 550 feet.
            const int value = AxisValue(kTrailY, m[kYCoarse], m[kYFine]);
            G.chase_distance = Truncate(value * kUnitsPerFoot);
            return value;
        }
        if (type == 4) {
            const int value = AxisValue(kPylonY, m[kYCoarse], m[kYFine]);
            G.tower_y = Truncate(G.tower_init[1] + value * kUnitsPerFoot);
            return value;
        }
        return 0;
    }
    case kIdcZCoarse:
    case kIdcZFine: {
        m[controlId == kIdcZCoarse ? kZCoarse : kZFine] = position;
        if (orbit) {
            const int value = AxisValue(kOrbitZ, m[kZCoarse], m[kZFine]);
            G.orbit_elevation = value * kRadiansPerDegree;
            zephro_orbit_get();
            return value;
        }
        if (type == 4) {
            const int value = AxisValue(kPylonZ, m[kZCoarse], m[kZFine]);
            G.tower_z = Truncate(G.tower_init[2] + value * kUnitsPerFoot);
            return value;
        }
        return 0;
    }
    case kIdcZoom: {
        if (type == 0) {
            // Undoes the refresh: position 70 gives 30 steps and an offset of 1500.
            const int steps = std::max(0, 100 - position);
            G.zoom_steps = steps * 50;
            return steps;
        }
        if (type == 1) {
            G.chase_gain = 10 - position;
            return G.chase_gain;
        }
        if (type == 4) {
            const int steps = std::max(0, 100 - position);
            // The divisor is a double; integer division would turn each setting below 100 into 0.
            G.tower_zoom = steps / 100.0;
            return steps;
        }
        return 0;
    }
    case kIdcHeadVert: {
        // With height 900, position 30 gives s = 60, cursor 300 and label -30; a refresh turns 300
        // back into 60 and position 30.
        const int s = 90 - position;
        G.hud_cursor_y = static_cast<int32_t>(int64_t{s} * G.view_height / 180);
        return s - 90;
    }
    case kIdcHeadHoriz: {
        const int s = 180 - position;
        // Multiplied in 64 bits so that a large width cannot overflow before the division.
        G.hud_cursor_x = static_cast<int32_t>(int64_t{s} * G.view_width / 360);
        return s - 180;
    }
    default: return 0;
    }
}
