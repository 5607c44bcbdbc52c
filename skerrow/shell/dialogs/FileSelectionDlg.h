#pragma once
// The small question asked before a block parameter file is chosen: "Not Used" or
// "Select File ...". It has no caption and no close box; Escape ends it with 2, which its caller
// treats as "Not Used".
#include <QDialog>

class CFileSelectionDlg : public QDialog {
    Q_OBJECT
public:
    enum Result : int { kSelectFile = 0, kNotUsed = 1, kEscaped = 2 };

    explicit CFileSelectionDlg(QWidget* parent = nullptr);

    // Shows the dialog modally; 0 "Select File ...", 1 "Not Used", 2 Escape.
    int DoModal() { return exec(); }

    void OnSelectFile() { done(kSelectFile); }
    void OnNotUsed() { done(kNotUsed); }
    void reject() override { done(kEscaped); }
};
