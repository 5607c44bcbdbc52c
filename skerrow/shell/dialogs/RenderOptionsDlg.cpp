/*
 * Runs a modal dialog that edits a frame rate limit, two vehicle drawing switches and the dynamics
 * period. The constructor builds the controls and connects them; DoModal then fills them through
 * OnInitDialog before entering the event loop. The frame rate and the switches travel through the
 * public members, which the caller must set before DoModal and can read afterwards. The period has
 * no member: it is read from the block manager on opening and written back on each slider
 * movement, so closing the dialog does not undo it.
 */
#include "shell/dialogs/RenderOptionsDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cstdio>

#include "manager/CodeBlocks.h"
#include "shell/dialogs/ModelessDialog.h"
#include "shell/SkerrowView.h"
#include "world/SettingLimits.h"

std::string DynamicsPeriodText(int periodMs)
{
    return std::to_string(periodMs);
}

std::string DynamicsRateText(int periodMs)
{
    char text[64];
    // The rate is 1000 ms divided by the period, so 40 gives "25.0" and 30 gives "33.3". A period
    // of 0 is answered apart because it would divide by zero.
    std::snprintf(text, sizeof text, "%.1f", periodMs == 0 ? 1.0 : 1000.0 / periodMs);
    return text;
}

namespace {

CCodeBlocks* CodeBlocksOfView(QWidget* parent)
{
    // The cast gives null for a null parent or another kind of widget, and the dialog then runs
    // without a manager.
    auto* view = qobject_cast<CSkerrowView*>(parent);
    return view ? view->GetCodeBlocks() : nullptr;
}

QSlider* NewHorizontalSlider(int minimum, int maximum, QWidget* parent)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(minimum, maximum);
    return slider;
}

}  // namespace

CRenderOptionsDlg::CRenderOptionsDlg(QWidget* parent) : CRenderOptionsDlg(parent, CodeBlocksOfView(parent)) {}

