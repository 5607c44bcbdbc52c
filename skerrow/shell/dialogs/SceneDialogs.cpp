/*
 * Builds the scene settings windows and ties their controls to the shared state G. In each
 * modeless dialog BuildWindow registers controls under ids with Add and connects them, and
 * OnInitDialog finds them again by id and loads them from G, so the controls must exist first. A
 * user's movement goes through a SceneSettingsModel function, or straight into G for plain
 * switches, and the label is then refreshed from the result. Loading must not look like a
 * movement, so sliders are placed with their signals blocked. Changing the terrain level is the
 * exception to immediate effect: it asks first and may have to wait for the world lock.
 */
#include "shell/dialogs/SceneDialogs.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <string>

#include "engine/MessageReporter.h"
#include "shell/dialogs/ColourButton.h"
#include "shell/dialogs/SceneSettingsModel.h"
#include "world/GlobalState.h"
#include "world/SettingLimits.h"

namespace {

// Positions grow downwards here, so the settings that should grow upwards are mirrored by the
// model: on the visibility slider, position 0 at the top stands for 200 miles and position 50 for
// 150.
QSlider* VerticalSlider(QWidget* parent, int minimum, int maximum)
{
    auto* slider = new QSlider(Qt::Vertical, parent);
    // Minimum at the top, and the arrow keys move the way the handle shows.
    slider->setInvertedAppearance(true);
    slider->setInvertedControls(true);
    slider->setRange(minimum, maximum);
    slider->setMinimumHeight(150);
    return slider;
}

// Placing a slider from G is not a user's movement.
void Place(QSlider* slider, int position)
{
    if (!slider) return;
    const QSignalBlocker block(slider);
    // setValue clamps to the slider's range. With signals blocked that clamped position does not
    // flow back into G, so merely opening a window cannot change a setting that lies outside the
    // range.
    slider->setValue(position);
}

void Show(QLabel* label, int value)
{
    if (label) label->setText(QString::number(value));
}

// A slider with its title above and its value label beneath.
QVBoxLayout* SliderColumn(QWidget* parent, const QString& title, QSlider* slider, QLabel* label)
{
    auto* column = new QVBoxLayout;
    if (!title.isEmpty()) column->addWidget(new QLabel(title, parent), 0, Qt::AlignHCenter);
    // Only the slider has a stretch factor, so it takes the extra height when the window grows.
    column->addWidget(slider, 1, Qt::AlignHCenter);
    column->addWidget(label, 0, Qt::AlignHCenter);
    return column;
}

// Waits between tries for the world lock while the dynamics worker holds it.
constexpr int kLockRetryMs = 15;
// 200 waits of 15 ms make about three seconds before a level change is given up.
constexpr int kLockRetries = 200;

}  // namespace

// ---- Terrain memory warning ----

