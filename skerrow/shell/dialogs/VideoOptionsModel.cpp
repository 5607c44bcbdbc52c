/*
 * Keeps the dialog's working copy of the video options and turns typed text into stored values.
 * Compressor lines share their index with the recorder's compressor list, which lets the dialog
 * pass a combo index straight back. The recorder pointer may be null; the compressor methods then
 * return empty results or do nothing.
 */
#include "shell/dialogs/VideoOptionsModel.h"

#include <cstdlib>
#include <optional>

#include "engine/MessageReporter.h"
#include "platform/Paths.h"
#include "platform/TypedNumber.h"

CVideoOptionsModel::CVideoOptionsModel(CVideoRecorder* recorder, const CVideoOptionsValues& values)
    : m_pRecorder(recorder), m_values(values)
{
}

std::vector<std::string> CVideoOptionsModel::CompressorLines() const
{
    std::vector<std::string> lines;
    if (!m_pRecorder) return lines;
    // A null entry stands for uncompressed frames and still gets a line, which keeps lines and
    // list indexes equal.
    for (const auto& entry : m_pRecorder->Compressors())
        lines.push_back(entry ? entry->GetDescription() : "Full Frames (uncompressed)");
    return lines;
}

int CVideoOptionsModel::OpenLine()
{
    if (!m_pRecorder || m_pRecorder->Compressors().empty()) return -1;
    // This is a reference, so an out-of-range selection is reset to 0 in the recorder itself,
    // before any OK.
    int& selected = m_pRecorder->SelectedCompressor();
    if (selected < 0 || selected >= static_cast<int>(m_pRecorder->Compressors().size())) selected = 0;
    return selected;
}

CVideoCompressor* CVideoOptionsModel::CompressorOfLine(int line) const
{
    if (!m_pRecorder || line < 0 || line >= static_cast<int>(m_pRecorder->Compressors().size())) return nullptr;
    return m_pRecorder->Compressors()[static_cast<size_t>(line)].get();
}

void CVideoOptionsModel::ApplyCompressorChoice(int line)
{
    if (!m_pRecorder || line < 0 || line >= static_cast<int>(m_pRecorder->Compressors().size())) return;
    m_pRecorder->SelectedCompressor() = line;
}

int CVideoOptionsModel::TakeNumber(const std::string& text, const std::string& field, int current)
{
    const std::optional<int> value = platform::ParseTypedWholeNumber(text);
    if (!value) {
        LogLine(platform::RefusedEntryText(field, text, std::to_string(current), true));
        return current;
    }
    // Zero and negative numbers become 1, and 250 becomes 100.
    if (*value <= 0) return 1;
    return *value > 100 ? 100 : *value;
}

void CVideoOptionsModel::TakeBaseName(const std::string& text)
{
    m_values.savePath = platform::PathFolder(text);
    std::string base = platform::PathFileName(text);
    const size_t avi = base.find(".avi");
    // For "flight.avi" the base becomes "flight", and NamingExample shows "flight.1.avi".
    if (avi != std::string::npos) base.erase(avi, 4);
    m_values.baseName = base;
}

std::string CVideoOptionsModel::NamingExample() const
{
    return "AVI file names consist of the base name and a number, e.g. " + m_values.baseName + ".1.avi";
}
