/*
 * Builds the playback configuration window and applies each edit straight to the entity vector it
 * was given, so there is no separate model to commit. Control handlers and tree drops write
 * through CurrentEntity(), and the refresh methods carry state the other way, from that entity to
 * the controls. Because both directions use the same widgets, refreshes block signals or rely on
 * signals that only a user's click raises. The setters must run before DoModal, whose OnInitDialog
 * sizes the item tables, selects the first entity and fills the trees. The caller learns how the
 * dialog ended from an end code rather than from exec().
 */
#include "shell/dialogs/PlaybackConfigDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cstring>

#include "datablocks/CBPlayBack.h"
#include "engine/UiPort.h"
#include "platform/Paths.h"
#include "shell/dialogs/CaptionDlgs.h"
#include "shell/dialogs/ColourButton.h"
#include "world/GlobalState.h"

namespace {

// Number of items in the "File Column" tree. A mapping may still hold a higher column; SetChild
// then makes up the label itself.
constexpr int kColumns = 400;
// Format name that marks a drag as coming from a CMappingTree. The enter and move handlers turn
// away any drag without it.
const char kMimeColumn[] = "application/x-tovrek-playback-item";

QIcon LetterIcon(const QColor& colour, QChar letter)
{
    // The one-pixel pen makes the 13 by 13 rectangle cover pixels 1 to 14, which leaves a
    // transparent margin of one pixel on each side of the 16 by 16 icon.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setBrush(colour);
    painter.setPen(Qt::black);
    painter.drawRect(1, 1, 13, 13);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(letter));
    return QIcon(pixmap);
}

// A negative count becomes 0 because OnInitDialog casts the result to size_t, where -1 would turn
// into an enormous table size.
int UserItemCount() { return G.n_user_data > 0 ? G.n_user_data : 0; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Trees

CMappingTree::CMappingTree(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // A dragged column is copied: its source item never moves.
    setDefaultDropAction(Qt::CopyAction);
}

// Copy is the only action offered, since a Qt item view removes the dragged rows from the source
// when a drag ends as a move.
Qt::DropActions CMappingTree::supportedDropActions() const { return Qt::CopyAction; }

// Packs two pointer-sized values, first the tree and then the item; dropEvent reads them back in
// that order. Only the first item is carried. Returning null keeps the view from starting a drag,
// which covers an empty selection and an item with blank text, such as a user data item whose name
// DeleteMapping has cleared.
QMimeData* CMappingTree::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    if (items.isEmpty() || items.front()->text(0).isEmpty()) return nullptr;
    auto* mime = new QMimeData;
    // The source tree and item travel as addresses: a drag never leaves this dialog.
    QByteArray data;
    const quintptr tree = reinterpret_cast<quintptr>(this);
    const quintptr item = reinterpret_cast<quintptr>(items.front());
    data.append(reinterpret_cast<const char*>(&tree), sizeof tree);
    data.append(reinterpret_cast<const char*>(&item), sizeof item);
    mime->setData(QString::fromLatin1(kMimeColumn), data);
    return mime;
}

