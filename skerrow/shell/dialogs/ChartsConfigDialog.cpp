// The block headers come before any Qt header: Qt's "slots" keyword macro would break them.
#include "datablocks/CBDisplayCharts.h"
#include "shell/dialogs/ChartsConfigDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <type_traits>

namespace {

// Names a widget by its number, so that findChild can look it up, and returns the same pointer
// with its own type, which lets creation, naming and assignment stand in one expression.
template <class W>
W* Named(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

}  // namespace

// Builds the widgets, connects them, then lets the model initialize before showing it. From there
// each user action goes to the model, and ShowModel redraws the whole dialog from the model's
// answer; the widgets hold no chart settings of their own. The model is kept by reference and must
// outlive the dialog.
ChartsConfigDialog::ChartsConfigDialog(CChartsConfigDlg& model, QWidget* parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("Charts Configuration"));
    setObjectName(QStringLiteral("238"));

    auto* modeGroup = new QGroupBox(QStringLiteral("Configuration Mode"), this);
    // The two radio buttons share a parent, which makes them exclusive: checking one unchecks the
    // other.
    m_pSimulation = Named(new QRadioButton(QStringLiteral("Simulation"), modeGroup), 1305);
    m_pPlayback = Named(new QRadioButton(QStringLiteral("Playback"), modeGroup), 1304);
    auto* modeLayout = new QVBoxLayout(modeGroup);
    modeLayout->addWidget(m_pSimulation);
    modeLayout->addWidget(m_pPlayback);

    auto* countGroup = new QGroupBox(QStringLiteral("Number of Charts"), this);
    m_pChartCount = Named(new QSpinBox(countGroup), 1293);
    m_pChartCount->setRange(1, CChartSignal::kChartSlots);
    (new QVBoxLayout(countGroup))->addWidget(m_pChartCount);

    auto* numberGroup = new QGroupBox(QStringLiteral("Chart Number"), this);
    // No range yet: it depends on the number of charts, so ShowModel sets it each time.
    m_pChartNumber = Named(new QSpinBox(numberGroup), 1291);
    (new QVBoxLayout(numberGroup))->addWidget(m_pChartNumber);

    m_pOwnerGroup = Named(new QGroupBox(QStringLiteral("Block"), this), 1306);
    // The block list and the entity number share one group box; ShowModel makes one of them
    // visible and hides the other.
    m_pBlocks = Named(new QComboBox(m_pOwnerGroup), 1307);
    m_pEntity = Named(new QSpinBox(m_pOwnerGroup), 1294);
    auto* ownerLayout = new QVBoxLayout(m_pOwnerGroup);
    ownerLayout->addWidget(m_pBlocks);
    ownerLayout->addWidget(m_pEntity);

    m_pAvailable = Named(new QListWidget(this), 1229);
    m_pPlotted = Named(new QListWidget(this), 1270);
    for (QListWidget* list : {m_pAvailable, m_pPlotted}) {
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setMinimumSize(220, 220);
    }
    auto* add = Named(new QPushButton(QStringLiteral("Add ->"), this), 1271);
    auto* remove = Named(new QPushButton(QStringLiteral("<- Remove"), this), 1272);
    auto* removeAll = Named(new QPushButton(QStringLiteral("Remove All"), this), 1273);

    auto* axisGroup = Named(new QGroupBox(QStringLiteral("X Axis"), this), 1316);
    m_pAxisLabel = Named(new QLabel(axisGroup), 1318);
    m_pAxis = Named(new QLineEdit(axisGroup), 1300);
    auto* axisLayout = new QVBoxLayout(axisGroup);
    axisLayout->addWidget(m_pAxisLabel);
    axisLayout->addWidget(m_pAxis);

    auto* refreshGroup = Named(new QGroupBox(QStringLiteral("Refresh Rate"), this), 1317);
    m_pRefresh = Named(new QSpinBox(refreshGroup), 1301);
    m_pRefresh->setRange(CChartSettings::kMinRefreshRate, CChartSettings::kMaxRefreshRate);
    (new QVBoxLayout(refreshGroup))->addWidget(m_pRefresh);

