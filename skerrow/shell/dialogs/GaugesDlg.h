#pragma once
// The "Simulation Gauges" window of the "Gauges" block: fuel, throttle and engine bars, and the
// pitch, roll, yaw and flap commands in a group, each bar with its number beside it. It only
// shows what the block's model hands it; the Close button and the close box take it away. Owned
// by the main window, it stays above it while the user flies.
#include "engine/GaugesWindow.h"
#include "shell/dialogs/ModelessDialog.h"

class QLabel;
class QProgressBar;

class CGaugesDlg : public CModelessDialog, public GaugesWindow {
public:
    explicit CGaugesDlg(QWidget* owner = nullptr);

    // Control ids of the bars and the numbers, in the gauges' order.
    static const int kBarIds[7];
    static const int kNumberIds[7];

    bool Create() override;
    void Destroy() override { DestroyWindow(); }
    bool Exists() const override { return HasWindow(); }
    void ShowGauge(int index, int position, int number) override;
    void ClearGauge(int index) override;

protected:
    void BuildWindow(QDialog& window) override;
};
