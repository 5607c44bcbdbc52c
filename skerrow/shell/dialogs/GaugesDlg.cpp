#include "shell/dialogs/GaugesDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "world/GaugesModel.h"

const int CGaugesDlg::kBarIds[7] = {1055, 1049, 1050, 1051, 1052, 1053, 1054};
const int CGaugesDlg::kNumberIds[7] = {1151, 1145, 1146, 1147, 1148, 1149, 1150};

namespace {

// One gauge: its label above, the bar and its number beside it below.
void AddGauge(QGridLayout& grid, int row, QWidget* parent, int index, QProgressBar* bar, QLabel* number)
{
    grid.addWidget(new QLabel(QString::fromLatin1(GaugeLabel(index)), parent), row, 0, 1, 2);
    bar->setRange(0, GaugeBarMaximum(index));
    bar->setTextVisible(false);
    bar->setFixedHeight(14);
    bar->reset();
    number->setMinimumWidth(40);
    number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid.addWidget(bar, row + 1, 0);
    grid.addWidget(number, row + 1, 1);
}

}  // namespace

CGaugesDlg::CGaugesDlg(QWidget* owner) : CModelessDialog(owner, "Simulation Gauges") {}

bool CGaugesDlg::Create() { return CModelessDialog::Create(); }

void CGaugesDlg::BuildWindow(QDialog& window)
{
    auto* layout = new QVBoxLayout(&window);
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    top->addWidget(AddCloseButton(window));
    layout->addLayout(top);

    auto* engine = new QGridLayout;
    auto* commandsBox = new QGroupBox(QStringLiteral("Commands"), &window);
    auto* commands = new QGridLayout(commandsBox);
    for (int i = 0; i < kGaugeCount; ++i) {
        const bool command = i >= kGaugePitch;
        QWidget* parent = command ? static_cast<QWidget*>(commandsBox) : &window;
        auto* bar = Add(kBarIds[i], new QProgressBar(parent));
        auto* number = Add(kNumberIds[i], new QLabel(QStringLiteral("0"), parent));
        // Named by their ids, so a test or script finds them without the dialog object.
        bar->setObjectName(QString::number(kBarIds[i]));
        number->setObjectName(QString::number(kNumberIds[i]));
        const int row = 2 * (command ? i - kGaugePitch : i);
        AddGauge(command ? *commands : *engine, row, parent, i, bar, number);
    }
    layout->addLayout(engine);
    layout->addWidget(commandsBox);
    window.setMinimumWidth(260);
    // Over the top left of the main window, clear of the craft in the middle of the view.
    if (m_pParent) window.move(m_pParent->mapToGlobal(QPoint(80, 80)));
}

void CGaugesDlg::ShowGauge(int index, int position, int number)
{
    if (index < 0 || index >= kGaugeCount) return;
    if (auto* bar = Control<QProgressBar>(kBarIds[index])) {
        bar->setValue(position);
        // A bar repaints by itself only for a move of a whole chunk: small moves would stay unseen.
        bar->update();
    }
    if (auto* label = Control<QLabel>(kNumberIds[index])) label->setText(QString::number(number));
}

void CGaugesDlg::ClearGauge(int index)
{
    if (index < 0 || index >= kGaugeCount) return;
    if (auto* bar = Control<QProgressBar>(kBarIds[index])) bar->reset();
    if (auto* label = Control<QLabel>(kNumberIds[index])) label->clear();
}
