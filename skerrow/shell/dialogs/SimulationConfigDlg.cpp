/*
 * Binds the widgets to CSimulationConfigModel and keeps what they show in step with the block
 * manager. The constructor builds icons, widgets and connections; OnInitDialog then loads the
 * mode's configuration and fills the controls, and from there a user's action goes through a
 * handler to the model at once. Tree items carry a block index, a signal index and a picture
 * number as item data, which is how a drag, a drop or the Delete key finds its signal again.
 * Changes that can touch many connections rebuild both trees, while a single drop or delete
 * patches the input tree in place.
 */
#include "shell/dialogs/SimulationConfigDlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

#include "manager/CodeBlocks.h"
#include "shell/dialogs/FileSelectionDlg.h"
#include "shell/SkerrowView.h"

namespace {

// A private format name, so that both trees recognise a block output and refuse other drags such
// as plain text or files.
const char kOutputMime[] = "application/x-tovrek-block-output";
// Item data slots. The user block list uses the block slot too, because a row's position there is
// not its block index.
const int kBlockRole = Qt::UserRole;
const int kSignalRole = Qt::UserRole + 1;
const int kImageRole = Qt::UserRole + 2;

// Reads back what AddItem stored in an item. Children are not copied, and a null item gives a
// default record, so callers that must tell the two apart test the pointer themselves.
SimConfigTreeItem RecordOf(const QTreeWidgetItem* item)
{
    SimConfigTreeItem record;
    if (!item) return record;
    record.text = item->text(0).toStdString();
    record.block = item->data(0, kBlockRole).toInt();
    record.signal = item->data(0, kSignalRole).toInt();
    record.image = item->data(0, kImageRole).toInt();
    return record;
}

// The output tree: only an output item can be dragged, as the block and output index.
class OutputTreeWidget : public QTreeWidget {
public:
    explicit OutputTreeWidget(QWidget* parent) : QTreeWidget(parent)
    {
        setDragEnabled(true);
        setDragDropMode(QAbstractItemView::DragOnly);
    }

protected:
    QStringList mimeTypes() const override { return {QString::fromLatin1(kOutputMime)}; }

    // Packs the first item as text, block index first: output 12 of block 3 becomes "3 12", which
    // InputTreeWidget::dropEvent splits at the space. A null result means there is nothing to
    // drag.
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override
    {
        if (items.isEmpty()) return nullptr;
        const SimConfigTreeItem record = RecordOf(items.first());
        // Output pictures have the lowest numbers, so a larger one is no output. Block roots are
        // also caught by their signal index of -1.
        if (record.image > kImageFcsOutput || record.signal < 0) return nullptr;
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(kOutputMime),
                      QByteArray::number(record.block) + ' ' + QByteArray::number(record.signal));
        return data;
    }

    // Replaces Qt's own drag start, so a root ends here without a drag because mimeData returns
    // null for it.
    void startDrag(Qt::DropActions) override
    {
        QTreeWidgetItem* item = currentItem();
        QMimeData* data = item ? mimeData({item}) : nullptr;
        if (!data) return;
        // The drag image: the item's icon and text, held at (8, 8).
        const QFontMetrics metrics(font());
        // 16 pixels of icon and a gap of 4 come before the text, so a text 60 pixels wide needs an
        // image 80 wide. The height is at least that of the icon.
        QPixmap image(20 + metrics.horizontalAdvance(item->text(0)), std::max(16, metrics.height()));
        image.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the pixmap is handed to the drag; a pixmap
            // should not be copied while it is being painted on.
            QPainter painter(&image);
            item->icon(0).paint(&painter, 0, 0, 16, 16);
            painter.drawText(QRect(20, 0, image.width() - 20, image.height()), Qt::AlignVCenter, item->text(0));
        }
        // The drag takes ownership of the mime data in setMimeData, so nothing is deleted here.
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->setPixmap(image);
        drag->setHotSpot(QPoint(8, 8));
        // Released anywhere but on the input tree.
        if (drag->exec(Qt::LinkAction | Qt::CopyAction, Qt::LinkAction) == Qt::IgnoreAction) QApplication::beep();
    }
};

