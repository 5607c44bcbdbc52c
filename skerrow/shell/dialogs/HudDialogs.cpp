/*
 * Connects the controls of a modeless dialog straight to the display settings in G, with small
 * conversion functions between stored values and slider positions. BuildWindow creates and
 * connects the controls, and OnInitDialog then fills them from G with their signals blocked, so it
 * needs the pointers BuildWindow set. From then on each user movement writes its value into G and
 * updates the number beside the slider. The colour takes its own path, through a chooser and back
 * into a painted swatch. A second, much smaller dialog offers one edit and a Close button.
 */
#include "shell/dialogs/HudDialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

#include "world/GlobalState.h"

// The pointers lead into G itself, so writing through them changes the live setting. Callers fetch
// them afresh rather than keep them, since the camera can change while the dialog is open.
HudPlacement HudPlacementForCamera()
{
    // Before a run the eye is not placed yet: the chosen camera says which placement will be used.
    if (G.eye.external || G.camera_type != 0) return {&G.hud_x, &G.hud_y, &G.hud_size};
    // Reached only when the eye is not external and the chosen camera is type 0.
    return {&G.hud_x_pilot, &G.hud_y_pilot, &G.hud_size_pilot};
}

int HudPositionSlider(int32_t value)
{
    // The sign flips because the slider's minimum is at the top: a value of 30 gives position -30,
    // above the middle. Widening before the negation matters, as the lowest int32_t has no
    // positive counterpart. A value of 250 is held at position -100.
    return static_cast<int>(std::clamp<int64_t>(-static_cast<int64_t>(value), -100, 100));
}

int32_t HudPositionFromSlider(int position)
{
    // Undoes the flip, so position -30 gives 30 again. Only the lower end is held here; the upper
    // end relies on the slider's own range.
    return static_cast<int32_t>(std::max<int64_t>(-100, -static_cast<int64_t>(position)));
}

int HudSizeStepsOf(float size)
{
    // n * step rounds in float so that n * step / step can land just under n (7 and 14 do);
    // a margin far below one step keeps the stored steps.
    return TruncateToIntClamped(static_cast<double>(size / kHudSizeStep) + 1e-4);
}

int HudSizeSlider(int steps)
{
    // The largest size sits at the top: 15 steps give position 0, 4 steps give 11 and none gives
    // 15. More than 15 steps stay at position 0, while negative steps give a position past 15 that
    // the slider's range cuts back.
    return static_cast<int>(std::max<int64_t>(0, int64_t{kHudSizeMaxSteps} - steps));
}

int HudSizeStepsFromSlider(int position)
{
    // The same subtraction undoes itself: position 11 gives 4 steps.
    return static_cast<int>(std::max<int64_t>(0, int64_t{kHudSizeMaxSteps} - position));
}

namespace {

// A channel 1.0 would be 256, whose low byte is black: full intensity is held at 255 so that
// taking the chooser's colour unchanged keeps the HUD colour.
int ChannelByte(float channel)
{
    return std::clamp(TruncateToIntClamped(static_cast<double>(channel) * 256.0), 0, 255);
}

// Pairs a slider's title with the field in G it edits, so building, filling and writing all go by
// one index.
struct HudOffset {
    const char* title;
    int32_t* field;
};

// Callers pass 0 to 2. The order must match offsetNames in BuildWindow, or the object names would
// belong to the wrong sliders.
HudOffset OffsetAt(int i)
{
    switch (i) {
    case 0: return {"Flight Path Indicator Offset", &G.piper_offset};
    case 1: return {"Pitch Ladder Offset", &G.ladder_offset};
    default: return {"Waterline Indicator Offset", &G.waterline_offset};
    }
}

QColor ChooseWithDialog(const QColor& initial, QWidget* parent)
{
    // Cancelling the chooser returns an invalid colour, which OnSelectColour takes as no change.
    return QColorDialog::getColor(initial, parent, QStringLiteral("Color"));
}

}  // namespace

QColor HudColourShown()
{
    return QColor(ChannelByte(G.hud_color[0]), ChannelByte(G.hud_color[1]), ChannelByte(G.hud_color[2]));
}

void HudColourStore(const QColor& colour)
{
    // Dividing by 256 matches the multiplication in ChannelByte, so bytes survive the round trip:
    // 128 is stored as 0.5 and reads back as 128, and 255 is stored as 0.99609375 and reads back
    // as 255.
    G.hud_color[0] = static_cast<float>(colour.red()) / 256.0f;
    G.hud_color[1] = static_cast<float>(colour.green()) / 256.0f;
    G.hud_color[2] = static_cast<float>(colour.blue()) / 256.0f;
}

CHudPropertiesDlg::CHudPropertiesDlg(QWidget* parent) : CModelessDialog(parent, "HUD Properties") {}

