#pragma once
// A compressor's own settings: one row per setting the encoder offers (a box for a yes/no, a list
// for named values, an edit otherwise; each with the encoder's help as its tip). OK stores every
// changed value in the compressor, where the next recording picks it up; a value the encoder
// refuses is reported and the dialog stays open. Cancel changes nothing.
#include <QDialog>

#include <vector>

class CVideoCompressor;
class QWidget;

class CCompressorOptionsDlg : public QDialog {
public:
    CCompressorOptionsDlg(CVideoCompressor& compressor, QWidget* parent);

    void accept() override;
    // The editor of a setting (null for an unknown name).
    QWidget* Editor(const std::string& name) const;

private:
    std::string EditorText(size_t row) const;

    CVideoCompressor& m_compressor;
    std::vector<QWidget*> m_editors;
};