// The input tree: takes a dragged output on the item under the cursor and deletes a shown source
// on the Delete key.
class InputTreeWidget : public QTreeWidget {
public:
    explicit InputTreeWidget(QWidget* parent) : QTreeWidget(parent) { setDragDropMode(QAbstractItemView::DropOnly); }

    // Called with the item under the cursor (null over empty space), the source block and its
    // output index. The dialog sets both callbacks, which keeps this widget free of connection
    // rules.
    std::function<void(QTreeWidgetItem*, int, int)> onDrop;
    std::function<void()> onDelete;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (event->mimeData()->hasFormat(QString::fromLatin1(kOutputMime)))
            event->acceptProposedAction();
        else
            event->ignore();
    }

    // The base class is not called, so item drop flags play no part: a known format is accepted
    // anywhere in the tree, and whether the item can take the output is settled at the drop.
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (!event->mimeData()->hasFormat(QString::fromLatin1(kOutputMime))) {
            event->ignore();
            return;
        }
        // The item under the cursor shows as the drop target.
        if (QTreeWidgetItem* item = itemAt(event->position().toPoint())) setCurrentItem(item);
        event->acceptProposedAction();
    }

    void dragLeaveEvent(QDragLeaveEvent* event) override
    {
        clearSelection();
        event->accept();
    }

    void dropEvent(QDropEvent* event) override
    {
        // A foreign format gives empty data, which splits into one field and is refused by the
        // size test.
        const QList<QByteArray> fields = event->mimeData()->data(QString::fromLatin1(kOutputMime)).split(' ');
        if (fields.size() != 2) {
            event->ignore();
            return;
        }
        // Accepted whatever the outcome: a refused drop beeps once, in onDrop.
        event->acceptProposedAction();
        // The item is looked up again at the drop position. Over empty space the current item may
        // still be the last one the cursor crossed, and connecting that one would surprise the
        // user.
        if (onDrop) onDrop(itemAt(event->position().toPoint()), fields[0].toInt(), fields[1].toInt());
        clearSelection();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // Delete is consumed here; other keys go to the base class, which handles moving through
        // the tree and opening branches.
        if (event->key() == Qt::Key_Delete && onDelete) {
            onDelete();
            return;
        }
        QTreeWidget::keyPressEvent(event);
    }
};

// Runs the given drawing on a transparent 16 by 16 pixmap. As in startDrag, the painter is closed
// before the pixmap is used.
QIcon DrawIcon(const std::function<void(QPainter&)>& draw)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
    }
    return QIcon(pixmap);
}

}  // namespace

// A null view leads to a null manager. The dialog can still be constructed then, but DoModal
// refuses to show it.
CSimulationConfigDlg::CSimulationConfigDlg(CSkerrowView* view, QWidget* parent)
    : CSimulationConfigDlg(view ? view->GetCodeBlocks() : nullptr, parent)
{
}

CSimulationConfigDlg::CSimulationConfigDlg(CCodeBlocks* blocks, QWidget* parent)
    : QDialog(parent), m_model(blocks), m_pBlocks(blocks)
{
    setWindowTitle(QStringLiteral("Simulation Configuration"));
    // The model calls this before it opens a file dialog: 0 goes on to choose a file, another
    // value marks the block's file as not used. It is a public member, so a caller can replace it
    // and avoid the modal question.
    m_askFileSelection = [this] {
        CFileSelectionDlg ask(this);
        return ask.DoModal();
    };
    CreateIcons();
    CreateControls();
}

