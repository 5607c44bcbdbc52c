/*
 * Shows the program's file paths and writes each non-empty change straight into the view and,
 * shortened if need be, into G. AddEdit ties every edit's textChanged signal to its own handler.
 * That signal also fires when code sets the text, so OnInitDialog and OnGlobalFile reach the same
 * handlers as typing does. DoModal fills the controls before it runs the dialog. Closing it
 * neither saves nor restores anything.
 */
#include "shell/dialogs/PropertiesDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

#include "engine/MessageReporter.h"
#include "engine/UiPort.h"
#include "shell/SkerrowView.h"
#include "world/GlobalState.h"

namespace {

const char kIniFilter[] = "Tovrek Initialization Files (*.ini);;All Files (*)";

// A path into one of G's 1,024-character fields (at most 1,023 characters kept).
template <size_t N>
void CopyPath(char (&field)[N], const std::string& text)
{
    // snprintf cuts a long text and still ends it with a null. The "%s" keeps a percent sign in a
    // path from being read as a format.
    std::snprintf(field, N, "%s", text.c_str());
}

}  // namespace

// The view is kept as a plain pointer and used without a null test, so it must exist and outlive
// the dialog.
CPropertiesDlg::CPropertiesDlg(CSkerrowView* view, QWidget* parent) : QDialog(parent), m_pView(view)
{
    setWindowTitle(QStringLiteral("Tovrek Properties"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Global Setup File"), this), 0, 0);
    m_pGlobalFile = new QPushButton(this);
    m_pGlobalFile->setMinimumWidth(460);
    // Leaves Enter to the OK button instead of opening the file dialog.
    m_pGlobalFile->setAutoDefault(false);
    grid->addWidget(m_pGlobalFile, 0, 1);
    connect(m_pGlobalFile, &QPushButton::clicked, this, [this] { OnGlobalFile(); });
    m_pWorkingDir = AddEdit(grid, 1, "Working Directory", &CPropertiesDlg::OnChangeWorkingDir);
    m_pModelDir = AddEdit(grid, 2, "Model Directory", &CPropertiesDlg::OnChangeModelDir);
    m_pCraftDir = AddEdit(grid, 3, "Craft Directory", &CPropertiesDlg::OnChangeCraftDir);
    m_pPortsDir = AddEdit(grid, 4, "Ports Directory", &CPropertiesDlg::OnChangePortsDir);
    m_pTerrainDir = AddEdit(grid, 5, "Terrain Directory", &CPropertiesDlg::OnChangeTerrainDir);
    m_pTextureDir = AddEdit(grid, 6, "Texture Directory", &CPropertiesDlg::OnChangeTextureDir);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    top->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(grid);
}

QLineEdit* CPropertiesDlg::AddEdit(QGridLayout* grid, int row, const char* label,
                                   void (CPropertiesDlg::*handler)(const std::string&))
{
    grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
    auto* edit = new QLineEdit(this);
    edit->setMinimumWidth(460);
    grid->addWidget(edit, row, 1);
    // The member pointer lets one lambda serve all six edits. With textEdited in place of
    // textChanged, a path set by code would never reach the view or G.
    connect(edit, &QLineEdit::textChanged, this,
            [this, handler](const QString& text) { (this->*handler)(text.toStdString()); });
    return edit;
}

int CPropertiesDlg::DoModal()
{
    // Refilled on every run, so paths changed elsewhere since the last one are shown.
    OnInitDialog();
    return exec();
}

void CPropertiesDlg::OnInitDialog()
{
    m_pGlobalFile->setText(QString::fromStdString(CMessageReporter::GetFileName(m_pView->m_strGlobalFile)));
    // Copies first: each setText runs its edit's handler, which may write into the view's fields.
    const std::string working = m_pView->m_strWorkingDir, model = m_pView->m_strModelDir,
                      craftDir = m_pView->m_strCraftDir, ports = m_pView->m_strPortsDir,
                      terrain = m_pView->m_strTerrainDir, texture = m_pView->GetTextureDirectory();
    // setText signals only a real change, so an edit that already holds this path does not run its
    // handler. An empty path changes nothing either, because the handlers ignore empty text.
    m_pWorkingDir->setText(QString::fromStdString(working));
    m_pModelDir->setText(QString::fromStdString(model));
    m_pCraftDir->setText(QString::fromStdString(craftDir));
    m_pPortsDir->setText(QString::fromStdString(ports));
    m_pTerrainDir->setText(QString::fromStdString(terrain));
    m_pTextureDir->setText(QString::fromStdString(texture));
}

void CPropertiesDlg::OnGlobalFile()
{
    UiPort* ui = GetUiPort();
    if (!ui) return;
    const std::string chosen = ui->OpenFileDialog("Open", m_pView->m_strWorkingDir + "*.ini", kIniFilter);
    // An empty result means no file was chosen; the old file and directory both stay.
    if (chosen.empty()) return;
    // The view and G keep the whole path, while the button shows only what GetFileName returns.
    m_pView->m_strGlobalFile = chosen;
    CopyPath(G.global_file, chosen);
    m_pGlobalFile->setText(QString::fromStdString(CMessageReporter::GetFileName(chosen)));
    // The working directory follows the chosen file's folder through the edit's handler.
    m_pWorkingDir->setText(QString::fromStdString(CMessageReporter::GetFolder(chosen)));
}

void CPropertiesDlg::OnChangeWorkingDir(const std::string& text)
{
    // Emptying the edit keeps the last non-empty text. Clearing "data" at one stroke leaves "data"
    // in force, but erasing it letter by letter from the end leaves "d".
    if (text.empty()) return;
    m_pView->m_strWorkingDir = text;
    // The view holds the full text, while G's copy may be cut, so the two can differ for a very
    // long path.
    CopyPath(G.default_dir, text);
}

void CPropertiesDlg::OnChangeModelDir(const std::string& text)
{
    if (text.empty()) return;
    m_pView->m_strModelDir = text;
    CopyPath(G.model_dir, text);
}

void CPropertiesDlg::OnChangeCraftDir(const std::string& text)
{
    if (text.empty()) return;
    m_pView->m_strCraftDir = text;
    CopyPath(G.craft_dir, text);
}

void CPropertiesDlg::OnChangePortsDir(const std::string& text)
{
    if (text.empty()) return;
    m_pView->m_strPortsDir = text;
    CopyPath(G.ports_dir, text);
}

void CPropertiesDlg::OnChangeTerrainDir(const std::string& text)
{
    if (text.empty()) return;
    m_pView->m_strTerrainDir = text;
    CopyPath(G.terrain_dir, text);
}

void CPropertiesDlg::OnChangeTextureDir(const std::string& text)
{
    // Returning early keeps the directory in use while the user clears the edit to type another.
    if (text.empty()) return;
    // The geometry manager's own string: the next texture load looks there.
    m_pView->GetTextureDirectory() = text;
    // G has a separate copy that does not follow the string above, so both are written.
    // OnInitDialog reads back only the view's one.
    CopyPath(G.texture_dir, text);
}
