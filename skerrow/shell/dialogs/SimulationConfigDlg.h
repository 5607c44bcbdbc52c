#pragma once
// The "Simulation Configuration" dialog: the block set of the current mode, its connections
// (drag an output onto an input), the aircraft and flight-control blocks with their parameter
// files, the object plug-in blocks, the record file and rate, the simulation label and two
// switches kept in G. Changes reach the manager at once; Save writes the mode's file, Cancel
// rereads it. The rules live in CSimulationConfigModel; this class binds the controls to them.
#include <QDialog>
#include <QIcon>

#include <functional>
#include <string>
#include <vector>

#include "engine/MessageReporter.h"
#include "shell/dialogs/SimulationConfigModel.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QSlider;
class QTreeWidget;
class QTreeWidgetItem;
class CCodeBlocks;
class CSkerrowView;

class CSimulationConfigDlg : public QDialog, public CMessageReporter {
    Q_OBJECT
public:
    CSimulationConfigDlg(CSkerrowView* view, QWidget* parent = nullptr);
    // The same dialog on a manager of its own (tests, or a caller without a view).
    CSimulationConfigDlg(CCodeBlocks* blocks, QWidget* parent);

    // Fills the controls and shows the dialog modally; the QDialog result.
    int DoModal();
    // Initialisation: rereads the mode's file and fills every control. DoModal calls it.
    void OnInitDialog();
    // Empties both trees and builds them again from the manager.
    void BuildTrees();

    // A dragged output (block, output index) released on an input-tree item (null: no item).
    // Connects the input the item stands for and shows the source under it; false (a beep) when
    // the item is not an input.
    bool DropOutput(QTreeWidgetItem* target, int srcBlock, int srcOutput);
    // Delete on the input tree: disconnects the selected shown source; false (a beep) otherwise.
    bool DeleteSelectedSource();

    void OnAircraftChange(int item);
    void OnFcsChange(int item);
    void OnAircraftFile();
    void OnFcsFile();
    void OnRecordFile();
    void OnUserBlockClick(QListWidgetItem* item);
    void OnUserBlockRightClick(QListWidgetItem* item);
    void OnRateSlider(int position);
    void OnLabelChange(const QString& text);
    void OnSaveLatLong(bool on);
    void OnInputType(bool accelerations);

    // The closing buttons: "Save", "Save As", "Cancel" (also Escape and the close box).
    void OnOK();
    void OnSaveAs();
    void reject() override;

    CSimulationConfigModel& Model() { return m_model; }
    QTreeWidget* OutputTree() const { return m_pOutputTree; }
    QTreeWidget* InputTree() const { return m_pInputTree; }
    QListWidget* UserBlockList() const { return m_userBlockList; }
    QComboBox* AircraftCombo() const { return m_pAircraftCombo; }
    QComboBox* FcsCombo() const { return m_pFcsCombo; }
    QPushButton* AircraftFileButton() const { return m_pAircraftFile; }
    QPushButton* FcsFileButton() const { return m_pFcsFile; }
    QPushButton* RecordFileButton() const { return m_pRecordFile; }
    QSlider* RateSlider() const { return m_rateSlider; }
    QLabel* RateText() const { return m_pRateText; }
    QLineEdit* LabelEdit() const { return m_labelEdit; }
    QCheckBox* SaveCheck() const { return m_pSaveCheck; }
    QRadioButton* AccelerationsRadio() const { return m_pAccelerations; }
    QRadioButton* PositionsRadio() const { return m_pPositions; }

    // The question before a parameter file is chosen; the file-selection dialog unless replaced.
    CSimulationConfigModel::FileSelectionAsk m_askFileSelection;

    std::string m_strConfigPath;
    int m_bSaveAs = 0;

private:
    void CreateControls();
    void CreateIcons();
    void FillUserBlockList();
    static SimConfigTreeItem ItemRecord(const QTreeWidgetItem* item);
    QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const SimConfigTreeItem& record);

    CSimulationConfigModel m_model;
    CCodeBlocks* m_pBlocks;
    int m_nMode = 1;
    int m_nRecordRate = 0;
    int m_bSaveLatLong = 0;
    std::vector<QIcon> m_treeImages;
    std::vector<QIcon> m_listImages;

    QTreeWidget* m_pOutputTree = nullptr;
    QTreeWidget* m_pInputTree = nullptr;
    QListWidget* m_userBlockList = nullptr;
    QComboBox* m_pAircraftCombo = nullptr;
    QComboBox* m_pFcsCombo = nullptr;
    QPushButton* m_pAircraftFile = nullptr;
    QPushButton* m_pFcsFile = nullptr;
    QPushButton* m_pRecordFile = nullptr;
    QSlider* m_rateSlider = nullptr;
    QLabel* m_pRateText = nullptr;
    QLineEdit* m_labelEdit = nullptr;
    QCheckBox* m_pSaveCheck = nullptr;
    QRadioButton* m_pAccelerations = nullptr;
    QRadioButton* m_pPositions = nullptr;
};
