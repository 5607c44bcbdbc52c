/*
 * Passes the block's input signals through a gauge model to an optional window. Run start and each
 * drawn frame go through UpdateWindow, which copies the inputs, marks the unconnected ones and
 * repaints, but does nothing unless OpenWindow grants the window to the calling thread. The step
 * lock keeps the tick from changing the inputs meanwhile, and ShowWindow makes or destroys the
 * window under the same lock.
 */
#include "world/CBGauges.h"

#include <algorithm>
#include <mutex>

#include "engine/UiPort.h"

CBGauges::CBGauges(CSimClock* clock) : CCodeBlock(nullptr, clock)
{
    SetLabel("Gauges");
    SetType(9);
    SetRate(4);
    m_supportedModes = {7};
    EnableInMode(1, 7);
    m_strDataFile = "Not_Used";
    // The order matters: input i drives gauge i, so Fuel is gauge 0 and Flap is gauge 6.
    m_strInputNames = "Fuel StickThrottle Engine StickPitch StickRoll StickYaw Flap";
    m_strOutputNames.clear();
    m_strParameterNames.clear();
    ParseSignalNames();
    SetDataReady(1);
    SetConfigured(1);
}

CBGauges::~CBGauges() = default;

int CBGauges::Prepare()
{
    SetDataReady(1);
    SetConfigured(1);
    return 1;
}

int CBGauges::Initialize()
{
    UpdateWindow();
    return 1;
}

int CBGauges::Compute() { return 1; }

int CBGauges::FrameDraw()
{
    UpdateWindow();
    return 1;
}

int CBGauges::Terminate()
{
    std::lock_guard<std::recursive_mutex> lock(m_csStep);
    // The zeros go into the model even when no window can be painted now.
    for (int i = 0; i < kGaugeCount; ++i) m_model.SetValue(i, 0.0);
    if (GaugesWindow* window = OpenWindow()) m_model.UpdateGauges(*window);
    return 1;
}

int CBGauges::IsWindowVisible() { return m_pDialog && m_pDialog->Exists() ? 1 : 0; }

int CBGauges::ShowWindow(int)
{
    std::lock_guard<std::recursive_mutex> lock(m_csStep);
    UiPort* ui = GetUiPort();
    if (ui && !ui->IsUiThread()) {
        LogLine("The gauges window can only be opened or closed on the window thread.");
        return IsWindowVisible();
    }
    if (!m_pDialog && ui) m_pDialog = ui->CreateGaugesWindow();
    if (!m_pDialog) {
        LogLine("The gauges window cannot be shown: this program has no windows.");
        return 0;
    }
    // The dialog object outlives Destroy, so the next toggle calls Create on the same one.
    if (m_pDialog->Exists()) {
        m_pDialog->Destroy();
    } else if (m_pDialog->Create()) {
        NoteMissingSignals();
        m_model.ShowAll(*m_pDialog);
    } else {
        LogLine("The gauges window could not be made.");
    }
    return IsWindowVisible();
}

GaugesWindow* CBGauges::OpenWindow()
{
    if (!m_pDialog || !m_pDialog->Exists()) return nullptr;
    // Widgets belong to the window thread; the values wait in the model for its next update.
    UiPort* ui = GetUiPort();
    if (ui && !ui->IsUiThread()) return nullptr;
    return m_pDialog.get();
}

void CBGauges::NoteMissingSignals()
{
    unsigned missing = 0;
    std::string names;
    for (int i = 0; i < std::min(GetInputCount(), kGaugeCount); ++i) {
        const bool none = GetInputSource(i) == "Not Connected";
        m_model.SetMissing(i, none);
        if (!none) continue;
        // One bit per gauge: inputs 0 and 2 without a source give 1 + 4 = 5.
        missing |= 1u << i;
        names += (names.empty() ? "" : ", ") + GetInputName(i);
    }
    // Just the last logged set is remembered: an unchanged 5 stays quiet on later frames, while a
    // change to 1 is logged.
    if (missing == 0 || missing == m_nLoggedMissing) return;
    m_nLoggedMissing = missing;
    LogLine("Gauges: no signal is connected to " + names + "; those gauges stay blank.");
}

void CBGauges::UpdateWindow()
{
    // The tick gathers the inputs under this lock.
    std::lock_guard<std::recursive_mutex> lock(m_csStep);
    GaugesWindow* window = OpenWindow();
    if (!window) return;
    const double* in = GetSignals().GetInputs();
    // Without an input array nothing is copied and the model keeps its former values.
    const int count = in ? std::min(GetInputCount(), kGaugeCount) : 0;
    for (int i = 0; i < count; ++i) m_model.SetValue(i, in[i]);
    NoteMissingSignals();
    m_model.UpdateGauges(*window);
}
