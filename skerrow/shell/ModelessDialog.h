#pragma once
// A dialog object that lives as long as the view while its window comes and goes: the view's
// toggle command calls Create or DestroyWindow, and the user's close (the window's close box or
// its "Close" button) calls onClosed, where the view clears the dialog's shown bit, and then
// destroys the window. Escape only hides the window; the next toggle destroys it.
#include <QDialog>
#include <QPointer>

#include <functional>
#include <map>

class CModelessDialog {
public:
    explicit CModelessDialog(QWidget* parent = nullptr);
    virtual ~CModelessDialog();
    CModelessDialog(const CModelessDialog&) = delete;
    CModelessDialog& operator=(const CModelessDialog&) = delete;

    // Builds the window, fills it from G and shows it; false when no window can be made.
    bool Create();
    bool HasWindow() const { return !m_window.isNull(); }
    void DestroyWindow();
    QDialog* Window() const { return m_window.data(); }

    // A control of the open window by its id, or null.
    template <class T>
    T* Control(int id) const
    {
        if (!HasWindow()) return nullptr;
        auto it = m_controls.find(id);
        return it == m_controls.end() ? nullptr : qobject_cast<T*>(it->second.data());
    }

    // The user closed the window; the view clears the shown bit here.
    std::function<void()> onClosed;

    // The close handling: onClosed, then the window goes.
    void OnClose();

protected:
    // Lays out the controls in the new window and registers them by id.
    virtual void BuildWindow(QDialog& window) = 0;
    // Fills the controls from G (on creation).
    virtual void OnInitDialog() = 0;
    // The window is about to go.
    virtual void OnWindowDestroyed() {}

    template <class T>
    T* Add(int id, T* widget)
    {
        m_controls[id] = widget;
        return widget;
    }
    // The "Close" button (id 1) that runs the close handling.
    class QPushButton* AddCloseButton(QDialog& window);

    QWidget* m_pParent;

private:
    void Release(bool deferred);

    QPointer<QDialog> m_window;
    std::map<int, QPointer<QWidget>> m_controls;
};
