#pragma once
// The two "Entity Caption" dialogs: one for a playback entity's caption (text, placement, scale,
// size, font, colour and the four times) and one for the caption that craft of other stations
// carry (no text or times: those show their simulation id). Both edit the caption they are given
// at once; the caller hands them a copy and keeps it only when the dialog ends with OK.
#include <QColor>
#include <QDialog>

#include <functional>
#include <string>

#include "scene/EntityCaption.h"

class CColorButton;
class CFontSampleCombo;
class QLineEdit;
class QSlider;

class CCaptionDlgBase : public QDialog {
public:
    // Fills the controls from the caption; the constructor calls it.
    void OnInitDialog();

    void OnKillFocusHorizontal();
    void OnKillFocusVertical();
    void OnKillFocusScale();
    void OnKillFocusCharacterSize();
    // A slider moved to position.
    void OnHScroll(QSlider* slider, int position);
    void OnTextColor();
    void OnSelChangeFont(int line);

    CEntityCaption* GetCaption() const { return m_pCaption; }

    // The colour chooser, opened on the caption's colour; an invalid colour means cancelled.
    // QColorDialog unless replaced.
    std::function<QColor(const QColor& initial)> chooseColour;

    QSlider* HorizontalSlider() const { return m_horizontalSlider; }
    QLineEdit* HorizontalEdit() const { return m_horizontalEdit; }
    QSlider* VerticalSlider() const { return m_verticalSlider; }
    QLineEdit* VerticalEdit() const { return m_verticalEdit; }
    QSlider* ScaleSlider() const { return m_scaleSlider; }
    QLineEdit* ScaleEdit() const { return m_scaleEdit; }
    QSlider* SizeSlider() const { return m_sizeSlider; }
    QLineEdit* SizeEdit() const { return m_sizeEdit; }
    CFontSampleCombo* FontBox() const { return m_fontBox; }
    CColorButton* ColourButton() const { return m_colourButton; }

protected:
    CCaptionDlgBase(CEntityCaption* caption, QWidget* parent, bool withTextAndTimes);

    // The caption's text and times (playback dialog only).
    virtual void InitTextAndTimes() {}

    CEntityCaption* m_pCaption;
    QLineEdit* m_textEdit = nullptr;
    QLineEdit* m_timeEdits[4] = {};

private:
    void ShowColour();
    void ApplyFontSize(int size);
    int FindFontLine(const QString& name) const;

    QSlider* m_horizontalSlider = nullptr;
    QLineEdit* m_horizontalEdit = nullptr;
    QSlider* m_verticalSlider = nullptr;
    QLineEdit* m_verticalEdit = nullptr;
    QSlider* m_scaleSlider = nullptr;
    QLineEdit* m_scaleEdit = nullptr;
    QSlider* m_sizeSlider = nullptr;
    QLineEdit* m_sizeEdit = nullptr;
    CFontSampleCombo* m_fontBox = nullptr;
    CColorButton* m_colourButton = nullptr;
};

class CPlaybackCaptionDlg : public CCaptionDlgBase {
public:
    explicit CPlaybackCaptionDlg(CEntityCaption* caption, QWidget* parent = nullptr);

    void OnKillFocusTimeAppear();
    void OnKillFocusTimeDisappear();
    void OnKillFocusFadeIn();
    void OnKillFocusFadeOut();
    void OnKillFocusText();

    QLineEdit* TextEdit() const { return m_textEdit; }
    // 0 appear, 1 disappear, 2 fade-in length, 3 fade-out length.
    QLineEdit* TimeEdit(int i) const { return m_timeEdits[i]; }

    std::string m_strFontName;

protected:
    void InitTextAndTimes() override;
};

class CNetworkCaptionDlg : public CCaptionDlgBase {
public:
    explicit CNetworkCaptionDlg(CEntityCaption* caption, QWidget* parent = nullptr);
};
