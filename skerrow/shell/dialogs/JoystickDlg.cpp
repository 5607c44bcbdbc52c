/*
 * Turns raw joystick readings into the stick, throttle and rudder commands in G. Open sets scale
 * and offset per axis; Poll then sends each reading through Apply and JoystickAxisValue, with the
 * trims the hat has built up. Until an Open has succeeded the scales are 0, so Apply can write
 * only zeros. Source switches in G, set by the checkbox handlers, decide whether Apply writes
 * throttle and rudder. The slider functions at the end edit the same G fields the axis formula
 * uses, so a change counts from the next reading.
 */
#include "shell/dialogs/JoystickDlg.h"

#include <SDL.h>

#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "engine/MessageReporter.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"

namespace {

// A device that stays lost would log at every 15 ms poll; once in this span is enough.
constexpr std::chrono::seconds kFailureLogInterval{10};

}  // namespace

float JoystickAxisValue(int32_t p, float offset, float scale, float trim, int axis)
{
    // Returns before the bias is added; otherwise an axis without range would give a constant
    // command, with the default X settings (0 - 0.5) * 2 = -1.
    if (scale == 0.0f) return 0.0f;
    // With the default X settings and a scale of 1/65535, raw 0 gives (0 - 0.5) * 2 = -1 and raw
    // 65535 gives (1 - 0.5) * 2 = 1. Trim is added before the axis scale, so a trim of 0.005 moves
    // the result by 0.01.
    const long double v = ((static_cast<long double>(p) + offset) * scale + trim + G.axis_bias[axis]) *
                          G.axis_scale[axis];
    float value = static_cast<float>(v);
    // Both comparisons are strict, so a pair of 0 and 0 switches the dead zone off. Values outside
    // it are not shifted: the command jumps from 0 to the bound.
    if (G.dead_zone[2 * axis] < value && value < G.dead_zone[2 * axis + 1]) value = 0.0f;
    return value;
}

CJoystickDlg::CJoystickDlg()
{
    launch = [] { zephro_dbm_launch(); };
}

