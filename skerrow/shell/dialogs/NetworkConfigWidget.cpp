/*
 * Shows and edits the network settings held by a CNetworkConfigDlg in a modal window. OnInitDialog
 * fills the controls from that object, and the add, remove, enable, time-out and caption actions
 * pass their changes to it as they happen. The address list is a second copy of its entries, kept
 * in step row by row because removal goes by row number. An edited simulation ID is handed over
 * only on Save; Cancel closes the window without a call of its own.
 */
#include "shell/dialogs/NetworkConfigWidget.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "scene/EntityCaption.h"
#include "shell/dialogs/CaptionDlgs.h"
#include "world/NetworkCaption.h"
#include "world/NetworkConfigDlg.h"

namespace {

// The caption as the network keeps it: its style.
NetworkCaptionStyle StyleOf(CEntityCaption& caption)
{
    // Only this style leaves OnConfigureCaption, not the edited caption itself, so a property that
    // is not copied here is lost from the edit.
    NetworkCaptionStyle style;
    for (int i = 0; i < 4; ++i) style.color[i] = caption.Color()[i];
    style.horizontal_position = caption.HorizantalPosition();
    style.vertical_position = caption.VerticalPosition();
    style.spacing_vertical = caption.SpacingVertical();
    style.scale = caption.Scale();
    style.font_size = caption.FontSize();
    style.font_name = caption.FontName();
    style.rendering_enabled = caption.RenderingEnabled();
    return style;
}

// Made without a parent: the label gets one, and with it an owner, when its layout is installed in
// a widget.
QLabel* Note(const char* text) { return new QLabel(QString::fromLatin1(text)); }

}  // namespace

