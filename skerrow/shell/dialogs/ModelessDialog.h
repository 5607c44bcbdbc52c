#pragma once
// A settings window that the view toggles. The object lives as long as the view; its window
// exists from Create to the close handling or to the view's next toggle (DestroyWindow). Controls
// write into G at once, so there is no OK or Cancel: "Close" and the close box run the close
// handling, which takes the window away and tells the view (onClosed, where it clears the
// dialog's shown bit). Escape only hides the window: the view's bit stays set and its next toggle
// destroys it.
#include <QDialog>
#include <QPointer>

#include <functional>
#include <map>
#include <string>

class QLabel;
class QPushButton;
class QSlider;

// Makes a window at least wide enough for its whole title beside the title bar's buttons (window
// managers draw titles bold).
void FitWindowTitle(QWidget& window);

class CModelessDialog {
public:
    explicit CModelessDialog(QWidget* parent = nullptr, std::string title = {});
    virtual ~CModelessDialog();
    CModelessDialog(const CModelessDialog&) = delete;
    CModelessDialog& operator=(const CModelessDialog&) = delete;

    // Builds the window, fills it from G and shows it; false when no window can be made.
    bool Create();
    bool HasWindow() const { return !m_window.isNull(); }
    // Takes the window away without the close handling (the view's toggle).
    void DestroyWindow();
    // The window while it exists, else null.
    QDialog* Window() const { return m_window.data(); }

    // A control of the open window by its id, or null.
    template <class T>
    T* Control(int id) const
    {
        if (!HasWindow()) return nullptr;
        auto it = m_controls.find(id);
        return it == m_controls.end() ? nullptr : qobject_cast<T*>(it->second.data());
    }

    // Runs the close handling as the "Close" button and the close box do.
    void OnClose();

    // The user closed the window; the view clears the shown bit here.
    std::function<void()> onClosed;

protected:
    // Adds the controls to the new window (the window has no layout yet).
    virtual void BuildWindow(QDialog& window) = 0;
    // Shows the state of G in the controls.
    virtual void OnInitDialog() {}
    // The window is about to go, by the close handling or by DestroyWindow.
    virtual void OnWindowDestroyed() {}

    // Registers a control of the window under its id.
    template <class T>
    T* Add(int id, T* widget)
    {
        m_controls[id] = widget;
        return widget;
    }
    // The "Close" button (id 1) that runs the close handling.
    QPushButton* AddCloseButton(QDialog& window);

    QWidget* m_pParent;

private:
    void Release(bool deferred);

    std::string m_strTitle;
    QPointer<QDialog> m_window;
    std::map<int, QPointer<QWidget>> m_controls;
};

// Vertical trackbar with its minimum at the top, as every vertical slider of the settings
// dialogs; the arrow keys move the handle the way they point.
QSlider* NewTopMinimumSlider(int minimum, int maximum, QWidget* parent);
void SetLabelNumber(QLabel* label, int value);
// The int of a float or double, truncated toward zero; values outside the int range are held at
// its ends and NaN reads 0, so a wild number from a settings file never converts undefinedly.
int TruncateToIntClamped(double value);