void CSimulationConfigDlg::CreateIcons()
{
    // Outputs are arrows, inputs dots, roots boxes; the colour tells the block's role.
    const QColor environment(40, 90, 200), aircraft(30, 150, 60), fcs(220, 120, 20), other(120, 120, 120),
        charts(150, 60, 170);
    auto arrow = [](QColor colour) {
        return DrawIcon([colour](QPainter& p) {
            QPainterPath path;
            path.moveTo(3, 3);
            path.lineTo(13, 8);
            path.lineTo(3, 13);
            path.closeSubpath();
            p.fillPath(path, colour);
        });
    };
    auto dot = [](QColor colour) {
        return DrawIcon([colour](QPainter& p) {
            p.setPen(QPen(colour.darker(), 1));
            p.setBrush(colour);
            p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
        });
    };
    auto box = [](QColor colour) {
        return DrawIcon([colour](QPainter& p) {
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(colour);
            p.drawRect(QRectF(1.5, 3.5, 13, 10));
        });
    };
    // AddItem indexes this list with the record's picture number, so the order must match the
    // kImage constants: three output arrows, five input dots, then the two root boxes.
    m_treeImages = {arrow(environment), arrow(aircraft), arrow(fcs),
                    dot(environment),   dot(aircraft),   dot(fcs), dot(other), dot(charts),
                    box(QColor(250, 220, 120)), box(QColor(180, 210, 250))};
    auto mark = [](bool on) {
        return DrawIcon([on](QPainter& p) {
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(2.5, 2.5, 11, 11));
            if (on) {
                p.setPen(QPen(QColor(30, 150, 60), 2));
                p.drawLine(QPointF(4.5, 8), QPointF(7, 11));
                p.drawLine(QPointF(7, 11), QPointF(12, 4.5));
            }
        });
    };
    // Index 0 is the empty box and index 1 the ticked one, chosen by a block's enabled state.
    m_listImages = {mark(false), mark(true)};
}

