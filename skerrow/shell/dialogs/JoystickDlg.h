#pragma once
// Joystick 0 through SDL2's joystick subsystem: calibration, the 15 ms poll that writes stick,
// rudder and throttle into G, hat trims and the fire and station buttons, and the rules of the
// "Joystick" dialog (JoystickWidget binds them to controls).
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

struct _SDL_Joystick;

enum JoystickAxis : int { kAxisX = 0, kAxisY = 1, kAxisZ = 2, kAxisR = 3 };

// One raw reading of the device.
struct JoystickReading {
    int32_t axis[4] = {0, 0, 0, 0};
    int hat = -1;  // 0 forward, 9000 right, 18000 back, 27000 left, -1 centred or diagonal
    bool button1 = false;
    bool button2 = false;
};

// ((p + offset) * scale + trim + bias) * axisScale, then the dead zone (bounds themselves stay).
// An axis without range (scale 0) reads 0.
float JoystickAxisValue(int32_t p, float offset, float scale, float trim, int axis);

class CJoystickDlg {
public:
    CJoystickDlg();
    ~CJoystickDlg();
    CJoystickDlg(const CJoystickDlg&) = delete;
    CJoystickDlg& operator=(const CJoystickDlg&) = delete;

    // Reads the device's range and makes a first reading; falls back to mouse and keyboard.
    void Open();
    // One reading during a run (dynamics worker, under the world lock).
    void Poll();

    // Dialog rules.
    static void ResetDefaults();
    void OnUseJoystick(bool checked);
    void OnRudderMouse(bool checked);
    void OnThrottleMouse(bool checked);
    // Starts the system's joystick settings program, if there is one; false when none starts.
    bool OnCalibrate();

    void ZeroTrims() { m_fTrimX = m_fTrimY = 0.0f; }

    // Craft-system actions of the buttons: a launch from the own craft's selected station, and its
    // next store station.
    std::function<void()> launch;
    std::function<void()> stationNext;
    // Where a reading comes from; SDL joystick 0 unless replaced.
    std::function<bool(JoystickReading&)> reader;

    float m_fScale[4] = {0, 0, 0, 0};
    float m_fZMax = 0.0f;
    float m_fOffset[4] = {0, 0, 0, 0};
    float m_fTrimX = 0.0f;
    float m_fTrimY = 0.0f;
    uint32_t m_dwPollFlags = 255;
    int m_bReinit = 0;
    int m_bOpened = 0;

private:
    bool ReadDevice(JoystickReading& reading);
    bool OpenDevice();
    void ReportFailure(const char* text);
    void Apply(const JoystickReading& reading, bool trims);

    _SDL_Joystick* m_pDevice = nullptr;
    bool m_bSdl = false;
    std::chrono::steady_clock::time_point m_lastFailureLog{};
    int m_nSuppressed = 0;
    bool m_bLoggedOnce = false;
};

// Slider rules of the dialog: the slider position of a G field and the field of a position.
struct JoystickSlider {
    float* field;
    int minimum, maximum, tick;
    double factor;       // position = field * factor
    const char* format;  // value text
    const char* label;
};
int JoystickSliderCount();
JoystickSlider JoystickSliderAt(int i);
int JoystickSliderPosition(const JoystickSlider& slider);
void JoystickSliderStore(const JoystickSlider& slider, int position);
std::string JoystickSliderText(const JoystickSlider& slider);
