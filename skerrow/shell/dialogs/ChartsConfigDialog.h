#pragma once
// The "Charts Configuration" dialog: the widgets over CChartsConfigDlg, which holds its rules and
// edits the chart data in place. Modal; it ends with OK or Cancel.
#include "datablocks/ChartsConfigDlg.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;

class ChartsConfigDialog : public QDialog {
    Q_OBJECT
public:
    ChartsConfigDialog(CChartsConfigDlg& model, QWidget* parent = nullptr);

    CChartsConfigDlg& Model() { return m_model; }
    QListWidget* Available() const { return m_pAvailable; }
    QListWidget* Plotted() const { return m_pPlotted; }
    QSpinBox* ChartCount() const { return m_pChartCount; }
    QSpinBox* ChartNumber() const { return m_pChartNumber; }
    QComboBox* Blocks() const { return m_pBlocks; }
    QLineEdit* Axis() const { return m_pAxis; }

    void accept() override;
    void reject() override;

private:
    // Shows the model's state; the widgets' own signals are held back meanwhile.
    void ShowModel();
    static std::vector<int> SelectedRows(QListWidget* list);

    CChartsConfigDlg& m_model;
    QRadioButton* m_pSimulation = nullptr;
    QRadioButton* m_pPlayback = nullptr;
    QSpinBox* m_pChartCount = nullptr;
    QSpinBox* m_pChartNumber = nullptr;
    QGroupBox* m_pOwnerGroup = nullptr;
    QComboBox* m_pBlocks = nullptr;
    QSpinBox* m_pEntity = nullptr;
    QListWidget* m_pAvailable = nullptr;
    QListWidget* m_pPlotted = nullptr;
    QLabel* m_pAxisLabel = nullptr;
    QLineEdit* m_pAxis = nullptr;
    QSpinBox* m_pRefresh = nullptr;
    bool m_bShowing = false;
};

// Runs the dialog modally on the model (what the "Display Charts" block's Configure shows).
void RunChartsConfigDialog(CChartsConfigDlg& model, void* parentWindow);
void InstallChartsConfigDialog();