    auto* exitGroup = new QGroupBox(QStringLiteral("Exit"), this);
    auto* ok = Named(new QPushButton(QStringLiteral("OK"), exitGroup), 1295);
    auto* cancel = Named(new QPushButton(QStringLiteral("Cancel"), exitGroup), 1296);
    ok->setDefault(true);
    auto* exitLayout = new QHBoxLayout(exitGroup);
    exitLayout->addWidget(ok);
    exitLayout->addWidget(cancel);

    auto* note = new QLabel(QStringLiteral("Note: chart settings can be modified using the right-click menu on the chart"), this);
    note->setWordWrap(true);

    auto* buttons = new QVBoxLayout();
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addWidget(removeAll);
    buttons->addStretch();

    auto* grid = new QGridLayout(this);
    grid->addWidget(modeGroup, 0, 0);
    grid->addWidget(countGroup, 0, 1);
    grid->addWidget(numberGroup, 0, 2);
    grid->addWidget(m_pOwnerGroup, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Available Signals"), this), 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Signals to Plot"), this), 1, 3);
    grid->addWidget(m_pAvailable, 2, 0, 1, 2);
    grid->addLayout(buttons, 2, 2);
    grid->addWidget(m_pPlotted, 2, 3);
    grid->addWidget(axisGroup, 3, 0);
    grid->addWidget(refreshGroup, 3, 1);
    grid->addWidget(note, 3, 2);
    grid->addWidget(exitGroup, 3, 3);

    // Wraps a handler so that it is skipped while ShowModel is filling the widgets, and is
    // otherwise followed by a redraw. The handler is captured by copy because the returned lambda
    // outlives this call.
    auto when = [this](auto&& change) {
        return [this, change](auto&&... args) {
            // Without this test, each value that ShowModel sets would be reported to the model as
            // a user's change and start another ShowModel inside the first.
            if (m_bShowing) return;
            // Passes the signal's arguments on only if the handler accepts them.
            // QPushButton::clicked carries a bool that the button handlers here do not take, so
            // those are called with nothing.
            if constexpr (std::is_invocable_v<decltype(change), decltype(args)...>) change(args...);
            else change();
            ShowModel();
        };
    };
    // One pick toggles both buttons, one off and one on. Acting on the "on" side alone gives the
    // model a single OnMode call with the chosen mode.
    connect(m_pSimulation, &QRadioButton::toggled, this, when([this](bool on) { if (on) m_model.OnMode(0); }));
    connect(m_pPlayback, &QRadioButton::toggled, this, when([this](bool on) { if (on) m_model.OnMode(1); }));
    connect(m_pChartCount, &QSpinBox::valueChanged, this, when([this](int v) { m_model.OnChartCount(v); }));
    connect(m_pChartNumber, &QSpinBox::valueChanged, this, when([this](int v) { m_model.OnChartNumber(v); }));
    connect(m_pEntity, &QSpinBox::valueChanged, this, when([this](int v) { m_model.OnEntity(v); }));
    connect(m_pRefresh, &QSpinBox::valueChanged, this, when([this](int v) { m_model.OnRefreshRate(v); }));
    connect(m_pBlocks, &QComboBox::currentIndexChanged, this, when([this](int i) { m_model.OnBlockSelected(i); }));
    // Waits for the end of editing instead of following each key, because the redraw afterwards
    // replaces the field's text and would disturb typing.
    connect(m_pAxis, &QLineEdit::editingFinished, this,
            when([this] { m_model.OnAxisEdited(m_pAxis->text().toStdString()); }));
    // The selected rows are collected before the model changes; the redraw that follows clears
    // both lists and the selection with them.
    connect(add, &QPushButton::clicked, this, when([this] { m_model.OnAdd(SelectedRows(m_pAvailable)); }));
    connect(remove, &QPushButton::clicked, this, when([this] { m_model.OnRemove(SelectedRows(m_pPlotted)); }));
    connect(removeAll, &QPushButton::clicked, this, when([this] { m_model.OnRemoveAll(); }));
    // The item is turned into a row number at once, since the redraw deletes the item.
    connect(m_pAvailable, &QListWidget::itemDoubleClicked, this,
            when([this](QListWidgetItem* item) { m_model.OnAdd({m_pAvailable->row(item)}); }));
    connect(m_pPlotted, &QListWidget::itemDoubleClicked, this,
            when([this](QListWidgetItem* item) { m_model.OnRemove({m_pPlotted->row(item)}); }));
    // OK and Cancel are connected without the wrapper: accept and reject are virtual, so these
    // calls reach the overrides below, and a closing dialog needs no redraw.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_model.OnInitDialog();
    ShowModel();
}

