#include "shell/dialogs/JoystickWidget.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "shell/dialogs/JoystickDlg.h"
#include "world/GlobalState.h"

JoystickWidget::JoystickWidget(CJoystickDlg& joystick, QWidget* parent)
    : QDialog(parent), m_joystick(joystick)
{
    setWindowTitle(QStringLiteral("Joystick"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Joystick Command = (Joystick (normalized to +/- 1.0) + Trim + Bias) * Scale")));
    auto* grid = new QGridLayout;
    for (int i = 0; i < JoystickSliderCount(); ++i) {
        const JoystickSlider rule = JoystickSliderAt(i);
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setRange(rule.minimum, rule.maximum);
        slider->setTickInterval(rule.tick);
        slider->setTickPosition(QSlider::TicksBelow);
        auto* text = new QLabel(this);
        text->setMinimumWidth(50);
        const int row = i;
        grid->addWidget(new QLabel(QString::fromUtf8(rule.label)), row, 0);
        grid->addWidget(slider, row, 1);
        grid->addWidget(text, row, 2);
        connect(slider, &QSlider::valueChanged, this, [this, i](int position) {
            const JoystickSlider moved = JoystickSliderAt(i);
            JoystickSliderStore(moved, position);
            m_texts[static_cast<size_t>(i)]->setText(QString::fromStdString(JoystickSliderText(moved)));
        });
        m_sliders.push_back(slider);
        m_texts.push_back(text);
    }
    layout->addLayout(grid);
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
    connect(m_pUseJoystick, &QCheckBox::clicked, this, [this](bool on) { m_joystick.OnUseJoystick(on); });
    connect(m_pRudderMouse, &QCheckBox::clicked, this, [this](bool on) { m_joystick.OnRudderMouse(on); });
    connect(m_pThrottleMouse, &QCheckBox::clicked, this, [this](bool on) { m_joystick.OnThrottleMouse(on); });
    OnInitDialog();
}

void JoystickWidget::OnInitDialog()
{
    m_joystick.m_bReinit = 0;
    for (int i = 0; i < JoystickSliderCount(); ++i) {
        const JoystickSlider rule = JoystickSliderAt(i);
        QSlider* slider = m_sliders[static_cast<size_t>(i)];
        const int position = JoystickSliderPosition(rule);
        {
            const QSignalBlocker block(slider);
            slider->setValue(position);
        }
        // The text shows the slider's position converted back, not the stored field.
        JoystickSlider shown = rule;
        float value = static_cast<float>(position / rule.factor);
        shown.field = &value;
        m_texts[static_cast<size_t>(i)]->setText(QString::fromStdString(JoystickSliderText(shown)));
    }
    m_pRudderMouse->setChecked(G.rudder_mouse != 0);
    m_pThrottleMouse->setChecked(G.throttle_mouse != 0);
    m_pUseJoystick->setChecked(G.input_device == 2);
}
