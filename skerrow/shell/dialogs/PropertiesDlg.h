#pragma once
// "Tovrek Properties": where the program finds its files (the global settings file and the
// working, model, craft, ports, terrain and texture directories). Every edit applies at once to
// the view and G while the user types; OK and Cancel only close the dialog.
#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;
class CSkerrowView;

class CPropertiesDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPropertiesDlg(CSkerrowView* view, QWidget* parent = nullptr);

    // Fills the controls from the view, then runs the dialog.
    int DoModal();
    void OnInitDialog();

    // The global settings file button: an open dialog for an ".ini" file.
    void OnGlobalFile();
    // One per edit, on every change of its text: a non-empty text becomes the path.
    void OnChangeWorkingDir(const std::string& text);
    void OnChangeModelDir(const std::string& text);
    void OnChangeCraftDir(const std::string& text);
    void OnChangePortsDir(const std::string& text);
    void OnChangeTerrainDir(const std::string& text);
    void OnChangeTextureDir(const std::string& text);

    QPushButton* GlobalFileButton() const { return m_pGlobalFile; }
    QLineEdit* WorkingDirEdit() const { return m_pWorkingDir; }
    QLineEdit* ModelDirEdit() const { return m_pModelDir; }
    QLineEdit* CraftDirEdit() const { return m_pCraftDir; }
    QLineEdit* PortsDirEdit() const { return m_pPortsDir; }
    QLineEdit* TerrainDirEdit() const { return m_pTerrainDir; }
    QLineEdit* TextureDirEdit() const { return m_pTextureDir; }

private:
    QLineEdit* AddEdit(class QGridLayout* grid, int row, const char* label,
                       void (CPropertiesDlg::*handler)(const std::string&));

    CSkerrowView* m_pView;
    QPushButton* m_pGlobalFile = nullptr;
    QLineEdit* m_pWorkingDir = nullptr;
    QLineEdit* m_pModelDir = nullptr;
    QLineEdit* m_pCraftDir = nullptr;
    QLineEdit* m_pPortsDir = nullptr;
    QLineEdit* m_pTerrainDir = nullptr;
    QLineEdit* m_pTextureDir = nullptr;
};
