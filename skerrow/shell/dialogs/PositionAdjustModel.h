#pragma once
// The rules of the "Cam Position Adjust" dialog without a widget: which control groups a camera
// page enables, where every slider sits for the camera values in G, and what a slider movement
// writes back into G. CPositionAdjustDlg binds them to its controls.
//
// An axis value is edited with a coarse and a fine slider of step N:
//     value = N * (A - coarse) - fine + N
// and the refresh places both sliders so that this formula gives the value back.
#include <array>
#include <string>

enum class CameraPage { Helmview, Orbitview, Trailview, Pylonview };

// Control ids of the dialog.
enum PositionAdjustControl : int {
    kIdcResetPylok = 1019,
    kIdcXCoarse = 1020, kIdcYCoarse = 1021, kIdcZCoarse = 1022, kIdcZoom = 1023,
    kIdcHeadVert = 1024, kIdcHeadHoriz = 1025,
    kIdcXFine = 1026, kIdcYFine = 1027, kIdcZFine = 1028,
    kIdcXValue = 1100, kIdcYValue = 1101, kIdcZValue = 1102, kIdcZoomValue = 1103,
    kIdcVertValue = 1104, kIdcHorizValue = 1105,
    kIdcXName = 1326, kIdcYName = 1327, kIdcZName = 1328, kIdcZoomName = 1329,
    kIdcVertName = 1330, kIdcHorizName = 1331,
};

// Remembered slider positions: coarse and fine of the X, Y and Z axes.
enum AxisSlot : int { kXCoarse = 0, kXFine, kYCoarse, kYFine, kZCoarse, kZFine };
using AxisPositions = std::array<int, 6>;

// Page of a camera type (0 Helmview, 1 Trailview, 2 and 3 Orbitview, 4 Pylonview, else Helmview).
CameraPage CameraPageOf(int cameraType);

struct PageGroups {
    bool x, y, z, zoom, head, reset;
};
PageGroups PositionAdjustGroups(CameraPage page);

struct SliderSetting {
    int minimum = 0, maximum = 1, position = 0;
};

// Everything a refresh shows.
struct PositionAdjustState {
    PageGroups groups{};
    SliderSetting xCoarse, xFine, yCoarse, yFine, zCoarse, zFine, zoom, vert, horiz;
    int xValue = 0, yValue = 0, zValue = 0, zoomValue = 0, vertValue = 0, horizValue = 0;
    std::string zoomName = "Zoom";
    AxisPositions remembered{};
};

// Reads the camera values of G for the page.
PositionAdjustState PositionAdjustRefresh(CameraPage page);

// A slider of the dialog moved to position. Axis sliders update the remembered pair and write
// the axis of the camera that G.camera_type names; the zoom and head sliders write their fields.
// Returns the number the slider's value label shows.
int PositionAdjustScroll(int controlId, int position, AxisPositions& remembered);

// Value label id of a slider, or 0.
int PositionAdjustValueLabel(int controlId);
