/*
 * Shows the playback time as a slider with a readout and lets the user move it. Time flows both
 * ways through the model: a user's move goes from OnHScroll into it, while a timer calls Follow to
 * bring the bound time back to the widgets. The timer runs only while the bar is visible.
 * ResetRange has to run whenever the end time changes, since the slider's range and ticks come
 * from it.
 */
#include "shell/DockingBarPBTime.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QResizeEvent>
#include <QSlider>

#include <algorithm>

DockingBarPBTime::DockingBarPBTime(double* time, double* endTime, QWidget* parent)
    : QDockWidget(QStringLiteral("Playback Time"), parent), m_model(time, endTime)
{
    setObjectName(QStringLiteral("PlaybackTimeBar"));
    setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    m_pBody = new QWidget(this);
    m_pBody->setMinimumHeight(30);
    m_pSlider = new QSlider(Qt::Horizontal, m_pBody);
    m_pSlider->setObjectName(QStringLiteral("1218"));
    m_pSlider->setTickPosition(QSlider::TicksBothSides);
    m_pReadout = new QLineEdit(m_pBody);
    m_pReadout->setObjectName(QStringLiteral("1220"));
    m_pReadout->setReadOnly(true);
    m_pReadout->setAlignment(Qt::AlignCenter);
    // The bar is as high as its slider and readout: in a dock it shares, the rest goes to the
    // other bars (the charts).
    m_pBody->setFixedHeight(std::max({30, m_pSlider->sizeHint().height() + 4, m_pReadout->sizeHint().height() + 4}));
    setWidget(m_pBody);
    m_pBody->installEventFilter(this);

    // User moves only: positions set from the playback must not write the time back.
    connect(m_pSlider, &QSlider::actionTriggered, this, [this](int) { OnHScroll(m_pSlider->sliderPosition()); });
    connect(m_pSlider, &QSlider::sliderMoved, this, [this](int position) { OnHScroll(position); });
    connect(&m_followTimer, &QTimer::timeout, this, [this] { Follow(); });
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible) {
            // The end time may have changed while the bar was hidden and nothing followed it.
            ResetRange();
            m_followTimer.start(kFollowPeriodMs);
        } else {
            m_followTimer.stop();
        }
    });
    ShowModel();
}

int DockingBarPBTime::Create(QMainWindow* parent, int /*templateId*/, int /*style*/, int /*controlId*/, int dynamic,
                             int /*unused*/)
{
    m_bDynamic = dynamic;
    parent->addDockWidget(Qt::BottomDockWidgetArea, this);
    hide();
    return 1;
}

void DockingBarPBTime::Bind(double* time, double* endTime)
{
    m_model.Bind(time, endTime);
    ResetRange();
}

int DockingBarPBTime::ResetRange()
{
    m_model.ResetRange();
    // Remembered so that Follow can tell when the end time differs from the one the slider was
    // laid out for.
    m_dLaidOutEnd = m_model.EndTime();
    m_pSlider->setRange(0, m_model.RangeMax());
    m_pSlider->setTickInterval(m_model.TickFrequency());
    ShowModel();
    return 1;
}

void DockingBarPBTime::SetTime(double t)
{
    if (m_model.SetTime(t)) ShowModel();
}

void DockingBarPBTime::ShowModel()
{
    // Moving the slider from here must not send signals as if its value had been changed
    // elsewhere.
    const QSignalBlocker block(m_pSlider);
    m_pSlider->setValue(m_model.Position());
    m_pReadout->setText(QString::fromStdString(m_model.Readout()));
    m_pReadout->repaint();
}

void DockingBarPBTime::OnHScroll(int position)
{
    m_model.SetFromSlider(position);
    // Only the readout is updated. Going through ShowModel would set the slider again under the
    // user's hand.
    m_pReadout->setText(QString::fromStdString(m_model.Readout()));
    m_pReadout->repaint();
}

void DockingBarPBTime::Follow()
{
    if (!m_model.IsBound()) return;
    if (m_model.EndTime() != m_dLaidOutEnd) ResetRange();  // a new data file was loaded
    // While the user holds the handle, the playback time does not pull it away.
    if (!m_pSlider->isSliderDown()) SetTime(m_model.PlaybackTime());
}

void DockingBarPBTime::closeEvent(QCloseEvent* event)
{
    SetShown(0);
    QDockWidget::closeEvent(event);
}

bool DockingBarPBTime::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_pBody || event->type() != QEvent::Resize) return QDockWidget::eventFilter(watched, event);
    const PlaybackTimeLayout l = LayoutPlaybackTimeBar(m_pBody->width(), m_pBody->height());
    m_pReadout->setGeometry(l.readoutX, l.readoutY, l.readoutW, l.readoutH);
    m_pSlider->setGeometry(l.sliderX, l.sliderY, l.sliderW, l.sliderH);
    // False lets the body handle its resize as usual.
    return false;
}

DockedPlaybackTimeBar::~DockedPlaybackTimeBar()
{
    // The pointer is null if the widget was already deleted, and deleting null does nothing.
    delete m_pBar.data();
}
