// "State Space Aircraft": flies a craft on two linear state-space models, longitudinal and lateral,
// whose matrices come from "matrix.txt" in the current directory. It integrates the states and a
// simple kinematic position itself, in single precision, and outputs position and attitude.
#include "RegularFile.h"
#include "ZivaZizevUziz.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "PluginReport.h"

namespace {

enum Input { dElevator, dAileron, dRudder, dThrottle, Alt };
enum Output { xpos, ypos, zpos, xrot, yrot, zrot, Velocity, rud, dele_p, dail_p, dele_s, dail_s, dthrottle };

constexpr int kStates = 4;
constexpr int kControls = 2;
constexpr float kTimeStep = 0.02f;   // s, the block's 50 Hz period
constexpr int kLineSize = 4096;
constexpr const char* kMatrixFile = "matrix.txt";
// Far beyond any matrix file; a larger file, a folder, a pipe or a device is not read.
constexpr long long kMaxMatrixFileBytes = 16LL << 20;

// Model state, single precision, kept for the life of the library.
struct StateSpaceModel {
    float longA[kStates][kStates], longB[kStates][kControls];
    float latA[kStates][kStates], latB[kStates][kControls];
    float longX[kStates], latX[kStates];
    float longXdot[kStates], latXdot[kStates];
    float longU[kControls], latU[kControls];
    float p1, p3;
    float U0, ALT;
};
StateSpaceModel model{};

// Lines of the last read that were longer than the line buffer.
int overlongLines = 0;

bool IsLeadingBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Reads one finite number at text; false when none is there.
bool ReadNumber(const char*& text, float& value)
{
    char* end = nullptr;
    const float read = std::strtof(text, &end);
    if (end == text || !std::isfinite(read))
        return false;
    value = read;
    text = end;
    return true;
}

enum class Section { None, LongA, LongB, LatA, LatB, U0, Alt };

struct SectionInfo {
    const char* header;
    Section section;
};
constexpr SectionInfo kSections[] = {
    {"LONG_A:", Section::LongA}, {"LONG_B:", Section::LongB}, {"LAT_A:", Section::LatA},
    {"LAT_B:", Section::LatB},   {"U0:", Section::U0},        {"ALT:", Section::Alt},
};

// Collects what was wrong with the file, to be told once per read.
struct ReadProblems {
    int count = 0;
    int firstLine = 0;
    std::string first;
    void Add(int line, const std::string& what)
    {
        if (count++ == 0) {
            firstLine = line;
            first = what;
        }
    }
};

// A matrix section that ends with fewer than four rows (a file cut short, say) leaves the rest zero.
void CheckMatrixComplete(Section section, int rows, int lineNumber, ReadProblems& problems)
{
    if (section == Section::None || section == Section::U0 || section == Section::Alt || rows >= kStates)
        return;
    const char* header = "";
    for (const SectionInfo& info : kSections)
        if (info.section == section)
            header = info.header;
    char what[80];
    std::snprintf(what, sizeof what, "%s has %d of 4 rows; the others stay zero", header, rows);
    problems.Add(lineNumber, what);
}

}  // namespace

// The next line of the file without its leading white space and line break; a line that is empty
// after the white space comes back as "#", the end of the file as "". A line longer than the buffer
// keeps its head and loses the rest, which is never read as a line of its own.
char* StateSpaceReadLine(std::FILE* file, char* buffer, int size)
{
    int length = 0;
    int c = std::getc(file);
    if (c == EOF) {
        buffer[0] = '\0';
        return buffer;
    }
    bool overlong = false;
    for (; c != EOF && c != '\n'; c = std::getc(file)) {
        if (length < size - 1)
            buffer[length++] = static_cast<char>(c);
        else
            overlong = true;
    }
    buffer[length] = '\0';
    if (overlong)
        ++overlongLines;
    while (length > 0 && buffer[length - 1] == '\r')
        buffer[--length] = '\0';
    // A NUL inside the line ends it early; the text before it is still the line.
    int start = 0;
    while (buffer[start] != '\0' && IsLeadingBlank(static_cast<unsigned char>(buffer[start])))
        ++start;
    if (buffer[start] == '\0') {
        std::strcpy(buffer, "#");
        return buffer;
    }
    if (start > 0)
        std::memmove(buffer, buffer + start, std::strlen(buffer + start) + 1);
    return buffer;
}

