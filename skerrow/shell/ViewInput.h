#pragma once
// The cockpit keys and the mouse of the view, without widgets: characters move the cameras, set
// throttle, flap and brake, fire, pick stations and craft and run the view's commands; the mouse
// flies the stick, drags throttle and rudder, moves the HUD cursor and drags the orbit camera.
// Key codes are the virtual-key numbers the view translates its key events into.
#include <cstdint>

// Command ids the keys run through the main frame.
enum ViewCommand : int {
    kCmdStart = 32775,
    kCmdStop = 32792,
    kCmdModeObserver = 32785,
    kCmdModeSimulation = 32786,
    kCmdModeModel = 32787,
    kCmdModeSimPlayback = 32788,
    kCmdModePlayback = 32789,
    kCmdPlayBeginning = 32820,
    kCmdPlayPause = 32822,
    kCmdPlayForward = 32823,
    kCmdPlaySlowUp = 32832,
    kCmdPlaySlowDown = 32833,
    kCmdPlaySpeedDown = 32864,
    kCmdPlaySpeedUp = 32865,
    kCmdPlayEnd = 32866,
    kCmdHud = 32842,
    kCmdVelocityVector = 32844,
    kCmdShowFlightPath = 32845,
    kCmdShowRibbons = 32846,
    kCmdBodyAxes = 32847,
    kCmdStabilityAxes = 32848,
    kCmdEarthAxes = 32849,
    kCmdHelmview = 32855,
    kCmdOrbitFixed = 32856,
    kCmdOrbitVarying = 32857,
    kCmdTrailview = 32858,
    kCmdPylonview = 32859,
    kCmdGenerateRibbons = 32889,
    kCmdGenerateFlightPath = 32890,
    kCmdRecordData = 32894,
};

// Virtual-key numbers the handlers look at.
enum : int {
    kVkShift = 0x10,
    kVkPageUp = 0x21,
    kVkEnd = 0x23,
    kVkHome = 0x24,
    kVkLeft = 0x25,
    kVkUp = 0x26,
    kVkRight = 0x27,
    kVkDown = 0x28,
    kVkNumpad0 = 0x60,
    kVkF1 = 0x70,
    kVkF12 = 0x7B,
};

// What the handlers need of the view.
class ViewInputHost {
public:
    virtual ~ViewInputHost() = default;
    virtual void Command(int id) = 0;
    virtual void RefreshCameraDialog() {}
    virtual void UpdateModeStatus() {}
    // Craft systems of the own craft; stand-ins until the craft systems provide them.
    virtual void StationNext() {}
    virtual void StationClear() {}
    virtual void GearToggle() {}
    virtual void Launch() {}
    // The world lock for the keys that change the entity database; false when it is taken.
    virtual bool TryWorldLock() = 0;
    virtual void UnlockWorld() = 0;
};

// The playback transport command of a key in the playback modes; 0 for any other key.
int TransportCommandForKey(int vk);

class CViewInput {
public:
    explicit CViewInput(ViewInputHost& host) : m_host(host) {}

    void OnKeyDown(int vk);
    void OnKeyUp(int vk);
    // False when the character must be queued again (the world lock was taken).
    bool OnChar(int ch, int repeat);

    void OnButton(bool left, bool down);
    void OnMouseMove(int x, int y) { MouseControl(x, y, m_bLeftButton, m_bRightButton, m_bShiftKey); }
    void MouseControl(int x, int y, int left, int right, int shift);

    // Craft number prefix from the held function keys: F2 gives 10 ... F12 110; F1 counts not.
    int CraftNumberPrefix() const;

    void ClearState();
    bool Captured() const { return m_bLeftButton || m_bRightButton; }

    int m_bShiftKey = 0;
    int m_bFunctionKey[12] = {};
    int m_bLeftButton = 0;
    int m_bRightButton = 0;
    int m_nThrottleDrag = 0;
    int m_nRudderDrag = 0;
    int m_bBothButtons = 0;
    int m_bCameraDrag = 0;
    double m_dDragX = 0.0, m_dDragY = 0.0;
    double m_dDragAzimuthSet = 0.0, m_dDragAzimuth = 0.0, m_dDragElevation = 0.0;

private:
    bool CameraKey(int ch);
    ViewInputHost& m_host;
};