// Rows come back in ascending order, whatever order they were clicked in. Row r is also item r of
// the model's list, because ShowModel adds the items in the model's order.
std::vector<int> ChartsConfigDialog::SelectedRows(QListWidget* list)
{
    std::vector<int> rows;
    for (int r = 0; r < list->count(); ++r)
        if (list->item(r)->isSelected()) rows.push_back(r);
    return rows;
}

void ChartsConfigDialog::ShowModel()
{
    m_bShowing = true;
    const bool playback = m_model.GetMode() == 1;
    // Qt refuses to uncheck the checked button of an exclusive pair, so it is the setChecked(true)
    // call that moves the mark; the other call then agrees with it.
    m_pSimulation->setChecked(!playback);
    m_pPlayback->setChecked(playback);
    m_pChartCount->setValue(m_model.GetChartCount());
    // The range must be set before the value, since a spin box clamps to the range it has: going
    // from 2 charts to 5 with number 4 chosen would otherwise show 2. The outer max keeps the
    // range at 1 to 1 for a count of 0.
    m_pChartNumber->setRange(1, std::max(1, std::min(m_model.GetChartCount(), CChartSignal::kChartSlots)));
    m_pChartNumber->setValue(m_model.GetChartNumber());
    m_pOwnerGroup->setTitle(QString::fromStdString(m_model.GroupText()));
    m_pEntity->setVisible(m_model.EntityControlsShown());
    m_pBlocks->setVisible(!m_model.EntityControlsShown());
    // With no entities the box still gets the valid range 1 to 1.
    m_pEntity->setRange(1, std::max(1, m_model.GetEntityCount()));
    m_pEntity->setValue(m_model.GetEntity());
    // Clearing and refilling moves the current index by itself, to -1 and then to the first item,
    // so the model's selection is applied only after the last item is in.
    m_pBlocks->clear();
    for (const std::string& label : m_model.BlockItems()) m_pBlocks->addItem(QString::fromStdString(label));
    m_pBlocks->setCurrentIndex(m_model.GetBlockSelection());
    m_pAvailable->clear();
    for (const CChartsConfigDlg::ListItem& item : m_model.AvailableItems())
        m_pAvailable->addItem(QString::fromStdString(item.text));
    m_pPlotted->clear();
    for (const CChartsConfigDlg::ListItem& item : m_model.PlottedItems())
        m_pPlotted->addItem(QString::fromStdString(item.text));
    m_pAxisLabel->setText(QString::fromStdString(m_model.AxisLabel()));
    m_pAxis->setText(QString::fromStdString(m_model.AxisText()));
    m_pRefresh->setValue(m_model.GetRefreshRate());
    // Must be reset on the way out: left true, it would make the wrapped handlers ignore the user
    // from then on.
    m_bShowing = false;
}

void ChartsConfigDialog::accept()
{
    // The model gets the text standing in the two number boxes rather than their values. It is
    // told before QDialog::accept, which hides the dialog and ends exec().
    m_model.OnOK(m_pChartNumber->text().toStdString(), m_pChartCount->text().toStdString());
    QDialog::accept();
}

// Escape and the window's close button also end here through QDialog, so the model's OnCancel runs
// for them as well as for the Cancel button.
void ChartsConfigDialog::reject()
{
    m_model.OnCancel();
    QDialog::reject();
}

void RunChartsConfigDialog(CChartsConfigDlg& model, void* parentWindow)
{
    // The pointer must have been a QWidget* when it was turned into void*, as the cast cannot
    // check it; null gives a dialog without a parent. The result of exec() is not needed, because
    // the model has already been told through OnOK or OnCancel.
    ChartsConfigDialog dialog(model, static_cast<QWidget*>(parentWindow));
    dialog.exec();
}

// Puts the runner into the block's hook, so the block can open the dialog without knowing its
// class. Call it before the hook is used.
void InstallChartsConfigDialog() { CBDisplayCharts::s_showDialog = RunChartsConfigDialog; }
