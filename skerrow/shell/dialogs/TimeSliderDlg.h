#pragma once
// The time slider dialog: a slider over the playback time and a read-out of it. The view keeps
// one but no command shows it (the playback-time bar does that job); its close still clears the
// playback-time bit of the view through onClosed.
#include "shell/dialogs/ModelessDialog.h"
#include "shell/PlaybackTimeModel.h"

class QLineEdit;

class CTimeSliderDlg : public CModelessDialog {
public:
    explicit CTimeSliderDlg(QWidget* parent = nullptr);

protected:
    void BuildWindow(QDialog& window) override;
    void OnInitDialog() override;

private:
    PlaybackTimeModel m_model;
    QSlider* m_pSlider = nullptr;
    QLineEdit* m_pReadout = nullptr;
};