void StateSpaceReadMatrices()
{
    std::memset(model.longA, 0, sizeof model.longA);
    std::memset(model.longB, 0, sizeof model.longB);
    std::memset(model.latA, 0, sizeof model.latA);
    std::memset(model.latB, 0, sizeof model.latB);
    overlongLines = 0;

    TovrekFileRefusal refusal = kTovrekFileOpened;
    std::FILE* file = tovrek_fopen_regular_file(kMatrixFile, kMaxMatrixFileBytes, &refusal);
    if (!file) {
        tovrek_plugin_reportf(7, "statespace: \"%s\" %s; the model's matrices stay zero", kMatrixFile,
                     tovrek_file_refusal_text(refusal));
        return;
    }

    ReadProblems problems;
    Section section = Section::None;
    int row = 0;
    int lineNumber = 0;
    int dataLines = 0;
    char line[kLineSize + 1];
    for (;;) {
        const int overlongBefore = overlongLines;
        StateSpaceReadLine(file, line, sizeof line);
        if (line[0] == '\0')
            break;
        ++lineNumber;
        if (overlongLines != overlongBefore)
            problems.Add(lineNumber, "line longer than 4096 characters; its tail is ignored");
        if (line[0] == '#')
            continue;

        bool isHeader = false;
        for (const SectionInfo& info : kSections) {
            if (std::strncmp(line, info.header, std::strlen(info.header)) == 0) {
                CheckMatrixComplete(section, row, lineNumber, problems);
                section = info.section;
                row = 0;
                isHeader = true;
                break;
            }
        }
        if (isHeader)
            continue;

        const char* text = line;
        float first = 0.0f;
        if (!ReadNumber(text, first)) {
            problems.Add(lineNumber, "line is neither a header nor numbers; ignored");
            continue;
        }
        ++dataLines;

        float* target = nullptr;
        int needed = 0;
        switch (section) {
        case Section::None:
            problems.Add(lineNumber, "numbers before the first section header; ignored");
            continue;
        case Section::U0:
            model.U0 = first;
            continue;
        case Section::Alt:
            model.ALT = first;
            continue;
        case Section::LongA:
            target = row < kStates ? model.longA[row] : nullptr;
            needed = kStates;
            break;
        case Section::LongB:
            target = row < kStates ? model.longB[row] : nullptr;
            needed = kControls;
            break;
        case Section::LatA:
            target = row < kStates ? model.latA[row] : nullptr;
            needed = kStates;
            break;
        case Section::LatB:
            target = row < kStates ? model.latB[row] : nullptr;
            needed = kControls;
            break;
        }
        ++row;
        if (!target)
            continue;   // a matrix takes four rows; further ones are ignored
        target[0] = first;
        for (int k = 1; k < needed; ++k) {
            if (!ReadNumber(text, target[k])) {
                char what[80];
                std::snprintf(what, sizeof what, "row holds %d of %d numbers; the rest keep their values", k,
                              needed);
                problems.Add(lineNumber, what);
                break;
            }
        }
    }
    const bool readFailed = std::ferror(file) != 0;
    std::fclose(file);
    CheckMatrixComplete(section, row, lineNumber, problems);

    if (readFailed)
        problems.Add(lineNumber, "read error; the rest of the file is lost");
    if (dataLines == 0)
        problems.Add(lineNumber, "no numbers in the file; the model's matrices stay zero");
    if (problems.count > 0) {
        char where[32] = "";
        if (problems.firstLine > 0)
            std::snprintf(where, sizeof where, " line %d", problems.firstLine);
        tovrek_plugin_reportf(7, "statespace: \"%s\"%s: %s (%d problem%s in all)", kMatrixFile, where,
                     problems.first.c_str(), problems.count, problems.count == 1 ? "" : "s");
    }
}

