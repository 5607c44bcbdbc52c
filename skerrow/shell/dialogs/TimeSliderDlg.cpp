/*
 * Puts a slider and a read-only text box over the playback time and its maximum in G, which the
 * model reaches through pointers. BuildWindow creates the widgets and sends slider moves through
 * the model; OnInitDialog then loads range, ticks and position from it, so the widgets must exist
 * first.
 */
#include "shell/dialogs/TimeSliderDlg.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>

#include "world/GlobalState.h"

CTimeSliderDlg::CTimeSliderDlg(QWidget* parent)
    : CModelessDialog(parent, "Playback Time"), m_model(&G.play_time, &G.play_time_max)
{
}

void CTimeSliderDlg::BuildWindow(QDialog& window)
{
    auto* layout = new QHBoxLayout(&window);
    m_pSlider = new QSlider(Qt::Horizontal, &window);
    m_pSlider->setTickPosition(QSlider::TicksBelow);
    m_pReadout = new QLineEdit(&window);
    m_pReadout->setReadOnly(true);
    m_pReadout->setMaximumWidth(80);
    layout->addWidget(m_pSlider, 1);
    layout->addWidget(m_pReadout);
    m_pSlider->setObjectName(QStringLiteral("playTime"));
    m_pReadout->setObjectName(QStringLiteral("playTimeText"));
    QObject::connect(m_pSlider, &QSlider::valueChanged, m_pSlider, [this](int position) {
        m_model.SetFromSlider(position);
        m_pReadout->setText(QString::fromStdString(m_model.Readout()));
    });
}

void CTimeSliderDlg::OnInitDialog()
{
    m_model.ResetRange();
    // Without the blocker, setRange or setValue could emit valueChanged and write the slider's
    // position back into the playback time.
    const QSignalBlocker block(m_pSlider);
    m_pSlider->setRange(0, m_model.RangeMax());
    m_pSlider->setTickInterval(m_model.TickFrequency());
    m_pSlider->setValue(m_model.Position());
    m_pReadout->setText(QString::fromStdString(m_model.Readout()));
}
