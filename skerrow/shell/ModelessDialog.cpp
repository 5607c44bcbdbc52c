#include "shell/ModelessDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>

namespace {

// The window of a modeless dialog: its close box runs the owner's close handling.
class ModelessWindow : public QDialog {
public:
    ModelessWindow(CModelessDialog& owner, QWidget* parent) : QDialog(parent), m_owner(owner) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        m_owner.OnClose();
    }

private:
    CModelessDialog& m_owner;
};

}  // namespace

CModelessDialog::CModelessDialog(QWidget* parent) : m_pParent(parent) {}

CModelessDialog::~CModelessDialog()
{
    if (HasWindow()) Release(false);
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
    m_window = window;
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
    if (onClosed) onClosed();
    // The close arrives from inside the window's own event handling: it goes once that is over.
    if (HasWindow()) Release(true);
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
    m_window = nullptr;
    m_controls.clear();
    window->hide();
    if (deferred)
        window->deleteLater();
    else
        delete window;
}
