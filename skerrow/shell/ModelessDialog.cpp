#include "shell/ModelessDialog.h"

#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QSlider>

#include <climits>
#include <cmath>

namespace {

// The close box runs the owner's close handling instead of QDialog's reject (which only hides).
class ModelessWindow : public QDialog {
public:
    ModelessWindow(QWidget* parent, std::function<void()> closeHandler)
        : QDialog(parent), m_closeHandler(std::move(closeHandler))
    {
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->accept();
        if (m_closeHandler) m_closeHandler();
    }

private:
    std::function<void()> m_closeHandler;
};

}  // namespace

CModelessDialog::CModelessDialog(QWidget* parent, std::string title)
    : m_pParent(parent), m_strTitle(std::move(title))
{
}

CModelessDialog::~CModelessDialog()
{
    delete m_window.data();
}

bool CModelessDialog::Create()
{
    if (m_window) {
        m_window->show();
        m_window->raise();
        return true;
    }
    auto* window = new ModelessWindow(m_pParent, [this] { OnClose(); });
    window->setWindowTitle(QString::fromStdString(m_strTitle));
    m_window = window;
    BuildControls(*window);
    OnInitDialog();
    window->show();
    return true;
}

bool CModelessDialog::HasWindow() const
{
    return !m_window.isNull();
}

QDialog* CModelessDialog::Window() const
{
    return m_window.data();
}

void CModelessDialog::DestroyWindow()
{
    delete m_window.data();
    m_window.clear();
}

void CModelessDialog::OnClose()
{
    if (!m_window) return;
    OnClosing();
    // This runs inside the window's own event handling, so the window goes at the next turn of
    // the event loop; from here on the dialog has no window.
    QDialog* window = m_window.data();
    m_window.clear();
    window->hide();
    window->deleteLater();
    if (onClosed) onClosed();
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

int TruncateToIntClamped(double value)
{
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}
