#pragma once
// The cockpit keys and the mouse of the view, without widgets: characters move the cameras, set
// throttle, flap and brake, fire, pick stations and craft and run the view's commands; the mouse
// flies the stick, drags throttle and rudder, moves the HUD cursor and drags the orbit camera.
// Key codes are the virtual-key numbers the view translates its key events into; commands are
// run by their menu ids (CommandRules.h).
#include <cstdint>
#include <deque>
#include <string>

#include "shell/CommandRules.h"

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
    // A short note for the user in the status bar's message pane.
    virtual void ShowMessage(const std::string& text) { (void)text; }
    // Craft systems of the own craft (nothing without one): next store station, no station, gear
    // up or down, and a launch from the selected station.
    virtual void StationNext();
    virtual void StationClear();
    virtual void GearToggle();
    virtual void Launch();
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
    // False when the character must be offered again (it needs the world lock, which was taken).
    bool OnChar(int ch, int repeat);
    // A typed character, applied after any still waiting; false while some wait for the world lock
    // (ApplyPending then takes them, in the order typed).
    bool TypeChar(int ch, int repeat);

    void OnButton(bool left, bool down);
    // The pointer moved, applied after any input still waiting; false while some waits.
    bool OnMouseMove(int x, int y);
    // False when the move needs the world lock (a camera drag) and it was taken; nothing changed.
    bool MouseControl(int x, int y, int left, int right, int shift);

    // Applies the characters and moves that waited for the world lock, in order; false while some
    // still wait.
    bool ApplyPending();
    bool HasPending() const { return !m_pending.empty(); }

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
    enum class KeyResult { NotACameraKey, Done, WorldBusy };
    KeyResult CameraKey(int ch);
    // The two-button drag of the orbit camera, from where the drag began.
    void OrbitDrag(int x, int y);
    // The camera moves of a key or drag run under the world lock, as the tick moves the camera.
    template <class Move>
    bool UnderWorldLock(Move move);

    ViewInputHost& m_host;
    // A character, or a move with the buttons and Shift as they were: a drag goes on from where
    // it began however long it waited.
    struct PendingInput {
        bool move;
        int a, b;   // character and repeat count, or x and y
        int left, right, shift;
    };
    std::deque<PendingInput> m_pending;
};
