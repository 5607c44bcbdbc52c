/*
 * Builds the window's sliders, labels and buttons and passes numbers between them and the model
 * functions that read and write the cameras in G. Towards the screen, Refresh queues ShowState,
 * which asks PositionAdjustRefresh for the state of m_page and fills the controls. Towards G, a
 * moved slider reaches OnVScroll, which queues a call to PositionAdjustScroll and shows the number
 * it returns. Both directions pass through UnderWorldLock, so they run in the order they were
 * asked for. They share m_remembered: a refresh sets it and each axis scroll then updates one
 * slot.
 */
#include "shell/dialogs/PositionAdjustDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <mutex>

#include "scene/Cameras.h"
#include "world/GlobalState.h"

namespace {

QSlider* VerticalSlider(QWidget* parent)
{
    auto* slider = new QSlider(Qt::Vertical, parent);
    // Minimum at the top, and the arrow keys move the way the handle shows.
    slider->setInvertedAppearance(true);
    slider->setInvertedControls(true);
    slider->setMinimumHeight(150);
    return slider;
}

}  // namespace

CPositionAdjustDlg::CPositionAdjustDlg(QWidget* parent) : CModelessDialog(parent)
{
    // The tick holds the world for a step of a few milliseconds at most: try again soon.
    m_retry.setSingleShot(true);
    m_retry.setInterval(1);
    // No context object is needed: the connection ends with m_retry, which is a member and so
    // cannot outlive this object.
    QObject::connect(&m_retry, &QTimer::timeout, [this] { RunPending(); });
}

void CPositionAdjustDlg::BuildWindow(QDialog& window)
{
    window.setWindowTitle(QStringLiteral("Cam Position Adjust"));
    auto* layout = new QVBoxLayout(&window);
    auto* columns = new QHBoxLayout;

    struct Column {
        int name, value;
        const char* text;
        int coarse, fine;  // fine 0: one slider
    };
    const Column axes[] = {
        {kIdcXName, kIdcXValue, "Az/X", kIdcXCoarse, kIdcXFine},
        {kIdcYName, kIdcYValue, "Dis/Y", kIdcYCoarse, kIdcYFine},
        {kIdcZName, kIdcZValue, "Height", kIdcZCoarse, kIdcZFine},
        {kIdcZoomName, kIdcZoomValue, "Zoom", kIdcZoom, 0},
    };
    const Column head[] = {
        {kIdcVertName, kIdcVertValue, "Vert", kIdcHeadVert, 0},
        {kIdcHorizName, kIdcHorizValue, "Horiz", kIdcHeadHoriz, 0},
    };
    // Returns the next free grid column. Two-slider axes take two, so X starts at 0, Y at 2, Z at
    // 4 and Zoom at 6; Vert and Horiz take 0 and 1 in their own grid.
    auto addColumn = [this, &window](QGridLayout* grid, int at, const Column& c) {
        grid->addWidget(Add(c.name, new QLabel(QString::fromUtf8(c.text), &window)), 0, at, 1, c.fine ? 2 : 1,
                        Qt::AlignHCenter);
        grid->addWidget(Add(c.value, new QLabel(QStringLiteral("0"), &window)), 1, at, 1, c.fine ? 2 : 1,
                        Qt::AlignHCenter);
        for (int id : {c.coarse, c.fine}) {
            if (id == 0) continue;
            QSlider* slider = Add(id, VerticalSlider(&window));
            grid->addWidget(slider, 2, at++, Qt::AlignHCenter);
            // The window is the context object, so these connections go away with it. The id is
            // copied because c refers to a table local to BuildWindow.
            QObject::connect(slider, &QSlider::valueChanged, &window,
                             [this, id](int position) { OnVScroll(id, position); });
        }
        return at;
    };

    auto* axisGrid = new QGridLayout;
    int at = 0;
    for (const Column& c : axes) at = addColumn(axisGrid, at, c);
    columns->addLayout(axisGrid);

    auto* headBox = new QGroupBox(QStringLiteral("Head Movement"), &window);
    auto* headGrid = new QGridLayout(headBox);
    at = 0;
    for (const Column& c : head) at = addColumn(headGrid, at, c);
    columns->addWidget(headBox);
    layout->addLayout(columns);

    layout->addWidget(new QLabel(QStringLiteral("adjustment:  left - coarse   right - fine"), &window));
    auto* buttons = new QHBoxLayout;
    auto* reset = Add(kIdcResetPylok, new QPushButton(QStringLiteral("Reset Pylok"), &window));
    // Push buttons in a QDialog are auto-default; without this, Enter could press the button and
    // move the tower.
    reset->setAutoDefault(false);
    QObject::connect(reset, &QPushButton::clicked, &window, [this] { OnResetPylok(); });
    buttons->addWidget(reset);
    buttons->addStretch();
    buttons->addWidget(AddCloseButton(window));
    layout->addLayout(buttons);
}

void CPositionAdjustDlg::OnInitDialog()
{
    // Starts on the page of the camera in use, whatever page was selected while the window was
    // closed.
    m_page = CameraPageOf(G.camera_type);
    Refresh();
}

void CPositionAdjustDlg::Select(CameraPage page)
{
    m_page = page;
    Refresh();
}

