#pragma once
// "Configure Video Capture Options": the compressor (and its own settings), the base name and
// folder of the AVI files, compression quality, key-frame interval and playback rate. It edits
// copies of the recorder's values, which the Save Video block takes back after OK; the compressor
// choice goes to the recorder at OK. The rules live in CVideoOptionsModel.
#include <QDialog>

#include "shell/dialogs/VideoOptionsModel.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

class CVideoOptionsDlg : public QDialog {
public:
    // The recorder, its quality, playback rate, key-frame interval, base name and folder, and the
    // window the dialog belongs to.
    CVideoOptionsDlg(CVideoRecorder* recorder, int quality, int playbackRate, int keyFrameRate,
                     const std::string& baseName, const std::string& savePath, QWidget* parent);

    // Fills the controls, then runs modally; the QDialog result.
    int DoModal();
    void OnInitDialog();
    // A number edit losing the focus, a slider moving, the base name edit losing the focus.
    void OnKillFocusNumber(int which);
    void OnSlider(int which, int position);
    void OnKillFocusBaseName();
    void OnBrowse();
    void OnConfigureCompressor();
    // OK: the numbers and name as typed, the compressor choice to the recorder, then close.
    void accept() override;

    int& Quality() { return m_model.Values().quality; }
    int& PlaybackRate() { return m_model.Values().playbackRate; }
    int& KeyFrameRate() { return m_model.Values().keyFrameRate; }
    std::string& BaseName() { return m_model.Values().baseName; }
    std::string& SavePath() { return m_model.Values().savePath; }
    CVideoRecorder* GetRecorder() const { return m_model.GetRecorder(); }

    // The three number rows, in the order of their edits.
    enum Number : int { kQuality = 0, kKeyFrameRate, kPlaybackRate };

private:
    int& NumberField(int which);
    void ShowFileNames();
    void ShowCompressorButton();

    CVideoOptionsModel m_model;
    QComboBox* m_pCompressor;
    QPushButton* m_pConfigure;
    QLineEdit* m_pBaseName;
    QLineEdit* m_pFolder;
    QLabel* m_pExample;
    QLineEdit* m_pEdits[3];
    QSlider* m_pSliders[3];
};

// The dialog as the Save Video block runs it: 1 for OK (the values then hold the dialog's),
// 3 for Cancel.
int RunVideoOptionsDialog(CVideoRecorder* recorder, CVideoOptionsValues& values, void* parentWindow);
// Makes the Save Video block's Configure show this dialog.
void InstallVideoOptionsDialog();