// The connections are made last, so nothing done while the controls are being set up can write
// into G.
void CHudPropertiesDlg::BuildWindow(QDialog& window)
{
    auto* layout = new QVBoxLayout(&window);
    auto* top = new QHBoxLayout;
    layout->addLayout(top);

    auto* position = new QGroupBox(QStringLiteral("Position"), &window);
    auto* positionGrid = new QGridLayout(position);
    m_pX = NewTopMinimumSlider(-100, 100, position);
    m_pY = NewTopMinimumSlider(-100, 100, position);
    m_pXText = new QLabel(position);
    m_pYText = new QLabel(position);
    positionGrid->addWidget(new QLabel(QStringLiteral("X"), position), 0, 0);
    positionGrid->addWidget(new QLabel(QStringLiteral("Y"), position), 0, 1);
    positionGrid->addWidget(m_pX, 1, 0);
    positionGrid->addWidget(m_pY, 1, 1);
    positionGrid->addWidget(m_pXText, 2, 0);
    positionGrid->addWidget(m_pYText, 2, 1);
    top->addWidget(position);

    auto* size = new QGroupBox(QStringLiteral("Size"), &window);
    auto* sizeLayout = new QVBoxLayout(size);
    m_pSize = NewTopMinimumSlider(0, kHudSizeMaxSteps, size);
    m_pSizeText = new QLabel(size);
    sizeLayout->addWidget(m_pSize);
    sizeLayout->addWidget(m_pSizeText);
    top->addWidget(size);

    auto* colour = new QGroupBox(QStringLiteral("Color"), &window);
    auto* colourLayout = new QVBoxLayout(colour);
    auto* select = new QPushButton(QStringLiteral("Select"), colour);
    // Push buttons in a dialog are auto-default, so with the focus here Enter would open the
    // chooser instead of pressing Close.
    select->setAutoDefault(false);
    m_pSwatch = new QLineEdit(colour);
    m_pSwatch->setReadOnly(true);
    // The edit serves only as a coloured field, so it is kept out of the tab order and cannot be
    // clicked into.
    m_pSwatch->setFocusPolicy(Qt::NoFocus);
    colourLayout->addWidget(select);
    colourLayout->addWidget(m_pSwatch);
    colourLayout->addStretch();
    top->addWidget(colour);

    // The slider and label come in as references to pointers, so the new controls land directly in
    // the members passed.
    auto addHorizontal = [&](const char* title, int minimum, int maximum, QSlider*& slider, QLabel*& text) {
        auto* box = new QGroupBox(QString::fromUtf8(title), &window);
        auto* row = new QHBoxLayout(box);
        slider = new QSlider(Qt::Horizontal, box);
        slider->setRange(minimum, maximum);
        text = new QLabel(box);
        text->setMinimumWidth(40);
        row->addWidget(slider);
        row->addWidget(text);
        layout->addWidget(box);
    };
    addHorizontal("Heading Correction", -180, 180, m_pHeading, m_pHeadingText);
    for (int i = 0; i < 3; ++i) addHorizontal(OffsetAt(i).title, -5000, 5000, m_pOffset[i], m_pOffsetText[i]);

    m_pShowWaterline = new QCheckBox(QStringLiteral("Show Waterline"), &window);
    layout->addWidget(m_pShowWaterline);
    auto* close = new QPushButton(QStringLiteral("Close"), &window);
    close->setDefault(true);
    layout->addWidget(close, 0, Qt::AlignRight);

    m_pX->setObjectName(QStringLiteral("hudX"));
    m_pY->setObjectName(QStringLiteral("hudY"));
    m_pSize->setObjectName(QStringLiteral("hudSize"));
    m_pXText->setObjectName(QStringLiteral("hudXText"));
    m_pYText->setObjectName(QStringLiteral("hudYText"));
    m_pSizeText->setObjectName(QStringLiteral("hudSizeText"));
    m_pHeading->setObjectName(QStringLiteral("headingCorrection"));
    m_pHeadingText->setObjectName(QStringLiteral("headingCorrectionText"));
    const char* offsetNames[3] = {"flightPathOffset", "pitchLadderOffset", "waterlineOffset"};
    for (int i = 0; i < 3; ++i) {
        m_pOffset[i]->setObjectName(QString::fromUtf8(offsetNames[i]));
        m_pOffsetText[i]->setObjectName(QString::fromUtf8(offsetNames[i]) + QStringLiteral("Text"));
    }
    m_pShowWaterline->setObjectName(QStringLiteral("showWaterline"));
    m_pSwatch->setObjectName(QStringLiteral("colourSwatch"));
    select->setObjectName(QStringLiteral("selectColour"));
    close->setObjectName(QStringLiteral("close"));

    // The slider is its own context object, so the connection ends with it. The placement is
    // looked up on every movement, so after a camera change the next movement writes to the other
    // view's pair.
    QObject::connect(m_pX, &QSlider::valueChanged, m_pX, [this](int p) {
        const int32_t v = HudPositionFromSlider(p);
        *HudPlacementForCamera().x = v;
        SetLabelNumber(m_pXText, v);
    });
    QObject::connect(m_pY, &QSlider::valueChanged, m_pY, [this](int p) {
        const int32_t v = HudPositionFromSlider(p);
        *HudPlacementForCamera().y = v;
        SetLabelNumber(m_pYText, v);
    });
    QObject::connect(m_pSize, &QSlider::valueChanged, m_pSize, [this](int p) {
        // Position 11 means 4 steps, stored as 4 * 0.00004 = 0.00016, while the label shows the 4.
        const int steps = HudSizeStepsFromSlider(p);
        *HudPlacementForCamera().size = static_cast<float>(steps) * kHudSizeStep;
        SetLabelNumber(m_pSizeText, steps);
    });
    // A horizontal slider grows to the right, so the position is the value itself and needs no
    // flip.
    QObject::connect(m_pHeading, &QSlider::valueChanged, m_pHeading, [this](int p) {
        SetLabelNumber(m_pHeadingText, p);
        G.magnetic_correction = static_cast<float>(p);
    });
    for (int i = 0; i < 3; ++i) {
        QObject::connect(m_pOffset[i], &QSlider::valueChanged, m_pOffset[i], [this, i](int p) {
            *OffsetAt(i).field = p;
            SetLabelNumber(m_pOffsetText[i], p);
        });
    }
    QObject::connect(m_pShowWaterline, &QCheckBox::toggled, m_pShowWaterline,
                     [](bool on) { G.show_waterline = on ? 1 : 0; });
    QObject::connect(select, &QPushButton::clicked, select, [this] { OnSelectColour(); });
    QObject::connect(close, &QPushButton::clicked, close, [this] { OnClose(); });
}