// Creates widgets and layouts first and connects signals last, so ranges and defaults set during
// construction reach no handler. The values come later, in OnInitDialog.
void CSimulationConfigDlg::CreateControls()
{
    auto* outputs = new OutputTreeWidget(this);
    auto* inputs = new InputTreeWidget(this);
    // The drop callback's result is not needed: DropOutput has already beeped if it refused.
    inputs->onDrop = [this](QTreeWidgetItem* item, int block, int output) { DropOutput(item, block, output); };
    inputs->onDelete = [this] { DeleteSelectedSource(); };
    m_pOutputTree = outputs;
    m_pInputTree = inputs;
    for (QTreeWidget* tree : {m_pOutputTree, m_pInputTree}) {
        tree->setHeaderHidden(true);
        tree->setMinimumSize(220, 360);
    }

    auto* layout = new QHBoxLayout;
    auto* outputBox = new QGroupBox(QStringLiteral("Outputs"), this);
    (new QVBoxLayout(outputBox))->addWidget(m_pOutputTree);
    auto* inputBox = new QGroupBox(QStringLiteral("Inputs"), this);
    (new QVBoxLayout(inputBox))->addWidget(m_pInputTree);
    layout->addWidget(outputBox);
    layout->addWidget(inputBox);

    auto* side = new QVBoxLayout;
    // Builds one group with a combo box and a file button. The pointers are passed by reference,
    // so the call fills the dialog's own members.
    auto blockChoice = [this, side](const QString& title, QComboBox*& combo, QPushButton*& file) {
        auto* group = new QGroupBox(title, this);
        auto* column = new QVBoxLayout(group);
        combo = new QComboBox(group);
        file = new QPushButton(group);
        column->addWidget(combo);
        column->addWidget(file);
        side->addWidget(group);
    };
    blockChoice(QStringLiteral("Aircraft"), m_pAircraftCombo, m_pAircraftFile);
    blockChoice(QStringLiteral("FCS"), m_pFcsCombo, m_pFcsFile);

    auto* userGroup = new QGroupBox(QStringLiteral("UserCodeBlocks"), this);
    m_userBlockList = new QListWidget(userGroup);
    // Without this policy the list would not emit customContextMenuRequested, which is what
    // delivers the right click.
    m_userBlockList->setContextMenuPolicy(Qt::CustomContextMenu);
    (new QVBoxLayout(userGroup))->addWidget(m_userBlockList);
    side->addWidget(userGroup);

    auto* recordGroup = new QGroupBox(QStringLiteral("Record Data"), this);
    auto* recordGrid = new QGridLayout(recordGroup);
    m_pRecordFile = new QPushButton(recordGroup);
    m_rateSlider = new QSlider(Qt::Horizontal, recordGroup);
    // Sets the limits before valueChanged is connected. Raising the minimum can move the slider
    // from its initial 0, and that must not be written to the record block.
    m_rateSlider->setRange(CSimulationConfigModel::kMinRecordRate, CSimulationConfigModel::kMaxRecordRate);
    m_pRateText = new QLabel(recordGroup);
    m_pRateText->setMinimumWidth(30);
    recordGrid->addWidget(m_pRecordFile, 0, 0, 1, 3);
    recordGrid->addWidget(new QLabel(QStringLiteral("Record Rate Hz"), recordGroup), 1, 0);
    recordGrid->addWidget(m_rateSlider, 1, 1);
    recordGrid->addWidget(m_pRateText, 1, 2);
    side->addWidget(recordGroup);

    auto* labelGroup = new QGroupBox(QStringLiteral("Simulation Label"), this);
    m_labelEdit = new QLineEdit(labelGroup);
    (new QVBoxLayout(labelGroup))->addWidget(m_labelEdit);
    side->addWidget(labelGroup);

    auto* switches = new QHBoxLayout;
    auto* latLongGroup = new QGroupBox(QStringLiteral("Latitudes/Longitudes"), this);
    m_pSaveCheck = new QCheckBox(QStringLiteral("Save"), latLongGroup);
    (new QVBoxLayout(latLongGroup))->addWidget(m_pSaveCheck);
    auto* inputGroup = new QGroupBox(QStringLiteral("Simulation Input Type"), this);
    auto* inputColumn = new QVBoxLayout(inputGroup);
    m_pAccelerations = new QRadioButton(QStringLiteral("Accelerations"), inputGroup);
    m_pPositions = new QRadioButton(QStringLiteral("Positions"), inputGroup);
    inputColumn->addWidget(m_pAccelerations);
    inputColumn->addWidget(m_pPositions);
    switches->addWidget(latLongGroup);
    switches->addWidget(inputGroup);
    side->addLayout(switches);
    side->addStretch(1);
    layout->addLayout(side);

    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("Save"), this);
    auto* saveAs = new QPushButton(QStringLiteral("Save As"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Enter presses Save unless another button that can act as default has the focus.
    save->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(saveAs);
    buttons->addWidget(cancel);

    auto* top = new QVBoxLayout(this);
    top->addLayout(layout);
    top->addLayout(buttons);

    // A change of selection only: picking the block already in use again keeps its wiring.
    connect(m_pAircraftCombo, &QComboBox::currentIndexChanged, this, &CSimulationConfigDlg::OnAircraftChange);
    connect(m_pFcsCombo, &QComboBox::currentIndexChanged, this, &CSimulationConfigDlg::OnFcsChange);
    connect(m_pAircraftFile, &QPushButton::clicked, this, &CSimulationConfigDlg::OnAircraftFile);
    connect(m_pFcsFile, &QPushButton::clicked, this, &CSimulationConfigDlg::OnFcsFile);
    connect(m_pRecordFile, &QPushButton::clicked, this, &CSimulationConfigDlg::OnRecordFile);
    connect(m_userBlockList, &QListWidget::itemClicked, this, &CSimulationConfigDlg::OnUserBlockClick);
    connect(m_userBlockList, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { OnUserBlockRightClick(m_userBlockList->itemAt(at)); });
    connect(m_rateSlider, &QSlider::valueChanged, this, &CSimulationConfigDlg::OnRateSlider);
    // textEdited reports typing and not setText, so filling the edit from the manager does not
    // write the label back.
    connect(m_labelEdit, &QLineEdit::textEdited, this, &CSimulationConfigDlg::OnLabelChange);
    connect(m_pSaveCheck, &QCheckBox::clicked, this, &CSimulationConfigDlg::OnSaveLatLong);
    // clicked comes from the user and not from setChecked, which lets OnInputType set both buttons
    // without calling itself again.
    connect(m_pAccelerations, &QRadioButton::clicked, this, [this] { OnInputType(true); });
    connect(m_pPositions, &QRadioButton::clicked, this, [this] { OnInputType(false); });
    connect(save, &QPushButton::clicked, this, &CSimulationConfigDlg::OnOK);
    connect(saveAs, &QPushButton::clicked, this, &CSimulationConfigDlg::OnSaveAs);
    // reject is virtual, so Escape arrives at the same override as this button and the changes are
    // dropped either way.
    connect(cancel, &QPushButton::clicked, this, &CSimulationConfigDlg::reject);
}

// The fill comes before exec on each call, so a dialog object shown a second time starts from the
// stored configuration again.
int CSimulationConfigDlg::DoModal()
{
    if (!m_pBlocks) {
        Report(1, 3, 0, "The simulation configuration cannot be shown: there is no block manager.", "");
        return QDialog::Rejected;
    }
    OnInitDialog();
    return exec();
}

void CSimulationConfigDlg::OnInitDialog()
{
    if (!m_pBlocks) return;
    // Must come first: it sets the mode that the title, the enabled marks and the trees depend on,
    // and rereads the configuration the controls then show.
    m_model.Initialize();
    m_nMode = m_model.GetMode();
    setWindowTitle(QString::fromStdString(m_model.Title(m_strConfigPath)));

    // Filled without their change handlers: filling is not a user's change.
    const QSignalBlocker blockCheck(m_pSaveCheck), blockAircraft(m_pAircraftCombo), blockFcs(m_pFcsCombo),
        blockLabel(m_labelEdit), blockSlider(m_rateSlider);
    m_bSaveLatLong = CSimulationConfigModel::GetSaveLatLong();
    m_pSaveCheck->setChecked(m_bSaveLatLong != 0);
    const bool accelerations = CSimulationConfigModel::GetInputAccelerations() != 0;
    m_pAccelerations->setChecked(accelerations);
    m_pPositions->setChecked(!accelerations);

    auto fillCombo = [](QComboBox* combo, const SimConfigChoices& choices) {
        combo->clear();
        // Each entry carries its manager block index as data. With aircraft blocks at indexes 2
        // and 5, entry 1 holds 5, and that is what OnAircraftChange passes to the model.
        for (const auto& [label, block] : choices.items) combo->addItem(QString::fromStdString(label), block);
        combo->setCurrentIndex(choices.selected);
    };
    // Filling the combos comes before the captions and the trees on purpose: the choice functions
    // can switch the manager to the basic block, and what follows has to show the block then in
    // use.
    fillCombo(m_pAircraftCombo, m_model.AircraftChoices());
    fillCombo(m_pFcsCombo, m_model.FcsChoices());

    FillUserBlockList();

    m_pAircraftFile->setText(QString::fromStdString(m_model.AircraftFileCaption()));
    m_pFcsFile->setText(QString::fromStdString(m_model.FcsFileCaption()));
    m_pRecordFile->setText(QString::fromStdString(m_model.RecordFileCaption()));
    m_labelEdit->setText(QString::fromStdString(m_model.GetLabel()));

    m_rateSlider->setValue(m_model.RecordRatePosition());
    // Read back from the slider because setValue keeps the value within the range: without a
    // record block the model gives 0, which is raised to the minimum. The text is set by hand
    // since the slider's signal is blocked.
    m_nRecordRate = m_rateSlider->value();
    m_pRateText->setText(QString::number(m_nRecordRate));

    BuildTrees();
}

void CSimulationConfigDlg::FillUserBlockList()
{
    m_userBlockList->clear();
    for (const SimConfigUserBlock& row : m_model.UserBlocks()) {
        // Passing the list as parent inserts the row and gives the list ownership of it.
        auto* item = new QListWidgetItem(m_listImages[row.enabled ? 1 : 0], QString::fromStdString(row.text),
                                         m_userBlockList);
        item->setData(kBlockRole, row.block);
    }
}

// Builds an item and, by recursion, everything below it. With a null parent the item belongs to no
// tree yet, and the caller must add it to one.
QTreeWidgetItem* CSimulationConfigDlg::AddItem(QTreeWidgetItem* parent, const SimConfigTreeItem& record)
{
    auto* item = new QTreeWidgetItem(parent, {QString::fromStdString(record.text)});
    // A picture number outside the list leaves the item without an icon instead of reading past
    // the end.
    if (record.image >= 0 && record.image < static_cast<int>(m_treeImages.size()))
        item->setIcon(0, m_treeImages[static_cast<size_t>(record.image)]);
    item->setData(0, kBlockRole, record.block);
    item->setData(0, kSignalRole, record.signal);
    item->setData(0, kImageRole, record.image);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Shown sources in the input tree get this flag too, but that tree is set to drop only, so
    // they cannot be dragged.
    if (record.image <= kImageFcsOutput) flags |= Qt::ItemIsDragEnabled;
    item->setFlags(flags);
    for (const SimConfigTreeItem& child : record.children) AddItem(item, child);
    return item;
}

SimConfigTreeItem CSimulationConfigDlg::ItemRecord(const QTreeWidgetItem* item) { return RecordOf(item); }

void CSimulationConfigDlg::BuildTrees()
{
    if (!m_pBlocks) return;
    // Both record lists are complete before either tree is cleared. Clearing deletes the items, so
    // item pointers obtained earlier must not be used after this call.
    for (auto [tree, roots] : {std::pair{m_pInputTree, m_model.BuildInputTree()},
                               std::pair{m_pOutputTree, m_model.BuildOutputTree()}}) {
        tree->clear();
        for (const SimConfigTreeItem& root : roots) tree->addTopLevelItem(AddItem(nullptr, root));
        tree->expandAll();
    }
}

bool CSimulationConfigDlg::DropOutput(QTreeWidgetItem* target, int srcBlock, int srcOutput)
{
    // A copy, taken before the tree changes, because the target may be deleted below.
    const SimConfigTreeItem record = ItemRecord(target);
    // The model connects first and the tree follows only on success, so a refused drop leaves both
    // as they were.
    if (!target || !m_pBlocks || !m_model.DropOutput(record, srcBlock, srcOutput)) {
        QApplication::beep();
        return false;
    }
    // An output picture here means the drop hit a shown source, and its parent is the input.
    // Dropping on the source therefore replaces it, just as dropping on the input does.
    QTreeWidgetItem* input = record.image <= kImageFcsOutput ? target->parent() : target;
    // An input shows one source, so the old one goes first. This may delete target itself; from
    // here on only record and input are used.
    qDeleteAll(input->takeChildren());
    // The new child shows the source's name and picture but carries the input's indexes. If output
    // 5 of block 2 lands on input 1 of block 4, the child reads as that output and stores 4 and 1,
    // so Delete later disconnects the right input.
    QTreeWidgetItem* shown = AddItem(
        input, {m_pBlocks->GetBlockOutputName(srcBlock, srcOutput), m_model.OutputImage(srcBlock), record.block,
                record.signal, {}});
    input->setExpanded(true);
    m_pInputTree->scrollToItem(shown);
    return true;
}

bool CSimulationConfigDlg::DeleteSelectedSource()
{
    QTreeWidgetItem* item = m_pInputTree->currentItem();
    // The model refuses inputs and block roots, so just a shown source passes this test.
    if (!item || !m_pBlocks || !m_model.DeleteSource(ItemRecord(item))) {
        QApplication::beep();
        return false;
    }
    // The item's destructor takes it out of its parent, so the tree needs no rebuild.
    delete item;
    return true;
}

// Choosing an aircraft disconnects and reconnects blocks throughout the manager, so both trees are
// rebuilt. An index of -1 means that nothing is selected.
void CSimulationConfigDlg::OnAircraftChange(int item)
{
    if (item < 0 || !m_pBlocks) return;
    const std::string file = m_model.ChooseAircraft(m_pAircraftCombo->itemData(item).toInt());
    m_pAircraftFile->setText(QString::fromStdString(file));
    BuildTrees();
}

void CSimulationConfigDlg::OnFcsChange(int item)
{
    if (item < 0 || !m_pBlocks) return;
    const std::string file = m_model.ChooseFcs(m_pFcsCombo->itemData(item).toInt());
    m_pFcsFile->setText(QString::fromStdString(file));
    BuildTrees();
}

void CSimulationConfigDlg::OnAircraftFile()
{
    std::string caption;
    // False means the file choice was cancelled, and the button keeps its caption. The model sets
    // the block's file itself; only the caption is left to do here.
    if (m_pBlocks && m_model.ChooseAircraftFile(m_askFileSelection, caption))
        m_pAircraftFile->setText(QString::fromStdString(caption));
}

void CSimulationConfigDlg::OnFcsFile()
{
    std::string caption;
    if (m_pBlocks && m_model.ChooseFcsFile(m_askFileSelection, caption))
        m_pFcsFile->setText(QString::fromStdString(caption));
}

void CSimulationConfigDlg::OnRecordFile()
{
    std::string caption;
    if (m_pBlocks && m_model.ChooseRecordFile(caption)) m_pRecordFile->setText(QString::fromStdString(caption));
}

void CSimulationConfigDlg::OnUserBlockClick(QListWidgetItem* item)
{
    if (!item || !m_pBlocks) return;
    // Returns the state after the toggle, which picks the icon below.
    const int enabled = m_model.ToggleUserBlock(item->data(kBlockRole).toInt());
    // Enabling or disabling a block adds or removes its roots and can change connections. The
    // clicked row lives in the list and not in a tree, so its pointer stays valid.
    BuildTrees();
    item->setIcon(m_listImages[enabled ? 1 : 0]);
}

void CSimulationConfigDlg::OnUserBlockRightClick(QListWidgetItem* item)
{
    if (!item || !m_pBlocks) return;
    // The parameter is a void pointer and this class has two bases, so the cast fixes which
    // pointer type goes in: the receiver must cast it back to QWidget.
    m_model.ConfigureUserBlock(item->data(kBlockRole).toInt(), static_cast<QWidget*>(this));
}

// Runs for each step while the slider is dragged, so the record block's rate follows the handle.
void CSimulationConfigDlg::OnRateSlider(int position)
{
    m_nRecordRate = position;
    m_pRateText->setText(QString::number(position));
    if (m_pBlocks) m_model.SetRecordRate(position);
}

void CSimulationConfigDlg::OnLabelChange(const QString& text)
{
    if (m_pBlocks) m_model.SetLabel(text.toStdString());
}

void CSimulationConfigDlg::OnSaveLatLong(bool on)
{
    m_bSaveLatLong = on ? 1 : 0;
    // Static in the model and kept in G, so this one works without a manager.
    CSimulationConfigModel::SetSaveLatLong(m_bSaveLatLong);
}

void CSimulationConfigDlg::OnInputType(bool accelerations)
{
    if (!m_pBlocks) return;
    m_model.SetInputAccelerations(accelerations ? 1 : 0);
    // The buttons are set from the stored flag and not from the argument, so they show what was
    // actually kept.
    const bool flag = CSimulationConfigModel::GetInputAccelerations() != 0;
    m_pAccelerations->setChecked(flag);
    m_pPositions->setChecked(!flag);
    // The model renames the environment's inputs and disconnects the aircraft, and both show in
    // the trees.
    BuildTrees();
}

// Edits are already in the manager by now, so all that is left is to write them to the mode's file
// and close.
void CSimulationConfigDlg::OnOK()
{
    if (m_pBlocks) m_model.Save();
    accept();
}

void CSimulationConfigDlg::OnSaveAs()
{
    // Public, so the caller can tell after the dialog closes that it ended through Save As.
    m_bSaveAs = 1;
    if (m_pBlocks) m_model.SaveAs();
    accept();
}

void CSimulationConfigDlg::reject()
{
    // Edits went to the manager as they were made, so closing is not enough to drop them: the
    // stored configuration is read again first.
    if (m_pBlocks) m_model.Cancel();
    m_bSaveAs = 0;
    QDialog::reject();
}