// Takes a drag from any of the trees, even one that cannot end in a mapping. Which source and
// target go together is decided later, in the dialog's DropColumn.
void CMappingTree::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(kMimeColumn))) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CMappingTree::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(kMimeColumn))) {
        // The item under the cursor becomes the current one, so the user sees the target. It stays
        // current after the drop, and the Delete key and the sign button act on the current item.
        setCurrentItem(itemAt(event->position().toPoint()));
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CMappingTree::dropEvent(QDropEvent* event)
{
    const QByteArray data = event->mimeData()->data(QString::fromLatin1(kMimeColumn));
    // A missing format gives an empty array, so the size test covers that case too. The source is
    // null when the drag began in another application, where the addresses would mean nothing.
    if (data.size() != static_cast<int>(2 * sizeof(quintptr)) || !event->source()) {
        event->ignore();
        return;
    }
    quintptr tree = 0, item = 0;
    // The byte array promises no alignment for pointer-sized values, so they are copied out rather
    // than read through a cast pointer.
    std::memcpy(&tree, data.constData(), sizeof tree);
    std::memcpy(&item, data.constData() + sizeof tree, sizeof item);
    // Only trust addresses from a drag that started in this application's trees.
    auto* source = dynamic_cast<CMappingTree*>(event->source());
    // The tree address in the data must match the widget Qt names as the source. This has to be
    // settled before the item address is turned back into a pointer below.
    if (!source || reinterpret_cast<quintptr>(source) != tree) {
        event->ignore();
        return;
    }
    // Null when the drop lands on empty space; DropColumn handles that. The base class handler is
    // not called, so Qt inserts no item of its own and the callback alone changes the tree.
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (onDrop) onDrop(source, reinterpret_cast<QTreeWidgetItem*>(item), target);
}

void CMappingTree::keyPressEvent(QKeyEvent* event)
{
    // Without a callback, as in the column tree, the key falls through to the normal tree
    // handling.
    if (event->key() == Qt::Key_Delete && onDelete) {
        onDelete();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Dialog

CPlaybackConfigDlg::CPlaybackConfigDlg(std::vector<CPlaybackEntity>* entities, QWidget* parent)
    : QDialog(parent), m_pEntities(entities)
{
    setModal(true);
    // The position in this array is also the value stored under kImageRole, so the order must stay
    // column, dynamics, user data. DropColumn recognises a column child by the value 0.
    m_images[0] = LetterIcon(QColor(255, 255, 160), QLatin1Char('C'));
    m_images[1] = LetterIcon(QColor(160, 210, 255), QLatin1Char('D'));
    m_images[2] = LetterIcon(QColor(170, 240, 170), QLatin1Char('U'));
    CreateControls();
}

void CPlaybackConfigDlg::CreateControls()
{
    auto* layout = new QGridLayout(this);

    // Entity number and data file.
    auto* entityBox = new QGroupBox(QStringLiteral("Entity"));
    auto* entityLayout = new QGridLayout(entityBox);
    m_pNumberEdit = new QLabel(QStringLiteral("1"));
    m_pNumberEdit->setFont(QFont(QStringLiteral("Times New Roman"), 30));
    m_pNumberEdit->setAlignment(Qt::AlignCenter);
    m_pNumberSpin = new QSpinBox;
    // The upper limit also bounds the entity vector, because OnEntityNumber creates entities up to
    // the number chosen.
    m_pNumberSpin->setRange(1, 500);
    m_pNumberSpin->setValue(1);
    entityLayout->addWidget(m_pNumberEdit, 0, 0);
    entityLayout->addWidget(m_pNumberSpin, 0, 1);
    entityLayout->addWidget(new QLabel(QStringLiteral("Entity Data File Name")), 1, 0);
    m_pDataFile = new QPushButton(QStringLiteral("Default File"));
    entityLayout->addWidget(m_pDataFile, 1, 1);
    entityLayout->addWidget(new QLabel(QStringLiteral("Entity Data File Path")), 2, 0, 1, 2);
    m_pPathEdit = new QLabel;
    m_pPathEdit->setFont(QFont(QStringLiteral("Times New Roman"), 10));
    m_pPathEdit->setAlignment(Qt::AlignCenter);
    m_pPathEdit->setWordWrap(true);
    entityLayout->addWidget(m_pPathEdit, 3, 0, 1, 2);
    layout->addWidget(entityBox, 0, 0);

    // The three trees.
    auto* trees = new QHBoxLayout;
    // The tree parameter is a reference to the member pointer, so the call fills in the member
    // itself. The drop callback captures only this, since it outlives the locals of this method.
    auto addTree = [&](const char* title, CMappingTree*& tree) {
        auto* box = new QVBoxLayout;
        box->addWidget(new QLabel(QString::fromLatin1(title)));
        tree = new CMappingTree;
        box->addWidget(tree);
        trees->addLayout(box);
        tree->onDrop = [this](CMappingTree* source, QTreeWidgetItem* dragged, QTreeWidgetItem* target) {
            DropColumn(source, dragged, target);
        };
    };
    addTree("File Column", m_pColumnTree);
    addTree("Dynamics Items", m_pDynamicsTree);
    addTree("User Data Items", m_pUserTree);
    // Undoes what the CMappingTree constructor switched on: columns are only a source of drags.
    m_pColumnTree->setAcceptDrops(false);
    m_pDynamicsTree->onDelete = [this] { DeleteMapping(m_pDynamicsTree); };
    m_pUserTree->onDelete = [this] { DeleteMapping(m_pUserTree); };
    m_pUserTree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // Qt emits itemChanged for changes made by code as well as by the user. Code that relabels
    // user data items therefore blocks this tree's signals, or OnEndLabelEdit would write the
    // label back into the entity.
    connect(m_pUserTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) { OnEndLabelEdit(item); });
    layout->addLayout(trees, 0, 1, 3, 1);

    auto check = [this](Check c, const char* text) {
        m_checks[c] = new QCheckBox(QString::fromLatin1(text));
        // The clicked signal comes from the user and not from setChecked, so the refresh methods
        // can set the boxes without calling OnCheck.
        connect(m_checks[c], &QCheckBox::clicked, this, [this, c](bool on) { OnCheck(m_checks[c], on); });
        return m_checks[c];
    };

    auto* options = new QGroupBox(QStringLiteral("Options"));
    auto* optionsLayout = new QGridLayout(options);
    m_pChangeSign = new QPushButton(QStringLiteral("+ / --"));
    optionsLayout->addWidget(new QLabel(QStringLiteral("Change Sign Selected Item")), 0, 0);
    optionsLayout->addWidget(m_pChangeSign, 0, 1);
    optionsLayout->addWidget(new QLabel(QStringLiteral("Time")), 1, 0);
    auto* timePair = new QHBoxLayout;
    timePair->addWidget(check(kDelta, "Delta"));
    timePair->addWidget(check(kElapsed, "Elapsed"));
    optionsLayout->addLayout(timePair, 1, 1);
    optionsLayout->addWidget(check(kAddAgl, "Add to Altitude"), 2, 0);
    optionsLayout->addWidget(check(kSolidGround, "Solid Ground"), 2, 1);
    optionsLayout->addWidget(new QLabel(QStringLiteral("Global Scaling")), 3, 0);
    optionsLayout->addWidget(check(kAllowScaling, "Allow"), 3, 1);
    layout->addWidget(options, 1, 0);

    auto* visible = new QGroupBox(QStringLiteral("Visible Components"));
    auto* visibleLayout = new QHBoxLayout(visible);
    visibleLayout->addWidget(check(kEnabled, "Entity"));
    visibleLayout->addWidget(check(kFlightPath, "Flight Path"));
    visibleLayout->addWidget(check(kRibbons, "Ribbons"));
    visibleLayout->addWidget(check(kShadow, "Shadow"));
    layout->addWidget(visible, 2, 0);

    auto* colours = new QGroupBox(QStringLiteral("Color Offset (press color to change)"));
    auto* coloursLayout = new QGridLayout(colours);
    // The order here must match ColourOf and ColourEnableOf, and the four enumerators must stay
    // consecutive: OnCheck finds the button by subtraction, so kColourPort - kColourEntity gives
    // 2, the port ribbon.
    const Check enables[4] = {kColourEntity, kColourPath, kColourPort, kColourStarboard};
    const char* labels[4] = {"Entity", "Path", "Ribbon Port", "Ribbon Starboard"};
    for (int i = 0; i < 4; ++i) {
        coloursLayout->addWidget(check(enables[i], labels[i]), i, 0);
        m_colourButtons[i] = new CColorButton;
        m_colourButtons[i]->setMinimumWidth(40);
        connect(m_colourButtons[i], &QPushButton::clicked, this, [this, i] { OnColour(i); });
        coloursLayout->addWidget(m_colourButtons[i], i, 1);
    }
    coloursLayout->addWidget(new QLabel(QStringLiteral("Transparency (%)")), 4, 0);
    m_pTransparency = new QSlider(Qt::Horizontal);
    m_pTransparency->setRange(0, 100);
    m_pTransparencyEdit = new QLineEdit;
    m_pTransparencyEdit->setReadOnly(true);
    m_pTransparencyEdit->setMaximumWidth(50);
    coloursLayout->addWidget(m_pTransparency, 5, 0);
    coloursLayout->addWidget(m_pTransparencyEdit, 5, 1);
    layout->addWidget(colours, 3, 0);

    auto* captionBox = new QGroupBox(QStringLiteral("Entity Caption"));
    auto* captionLayout = new QHBoxLayout(captionBox);
    m_pCaption = new QPushButton(QStringLiteral("[Caption]"));
    captionLayout->addWidget(m_pCaption);
    captionLayout->addWidget(check(kCaptionEnable, "Enable"));
    layout->addWidget(captionBox, 3, 1);

    auto* cameraBox = new QGroupBox(QStringLiteral("Scripted Camera"));
    auto* cameraLayout = new QGridLayout(cameraBox);
    cameraLayout->addWidget(check(kCameraOn, "On"), 0, 0);
    cameraLayout->addWidget(check(kCameraOff, "Off"), 0, 1);
    cameraLayout->addWidget(new QLabel(QStringLiteral("Camera Script File")), 1, 0);
    m_pScriptFile = new QPushButton(QStringLiteral("Default File"));
    cameraLayout->addWidget(m_pScriptFile, 1, 1);
    layout->addWidget(cameraBox, 4, 0);

    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("Save"));
    auto* saveAs = new QPushButton(QStringLiteral("Save As"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    auto* reset = new QPushButton(QStringLiteral("Reset"));
    save->setDefault(true);
    for (QPushButton* b : {save, saveAs, cancel, reset}) buttons->addWidget(b);
    layout->addLayout(buttons, 4, 1);

    // The number and transparency signals are connected last, after setRange and setValue have
    // run. Otherwise setting up the controls could call handlers that use the entity vector before
    // OnInitDialog has checked it.
    connect(save, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(saveAs, &QPushButton::clicked, this, [this] { OnSaveAs(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
    connect(m_pChangeSign, &QPushButton::clicked, this, [this] { OnChangeSign(); });
    connect(m_pDataFile, &QPushButton::clicked, this, [this] { OnDataFile(); });
    connect(m_pScriptFile, &QPushButton::clicked, this, [this] { OnScriptFile(); });
    connect(m_pCaption, &QPushButton::clicked, this, [this] { OnCaption(); });
    connect(m_pTransparency, &QSlider::valueChanged, this, [this](int v) { OnTransparency(v); });
    connect(m_pNumberSpin, &QSpinBox::valueChanged, this, [this](int v) { OnEntityNumber(v); });
}

int CPlaybackConfigDlg::DoModal()
{
    // On failure OnInitDialog has already set the end code to 3, so the window never opens.
    if (!OnInitDialog()) return m_nEndCode;
    // The result of exec() is ignored because Save and Save As both accept the dialog; only
    // m_nEndCode tells them apart.
    exec();
    return m_nEndCode;
}

// Prepares the dialog for a run, and the order matters: the entity check comes before anything
// that uses CurrentEntity(), and the three item tables are sized before FillTrees writes into them
// by index.
bool CPlaybackConfigDlg::OnInitDialog()
{
    // Cancel is the starting answer, so only OnSave and OnSaveAs can change the outcome.
    m_nEndCode = 3;
    if (!m_pEntities || m_pEntities->empty()) {
        Report(2, 3, 0, "No Playback enitites were allocated.", "");
        return false;
    }
    m_nCurrent = 0;
    // The tables hold null until FillTrees puts the real items in, so nothing may refresh the
    // mappings between here and that call.
    m_dynamicsItems.assign(kPlaybackDynamicsItems, nullptr);
    m_userItems.assign(static_cast<size_t>(UserItemCount()), nullptr);
    m_columnItems.assign(kColumns, nullptr);
    // The file as the messages name it: a folder such as ".\\" says nothing here.
    const std::string shown = platform::ShownPath(m_strConfigurationFile);
    char title[2200];
    // A title longer than the buffer is cut off, not overrun.
    std::snprintf(title, sizeof title, "Playback Configuration: %s   %s", platform::PathFileName(shown).c_str(),
                  platform::PathFolder(shown).c_str());
    setWindowTitle(QString::fromStdString(title));
    {
        // If the spin box still shows another number from an earlier run, setValue would call
        // OnEntityNumber, and RefreshMappings would then work on the null items just assigned. The
        // number label is set by hand below because the signal is blocked.
        const QSignalBlocker block(m_pNumberSpin);
        m_pNumberSpin->setValue(1);
    }
    m_pNumberEdit->setText(QStringLiteral("1"));
    ShowPath();
    m_pScriptFile->setText(QString::fromStdString(platform::PathFileName(m_strCameraScriptFile)));
    FillTrees();
    return true;
}

void CPlaybackConfigDlg::ShowPath()
{
    // A file the configuration names from its own folder (".\\lead.save.txt") is shown where it is;
    // a bare text ("No Data File") names no folder.
    const std::string& named = CurrentEntity().Path;
    // Only the display uses the resolved path; the entity keeps Path as it was written. The folder
    // goes to the label and the file name to the button.
    const std::string path = platform::PathFolder(named).empty()
                                 ? named
                                 : platform::ResolvePathNamedIn(platform::ShownPath(m_strConfigurationFile), named);
    m_pPathEdit->setText(QString::fromStdString(platform::PathFolder(path)));
    m_pDataFile->setText(QString::fromStdString(platform::PathFileName(path)));
}

// Rebuilds all three trees. Clearing a tree deletes its items, so the pointers in the item tables
// are stale until the loops below replace them. The columns come first because RefreshMappings,
// called at the end, copies their labels through SetChild.
void CPlaybackConfigDlg::FillTrees()
{
    // Only the user data tree reports item changes to the dialog, so it is the only one to
    // silence. The block affects the widget's own signals; the view still follows its model and
    // shows the new items.
    const QSignalBlocker blockUser(m_pUserTree);
    m_pColumnTree->clear();
    m_pDynamicsTree->clear();
    m_pUserTree->clear();
    auto add = [this](QTreeWidget* tree, const QString& text, int image, int index) {
        auto* item = new QTreeWidgetItem(tree, QStringList(text));
        item->setIcon(0, m_images[image]);
        item->setData(0, kIndexRole, index);
        item->setData(0, kImageRole, image);
        return item;
    };
    // Indexes start at 0 and labels at 1: index 0 shows as "Col1" and index 399 as "Col400".
    for (int i = 0; i < kColumns; ++i)
        m_columnItems[static_cast<size_t>(i)] = add(m_pColumnTree, QStringLiteral("Col%1").arg(i + 1), 0, i);
    const CPlaybackEntity& e = CurrentEntity();
    const std::vector<std::string>& names = PlaybackDynamicsItemNames();
    for (int i = 0; i < kPlaybackDynamicsItems; ++i) {
        // An item beyond the end of the entity's map has no multiplier and is shown with a plus
        // sign.
        const bool negative = static_cast<size_t>(i) < e.DynamicsMap.size() && e.DynamicsMap[static_cast<size_t>(i)].Multiplier < 0;
        m_dynamicsItems[static_cast<size_t>(i)] =
            add(m_pDynamicsTree, QString::fromLatin1(negative ? "(-)" : "(+)") + QString::fromStdString(names[static_cast<size_t>(i)]), 1, i);
    }
    for (size_t j = 0; j < m_userItems.size(); ++j) {
        // A user data item without an entry in the entity's map is labelled with its index, so
        // item 3 reads "3". MappingOf returns null for such an item, so it takes no column.
        const QString name = j < e.UserMap.size() ? QString::fromStdString(e.UserMap[j].Name) : QString::number(j);
        QTreeWidgetItem* item = add(m_pUserTree, name, 2, static_cast<int>(j));
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        m_userItems[j] = item;
    }
    RefreshMappings();
}

// Hangs a copy of the column's item under parent, in place of any child it had.
void CPlaybackConfigDlg::SetChild(QTreeWidgetItem* parent, int column)
{
    // takeChildren only detaches the children and hands over their ownership, so they are deleted
    // here. A negative column stops after this step, which is how an unmapped item ends up with no
    // child.
    qDeleteAll(parent->takeChildren());
    if (column < 0) return;
    // A column outside the tree has no item to copy from, so its label is built by the same rule:
    // column 449 becomes "Col450".
    const QString text = column < kColumns ? m_columnItems[static_cast<size_t>(column)]->text(0).left(48)
                                           : QStringLiteral("Col%1").arg(column + 1);
    auto* child = new QTreeWidgetItem(parent, QStringList(text));
    child->setIcon(0, m_images[0]);
    child->setData(0, kIndexRole, column);
    child->setData(0, kImageRole, 0);
    child->setFlags(child->flags() & ~Qt::ItemIsEditable);
}

// Shows the current entity's mappings on the existing items, without rebuilding the trees, and
// then refreshes the other controls. Each loop stops at the shorter of the item table and the
// entity's map, since their sizes are set independently.
void CPlaybackConfigDlg::RefreshMappings()
{
    CPlaybackEntity& e = CurrentEntity();
    // TimeType 0 is elapsed time and 1 is delta time; any other value leaves both boxes clear.
    m_checks[kElapsed]->setChecked(e.TimeType == 0);
    m_checks[kDelta]->setChecked(e.TimeType == 1);
    const std::vector<std::string>& names = PlaybackDynamicsItemNames();
    for (size_t i = 0; i < m_dynamicsItems.size() && i < e.DynamicsMap.size(); ++i) {
        SetChild(m_dynamicsItems[i], e.DynamicsMap[i].Column);
        // The sign shown follows the entity being edited.
        m_dynamicsItems[i]->setText(0, QString::fromLatin1(e.DynamicsMap[i].Multiplier < 0 ? "(-)" : "(+)") +
                                           QString::fromStdString(names[i]));
    }
    {
        // Without the block, setText would reach OnEndLabelEdit, and merely switching entity would
        // pass each stored name through OutputName and save the result.
        const QSignalBlocker block(m_pUserTree);
        for (size_t j = 0; j < m_userItems.size() && j < e.UserMap.size(); ++j) {
            SetChild(m_userItems[j], e.UserMap[j].Column);
            m_userItems[j]->setText(0, QString::fromStdString(e.UserMap[j].Name));
        }
    }
    RefreshEntityControls();
}

// Returns the address of the current entity's flag behind a check box, or null for the time and
// camera pairs, which are not simple flags. Use the pointer at once: it points into the entity
// vector and goes stale when OnEntityNumber adds entities or the selection changes.
int* CPlaybackConfigDlg::FieldOf(Check c)
{
    CPlaybackEntity& e = CurrentEntity();
    switch (c) {
    case kAddAgl: return &e.AddAGLToAltitude;
    case kSolidGround: return &e.SolidGround;
    case kAllowScaling: return &e.AllowGlobalScaling;
    case kEnabled: return &e.Enabled;
    case kFlightPath: return &e.VisibleFlightPath;
    case kRibbons: return &e.VisibleRibbons;
    case kShadow: return &e.VisibleShadow;
    case kColourEntity: return &e.ColorOffsetEntityEnable;
    case kColourPath: return &e.ColorFlightPathEnable;
    case kColourPort: return &e.ColorRibbonPortEnable;
    case kColourStarboard: return &e.ColorRibbonStarboardEnable;
    case kCaptionEnable: return &e.Caption.RenderingEnabled();
    default: return nullptr;
    }
}

uint32_t& CPlaybackConfigDlg::ColourOf(int which)
{
    CPlaybackEntity& e = CurrentEntity();
    switch (which) {
    case 0: return e.OffsetEntityColor;
    case 1: return e.FlightPathColor;
    case 2: return e.RibbonPortColor;
    default: return e.RibbonStarboardColor;
    }
}

int& CPlaybackConfigDlg::ColourEnableOf(int which)
{
    const Check enables[4] = {kColourEntity, kColourPath, kColourPort, kColourStarboard};
    // The result can be dereferenced without a test because FieldOf has a field for each of these
    // four boxes.
    return *FieldOf(enables[which]);
}

void CPlaybackConfigDlg::ShowColourButton(int which)
{
    CColorButton* button = m_colourButtons[which];
    const uint32_t colour = ColourOf(which);
    button->SetBackgroundColor(colour);
    // The entity's colour is passed for the disabled state as well, so a colour that is switched
    // off can still be seen on its button.
    button->SetDisabledColors(colour, colour);
    button->setEnabled(ColourEnableOf(which) != 0);
    button->update();
}

void CPlaybackConfigDlg::RefreshEntityControls()
{
    CPlaybackEntity& e = CurrentEntity();
    // Boxes without a field are skipped here. The time pair is set by RefreshMappings and the
    // camera pair just below.
    for (int c = 0; c < kCheckCount; ++c)
        if (int* field = FieldOf(static_cast<Check>(c))) m_checks[c]->setChecked(*field != 0);
    // The camera switch belongs to the dialog and not to an entity, so it reads the same whichever
    // entity number is chosen.
    m_checks[kCameraOn]->setChecked(m_bScriptedCamera != 0);
    m_checks[kCameraOff]->setChecked(m_bScriptedCamera == 0);
    int percent = static_cast<int>(e.Transparency * 100);
    if (percent < 0) percent = 0;
    {
        // An unblocked setValue would call OnTransparency and write the whole percentage back: a
        // stored 0.255 would show as 25 and be replaced by 0.25.
        const QSignalBlocker block(m_pTransparency);
        m_pTransparency->setValue(percent);
    }
    // The text is read back from the slider, which clamps to its range: a stored 1.5 gives 150
    // percent, and both controls show 100.
    m_pTransparencyEdit->setText(QString::number(m_pTransparency->value()));
    for (int i = 0; i < 4; ++i) ShowColourButton(i);
    m_pCaption->setText(QString::fromStdString(e.Caption.Text()));
}

void CPlaybackConfigDlg::Beep()
{
    if (beep) beep();
    else QApplication::beep();
}

// Finds the mapping in the current entity that a tree item stands for. Pass a top-level item only:
// a column child keeps its column under the same role, so a child for column 7 would be taken for
// item 7 of the tree. Null comes back for a null item, an item of the column tree or an index past
// the end of the map. A negative index also fails the range test, since it becomes huge as a
// size_t.
CColumnMapping* CPlaybackConfigDlg::MappingOf(QTreeWidgetItem* item)
{
    if (!item) return nullptr;
    CPlaybackEntity& e = CurrentEntity();
    const size_t index = static_cast<size_t>(item->data(0, kIndexRole).toInt());
    if (item->treeWidget() == m_pDynamicsTree) return index < e.DynamicsMap.size() ? &e.DynamicsMap[index] : nullptr;
    if (item->treeWidget() == m_pUserTree) return index < e.UserMap.size() ? &e.UserMap[index] : nullptr;
    return nullptr;
}

bool CPlaybackConfigDlg::DropColumn(QTreeWidget* sourceTree, QTreeWidgetItem* dragged, QTreeWidgetItem* target)
{
    // Dropping on empty space is ignored quietly, unlike the refusals below, which beep.
    if (!target) return false;
    QTreeWidget* targetTree = target->treeWidget();
    if (sourceTree != m_pColumnTree || !dragged || dragged->treeWidget() != m_pColumnTree ||
        (targetTree != m_pDynamicsTree && targetTree != m_pUserTree)) {
        Beep();
        return false;
    }
    // A column child stands for its parent.
    if (target->data(0, kImageRole).toInt() == 0 && target->parent()) target = target->parent();
    CColumnMapping* mapping = MappingOf(target);
    if (!mapping) {
        Beep();
        return false;
    }
    // The stored column counts from 0, so dropping "Col5" writes 4. The entity is changed first
    // and the tree is then made to match.
    const int column = dragged->data(0, kIndexRole).toInt();
    mapping->Column = column;
    {
        const QSignalBlocker block(m_pUserTree);
        SetChild(target, column);
    }
    target->setExpanded(true);
    // The child exists at this point because an index taken from the column tree is never
    // negative, so SetChild has just created it.
    targetTree->scrollToItem(target->child(0));
    CurrentEntity().ForceReload = 1;
    return true;
}

bool CPlaybackConfigDlg::DeleteMapping(QTreeWidget* tree)
{
    QTreeWidgetItem* item = tree->currentItem();
    if (!item) return false;
    // A top-level item is the data item itself and cannot be removed; only the column hanging
    // under it can.
    if (!item->parent()) {
        Beep();
        return false;
    }
    QTreeWidgetItem* parent = item->parent();
    CColumnMapping* mapping = MappingOf(parent);
    if (!mapping) return false;
    // -1 means no column, the same convention SetChild follows. A user data item also loses its
    // name, while a dynamics item keeps its fixed one.
    mapping->Column = -1;
    if (tree == m_pUserTree) mapping->Name.clear();
    {
        const QSignalBlocker block(m_pUserTree);
        // Deleting a tree item also takes it out of its parent, which was fetched beforehand
        // because the item can no longer be asked. The block keeps the emptied label from going
        // through OnEndLabelEdit.
        delete item;
        if (tree == m_pUserTree) parent->setText(0, QString());
    }
    CurrentEntity().ForceReload = 1;
    return true;
}

void CPlaybackConfigDlg::OnChangeSign()
{
    QTreeWidgetItem* item = m_pDynamicsTree->currentItem();
    // With a column child selected, the sign of the item above it is changed. If nothing is
    // selected, MappingOf gets null and the method returns before item is used.
    if (item && item->parent()) item = item->parent();
    CColumnMapping* mapping = MappingOf(item);
    if (!mapping) return;
    // Drops the three-character "(+)" or "(-)" prefix so that the new sign replaces the old one.
    const QString name = item->text(0).mid(3);
    // A multiplier of 1 becomes -1, and any other value becomes 1, so the result is always one of
    // the two.
    mapping->Multiplier = mapping->Multiplier == 1 ? -1 : 1;
    item->setText(0, QString::fromLatin1(mapping->Multiplier == -1 ? "(-)" : "(+)") + name);
    CurrentEntity().ForceReload = 1;
}

void CPlaybackConfigDlg::OnEndLabelEdit(QTreeWidgetItem* item)
{
    // Column children report changes too, but their text is only a label and must not be taken for
    // a name.
    if (!item || item->parent()) return;
    CColumnMapping* mapping = MappingOf(item);
    if (!mapping) return;
    // An item's name is also its output's name: a blank would make it two outputs.
    mapping->Name = CBPlayBack::OutputName(item->text(0).toStdString());
    // This setText raises itemChanged and enters the method again. The comparison ends that once
    // the label equals the name OutputName returns.
    if (item->text(0).toStdString() != mapping->Name) item->setText(0, QString::fromStdString(mapping->Name));
}

// Selects an entity, first creating it if the vector is too short. Choosing a lower number only
// moves the selection; no entity is removed. The spin box also reports values while they are being
// typed, so entering 25 can arrive as 2 and then 25.
void CPlaybackConfigDlg::OnEntityNumber(int p)
{
    if (p < 1) return;
    m_pNumberEdit->setText(QString::number(p));
    std::vector<CPlaybackEntity>& entities = *m_pEntities;
    const size_t wanted = static_cast<size_t>(p);
    if (wanted > entities.size()) {
        const int timeType = CurrentEntity().TimeType;
        // Fills any gap with entities numbered 0, leaving room for the chosen one at the end. With
        // 3 entities and p = 6, this grows the vector to 5 and the next step adds the sixth; with
        // p = 4 it changes nothing.
        entities.resize(wanted - 1, CPlaybackEntity(0));
        // The new entity carries its own number, so its caption reads "#p" rather than "#0".
        entities.emplace_back(p);
        // References are taken only after the vector has grown, since growth may move the
        // elements. For p = 4, previous is entities[2], the third entity, whose mappings the new
        // one starts from.
        CPlaybackEntity& added = entities.back();
        if (p > 1) {
            CPlaybackEntity& previous = entities[wanted - 2];
            added.DynamicsMap = previous.DynamicsMap;
            added.UserMap = previous.UserMap;
            previous.Enabled = 1;
        }
        // The time format comes from the entity that was on screen, which need not be the one just
        // before the new entity.
        added.TimeType = timeType;
    }
    // Must come before the two calls below, which both read CurrentEntity().
    m_nCurrent = p - 1;
    ShowPath();
    RefreshMappings();
}

void CPlaybackConfigDlg::OnDataFile()
{
    UiPort* ui = GetUiPort();
    if (!ui) return;
    const std::string path = ui->OpenFileDialog("Open", G.default_dir,
                                                "User Data Playback Files (*.save.txt *.save);;All Files (*)");
    // An empty path means nothing was chosen, and the entity keeps its present file.
    if (path.empty()) return;
    CurrentEntity().SetPath(path);
    ShowPath();
}

void CPlaybackConfigDlg::OnScriptFile()
{
    UiPort* ui = GetUiPort();
    if (!ui) return;
    const std::string path = ui->OpenFileDialog("Open", G.default_dir,
                                                "Playback Camera Command Files (*.cam *.cam.txt);;All Files (*)");
    if (path.empty()) return;
    // Held in the dialog until RunPlaybackConfigDialog hands it back to the block.
    m_strCameraScriptFile = path;
    m_pScriptFile->setText(QString::fromStdString(platform::PathFileName(path)));
}

void CPlaybackConfigDlg::OnCheck(QCheckBox* box, bool on)
{
    CPlaybackEntity& e = CurrentEntity();
    const int value = on ? 1 : 0;
    // The box is matched by address to find its enumerator. An unknown box leaves c at
    // kCheckCount, and the switch then changes nothing.
    int c = 0;
    while (c < kCheckCount && m_checks[c] != box) ++c;
    switch (c) {
    case kDelta:
    case kElapsed:
        // The pair acts like radio buttons. Ticking Delta or clearing Elapsed gives 1, while
        // clearing Delta or ticking Elapsed gives 0; both boxes are then set again from the
        // result, so exactly one stays ticked.
        e.TimeType = (c == kDelta) == on ? 1 : 0;
        m_checks[kDelta]->setChecked(e.TimeType == 1);
        m_checks[kElapsed]->setChecked(e.TimeType == 0);
        e.ForceReload = 1;
        return;
    case kCameraOn:
    case kCameraOff:
        // Same rule as the time pair: ticking On or clearing Off gives 1, and the other two clicks
        // give 0.
        m_bScriptedCamera = (c == kCameraOn) == on ? 1 : 0;
        m_checks[kCameraOn]->setChecked(m_bScriptedCamera != 0);
        m_checks[kCameraOff]->setChecked(m_bScriptedCamera == 0);
        return;
    case kCaptionEnable:
        OnCaptionEnable(on);
        return;
    case kAddAgl:
    case kSolidGround:
    case kEnabled:
        *FieldOf(static_cast<Check>(c)) = value;
        e.ForceReload = 1;
        return;
    case kColourEntity:
    case kColourPath:
    case kColourPort:
    case kColourStarboard:
        *FieldOf(static_cast<Check>(c)) = value;
        ShowColourButton(c - kColourEntity);
        return;
    default:
        // Reached by the scaling, flight path, ribbon and shadow boxes. Each has a field, and none
        // of them sets ForceReload.
        if (c < kCheckCount) *FieldOf(static_cast<Check>(c)) = value;
    }
}

void CPlaybackConfigDlg::OnColour(int which)
{
    const QColor initial = ColorFromColorRef(ColourOf(which));
    const QColor picked = chooseColour ? chooseColour(initial)
                                       : QColorDialog::getColor(initial, this, QStringLiteral("Color"));
    if (!picked.isValid()) return;
    ColourOf(which) = ColorRefFromColor(picked);
    // The button reads its colour from the entity, so it is redrawn after the new value is stored.
    ShowColourButton(which);
}

void CPlaybackConfigDlg::OnTransparency(int position)
{
    m_pTransparencyEdit->setText(QString::number(position));
    // The slider's percentage is stored as a fraction: position 35 becomes 0.35.
    CurrentEntity().Transparency = position / 100.0;
}

void CPlaybackConfigDlg::OnCaption()
{
    CPlaybackEntity& e = CurrentEntity();
    // The default text shows in the caption dialog too, and stays if that dialog is cancelled.
    if (e.Caption.Text().empty()) e.Caption.Text() = "#" + std::to_string(e.Index);
    // The editor works on a copy, so cancelling drops the changes and only an accepted copy
    // replaces the entity's caption.
    CEntityCaption copy(e.Caption);
    bool ok;
    if (editCaption) {
        ok = editCaption(copy);
    } else {
        CPlaybackCaptionDlg dialog(&copy, nullptr);
        ok = dialog.exec() == QDialog::Accepted;
    }
    if (ok) e.Caption = copy;
    // Runs after a cancel as well, because the default text may have been filled in above.
    m_pCaption->setText(QString::fromStdString(e.Caption.Text()));
}

void CPlaybackConfigDlg::OnCaptionEnable(bool on)
{
    CEntityCaption& caption = CurrentEntity().Caption;
    if (on) {
        // A caption that has no font yet gets one before it is switched on; a font already chosen
        // is kept.
        if (!caption.GetFont()) caption.SetFont("arial");
        caption.RenderingEnabled() = 1;
        m_pCaption->setText(QString::fromStdString(caption.Text()));
    } else {
        caption.RenderingEnabled() = 0;
    }
}

void CPlaybackConfigDlg::OnReset()
{
    CPlaybackEntity& e = CurrentEntity();
    // The entity keeps its number, so its default caption still names it.
    e.Reset(1, e.Index);
    ShowPath();
    FillTrees();
}

void CPlaybackConfigDlg::OnSave()
{
    // The code is set before accept() ends the modal loop, as DoModal returns it right afterwards.
    // Nothing is written to disk here; the edits are already in the entities.
    m_nEndCode = 1;
    accept();
}

void CPlaybackConfigDlg::OnSaveAs()
{
    m_nEndCode = 2;
    accept();
}

// Also runs for Escape and the window's close button, which Qt routes through reject(). Edited
// values are not rolled back here; only the reload requests collected during editing are cleared,
// in every entity.
void CPlaybackConfigDlg::reject()
{
    m_nEndCode = 3;
    if (m_pEntities)
        for (CPlaybackEntity& e : *m_pEntities) e.ForceReload = 0;
    QDialog::reject();
}

int RunPlaybackConfigDialog(CBPlayBack* block, void* parentWindow)
{
    // A missing block gives the same answer as Cancel.
    if (!block) return 3;
    // The dialog gets the address of the block's own vector, so adding entities during editing is
    // fine, but the block must outlive this call. The parent must have been a QWidget pointer
    // before it became void*, or the cast is invalid.
    CPlaybackConfigDlg dialog(&block->m_entities, static_cast<QWidget*>(parentWindow));
    dialog.SetConfigurationFile(block->m_strInitFile);
    dialog.SetScriptedCamera(block->m_bScriptedCamera);
    dialog.SetScriptFile(block->m_strScriptFile);
    const int end = dialog.DoModal();
    // Both values are copied back whatever the end code. The entities need no such step, having
    // been edited in place.
    block->m_strScriptFile = dialog.GetScriptFile();
    block->m_bScriptedCamera = dialog.GetScriptedCamera();
    return end;
}

// The hook is a static member shared by all playback blocks, so a single call is enough, made
// before the dialog is first asked for.
void InstallPlaybackConfigDialog() { CBPlayBack::s_pfnConfigureDialog = RunPlaybackConfigDialog; }