CRenderOptionsDlg::CRenderOptionsDlg(QWidget* parent, CCodeBlocks* blocks) : QDialog(parent), m_pCodeBlocks(blocks)
{
    setWindowTitle(QStringLiteral("Rendering and Update Rate Options"));
    FitWindowTitle(*this);
    auto* layout = new QVBoxLayout(this);

    auto* rateBox = new QGroupBox(QStringLiteral("Maximum Frame Update Rate"), this);
    auto* rateRow = new QHBoxLayout(rateBox);
    m_pRate = NewHorizontalSlider(kMinFrameRate, kMaxFrameRate, rateBox);
    m_pRateText = new QLabel(rateBox);
    m_pRateText->setMinimumWidth(30);
    rateRow->addWidget(m_pRate);
    rateRow->addWidget(m_pRateText);
    rateRow->addWidget(new QLabel(QStringLiteral("Hz"), rateBox));
    layout->addWidget(rateBox);

    auto* vehicleBox = new QGroupBox(QStringLiteral("Vehicle Rendering"), this);
    auto* vehicleRow = new QHBoxLayout(vehicleBox);
    m_pSmoothing = new QCheckBox(QStringLiteral("Smoothing"), vehicleBox);
    m_pAntialiasing = new QCheckBox(QStringLiteral("Antialiasing"), vehicleBox);
    vehicleRow->addWidget(m_pSmoothing);
    vehicleRow->addWidget(m_pAntialiasing);
    layout->addWidget(vehicleBox);

    auto* dynamicsBox = new QGroupBox(QStringLiteral("Dynamics Update Rate"), this);
    auto* dynamicsGrid = new QGridLayout(dynamicsBox);
    // The slider starts at 1, so a user's movement can never send a period of 0 to the manager.
    m_pPeriod = NewHorizontalSlider(1, 1000, dynamicsBox);
    m_pPeriodText = new QLabel(dynamicsBox);
    m_pPeriodRateText = new QLabel(dynamicsBox);
    dynamicsGrid->addWidget(m_pPeriod, 0, 0, 1, 4);
    dynamicsGrid->addWidget(m_pPeriodText, 1, 0);
    dynamicsGrid->addWidget(new QLabel(QStringLiteral("MSec"), dynamicsBox), 1, 1);
    dynamicsGrid->addWidget(m_pPeriodRateText, 1, 2);
    dynamicsGrid->addWidget(new QLabel(QStringLiteral("Hz"), dynamicsBox), 1, 3);
    layout->addWidget(dynamicsBox);

    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setDefault(true);
    layout->addWidget(close, 0, Qt::AlignRight);

    m_pRate->setObjectName(QStringLiteral("maxFrameRate"));
    m_pRateText->setObjectName(QStringLiteral("maxFrameRateText"));
    m_pSmoothing->setObjectName(QStringLiteral("smoothing"));
    m_pAntialiasing->setObjectName(QStringLiteral("antialiasing"));
    m_pPeriod->setObjectName(QStringLiteral("dynamicsPeriod"));
    m_pPeriodText->setObjectName(QStringLiteral("dynamicsPeriodText"));
    m_pPeriodRateText->setObjectName(QStringLiteral("dynamicsRateText"));
    close->setObjectName(QStringLiteral("close"));

    connect(m_pSmoothing, &QCheckBox::toggled, this, [this](bool on) { m_nVehicleSmoothing = on ? 1 : 0; });
    connect(m_pAntialiasing, &QCheckBox::toggled, this, [this](bool on) { m_nAntialiasing = on ? 1 : 0; });
    // Qt emits this only when the value really changes, and OnInitDialog blocks it, so the member
    // and label follow the user's movements here.
    connect(m_pRate, &QSlider::valueChanged, this, [this](int p) {
        m_nMaxFrameRate = p;
        SetLabelNumber(m_pRateText, p);
    });
    connect(m_pPeriod, &QSlider::valueChanged, this, [this](int p) {
        if (m_pCodeBlocks) m_pCodeBlocks->SetUpdatePeriod(p);
        ShowDynamicsPeriod(p);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

int CRenderOptionsDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

void CRenderOptionsDlg::OnInitDialog()
{
    // Without the blockers, filling the controls would run the handlers above: a value the slider
    // had to clamp would overwrite m_nMaxFrameRate or go to the manager as a new period. Since the
    // handlers stay silent, the labels are set by hand below.
    const QSignalBlocker b1(m_pSmoothing), b2(m_pAntialiasing), b3(m_pRate), b4(m_pPeriod);
    m_pAntialiasing->setChecked(m_nAntialiasing != 0);
    m_pSmoothing->setChecked(m_nVehicleSmoothing != 0);
    m_pRate->setValue(m_nMaxFrameRate);
    SetLabelNumber(m_pRateText, m_nMaxFrameRate);
    if (m_pCodeBlocks) {
        const int period = m_pCodeBlocks->GetUpdatePeriod();
        // A period outside 1 to 1000 is clamped on the slider only. For a period of 0 the handle
        // stands at 1 while the labels show "0" and "1.0".
        m_pPeriod->setValue(period);
        ShowDynamicsPeriod(period);
    }
}

void CRenderOptionsDlg::accept()
{
    m_nVehicleSmoothing = m_pSmoothing->isChecked() ? 1 : 0;
    m_nAntialiasing = m_pAntialiasing->isChecked() ? 1 : 0;
    // Reads the slider, not the member, so a starting rate outside the slider's range leaves here
    // clamped. Escape does not pass through accept and keeps the member as it was.
    m_nMaxFrameRate = m_pRate->value();
    QDialog::accept();
}

void CRenderOptionsDlg::ShowDynamicsPeriod(int periodMs)
{
    m_pPeriodText->setText(QString::fromStdString(DynamicsPeriodText(periodMs)));
    m_pPeriodRateText->setText(QString::fromStdString(DynamicsRateText(periodMs)));
}