CTerrainMemoryDlg::CTerrainMemoryDlg(int level, float megabytes, QWidget* parent)
    : QDialog(parent), m_nLevel(level), m_fMegabytes(megabytes)
{
    setModal(true);
    setWindowTitle(QString());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("WARNING!"), this), 0, Qt::AlignHCenter);
    layout->addWidget(new QLabel(QStringLiteral("Changing to terrain detail level"), this));
    auto* levelText = new QLabel(QString::asprintf("%d", level), this);
    levelText->setObjectName(QStringLiteral("1196"));
    layout->addWidget(levelText, 0, Qt::AlignHCenter);
    layout->addWidget(new QLabel(QStringLiteral("requires:"), this));
    auto* memoryText = new QLabel(QString::asprintf("%3.2f", static_cast<double>(megabytes)), this);
    memoryText->setObjectName(QStringLiteral("1197"));
    layout->addWidget(memoryText, 0, Qt::AlignHCenter);
    layout->addWidget(new QLabel(QStringLiteral("MBytes of terrain memory/swap space"), this));
    auto* buttons = new QHBoxLayout;
    auto* proceed = new QPushButton(QStringLiteral("Proceed"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    proceed->setObjectName(QStringLiteral("1198"));
    cancel->setObjectName(QStringLiteral("1199"));
    buttons->addWidget(proceed);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(proceed, &QPushButton::clicked, this, [this] {
        // The answer is stored before done(), because done() ends the exec() loop in Run, which
        // then reads it.
        m_nResult = 1;
        done(Accepted);
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_nResult = 0;
        done(Rejected);
    });
}

int CTerrainMemoryDlg::Run()
{
    // Escape closes the dialog without running either button's handler, so the answer must start
    // at 0. The reset also keeps an earlier "Proceed" from answering for a second run.
    m_nResult = 0;
    exec();
    return m_nResult;
}

// ---- Terrain Detail ----

CTerrainDetailDlg::CTerrainDetailDlg(QWidget* parent) : CModelessDialog(parent) {}

void CTerrainDetailDlg::BuildWindow(QDialog& window)
{
    window.setWindowTitle(QStringLiteral("Terrain Detail"));
    FitWindowTitle(window);
    auto* layout = new QVBoxLayout(&window);

    auto* visible = Add(kIdcVisibleTerrain, new QCheckBox(QStringLiteral("VisibleTerrain"), &window));
    auto* smooth = Add(kIdcSmoothShading, new QCheckBox(QStringLiteral("Smooth Shading"), &window));
    auto* solid = Add(kIdcSolidGeometry, new QCheckBox(QStringLiteral("Solid Geometry"), &window));
    layout->addWidget(visible);
    layout->addWidget(smooth);
    layout->addWidget(solid);
    // The box says visible while the field says hidden, so the value is inverted here and again in
    // OnInitDialog. The handlers listen to clicked, which setChecked does not emit, so loading the
    // boxes needs no signal blocker.
    QObject::connect(visible, &QCheckBox::clicked, &window, [](bool on) { G.terrain_hidden = on ? 0 : 1; });
    QObject::connect(smooth, &QCheckBox::clicked, &window, [this](bool on) {
        G.smooth_shading = on ? 1 : 0;
        // glShadeModel acts on the current OpenGL context, which need not be the view's during a
        // click. The call is therefore handed over as a function to run there; the polygon mode
        // below goes the same way.
        if (inViewContext) inViewContext([on] { glShadeModel(on ? GL_SMOOTH : GL_FLAT); });
    });
    QObject::connect(solid, &QCheckBox::clicked, &window, [this](bool on) {
        G.solid_terrain = on ? 1 : 0;
        if (inViewContext) inViewContext([on] { glPolygonMode(GL_FRONT_AND_BACK, on ? GL_FILL : GL_LINE); });
    });

    auto* levels = new QGroupBox(QStringLiteral("Terrain Geometry Detail"), &window);
    auto* levelRow = new QHBoxLayout(levels);
    for (int k = 0; k <= 10; ++k) {
        // The ids of the eleven buttons must be consecutive from kIdcLevel0, since the loops in
        // EnableDetailLevels and CheckCurrentLevel compute them the same way.
        auto* button = Add(kIdcLevel0 + k, new QPushButton(QString::number(k), levels));
        button->setCheckable(true);
        // Otherwise Enter could press a focused level button and start a level change.
        button->setAutoDefault(false);
        button->setMaximumWidth(32);
        levelRow->addWidget(button);
        // A checkable button has already flipped its own mark when clicked arrives, so the paths
        // out of OnLevel end in CheckCurrentLevel to set the marks right. k is captured by value
        // because the loop variable is gone by then.
        QObject::connect(button, &QPushButton::clicked, &window, [this, k] { OnLevel(k); });
    }
    layout->addWidget(levels);

    auto* blendingBox = new QGroupBox(QStringLiteral("Resolution Blending Factor"), &window);
    auto* blendingRow = new QHBoxLayout(blendingBox);
    auto* slider = Add(kIdcBlending, new QSlider(Qt::Horizontal, blendingBox));
    slider->setRange(0, 10);
    auto* value = Add(kIdcBlendingValue, new QLabel(blendingBox));
    blendingRow->addWidget(slider);
    blendingRow->addWidget(value);
    QObject::connect(slider, &QSlider::valueChanged, &window, [this](int position) {
        // G is written first, as the label is read back from it.
        SetTerrainBlending(position);
        Show(Control<QLabel>(kIdcBlendingValue), G.blending);
    });
    layout->addWidget(blendingBox);
    layout->addWidget(AddCloseButton(window), 0, Qt::AlignRight);
}

void CTerrainDetailDlg::OnInitDialog()
{
    Control<QCheckBox>(kIdcVisibleTerrain)->setChecked(G.terrain_hidden == 0);
    Control<QCheckBox>(kIdcSmoothShading)->setChecked(G.smooth_shading != 0);
    Control<QCheckBox>(kIdcSolidGeometry)->setChecked(G.solid_terrain != 0);
    CheckCurrentLevel();
    // Applies the flag that was stored while no window was open.
    EnableDetailLevels(m_bDetailEnabled);
    QSlider* slider = Control<QSlider>(kIdcBlending);
    Place(slider, G.blending);
    // The label takes the slider's value, so a blending factor outside 0 to 10 shows clamped while
    // G keeps its own.
    Show(Control<QLabel>(kIdcBlendingValue), slider->value());
}

void CTerrainDetailDlg::EnableDetailLevels(int enable)
{
    // Stored before the buttons are touched, so a call without a window is remembered until
    // OnInitDialog. The null check below lets the loop pass when there are no buttons.
    m_bDetailEnabled = enable;
    for (int k = 0; k <= 10; ++k)
        if (QPushButton* button = Control<QPushButton>(kIdcLevel0 + k)) button->setEnabled(enable != 0);
}

void CTerrainDetailDlg::CheckCurrentLevel()
{
    // The buttons are not an exclusive group; this comparison is what leaves one pressed. A level
    // outside 0 to 10 leaves none pressed.
    const int current = TerrainDetailLevel();
    for (int k = 0; k <= 10; ++k)
        if (QPushButton* button = Control<QPushButton>(kIdcLevel0 + k)) button->setChecked(k == current);
}

void CTerrainDetailDlg::OnLevel(int level)
{
    // The figure is the same for levels 5 to 10, because the model clamps the level to 5 when it
    // looks up the tile size.
    const float megabytes = TerrainMemoryMegabytes(level);
    bool proceed;
    if (confirmLevel) {
        proceed = confirmLevel(level, megabytes);
    } else {
        CTerrainMemoryDlg warning(level, megabytes, Window());
        proceed = warning.Run() == 1;
    }
    // Refusing must still restore the marks, because the click has already flipped the pressed
    // button.
    if (proceed)
        ApplyLevel(level, 0);
    else
        CheckCurrentLevel();
}

// Tries once and, if the lock is taken, schedules itself with attempts one higher. OnLevel starts
// at 0, so there are at most 201 tries with 200 waits between them. The user interface stays
// responsive because the waiting is done by the timer.
void CTerrainDetailDlg::ApplyLevel(int level, int attempts)
{
    if (!ApplyTerrainDetailLevel(level)) {
        // The dynamics worker holds the world lock: try again shortly rather than wait here.
        if (attempts < kLockRetries && HasWindow()) {
            // The window is the timer's context object: if it is destroyed before the timer fires,
            // Qt drops the call and the level change with it.
            QTimer::singleShot(kLockRetryMs, Window(), [this, level, attempts] { ApplyLevel(level, attempts + 1); });
            return;
        }
        LogLine("Terrain detail level " + std::to_string(level) + " not set: the simulation kept the world busy");
    }
    // Reached after success and after giving up, so the marks show the level really in force in
    // both cases.
    CheckCurrentLevel();
}

// ---- Height exaggeration ----

CExaggerationDlg::CExaggerationDlg(QWidget* parent) : CModelessDialog(parent) {}

void CExaggerationDlg::BuildWindow(QDialog& window)
{
    window.setWindowTitle(QStringLiteral("Exaggeration"));
    FitWindowTitle(window);
    auto* layout = new QVBoxLayout(&window);
    auto* slider = Add(kIdcExaggeration, VerticalSlider(&window, 1, 4));
    // The default page step of 10 would jump from one end of this short range to the other.
    slider->setPageStep(1);
    auto* label = Add(kIdcExaggerationValue, new QLabel(&window));
    layout->addLayout(SliderColumn(&window, QString(), slider, label));
    layout->addWidget(AddCloseButton(window));
    QObject::connect(slider, &QSlider::valueChanged, &window, [this](int position) {
        ExaggerationMoved(position);
        Show(Control<QLabel>(kIdcExaggerationValue), G.height_exaggeration);
    });
}

void CExaggerationDlg::OnInitDialog()
{
    // An exaggeration above 4 pins the handle at the top: 7 gives max(1, 5 - 7) = 1. The label
    // still shows 7, and G changes only when the slider is moved.
    Place(Control<QSlider>(kIdcExaggeration), ExaggerationPosition());
    Show(Control<QLabel>(kIdcExaggerationValue), G.height_exaggeration);
}

// ---- Lighting Properties ----

CLightingDlg::CLightingDlg(QWidget* parent) : CModelessDialog(parent) {}

void CLightingDlg::BuildWindow(QDialog& window)
{
    window.setWindowTitle(QStringLiteral("Lighting Properties"));
    FitWindowTitle(window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Craft Lighting"), &window));
    auto* row = new QHBoxLayout;
    struct Axis {
        int slider, label;
        const char* title;
        int axis;
    };
    // The last number of each row is the index into G.light_position that the model functions
    // take.
    for (const Axis& a : {Axis{kIdcLightX, kIdcLightXValue, "X-Pos", 0}, Axis{kIdcLightY, kIdcLightYValue, "Y-Pos", 1},
                          Axis{kIdcLightZ, kIdcLightZValue, "Z-Pos", 2}}) {
        auto* slider = Add(a.slider, VerticalSlider(&window, -100, 100));
        auto* label = Add(a.label, new QLabel(&window));
        row->addLayout(SliderColumn(&window, QString::fromUtf8(a.title), slider, label));
        // The handler outlives this loop, while a refers to an element of a temporary list. Copies
        // are captured so that nothing dangles.
        const int axis = a.axis, labelId = a.label;
        QObject::connect(slider, &QSlider::valueChanged, &window, [this, axis, labelId](int position) {
            // The model negates the position, since -100 is at the top: position -35 stores 0.35
            // and returns 35 for the label.
            Show(Control<QLabel>(labelId), LightPositionMoved(axis, position));
        });
    }
    auto* ambient = Add(kIdcAmbient, VerticalSlider(&window, -100, 100));
    auto* ambientLabel = Add(kIdcAmbientValue, new QLabel(&window));
    row->addLayout(SliderColumn(&window, QStringLiteral("Ambient Intensity"), ambient, ambientLabel));
    QObject::connect(ambient, &QSlider::valueChanged, &window, [this](int position) {
        Show(Control<QLabel>(kIdcAmbientValue), AmbientMoved(position));
    });
    layout->addLayout(row);

    auto* colorRow = new QHBoxLayout;
    auto* colorButton = Add(kIdcLightColor, new QPushButton(QStringLiteral("Light Color"), &window));
    // Keeps Enter from opening the colour chooser when this button has the focus.
    colorButton->setAutoDefault(false);
    QObject::connect(colorButton, &QPushButton::clicked, &window, [this] { OnLightColor(); });
    auto* swatch = Add(kIdcSwatch, new QLineEdit(&window));
    swatch->setReadOnly(true);
    // The edit serves only as a coloured field, so neither a click nor Tab should put the cursor
    // in it.
    swatch->setFocusPolicy(Qt::NoFocus);
    colorRow->addWidget(colorButton);
    colorRow->addWidget(swatch);
    layout->addLayout(colorRow);
    layout->addWidget(AddCloseButton(window), 0, Qt::AlignRight);
}

void CLightingDlg::OnInitDialog()
{
    // Must come first: the labels and slider positions below are computed from the light position.
    // This writes G on opening, turning a NaN into 0 and pulling values into -1 to 1.
    ClampLightPosition();
    const int sliders[3] = {kIdcLightX, kIdcLightY, kIdcLightZ};
    const int labels[3] = {kIdcLightXValue, kIdcLightYValue, kIdcLightZValue};
    for (int i = 0; i < 3; ++i) {
        Show(Control<QLabel>(labels[i]), LightLabelValue(i));
        Place(Control<QSlider>(sliders[i]), LightSliderPosition(i));
    }
    Place(Control<QSlider>(kIdcAmbient), AmbientPosition());
    // Shows the stored scale even where the slider cannot: 150 puts the handle at -100, its top
    // end, while the label reads 150.
    Show(Control<QLabel>(kIdcAmbientValue), G.ambient_scale);
    m_swatch = AmbientColorRef(255.0);
    PaintSwatch();
}

void CLightingDlg::OnLightColor()
{
    // The factor 256 undoes the division by 256 in SetAmbientColorRef, so a channel chosen as 128
    // and stored as 0.5 comes back as 128.
    uint32_t color = AmbientColorRef(256.0);
    bool chosen;
    if (chooseColor) {
        // The colour goes in as the current one and comes out as the chosen one through the same
        // reference.
        chosen = chooseColor(color);
    } else {
        const QColor picked = QColorDialog::getColor(ColorFromColorRef(color), Window(), QStringLiteral("Color"));
        // Cancelling the Qt chooser returns an invalid colour; G and the swatch then stay as they
        // were.
        chosen = picked.isValid();
        if (chosen) color = ColorRefFromColor(picked);
    }
    if (!chosen) return;
    SetAmbientColorRef(color);
    // Read back from G rather than copied, so the swatch shows what was stored.
    m_swatch = AmbientColorRef(256.0);
    PaintSwatch();
}

void CLightingDlg::PaintSwatch()
{
    QLineEdit* swatch = Control<QLineEdit>(kIdcSwatch);
    // OnLightColor is public and may run with no swatch present. m_swatch is already set by then,
    // so SwatchColor still answers.
    if (!swatch) return;
    // A style sheet, not the palette: styles paint read-only edits in their own grey.
    swatch->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; }").arg(ColorFromColorRef(m_swatch).name()));
}

// ---- Visibility ----

CVisibilityDlg::CVisibilityDlg(QWidget* parent) : CModelessDialog(parent) {}

void CVisibilityDlg::BuildWindow(QDialog& window)
{
    window.setWindowTitle(QStringLiteral("Visibility"));
    FitWindowTitle(window);
    auto* layout = new QVBoxLayout(&window);
    auto* slider = Add(kIdcVisibility, VerticalSlider(&window, 0, kMaxVisibilityMiles));
    slider->setToolTip(QStringLiteral("How far the scene reaches: up for farther, down for nearer"));
    auto* label = Add(kIdcVisibilityValue, new QLabel(&window));
    layout->addLayout(SliderColumn(&window, QStringLiteral("Visibility"), slider, label));
    layout->addWidget(new QLabel(QStringLiteral("miles"), &window), 0, Qt::AlignHCenter);
    layout->addWidget(AddCloseButton(window));
    QObject::connect(slider, &QSlider::valueChanged, &window, [this](int position) {
        // The model also marks the palette for an update, which is why G.visibility is not written
        // directly here.
        VisibilityMoved(position);
        Show(Control<QLabel>(kIdcVisibilityValue), G.visibility);
    });
}

void CVisibilityDlg::OnInitDialog()
{
    Place(Control<QSlider>(kIdcVisibility), VisibilityPosition());
    Show(Control<QLabel>(kIdcVisibilityValue), G.visibility);
}

// ---- Clipping Near ----

CClipNearDlg::CClipNearDlg(QWidget* parent) : CModelessDialog(parent) {}

void CClipNearDlg::BuildWindow(QDialog& window)
{
    window.setWindowTitle(QStringLiteral("Clipping Near"));
    FitWindowTitle(window);
    auto* layout = new QVBoxLayout(&window);
    auto* edit = Add(kIdcClipEdit, new QLineEdit(&window));
    auto* slider = Add(kIdcClipSlider, VerticalSlider(&window, 0, kClipNearSteps));
    auto* automatic = Add(kIdcClipAutomatic, new QCheckBox(QStringLiteral("Automatic"), &window));
    layout->addWidget(edit);
    layout->addWidget(slider, 1, Qt::AlignHCenter);
    layout->addWidget(automatic);
    layout->addWidget(AddCloseButton(window));
    QObject::connect(slider, &QSlider::valueChanged, &window, [this](int position) {
        const double feet = ClipNearMoved(position);
        // setText does not emit editingFinished, so filling the edit does not come back through
        // OnEditTaken.
        if (QLineEdit* e = Control<QLineEdit>(kIdcClipEdit)) e->setText(QString::fromStdString(ClipNearText(feet)));
    });
    // Fires on Enter as well as when the focus leaves, so half-typed numbers are not applied.
    QObject::connect(edit, &QLineEdit::editingFinished, &window, [this] { OnEditTaken(); });
    QObject::connect(automatic, &QCheckBox::clicked, &window, [this](bool on) { OnAutomatic(on); });
}

void CClipNearDlg::OnInitDialog() { ShowNearPlane(); }

void CClipNearDlg::ShowNearPlane()
{
    const bool automatic = G.near_plane_auto != 0;
    Control<QCheckBox>(kIdcClipAutomatic)->setChecked(automatic);
    QSlider* slider = Control<QSlider>(kIdcClipSlider);
    QLineEdit* edit = Control<QLineEdit>(kIdcClipEdit);
    // While the plane is automatic both controls only display it, so they are disabled together.
    slider->setEnabled(!automatic);
    edit->setEnabled(!automatic);
    const double feet = NearPlaneFeet();
    // The slider has only whole logarithmic steps, so its signal must stay blocked. For 5 ft it
    // stands 39 steps from the bottom, and letting it answer would store exp(3.9) * 0.1, about
    // 4.94 ft, instead.
    Place(slider, ClipNearPosition(feet));
    edit->setText(QString::fromStdString(ClipNearText(feet)));
}

void CClipNearDlg::OnEditTaken()
{
    QLineEdit* edit = Control<QLineEdit>(kIdcClipEdit);
    if (!edit) return;
    const double feet = ClipNearEntered(edit->text().toStdString());
    Place(Control<QSlider>(kIdcClipSlider), ClipNearPosition(feet));
    // Writes back the distance in force, which may differ from the typed text: out-of-range
    // numbers are clamped and refused text is replaced by the kept distance.
    edit->setText(QString::fromStdString(ClipNearText(feet)));
}

void CClipNearDlg::OnAutomatic(bool checked)
{
    // The flag is set before the window check, so the switch also works with no window open; only
    // the display needs one.
    G.near_plane_auto = checked ? 1 : 0;
    if (!HasWindow()) return;
    if (checked) {
        Control<QSlider>(kIdcClipSlider)->setEnabled(false);
        Control<QLineEdit>(kIdcClipEdit)->setEnabled(false);
    } else {
        // Show the near plane the cameras set while it was automatic.
        ShowNearPlane();
    }
}

// ---- Object Scale ----

CObjectScaleDlg::CObjectScaleDlg(QWidget* parent) : CModelessDialog(parent) {}

void CObjectScaleDlg::BuildWindow(QDialog& window)
{
    window.setWindowTitle(QStringLiteral("Object Scale"));
    FitWindowTitle(window);
    auto* layout = new QVBoxLayout(&window);
    auto* slider = Add(kIdcObjectScale, VerticalSlider(&window, 1, 100));
    auto* label = Add(kIdcObjectScaleValue, new QLabel(&window));
    layout->addLayout(SliderColumn(&window, QString(), slider, label));
    layout->addWidget(AddCloseButton(window));
    QObject::connect(slider, &QSlider::valueChanged, &window, [this](int position) {
        ObjectScaleMoved(position);
        // The scale need not be a whole number, so it is shown as formatted text and not through
        // Show, which takes an int.
        if (QLabel* l = Control<QLabel>(kIdcObjectScaleValue)) l->setText(QString::fromStdString(ObjectScaleText()));
    });
}

void CObjectScaleDlg::OnInitDialog()
{
    Place(Control<QSlider>(kIdcObjectScale), ObjectScalePosition());
    if (QLabel* l = Control<QLabel>(kIdcObjectScaleValue)) l->setText(QString::fromStdString(ObjectScaleText()));
}
