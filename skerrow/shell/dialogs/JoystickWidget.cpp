/*
 * Builds a dialog of sliders and switches on top of the slider table and the rules in
 * CJoystickDlg. A slider movement goes through JoystickSliderStore into G at once, so OK only
 * closes the window. In the other direction OnInitDialog copies G into the controls, at the end of
 * construction and again after a reset. Sliders are known by their table index throughout, and the
 * grid loops rely on the table's order.
 */
#include "shell/dialogs/JoystickWidget.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "shell/dialogs/JoystickDlg.h"
#include "world/GlobalState.h"

// Both vectors get their full size up front because AddSlider stores by table index. OnInitDialog
// walks all entries and the three checkboxes, so it can run only after everything has been
// created.
JoystickWidget::JoystickWidget(CJoystickDlg& joystick, QWidget* parent)
    : QDialog(parent), m_joystick(joystick), m_sliders(JoystickSliderCount()), m_texts(JoystickSliderCount())
{
    setWindowTitle(QStringLiteral("Joystick"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Joystick Command = (Joystick (normalized to +/- 1.0) + Trim + Bias) * Scale")));

    // Per axis: the minus and plus dead zone side by side.
    auto* deadZone = new QGroupBox(QStringLiteral("Dead Zone"), this);
    auto* deadGrid = new QGridLayout(deadZone);
    for (int axis = 0; axis < 4; ++axis) {
        deadGrid->addWidget(new QLabel(QString::fromUtf8(JoystickSliderAt(2 * axis).label)), axis, 0);
        AddSlider(deadGrid, axis, 1, 2 * axis);
        // Each slider takes two columns, itself and its value text, so the second one starts at
        // column 3. For axis 2 the pair is entries 4 and 5.
        AddSlider(deadGrid, axis, 3, 2 * axis + 1);
    }
    layout->addWidget(deadZone);

    // Per axis: the scale factor, then the bias.
    auto* scaleBias = new QGroupBox(QStringLiteral("Scale Factor/Bias"), this);
    auto* scaleGrid = new QGridLayout(scaleBias);
    for (int axis = 0; axis < 4; ++axis) {
        scaleGrid->addWidget(new QLabel(QString::fromUtf8(JoystickSliderAt(8 + axis).label)), axis, 0);
        AddSlider(scaleGrid, axis, 1, 8 + axis);
        scaleGrid->addWidget(new QLabel(QString::fromUtf8(JoystickSliderAt(12 + axis).label)), axis, 3);
        AddSlider(scaleGrid, axis, 4, 12 + axis);
    }
    layout->addWidget(scaleBias);

    auto* trimGrid = new QGridLayout;
    for (int i = 16; i < JoystickSliderCount(); ++i) {
        trimGrid->addWidget(new QLabel(QString::fromUtf8(JoystickSliderAt(i).label)), i - 16, 0);
        AddSlider(trimGrid, i - 16, 1, i);
    }
    layout->addLayout(trimGrid);
    m_pThrottleMouse = new QCheckBox(QStringLiteral("Use Keyboard/Mouse for Throttle"), this);
    m_pRudderMouse = new QCheckBox(QStringLiteral("Use Keyboard/Mouse for Rudder"), this);
    m_pUseJoystick = new QCheckBox(QStringLiteral("Use Joystick"), this);
    layout->addWidget(m_pThrottleMouse);
    layout->addWidget(m_pRudderMouse);
    layout->addWidget(m_pUseJoystick);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QPushButton* calibrate = buttons->addButton(QStringLiteral("Calibrate Joystick"), QDialogButtonBox::ActionRole);
    QPushButton* reset = buttons->addButton(QStringLiteral("Reset Sliders"), QDialogButtonBox::ResetRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(calibrate, &QPushButton::clicked, this, [this] { m_joystick.OnCalibrate(); });
    connect(reset, &QPushButton::clicked, this, [this] {
        CJoystickDlg::ResetDefaults();
        m_joystick.m_bReinit = 1;
        OnInitDialog();
    });
    // The signal is clicked rather than toggled: setChecked in OnInitDialog does not emit it, so
    // filling the boxes from G never runs these rules, which could open the device.
    connect(m_pUseJoystick, &QCheckBox::clicked, this, [this](bool on) { m_joystick.OnUseJoystick(on); });
    connect(m_pRudderMouse, &QCheckBox::clicked, this, [this](bool on) { m_joystick.OnRudderMouse(on); });
    connect(m_pThrottleMouse, &QCheckBox::clicked, this, [this](bool on) { m_joystick.OnThrottleMouse(on); });
    OnInitDialog();
}

void JoystickWidget::AddSlider(QGridLayout* grid, int row, int column, int i)
{
    const JoystickSlider rule = JoystickSliderAt(i);
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setRange(rule.minimum, rule.maximum);
    slider->setTickInterval(rule.tick);
    slider->setTickPosition(QSlider::TicksBelow);
    auto* text = new QLabel(this);
    text->setMinimumWidth(50);
    grid->addWidget(slider, row, column);
    grid->addWidget(text, row, column + 1);
    // Connected after setRange, so fitting the range cannot write to G. The handler stores first
    // and then formats the text from the field, which makes the label show what G now holds.
    connect(slider, &QSlider::valueChanged, this, [this, i](int position) {
        const JoystickSlider moved = JoystickSliderAt(i);
        JoystickSliderStore(moved, position);
        m_texts[static_cast<size_t>(i)]->setText(QString::fromStdString(JoystickSliderText(moved)));
    });
    m_sliders[static_cast<size_t>(i)] = slider;
    m_texts[static_cast<size_t>(i)] = text;
}

void JoystickWidget::OnInitDialog()
{
    m_joystick.m_bReinit = 0;
    for (int i = 0; i < JoystickSliderCount(); ++i) {
        const JoystickSlider rule = JoystickSliderAt(i);
        QSlider* slider = m_sliders[static_cast<size_t>(i)];
        const int position = JoystickSliderPosition(rule);
        {
            // Without the blocker, setValue would emit valueChanged and store the rounded
            // position, so merely opening the dialog would change G: a scale of 2.5 has position 3
            // and would become 3.
            const QSignalBlocker block(slider);
            slider->setValue(position);
        }
        // The text shows the slider's position converted back, not the stored field.
        JoystickSlider shown = rule;
        // Uses a local value so that G stays untouched. A dead zone bound of 0.123 has position 12
        // and is shown as 0.12.
        float value = static_cast<float>(position / rule.factor);
        shown.field = &value;
        m_texts[static_cast<size_t>(i)]->setText(QString::fromStdString(JoystickSliderText(shown)));
    }
    m_pRudderMouse->setChecked(G.rudder_mouse != 0);
    m_pThrottleMouse->setChecked(G.throttle_mouse != 0);
    m_pUseJoystick->setChecked(G.input_device == 2);
}