int StateSpaceInit(double*, double*, double*)
{
    model.U0 = 673.0f;
    model.ALT = 20000.0f;
    StateSpaceReadMatrices();
    model.longX[0] = model.U0;
    model.longX[1] = model.longX[2] = model.longX[3] = 0.0f;
    for (float& x : model.latX)
        x = 0.0f;
    model.p1 = model.p3 = 0.0f;
    return 0;
}

namespace {

// One explicit Euler step of x' = A x + B u: every derivative is formed before any state changes.
void EulerStep(const float (&A)[kStates][kStates], const float (&B)[kStates][kControls], float (&x)[kStates],
               float (&xdot)[kStates], const float (&u)[kControls])
{
    for (int i = 0; i < kStates; ++i) {
        float sum = 0.0f;
        for (int j = 0; j < kStates; ++j)
            sum += A[i][j] * x[j];
        for (int k = 0; k < kControls; ++k)
            sum += B[i][k] * u[k];
        xdot[i] = sum;
    }
    for (int i = 0; i < kStates; ++i)
        x[i] += kTimeStep * xdot[i];
}

}  // namespace

int StateSpaceStep(double* in, double* out, double*)
{
    StateSpaceModel& m = model;
    m.longU[0] = static_cast<float>(0.35 - in[dElevator]);
    m.longU[1] = static_cast<float>(in[dThrottle]);
    m.latU[0] = static_cast<float>(-in[dAileron]);
    m.latU[1] = static_cast<float>(in[dRudder]);

    EulerStep(m.longA, m.longB, m.longX, m.longXdot, m.longU);
    EulerStep(m.latA, m.latB, m.latX, m.latXdot, m.latU);

    const float theta = m.longX[3];
    const float phi = m.latX[3];
    const float cosTheta = std::cos(theta), sinTheta = std::sin(theta);
    const float cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    m.p1 += kTimeStep * (cosPhi * m.longX[0] + sinPhi * m.longX[1]);
    m.p3 += kTimeStep * (-sinPhi * cosTheta * m.longX[0] + cosPhi * cosTheta * m.longX[1] + sinTheta * m.latX[0]);

    out[xpos] = m.p1;
    out[ypos] = 0.0;
    out[zpos] = -m.p3;
    out[xrot] = m.latX[3];
    out[yrot] = m.longX[3];
    out[zrot] = 0.0;
    out[Velocity] = std::sqrt(m.longX[1] * m.longX[1] + m.latX[0] * m.latX[0] + m.longX[0] * m.longX[0]);
    out[rud] = in[dRudder];
    out[dele_p] = -in[dElevator];
    out[dail_p] = -in[dAileron];
    out[dele_s] = in[dElevator];
    out[dail_s] = in[dAileron];
    out[dthrottle] = in[dThrottle];
    return 0;
}

namespace {
CBlockDescriptor stateSpaceBlock = {
    1,
    "State Space Aircraft",
    "dElevator dAileron dRudder dThrottle Alt",
    "xpos ypos zpos xrot yrot zrot Velocity rud dele_p dail_p dele_s dail_s dthrottle ",
    "",
    50,
    StateSpaceInit,
    StateSpaceStep,
};
}  // namespace

extern "C" {
TOVREK_PLUGIN_EXPORT extern const int nBlocks;
TOVREK_PLUGIN_EXPORT extern CBlockDescriptor* pCBlockx[];
const int nBlocks = 1;
CBlockDescriptor* pCBlockx[] = {&stateSpaceBlock};
}
