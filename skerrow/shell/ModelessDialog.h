#pragma once
// A settings window that the view toggles. The object lives as long as the view; its window
// exists from Create to the close handling or to the view's next toggle. Controls write into G
// at once, so there is no OK or Cancel: "Close" and the close box run the close handling, which
// tells the view (onClosed, where it clears the dialog's shown bit) and destroys the window.
// Escape only hides the window: the view's bit stays set and its next toggle destroys it.
#include <QPointer>

#include <functional>
#include <string>

class QDialog;
class QLabel;
class QSlider;
class QWidget;

class CModelessDialog {
public:
    CModelessDialog(QWidget* parent, std::string title);
    virtual ~CModelessDialog();
    CModelessDialog(const CModelessDialog&) = delete;
    CModelessDialog& operator=(const CModelessDialog&) = delete;

    // Builds the window, fills it and shows it; true once it exists.
    bool Create();
    bool HasWindow() const;
    void DestroyWindow();
    // The window while it exists, else null.
    QDialog* Window() const;

    // Runs the close handling as the "Close" button and the close box do.
    void OnClose();

    std::function<void()> onClosed;

protected:
    // Adds the controls to the new window (the window has no layout yet).
    virtual void BuildControls(QDialog& window) = 0;
    // Shows the state of G in the controls.
    virtual void OnInitDialog() {}
    // First step of the close handling, before the view hears of it.
    virtual void OnClosing() {}

private:
    QWidget* m_pParent;
    std::string m_strTitle;
    QPointer<QDialog> m_window;
};

// Vertical trackbar with its minimum at the top, as every vertical slider of the settings
// dialogs; the arrow keys move the handle the way they point.
QSlider* NewTopMinimumSlider(int minimum, int maximum, QWidget* parent);
void SetLabelNumber(QLabel* label, int value);
// The int of a float or double, truncated toward zero; values outside the int range are held at
// its ends and NaN reads 0, so a wild number from a settings file never converts undefinedly.
int TruncateToIntClamped(double value);