void CHudPropertiesDlg::OnInitDialog()
{
    // Fetched once, so position and size all come from the same view.
    const HudPlacement pair = HudPlacementForCamera();
    // Filling the controls must not write back into G (a clamped slider would).
    const QSignalBlocker bx(m_pX), by(m_pY), bs(m_pSize), bh(m_pHeading), bw(m_pShowWaterline);
    // The label shows the stored number even when the slider cannot reach it: 250 reads as 250
    // with the slider at its top end, and G keeps 250 until the slider is moved.
    SetLabelNumber(m_pXText, *pair.x);
    m_pX->setValue(HudPositionSlider(*pair.x));
    SetLabelNumber(m_pYText, *pair.y);
    m_pY->setValue(HudPositionSlider(*pair.y));
    const int steps = HudSizeStepsOf(*pair.size);
    SetLabelNumber(m_pSizeText, steps);
    m_pSize->setValue(HudSizeSlider(steps));
    m_pHeading->setValue(TruncateToIntClamped(G.magnetic_correction));
    // This label follows the slider rather than G, so a stored -190.7 shows as -180, the end of
    // the range.
    SetLabelNumber(m_pHeadingText, m_pHeading->value());
    for (int i = 0; i < 3; ++i) {
        // Each offset slider is blocked just for its own turn in the loop. A stored 7000 stays
        // 7000 in G and in the label, though the slider stops at 5000.
        const QSignalBlocker block(m_pOffset[i]);
        const int32_t value = *OffsetAt(i).field;
        m_pOffset[i]->setValue(value);
        SetLabelNumber(m_pOffsetText[i], value);
    }
    m_pShowWaterline->setChecked(G.show_waterline != 0);
    PaintSwatch();
}

void CHudPropertiesDlg::OnSelectColour()
{
    const QColor initial = HudColourShown();
    // A function set in chooseColour takes the place of the standard chooser and must follow the
    // same rule of returning an invalid colour for cancel.
    const QColor chosen = chooseColour ? chooseColour(initial) : ChooseWithDialog(initial, Window());
    if (!chosen.isValid()) return;
    HudColourStore(chosen);
    // The chooser runs its own event loop, so the window may have gone by the time it returns. The
    // colour is stored either way, but the swatch exists only with the window.
    if (HasWindow()) PaintSwatch();
}

void CHudPropertiesDlg::PaintSwatch()
{
    QPalette palette = m_pSwatch->palette();
    const QColor colour = HudColourShown();
    // Setting every group keeps the swatch's colour the same when the window loses the focus or is
    // disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, colour);
    m_pSwatch->setPalette(palette);
    m_pSwatch->update();
}

CSimulationIdDlg::CSimulationIdDlg(QWidget* parent) : CModelessDialog(parent, "Simulation Identification") {}

void CSimulationIdDlg::BuildWindow(QDialog& window)
{
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Sim ID:"), &window));
    // No member keeps this edit; it can be reached only through its object name.
    auto* edit = new QLineEdit(&window);
    edit->setObjectName(QStringLiteral("simId"));
    layout->addWidget(edit);
    auto* close = new QPushButton(QStringLiteral("Close"), &window);
    close->setObjectName(QStringLiteral("close"));
    close->setDefault(true);
    layout->addWidget(close);
    QObject::connect(close, &QPushButton::clicked, close, [this] { OnClose(); });
}
