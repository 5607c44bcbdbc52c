#pragma once
// The rules of the "Configure Video Capture Options" dialog without a widget: the compressor
// lines and the one selected on opening, numbers typed into the three number edits, the base name
// split into folder and name, the naming example, and the compressor choice applied at OK.
// CVideoOptionsDlg binds them to its controls.
#include <string>
#include <vector>

#include "datablocks/CBSaveVideo.h"

class CVideoOptionsModel {
public:
    // The recorder whose list is shown (not owned; may be null) and copies of its values.
    CVideoOptionsModel(CVideoRecorder* recorder, const CVideoOptionsValues& values);

    CVideoOptionsValues& Values() { return m_values; }
    CVideoRecorder* GetRecorder() const { return m_pRecorder; }

    // One line per list entry, in list order: the compressor's description, or "Full Frames
    // (uncompressed)" for the uncompressed entry. Empty when the list is.
    std::vector<std::string> CompressorLines() const;
    // The line of the recorder's selection; when none matches, line 0, which then becomes the
    // recorder's selection. -1 for an empty list.
    int OpenLine();
    // The compressor of a line; null for the uncompressed line and lines outside the list.
    CVideoCompressor* CompressorOfLine(int line) const;
    // OK: the recorder's selection becomes the entry of the line (nothing for no line).
    void ApplyCompressorChoice(int line);

    // A number edit's text as the dialog keeps it: 0 or less gives 1, above 100 gives 100; text
    // that is not a whole number keeps current (the refusal is logged under field).
    static int TakeNumber(const std::string& text, const std::string& field, int current);
    // A typed or chosen path: the folder is the text up to and including its last separator (""
    // without one), the base name the rest less its first ".avi".
    void TakeBaseName(const std::string& text);
    // "AVI file names consist of the base name and a number, e.g. <base>.1.avi"
    std::string NamingExample() const;

private:
    CVideoRecorder* m_pRecorder;
    CVideoOptionsValues m_values;
};
