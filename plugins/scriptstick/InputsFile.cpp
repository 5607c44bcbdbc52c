// "Inputs From the file Inputs.txt": plays a scripted stick history in place of a pilot. The file
// holds rows of five numbers (time, StickPitch, StickRoll, StickYaw, StickThrottle) separated by any
// white space; each row takes effect once the elapsed run time reaches its time.
#include "RegularFile.h"
#include "ZivaZizevUziz.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "PluginReport.h"

namespace {

enum Output { StickPitch, StickRoll, StickYaw, StickThrottle };

constexpr double kStepTime = 0.016666666666666666;   // one period of the block's 60 Hz rate
constexpr const char* kScriptFile = "Inputs.txt";
// Far beyond any script (a day of rows at 60 Hz); a larger file, a folder, a pipe or a device
// is not read.
constexpr long long kMaxScriptBytes = 256LL << 20;

using ScriptRow = std::array<double, 5>;

// Script state, kept for the life of the library; the table stays until the next run start.
std::vector<ScriptRow> rows;
double elapsedTime = 0.0;
unsigned int currentRow = 0;

void SetOutputs(double* out, const ScriptRow* row)
{
    for (int i = 0; i < 4; ++i)
        out[StickPitch + i] = row ? (*row)[i + 1] : 0.0;
}

}  // namespace

// Appends one row per group of five numbers. Reading stops at the end of the file or at the first
// text that is not a finite number; complete rows read before that stay, a partial last row is
// dropped. Anything short of a clean file is written once to stderr.
void InputsFileLoad(const char* fileName, std::vector<ScriptRow>& table)
{
    TovrekFileRefusal refusal = kTovrekFileOpened;
    std::FILE* file = tovrek_fopen_regular_file(fileName, kMaxScriptBytes, &refusal);
    if (!file) {
        tovrek_plugin_reportf(7, "scriptstick: \"%s\" %s; the stick outputs stay 0", fileName,
                     tovrek_file_refusal_text(refusal));
        return;
    }
    std::string text;
    char chunk[4096];
    for (size_t got; text.size() <= static_cast<size_t>(kMaxScriptBytes) && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        text.append(chunk, got);
    const bool readFailed = std::ferror(file) != 0 || text.size() > static_cast<size_t>(kMaxScriptBytes);
    std::fclose(file);

    ScriptRow row{};
    size_t filled = 0;
    const char* cursor = text.c_str();
    const char* const end = cursor + text.size();
    bool stoppedAtText = false;
    while (cursor < end) {
        char* next = nullptr;
        const double value = std::strtod(cursor, &next);
        if (next == cursor) {
            // Nothing converted: trailing white space ends the file, anything else is bad text.
            while (cursor < end && std::isspace(static_cast<unsigned char>(*cursor)))
                ++cursor;
            stoppedAtText = cursor < end;
            break;
        }
        if (!std::isfinite(value)) {
            stoppedAtText = true;
            break;
        }
        cursor = next;
        row[filled++] = value;
        if (filled == row.size()) {
            table.push_back(row);
            filled = 0;
        }
    }

    if (readFailed)
        tovrek_plugin_reportf(7, "scriptstick: error reading \"%s\"; %zu rows used", fileName, table.size());
    else if (stoppedAtText)
        tovrek_plugin_reportf(7, "scriptstick: \"%s\" holds text that is not a number after %zu complete rows; the rest is ignored",
                     fileName, table.size());
    else if (filled != 0)
        tovrek_plugin_reportf(7, "scriptstick: \"%s\" ends in an incomplete row; %zu complete rows used", fileName,
                     table.size());
    else if (table.empty())
        tovrek_plugin_reportf(7, "scriptstick: \"%s\" holds no rows; the stick outputs stay 0", fileName);
}

int InputsFileInit(double*, double* out, double*)
{
    rows.clear();
    InputsFileLoad(kScriptFile, rows);
    currentRow = 0;
    elapsedTime = 0.0;
    SetOutputs(out, rows.empty() ? nullptr : &rows[0]);
    return 0;
}

int InputsFileStep(double*, double* out, double*)
{
    if (rows.empty()) {
        SetOutputs(out, nullptr);
        return 0;
    }
    elapsedTime += kStepTime;
    // At most one row per step: a row whose time has passed still shows for one step.
    if (currentRow + 1 < rows.size() && elapsedTime >= rows[currentRow + 1][0])
        ++currentRow;
    SetOutputs(out, &rows[currentRow]);
    return 0;
}

namespace {
CBlockDescriptor inputsFileBlock = {
    0,
    "Inputs From the file Inputs.txt",
    "",
    "StickPitch StickRoll StickYaw StickThrottle",
    "",
    60,
    InputsFileInit,
    InputsFileStep,
};
}  // namespace

extern "C" {
TOVREK_PLUGIN_EXPORT extern const int nBlocks;
TOVREK_PLUGIN_EXPORT extern CBlockDescriptor* pCBlockx[];
const int nBlocks = 1;
CBlockDescriptor* pCBlockx[] = {&inputsFileBlock};
}