CJoystickDlg::~CJoystickDlg()
{
    if (m_pDevice) SDL_JoystickClose(m_pDevice);
    if (m_bSdl) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

// Enters the subsystem once, drops a device that is gone and opens index 0 if none is held.
// ReadDevice calls it again after a loss, which is how a joystick plugged back in is picked up.
bool CJoystickDlg::OpenDevice()
{
    if (!m_bSdl) {
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
        m_bSdl = true;
    }
    SDL_JoystickUpdate();
    if (m_pDevice && !SDL_JoystickGetAttached(m_pDevice)) {
        SDL_JoystickClose(m_pDevice);
        m_pDevice = nullptr;
    }
    if (!m_pDevice && SDL_NumJoysticks() > 0) m_pDevice = SDL_JoystickOpen(0);
    return m_pDevice != nullptr;
}

bool CJoystickDlg::ReadDevice(JoystickReading& reading)
{
    if (reader) return reader(reading);
    if (!m_pDevice || !SDL_JoystickGetAttached(m_pDevice)) {
        if (!OpenDevice()) return false;
    }
    SDL_JoystickUpdate();
    if (!SDL_JoystickGetAttached(m_pDevice)) return false;
    // An axis the device lacks reads 0 + 32768, the middle of the range, which the default bias
    // and dead zone turn into 0 for roll, pitch and yaw.
    const int axes = SDL_JoystickNumAxes(m_pDevice);
    // Readings count from 0, as the device range below does.
    for (int a = 0; a < 4; ++a)
        reading.axis[a] = (a < axes ? SDL_JoystickGetAxis(m_pDevice, a) : 0) + 32768;
    reading.hat = -1;
    if (SDL_JoystickNumHats(m_pDevice) > 0) {
        switch (SDL_JoystickGetHat(m_pDevice, 0)) {
        case SDL_HAT_UP: reading.hat = 0; break;
        case SDL_HAT_RIGHT: reading.hat = 9000; break;
        case SDL_HAT_DOWN: reading.hat = 18000; break;
        case SDL_HAT_LEFT: reading.hat = 27000; break;
        default: break;
        }
    }
    const int buttons = SDL_JoystickNumButtons(m_pDevice);
    reading.button1 = buttons > 0 && SDL_JoystickGetButton(m_pDevice, 0);
    reading.button2 = buttons > 1 && SDL_JoystickGetButton(m_pDevice, 1);
    return true;
}

void CJoystickDlg::ReportFailure(const char* text)
{
    const auto now = std::chrono::steady_clock::now();
    // The flag lets the first failure through whatever the clock reads. At one poll every 15 ms,
    // 666 failures fall within the ten seconds after a line and are only counted; the next one is
    // logged with that number.
    if (m_bLoggedOnce && now - m_lastFailureLog < kFailureLogInterval) {
        ++m_nSuppressed;
        return;
    }
    std::string line = text;
    if (m_nSuppressed > 0) line += " (" + std::to_string(m_nSuppressed) + " more failed polls)";
    LogLine(line);
    m_bLoggedOnce = true;
    m_lastFailureLog = now;
    m_nSuppressed = 0;
}

void CJoystickDlg::Apply(const JoystickReading& reading, bool trims)
{
    G.stick_roll = JoystickAxisValue(reading.axis[kAxisX], m_fOffset[kAxisX], m_fScale[kAxisX],
                                     trims ? m_fTrimX : 0.0f, kAxisX);
    G.stick_pitch = JoystickAxisValue(reading.axis[kAxisY], m_fOffset[kAxisY], m_fScale[kAxisY],
                                      trims ? m_fTrimY : 0.0f, kAxisY);
    if (G.throttle_source == 2) {
        // The Z position counts from the top of its range: full forward is full throttle.
        const float z = m_fZMax - static_cast<float>(reading.axis[kAxisZ]);
        // With a maximum of 65535, raw 0 becomes 65535, which the defaults turn into throttle 1,
        // and raw 65535 becomes 0. A reading above the maximum is held at 0.
        const int32_t p = static_cast<int32_t>(z > 0.0f ? z : 0.0f);
        G.throttle = JoystickAxisValue(p, m_fOffset[kAxisZ], m_fScale[kAxisZ], 0.0f, kAxisZ);
    }
    if (G.rudder_source == 1)
        G.stick_yaw = JoystickAxisValue(reading.axis[kAxisR], m_fOffset[kAxisR], m_fScale[kAxisR], 0.0f, kAxisR);
}

void CJoystickDlg::Open()
{
    m_dwPollFlags = 255;
    JoystickReading reading;
    if ((!reader && !OpenDevice()) || !ReadDevice(reading)) {
        ReportFailure(m_bSdl || reader ? "Tovrek: joystick unplugged" : "Tovrek: no joystick driver");
        G.stick_source = 0;
        G.rudder_source = 0;
        G.throttle_source = G.throttle_mouse ? 1 : 0;
        return;
    }
    // SDL reports every axis over -32768..32767; the readings are shifted to 0..65535.
    const float minimum = 0.0f;
    const float maximum = 65535.0f;
    for (int a = 0; a < 4; ++a) {
        m_fScale[a] = maximum > minimum ? 1.0f / (maximum - minimum) : 0.0f;
        m_fOffset[a] = -minimum;
    }
    m_fZMax = maximum;
    m_bLoggedOnce = false;
    Apply(reading, false);
}

void CJoystickDlg::Poll()
{
    JoystickReading reading;
    if (!ReadDevice(reading)) {
        ReportFailure("Tovrek: joystick unplugged");
        return;
    }
    // The device is read before this test, so a lost joystick is reported in other run states too,
    // while trims and commands stay as they are.
    if (G.run_state != 7) return;
    switch (reading.hat) {
    case 0: m_fTrimY -= G.trim_step[1]; break;
    case 18000: m_fTrimY += G.trim_step[1]; break;
    case 9000: m_fTrimX += G.trim_step[0]; break;
    case 27000: m_fTrimX -= G.trim_step[0]; break;
    default: break;
    }
    Apply(reading, true);
    // Counting from 0, the fifth poll with the button down launches and starts the count over, so
    // a held button repeats about every 75 ms.
    if (reading.button1 && ++G.fire_count > 4) {
        if (launch) launch();
        G.fire_count = 0;
    }
    if (reading.button2 && ++G.select_count > 4) {
        if (stationNext) stationNext();
        G.select_count = 0;
    }
}

void CJoystickDlg::ResetDefaults()
{
    // Lower and upper bound per axis, in the order X, Y, Z, R. The throttle on Z runs over 0..1
    // instead of -1..1, hence its bias of 0, scale of 1 and empty dead zone.
    const float deadZone[8] = {-0.05f, 0.05f, -0.05f, 0.05f, 0.0f, 0.0f, -0.05f, 0.05f};
    const float scale[4] = {2.0f, 2.0f, 1.0f, 2.0f};
    const float bias[4] = {-0.5f, -0.5f, 0.0f, -0.5f};
    for (int i = 0; i < 8; ++i) G.dead_zone[i] = deadZone[i];
    for (int i = 0; i < 4; ++i) {
        G.axis_scale[i] = scale[i];
        G.axis_bias[i] = bias[i];
    }
    G.trim_step[0] = G.trim_step[1] = 0.005f;
}

void CJoystickDlg::OnUseJoystick(bool checked)
{
    if (checked) {
        G.input_device = 2;
        // Checking the box again does not repeat Open; unchecking clears the flag, so the next
        // check does.
        if (!m_bOpened) {
            Open();
            m_bOpened = 1;
        }
        G.throttle_source = G.throttle_mouse ? 1 : 2;
    } else {
        G.input_device = 0;
        m_bOpened = 0;
    }
}

void CJoystickDlg::OnRudderMouse(bool checked)
{
    G.rudder_mouse = checked ? 1 : 0;
    G.rudder_source = checked ? 0 : (G.input_device == 2 ? 1 : 0);
}

void CJoystickDlg::OnThrottleMouse(bool checked)
{
    G.throttle_mouse = checked ? 1 : 0;
    G.throttle_source = checked ? 1 : (G.input_device == 2 ? 2 : 0);
}

bool CJoystickDlg::OnCalibrate()
{
    // The calibration program runs from a fixed argument list, never through a shell.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("jstest-gtk"));
    if (program.isEmpty() || !QProcess::startDetached(program, {})) {
        LogLine("Tovrek: no joystick calibration program (jstest-gtk) could be started");
        return false;
    }
    return true;
}

namespace {

JoystickSlider Slider(int i)
{
    static const char* const kAxes[4] = {"X", "Y", "Z", "R"};
    static const char* const kDeadLabels[4] = {"X - Axis Dead Zone (StickR)", "Y - Axis Dead Zone (StickP)",
                                               "Z- Axis Dead Zone (Throttle)", "R - Axis Dead Zone (StickY)"};
    static const char* const kScaleLabels[4] = {"X-Scale", "Y-Scale", "Z-Scale", "R-Scale"};
    static const char* const kBiasLabels[4] = {"X-Bias", "Y-Bias", "Z-Bias", "R-Bias"};
    (void)kAxes;
    if (i < 8) {
        const bool minus = (i % 2) == 0;
        return {&G.dead_zone[i], minus ? -100 : 0, minus ? 0 : 100, 10, 100.0, "%1.2f", kDeadLabels[i / 2]};
    }
    if (i < 12) return {&G.axis_scale[i - 8], -10, 10, 2, 1.0, "%d", kScaleLabels[i - 8]};
    if (i < 16) return {&G.axis_bias[i - 12], -100, 100, 20, 100.0, "%1.2f", kBiasLabels[i - 12]};
    static const char* const kTrimLabels[2] = {"Trim Step Size (X-Roll)", "Trim Step Size (Y-Pitch)"};
    return {&G.trim_step[i - 16], 0, 100, 20, 1000.0, "%1.3f", kTrimLabels[i - 16]};
}

}  // namespace

int JoystickSliderCount() { return 18; }
JoystickSlider JoystickSliderAt(int i) { return Slider(i); }

int JoystickSliderPosition(const JoystickSlider& slider)
{
    // Rounded: 0.005 is stored as 0.00499999..., which truncated would show and store 0.004.
    const double position = std::round(static_cast<double>(*slider.field) * slider.factor);
    return static_cast<int>(std::clamp(position, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

void JoystickSliderStore(const JoystickSlider& slider, int position)
{
    *slider.field = static_cast<float>(position / slider.factor);
}

std::string JoystickSliderText(const JoystickSlider& slider)
{
    char text[32];
    // Entries with factor 1 have a "%d" format, which needs an int argument, and the others print
    // a double, so factor and format have to be changed together.
    if (slider.factor == 1.0)
        std::snprintf(text, sizeof text, slider.format, static_cast<int>(*slider.field));
    else
        std::snprintf(text, sizeof text, slider.format, static_cast<double>(*slider.field));
    return text;
}
