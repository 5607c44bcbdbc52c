#pragma once
// The "HUD Properties" dialog, which places, sizes and colours the head-up display and sets its
// heading correction and symbol offsets, and the "Simulation Identification" dialog. Both are
// modeless windows the view toggles; every HUD control writes into G at once and the next frame
// shows it. The rules are the plain functions below; the dialog only binds controls to them.
#include <QColor>

#include <cstdint>
#include <functional>

#include "shell/dialogs/ModelessDialog.h"

class QCheckBox;
class QLineEdit;

// The HUD placement exists twice in G: one for the pilot's view and one for the external views.
// The dialog edits the pair of the camera in use, chosen anew at every opening and movement.
struct HudPlacement {
    int32_t* x;
    int32_t* y;
    float* size;
};
HudPlacement HudPlacementForCamera();

// Size is kept in steps of this much; the size slider covers 0 to 15 steps.
constexpr float kHudSizeStep = 0.00004f;
constexpr int kHudSizeMaxSteps = 15;

// Position sliders run -100 (top) to 100 and show the value growing upward.
int HudPositionSlider(int32_t value);
int32_t HudPositionFromSlider(int position);
// Whole steps of a size; a size stored from whole steps reads back as the same steps.
int HudSizeStepsOf(float size);
int HudSizeSlider(int steps);
int HudSizeStepsFromSlider(int position);

// The HUD colour as the chooser and swatch show it, each channel x 256 held to 0..255 (alpha
// dropped), and a chosen colour stored back as channel / 256 with alpha untouched.
QColor HudColourShown();
void HudColourStore(const QColor& colour);

class CHudPropertiesDlg : public CModelessDialog {
public:
    explicit CHudPropertiesDlg(QWidget* parent = nullptr);

    // "Select": the colour chooser opened on the current colour; an invalid colour means the
    // user cancelled. QColorDialog unless replaced.
    std::function<QColor(const QColor& initial)> chooseColour;
    void OnSelectColour();

protected:
    void BuildWindow(QDialog& window) override;
    void OnInitDialog() override;

private:
    void PaintSwatch();

    QSlider* m_pX = nullptr;
    QSlider* m_pY = nullptr;
    QSlider* m_pSize = nullptr;
    QLabel* m_pXText = nullptr;
    QLabel* m_pYText = nullptr;
    QLabel* m_pSizeText = nullptr;
    QSlider* m_pHeading = nullptr;
    QLabel* m_pHeadingText = nullptr;
    QSlider* m_pOffset[3] = {nullptr, nullptr, nullptr};
    QLabel* m_pOffsetText[3] = {nullptr, nullptr, nullptr};
    QCheckBox* m_pShowWaterline = nullptr;
    QLineEdit* m_pSwatch = nullptr;
};

// The station's identification text. Nothing reads it: the edit starts empty each time.
class CSimulationIdDlg : public CModelessDialog {
public:
    explicit CSimulationIdDlg(QWidget* parent = nullptr);

protected:
    void BuildWindow(QDialog& window) override;
};
