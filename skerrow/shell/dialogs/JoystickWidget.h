#pragma once
// The "Joystick" dialog: sliders for dead zones, scale factors, biases and trim steps, and the
// keyboard/mouse and joystick switches, bound to the rules of CJoystickDlg.
#include <QDialog>

#include <vector>

class QCheckBox;
class QGridLayout;
class QLabel;
class QSlider;
class CJoystickDlg;

class JoystickWidget : public QDialog {
    Q_OBJECT
public:
    JoystickWidget(CJoystickDlg& joystick, QWidget* parent = nullptr);

    // Fills every control from G.
    void OnInitDialog();

private:
    // Slider i of the dialog's table and its value text at (row, column) and the column after.
    void AddSlider(QGridLayout* grid, int row, int column, int i);

    CJoystickDlg& m_joystick;
    std::vector<QSlider*> m_sliders;
    std::vector<QLabel*> m_texts;
    QCheckBox* m_pThrottleMouse;
    QCheckBox* m_pRudderMouse;
    QCheckBox* m_pUseJoystick;
};
