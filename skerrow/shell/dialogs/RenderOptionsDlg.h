#pragma once
// "Rendering and Update Rate Options": maximum frame rate, vehicle smoothing and antialiasing,
// and the period of the dynamics timer. The caller sets the three members, runs the dialog and
// takes them back whatever its result: the check boxes and the rate slider store into them as
// they move, and the dynamics period goes to the block manager at once (the running dynamics
// timer keeps its period until the next START).
#include <QDialog>

#include <string>

class CCodeBlocks;
class QCheckBox;
class QLabel;
class QSlider;

// Texts of the dynamics labels: the period in ms and the rate in Hz ("1.0" for a period of 0).
std::string DynamicsPeriodText(int periodMs);
std::string DynamicsRateText(int periodMs);

class CRenderOptionsDlg : public QDialog {
public:
    // The manager of the parent view, when the parent is the view.
    explicit CRenderOptionsDlg(QWidget* parent);
    // blocks: where the dynamics period goes (null: the period is not offered).
    CRenderOptionsDlg(QWidget* parent, CCodeBlocks* blocks);

    // Fills the controls from the members and the manager, then runs modally; the QDialog result.
    int DoModal();
    void OnInitDialog();
    // "Close": takes the check boxes and the rate slider into the members and ends the dialog.
    void accept() override;

    int m_nVehicleSmoothing = 0;
    int m_nAntialiasing = 0;
    int m_nMaxFrameRate = 0;

private:
    void ShowDynamicsPeriod(int periodMs);

    CCodeBlocks* m_pCodeBlocks;
    QSlider* m_pRate;
    QLabel* m_pRateText;
    QCheckBox* m_pSmoothing;
    QCheckBox* m_pAntialiasing;
    QSlider* m_pPeriod;
    QLabel* m_pPeriodText;
    QLabel* m_pPeriodRateText;
};
