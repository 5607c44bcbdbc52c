#include "shell/dialogs/ModelessDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <algorithm>

#include "platform/WorldUnits.h"

namespace {

// The close box runs the owner's close handling instead of QDialog's reject (which only hides).
class ModelessWindow : public QDialog {
public:
    ModelessWindow(CModelessDialog& owner, QWidget* parent) : QDialog(parent), m_owner(owner) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->accept();
        m_owner.OnClose();
    }

private:
    CModelessDialog& m_owner;
};

}  // namespace

CModelessDialog::CModelessDialog(QWidget* parent, std::string title)
    : m_pParent(parent), m_strTitle(std::move(title))
{
}

CModelessDialog::~CModelessDialog()
{
    // No hook here: the derived part is gone already.
    delete m_window.data();
}

bool CModelessDialog::Create()
{
    if (HasWindow()) {
        m_window->show();
        m_window->raise();
        return true;
    }
    if (!QApplication::instance()) return false;
    auto* window = new ModelessWindow(*this, m_pParent);
    window->setModal(false);
    if (!m_strTitle.empty()) window->setWindowTitle(QString::fromStdString(m_strTitle));
    m_window = window;
    m_controls.clear();
    BuildWindow(*window);
    OnInitDialog();
    window->show();
    return true;
}

void CModelessDialog::DestroyWindow()
{
    if (HasWindow()) Release(false);
}

void CModelessDialog::OnClose()
{
    if (!HasWindow()) return;
    // This runs inside the window's own event handling, so the window goes at the next turn of
    // the event loop; from here on the dialog has no window, and onClosed may create a new one.
    Release(true);
    if (onClosed) onClosed();
}

void FitWindowTitle(QWidget& window)
{
    QFont bold = window.font();
    bold.setBold(true);
    window.setMinimumWidth(std::max(window.minimumWidth(), QFontMetrics(bold).horizontalAdvance(window.windowTitle()) + 140));
}

QPushButton* CModelessDialog::AddCloseButton(QDialog& window)
{
    auto* button = Add(1, new QPushButton(QStringLiteral("Close"), &window));
    // Return in an edit takes its number, not the dialog away.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, &window, [this] { OnClose(); });
    return button;
}

void CModelessDialog::Release(bool deferred)
{
    OnWindowDestroyed();
    QDialog* window = m_window.data();
    m_window.clear();
    m_controls.clear();
    window->hide();
    if (deferred)
        window->deleteLater();
    else
        delete window;
}

QSlider* NewTopMinimumSlider(int minimum, int maximum, QWidget* parent)
{
    auto* slider = new QSlider(Qt::Vertical, parent);
    slider->setRange(minimum, maximum);
    slider->setInvertedAppearance(true);
    slider->setInvertedControls(true);
    return slider;
}

void SetLabelNumber(QLabel* label, int value)
{
    label->setText(QString::number(value));
}

int TruncateToIntClamped(double value) { return platform::ClampToInt32(value); }
