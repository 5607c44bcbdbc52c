#pragma once
// The "Playback Configuration" dialog: edits the playback block's entities in place, one at a
// time chosen by number (data file, time format, the mapping of the dynamics and user data items
// to file columns by dragging columns between three trees, display options, colours, caption),
// and the block's camera script file and scripted-camera switch. It ends with Save (1), Save As
// (2) or Cancel (3); the block manager then writes or rereads the configuration file.
#include <QColor>
#include <QDialog>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

#include "datablocks/PlaybackEntity.h"
#include "engine/MessageReporter.h"

class CBPlayBack;
class CColorButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;

// A tree of the dialog: its items can be dragged onto the other trees; a drop is handed to the
// dialog with the source tree and item.
class CMappingTree : public QTreeWidget {
public:
    explicit CMappingTree(QWidget* parent = nullptr);
    std::function<void(CMappingTree* source, QTreeWidgetItem* dragged, QTreeWidgetItem* target)> onDrop;
    std::function<void()> onDelete;

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    Qt::DropActions supportedDropActions() const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

class CPlaybackConfigDlg : public QDialog, public CMessageReporter {
public:
    // Item roles: the index the item stands for, and its image (0 column, 1 dynamics, 2 user data).
    enum { kIndexRole = Qt::UserRole, kImageRole = Qt::UserRole + 1 };

    CPlaybackConfigDlg(std::vector<CPlaybackEntity>* entities, QWidget* parent = nullptr);

    void SetConfigurationFile(const std::string& file) { m_strConfigurationFile = file; }
    void SetScriptFile(const std::string& file) { m_strCameraScriptFile = file; }
    const std::string& GetScriptFile() const { return m_strCameraScriptFile; }
    void SetScriptedCamera(int on) { m_bScriptedCamera = on; }
    int GetScriptedCamera() const { return m_bScriptedCamera; }
    int GetEndCode() const { return m_nEndCode; }

    // Fills the controls and runs the dialog; the end code (3 at once when there is no entity).
    int DoModal();
    // Fills every control; false when there is no entity (reported).
    bool OnInitDialog();
    void FillTrees();
    void RefreshMappings();
    void RefreshEntityControls();

    // A column item dropped on target (null: nothing under the cursor). False when the drop is
    // refused (beep): only a "File Column" item onto a dynamics or user data item is taken.
    bool DropColumn(QTreeWidget* sourceTree, QTreeWidgetItem* dragged, QTreeWidgetItem* target);
    // Delete key in the dynamics or user tree: removes the selected column child's mapping; false
    // (beep) when the selection is not a column child.
    bool DeleteMapping(QTreeWidget* tree);
    void OnChangeSign();
    void OnEndLabelEdit(QTreeWidgetItem* item);
    void OnEntityNumber(int number);
    void OnDataFile();
    void OnScriptFile();
    void OnCheck(QCheckBox* box, bool on);
    void OnColour(int which);  // 0 entity, 1 flight path, 2 ribbon port, 3 ribbon starboard
    void OnTransparency(int position);
    void OnCaption();
    void OnCaptionEnable(bool on);
    void OnReset();
    void OnSave();
    void OnSaveAs();
    void reject() override;

    CPlaybackEntity& CurrentEntity() { return (*m_pEntities)[static_cast<size_t>(m_nCurrent)]; }
    int CurrentNumber() const { return m_nCurrent + 1; }

    // The colour chooser (invalid colour: cancelled) and the caption dialog run on the copy
    // (true: OK). Qt's colour dialog and CPlaybackCaptionDlg unless replaced.
    std::function<QColor(const QColor& initial)> chooseColour;
    std::function<bool(CEntityCaption& copy)> editCaption;
    // Called instead of a sound whenever the dialog refuses an action.
    std::function<void()> beep;

    CMappingTree* ColumnTree() const { return m_pColumnTree; }
    CMappingTree* DynamicsTree() const { return m_pDynamicsTree; }
    CMappingTree* UserTree() const { return m_pUserTree; }
    QTreeWidgetItem* DynamicsItem(int i) const { return m_dynamicsItems[static_cast<size_t>(i)]; }
    QTreeWidgetItem* UserItem(int i) const { return m_userItems[static_cast<size_t>(i)]; }
    QTreeWidgetItem* ColumnItem(int i) const { return m_columnItems[static_cast<size_t>(i)]; }
    QSpinBox* NumberSpin() const { return m_pNumberSpin; }
    QLabel* NumberDisplay() const { return m_pNumberEdit; }
    QLabel* PathDisplay() const { return m_pPathEdit; }
    QPushButton* DataFileButton() const { return m_pDataFile; }
    QPushButton* ScriptFileButton() const { return m_pScriptFile; }
    QPushButton* CaptionButton() const { return m_pCaption; }
    QSlider* TransparencySlider() const { return m_pTransparency; }
    QLineEdit* TransparencyEdit() const { return m_pTransparencyEdit; }
    CColorButton* ColourButton(int which) const { return m_colourButtons[which]; }
    // The check boxes by the entity field (or switch) they edit.
    enum Check {
        kDelta, kElapsed, kAddAgl, kSolidGround, kAllowScaling, kEnabled, kFlightPath, kRibbons, kShadow,
        kColourEntity, kColourPath, kColourPort, kColourStarboard, kCaptionEnable, kCameraOn, kCameraOff, kCheckCount
    };
    QCheckBox* CheckBox(Check c) const { return m_checks[c]; }

private:
    void CreateControls();
    void ShowPath();
    void Beep();
    void ShowColourButton(int which);
    void SetChild(QTreeWidgetItem* parent, int column);
    CColumnMapping* MappingOf(QTreeWidgetItem* item);
    int* FieldOf(Check c);
    uint32_t& ColourOf(int which);
    int& ColourEnableOf(int which);

    std::vector<CPlaybackEntity>* m_pEntities;
    int m_nCurrent = 0;
    CMappingTree* m_pColumnTree = nullptr;
    CMappingTree* m_pDynamicsTree = nullptr;
    CMappingTree* m_pUserTree = nullptr;
    std::vector<QTreeWidgetItem*> m_dynamicsItems;
    std::vector<QTreeWidgetItem*> m_userItems;
    std::vector<QTreeWidgetItem*> m_columnItems;
    QLabel* m_pPathEdit = nullptr;
    QLabel* m_pNumberEdit = nullptr;
    QSpinBox* m_pNumberSpin = nullptr;
    QPushButton* m_pDataFile = nullptr;
    QPushButton* m_pScriptFile = nullptr;
    QPushButton* m_pCaption = nullptr;
    QPushButton* m_pChangeSign = nullptr;
    QSlider* m_pTransparency = nullptr;
    QLineEdit* m_pTransparencyEdit = nullptr;
    CColorButton* m_colourButtons[4] = {};
    QCheckBox* m_checks[kCheckCount] = {};
    QIcon m_images[3];

    int m_nEndCode = 3;
    int m_bScriptedCamera = 0;
    std::string m_strCameraScriptFile;
    std::string m_strConfigurationFile;
};

// The dialog on the block's entities, script file and switch: 1 save, 2 save as, 3 cancel.
int RunPlaybackConfigDialog(CBPlayBack* block, void* parentWindow);
// Lets the playback block open this dialog ("Configure" > "&Playback").
void InstallPlaybackConfigDialog();