CNetworkConfigWidget::CNetworkConfigWidget(CNetworkConfigDlg& dialog, QWidget* parent)
    : QDialog(parent), m_dialog(dialog)
{
    setWindowTitle(QStringLiteral("Networking Configuration"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    auto* id = new QHBoxLayout;
    id->addWidget(Note("Simulation ID:"));
    m_simulationId = new QLineEdit;
    m_simulationId->setMaxLength(32);
    id->addWidget(m_simulationId);
    layout->addLayout(id);

    auto* installed = new QGroupBox(QStringLiteral("Installed Multicast Addresses"));
    auto* installedLayout = new QVBoxLayout(installed);
    m_addresses = new QListWidget;
    installedLayout->addWidget(m_addresses);
    auto* remove = new QPushButton(QStringLiteral("Remove"));
    installedLayout->addWidget(remove, 0, Qt::AlignRight);
    layout->addWidget(installed);

    layout->addWidget(Note("New Multicast Addresses, Ports, and Interface Addresses"));
    auto* add = new QHBoxLayout;
    m_newAddress = new QLineEdit;
    add->addWidget(m_newAddress);
    auto* addButton = new QPushButton(QStringLiteral("Add"));
    add->addWidget(addButton);
    layout->addLayout(add);
    for (const char* text : {"Format:  mmm.mmm.mmm.mmm:mport,iii.iii.iii.iii:iport",
                             "note: multicast addresses must be between:", "224.0.1.0 and 239.255.255.255 ",
                             "each portion of the address, mmm or iii, must be between 0 and 255",
                             "mport, iii, and iport are optional elements"})
        layout->addWidget(Note(text));

    auto* lower = new QHBoxLayout;
    auto* caption = new QGroupBox(QStringLiteral("Entity Caption"));
    auto* captionLayout = new QVBoxLayout(caption);
    m_enable = new QCheckBox(QStringLiteral("Enable"));
    auto* configure = new QPushButton(QStringLiteral("Configure"));
    captionLayout->addWidget(m_enable);
    captionLayout->addWidget(configure);
    lower->addWidget(caption);
    auto* timeOut = new QGroupBox(QStringLiteral("Entity Time-Out"));
    auto* timeOutLayout = new QVBoxLayout(timeOut);
    m_timeOut = new QLineEdit;
    timeOutLayout->addWidget(m_timeOut);
    lower->addWidget(timeOut);
    auto* exit = new QGroupBox(QStringLiteral("Exit"));
    auto* exitLayout = new QVBoxLayout(exit);
    auto* save = new QPushButton(QStringLiteral("Save"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    // Return in one of the line edits presses this button, also in the edit for a new address.
    save->setDefault(true);
    exitLayout->addWidget(save);
    exitLayout->addWidget(cancel);
    lower->addWidget(exit);
    layout->addLayout(lower);

    connect(addButton, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(configure, &QPushButton::clicked, this, [this] { OnConfigureCaption(); });
    connect(m_enable, &QCheckBox::clicked, this, [this](bool on) { m_dialog.OnEnable(on); });
    // The value taken (a refused entry leaves the one before) is written back.
    connect(m_timeOut, &QLineEdit::editingFinished, this, [this] {
        // editingFinished comes on Return or when the edit loses the focus. Writing the text back
        // with setText does not emit it again, so there is no loop.
        m_dialog.OnExpirationEdited(m_timeOut->text().toStdString());
        m_timeOut->setText(QString::fromStdString(m_dialog.ExpirationText()));
    });
    connect(save, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    OnInitDialog();
}

void CNetworkConfigWidget::OnInitDialog()
{
    m_dialog.OnInitDialog();
    m_addresses->clear();
    for (const std::string& entry : m_dialog.GetEntries()) m_addresses->addItem(QString::fromStdString(entry));
    m_simulationId->setText(QString::fromStdString(m_dialog.GetSimulationId()));
    m_dialog.ExchangeSimulationId(m_dialog.GetSimulationId());
    m_timeOut->setText(QString::fromStdString(m_dialog.ExpirationText()));
    m_enable->setChecked(m_dialog.IsCaptionEnabled());
}

// A refused entry stays in the edit, where it can be corrected, and the list is left alone. An
// accepted one goes to the end of the list, where m_dialog must have it too for OnRemove to hit
// the right entry.
void CNetworkConfigWidget::OnAdd()
{
    const QString text = m_newAddress->text();
    if (!m_dialog.OnAdd(text.toStdString())) return;
    m_addresses->addItem(text);
    m_newAddress->clear();
}

void CNetworkConfigWidget::OnRemove()
{
    const int row = m_addresses->currentRow();
    if (row < 0) return;
    m_dialog.OnRemove(row);
    // takeItem hands the item over to the caller, so it has to be deleted here. Later rows move up
    // by one: after row 1 is removed, the former row 2 is row 1.
    delete m_addresses->takeItem(row);
}

void CNetworkConfigWidget::OnConfigureCaption()
{
    // The caption dialog gets a local copy, so cancelling it leaves the session's caption as it
    // was. The copy starts from the current caption if there is one, else from the stored style if
    // an apply hook is set, else from a newly constructed caption. It is declared before the
    // dialog and therefore outlives it.
    CEntityCaption copy(0);
    if (CEntityCaption* current = m_dialog.GetSession().GetCaption()) {
        copy = *current;
    } else if (GetNetworkCaptionHooks().apply) {
        GetNetworkCaptionHooks().apply(&copy, m_dialog.GetSession().CaptionStyle());
    }
    CNetworkCaptionDlg captionDialog(&copy, this);
    if (captionDialog.exec() != QDialog::Accepted) return;
    m_dialog.ReplaceCaptionStyle(StyleOf(copy));
    // The accepted style carries its own rendering flag, so the checkbox is read again from
    // m_dialog.
    m_enable->setChecked(m_dialog.IsCaptionEnabled());
}

void CNetworkConfigWidget::OnSave()
{
    // The time-out edit may still have the focus: its value counts as entered.
    m_dialog.OnExpirationEdited(m_timeOut->text().toStdString());
    // A refused time-out does not hold the window open; the value before it stays in force.
    m_dialog.OnSave();
    m_dialog.ExchangeSimulationId(m_simulationId->text().toStdString());
    accept();
}

// Blocks until the window closes and returns QDialog::Accepted after Save or QDialog::Rejected
// after Cancel. The cast from void* is unchecked, so parentWindow must have been a QWidget pointer
// when it was converted; null gives a window without a parent.
int RunNetworkConfigDialog(CNetworkConfigDlg& dialog, void* parentWindow)
{
    CNetworkConfigWidget window(dialog, static_cast<QWidget*>(parentWindow));
    return window.exec();
}