void CPositionAdjustDlg::SelectHelmview() { Select(CameraPage::Helmview); }
void CPositionAdjustDlg::SelectOrbitview() { Select(CameraPage::Orbitview); }
void CPositionAdjustDlg::SelectTrailview() { Select(CameraPage::Trailview); }
void CPositionAdjustDlg::SelectPylonview() { Select(CameraPage::Pylonview); }

void CPositionAdjustDlg::OnResetPylok()
{
    // Queued ahead of the refresh that SelectPylonview asks for, so the sliders show the tower
    // after its move even when both steps have to wait.
    UnderWorldLock([] { zephro_tower_to_craft(); });
    SelectPylonview();
}

void CPositionAdjustDlg::UnderWorldLock(std::function<void()> step)
{
    // Joins the queue before the lock is tried, so a new step cannot overtake older ones that are
    // still waiting.
    m_pending.push_back(std::move(step));
    RunPending();
}

void CPositionAdjustDlg::RunPending()
{
    // The mutex is recursive, so the attempt also succeeds when this thread already holds the
    // lock.
    std::unique_lock<std::recursive_mutex> lock(WorldLock(), std::try_to_lock);
    if (!lock.owns_lock()) {
        // The steps stay in m_pending. Starting a running timer only restarts it, so repeated
        // failures leave a single timeout outstanding.
        m_retry.start();
        return;
    }
    // Taken out before running: a step that calls UnderWorldLock then appends to m_pending, not to
    // the vector being walked here.
    const std::vector<std::function<void()>> steps = std::move(m_pending);
    m_pending.clear();
    for (const std::function<void()>& step : steps) step();
}

void CPositionAdjustDlg::Refresh()
{
    // Keeps refreshes from being queued while there is no window.
    if (!HasWindow()) return;
    UnderWorldLock([this] { ShowState(); });
}

void CPositionAdjustDlg::ShowState()
{
    // Tested again because the window may have closed while this step was waiting for the lock.
    if (!HasWindow()) return;
    const PositionAdjustState s = PositionAdjustRefresh(m_page);

    EnableGroup({kIdcXValue, kIdcXCoarse, kIdcXFine}, s.groups.x);
    EnableGroup({kIdcYValue, kIdcYCoarse, kIdcYFine}, s.groups.y);
    EnableGroup({kIdcZValue, kIdcZCoarse, kIdcZFine}, s.groups.z);
    EnableGroup({kIdcZoomValue, kIdcZoom}, s.groups.zoom);
    EnableGroup({kIdcVertValue, kIdcHeadVert, kIdcHorizValue, kIdcHeadHoriz}, s.groups.head);
    EnableGroup({kIdcResetPylok}, s.groups.reset);

    SetSlider(kIdcHeadHoriz, s.horiz);
    SetSlider(kIdcHeadVert, s.vert);
    SetSlider(kIdcXCoarse, s.xCoarse);
    SetSlider(kIdcXFine, s.xFine);
    SetSlider(kIdcYCoarse, s.yCoarse);
    SetSlider(kIdcYFine, s.yFine);
    SetSlider(kIdcZCoarse, s.zCoarse);
    SetSlider(kIdcZFine, s.zFine);
    SetSlider(kIdcZoom, s.zoom);
    // Must match the sliders just placed: the next scroll changes one slot and computes the axis
    // value from it and the other slot of the pair.
    m_remembered = s.remembered;

    if (QLabel* name = Control<QLabel>(kIdcZoomName)) name->setText(QString::fromStdString(s.zoomName));
    SetLabel(kIdcXValue, s.xValue);
    SetLabel(kIdcYValue, s.yValue);
    SetLabel(kIdcZValue, s.zValue);
    SetLabel(kIdcZoomValue, s.zoomValue);
    SetLabel(kIdcVertValue, s.vertValue);
    SetLabel(kIdcHorizValue, s.horizValue);
}

void CPositionAdjustDlg::OnVScroll(int id, int position)
{
    // Position and id are captured by value because the step may run after the signal has
    // returned. Several movements made during one tick are applied in turn, and the last one
    // stands.
    UnderWorldLock([this, id, position] {
        SetLabel(PositionAdjustValueLabel(id), PositionAdjustScroll(id, position, m_remembered));
    });
}

void CPositionAdjustDlg::SetSlider(int id, const SliderSetting& setting)
{
    QSlider* slider = Control<QSlider>(id);
    if (!slider) return;
    // Placing a slider is not a user's movement: nothing may be written back into G.
    const QSignalBlocker block(slider);
    // The range goes first because setValue limits the position to the current range: with an idle
    // 0 to 1 range still in force, position 17 would become 1.
    slider->setRange(setting.minimum, setting.maximum);
    slider->setValue(setting.position);
}

void CPositionAdjustDlg::SetLabel(int id, int value)
{
    if (QLabel* label = Control<QLabel>(id)) label->setText(QString::number(value));
}

void CPositionAdjustDlg::EnableGroup(std::initializer_list<int> ids, bool on)
{
    for (int id : ids)
        if (QWidget* w = Control<QWidget>(id)) w->setEnabled(on);
}
