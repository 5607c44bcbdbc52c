// Plug-in libraries: the list "modelcap.txt" in the model directory names them, one per line;
// each yields either descriptor blocks (CBUserC) or one interface-object block (CBUserObject).
#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "engine/CBUserC.h"
#include "engine/CBUserObject.h"
#include "engine/RepeatedReports.h"
#include "manager/CodeBlocks.h"
#include "platform/DataFile.h"
#include "platform/DynamicLibrary.h"
#include "platform/Paths.h"
#include "world/GlobalState.h"

namespace {

const double kInterfaceVersion = TOVREK_PLUGIN_INTERFACE_VERSION;

bool CanStat(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The first word of a list line: leading white space skipped, up to the next white space.
std::string FirstWord(const char* line)
{
    const char* p = line;
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    const char* end = p;
    while (*end && !std::isspace(static_cast<unsigned char>(*end))) ++end;
    return std::string(p, end);
}

// A name list of a description; a null one is reported and read as empty.
// A complaint about a plug-in library: through repeated (one box per topic) when given.
int Complain(const CMessageReporter& reporter, CRepeatedReports* repeated, const std::string& topic,
             const std::string& text, const std::string& detail)
{
    return repeated ? repeated->Report(topic, 2, text, detail) : reporter.Report(2, 3, 0, text, detail);
}

// A name list of a description; a null one is reported and read as empty.
std::string NameList(const CMessageReporter& reporter, CRepeatedReports* repeated, const char* list, const char* what,
                     int index, const std::string& path)
{
    if (list) return list;
    Complain(reporter, repeated, "descriptions without a name list",
             "CCodeBlocks:: description " + std::to_string(index) + " has no " + what + " list; it is read as empty. DLL:",
             path);
    return {};
}

}  // namespace

int CCodeBlocks::LoadPlugins()
{
    m_pluginObjectBlocks.clear();
    m_pluginFunctionBlocks.clear();

    const std::string listPath =
        platform::ResolveExistingPath(platform::JoinPath(G.model_dir, "modelcap.txt"));
    if (!CanStat(listPath)) {
        Report(2, 3, 0, listPath, "");
        return 0;
    }
    std::string why;
    FILE* list = platform::OpenDataFile(listPath, platform::kMaxListFileBytes, &why);
    if (!list) {
        Report(2, 3, 0, listPath, "");
        LogLine(why);
        return 0;
    }

    if (G.plugins_enabled) {
        // A long list of bad libraries costs one box per kind of complaint; the rest is logged
        // and counted.
        CRepeatedReports repeated(*this, "Plug-in list " + listPath);
        // Lines are read in pieces of at most 255 characters; each piece counts as a line.
        char line[256];
        while (std::fgets(line, sizeof line, list)) {
            const std::string path = platform::JoinPath(G.model_dir, FirstWord(line));
            const std::string native = platform::ResolveExistingPath(platform::NativeLibraryName(path));
            if (!CanStat(native)) {
                repeated.Report("missing libraries", 2, "MODEL: Could not find:", native);
                continue;
            }
            LoadPlugin(native, &repeated);
        }
    }
    std::fclose(list);

    if (G.plugins_enabled) {
        int ordinal = 0;
        for (auto* blocks : {&m_pluginFunctionBlocks, &m_pluginObjectBlocks}) {
            for (CCodeBlock* block : *blocks) {
                block->SetPluginOrdinal(++ordinal);
                AppendBlock(block);
            }
        }
        if (ordinal == 0) LogLine("No plug-in blocks were loaded from " + listPath);
    }
    return 1;
}

int CCodeBlocks::LoadPlugin(const std::string& path, CRepeatedReports* repeated)
{
    std::string native = platform::NativeLibraryName(path);
    // A bare name would be searched on the system's library path: it names a file here.
    if (native.find('/') == std::string::npos) native = "./" + native;

    platform::DynamicLibrary library;
    if (!library.Open(native)) {
        Complain(*this, repeated, "libraries that could not be loaded", native, "");
        LogLine("  " + library.LastError());
        return 0;
    }
    char resolved[PATH_MAX];
    LogLine("Loaded plug-in library " + std::string(::realpath(native.c_str(), resolved) ? resolved : native.c_str()));

    auto* version = static_cast<const double*>(library.Symbol("cbVersion"));
    auto* user = static_cast<CUserBlockInterface*>(library.Symbol("cbUser"));

    if (version && user && *version != kInterfaceVersion) {
        std::ostringstream text;
        text << "CCodeBlocks:: The following DLL returns version #" << *version
             << " for its cbVersion. The version used in this copy of Tovrek is #" << kInterfaceVersion
             << ".\n Please recompile with the correct version of ZivaZizevUziz.\n DLL:" << native;
        Complain(*this, repeated, "libraries of another interface version", text.str(), "");
        return 0;
    }

    if (user) {
        auto* block = new CBUserObject(this, &m_clock);
        m_pluginObjectBlocks.push_back(block);
        block->SetUserStruct(user);
        block->SetOwner(this);
        block->SetType(11);
        block->SetLabel(user->label);
        if (!user->inputs.empty()) block->m_strInputNames = user->inputs;
        if (!user->outputs.empty()) block->m_strOutputNames = user->outputs;
        // A rate beyond int (or NaN) would be undefined to convert: such a block is never due.
        const double rate = std::trunc(user->rate);
        if (rate >= INT_MIN && rate <= INT_MAX) {
            block->SetRate(static_cast<int>(rate));
        } else {
            block->SetRate(0);
            LogLine("Plug-in block " + user->label + " has no usable rate; it is never due. DLL: " + native);
        }
        block->m_pfnInit = nullptr;
        block->m_pfnStep = nullptr;
        block->m_pfnExit = nullptr;
        block->ParseSignalNames();
        block->SetHidden(0);
        block->EnableInMode(0, 7);
        block->SetDataReady(1);
        block->SetConfigured(1);
        return 1;
    }

    if (version) {
        Complain(*this, repeated, "libraries that could not be read", "CCodeBlocks:: could not read the following DLL:\n",
                 native);
        return 0;
    }

    auto* count = static_cast<const int*>(library.Symbol("nBlocks"));
    if (!count || *count < 1) {
        Complain(*this, repeated, "libraries without nBlocks", "nBlocks", native);
        return 0;
    }
    auto* table = static_cast<CBlockDescriptor* const*>(library.Symbol("pCBlockx"));
    if (!table) {
        Complain(*this, repeated, "libraries without pCBlockx", "pCBlockx", native);
        return 0;
    }
    auto exitFunction = reinterpret_cast<CBlockExitFunction>(library.Symbol("CBExit"));

    for (int i = 0; i < *count; ++i) {
        const CBlockDescriptor* d = table[i];
        // A block without a description or a label could never be connected or configured.
        if (!d || !d->pLabel) {
            Complain(*this, repeated, "descriptions without a label",
                     "CCodeBlocks:: description " + std::to_string(i) + (d ? " has no label" : " is missing") +
                         "; it gives no block. DLL:",
                     native);
            continue;
        }
        auto* block = new CBUserC(&m_clock);
        m_pluginFunctionBlocks.push_back(block);
        block->SetType(d->nType);
        block->SetLabel(d->pLabel);
        block->m_strInputNames = NameList(*this, repeated, d->pInputs, "input", i, native);
        block->m_strOutputNames = NameList(*this, repeated, d->pOutputs, "output", i, native);
        block->m_strParameterNames = NameList(*this, repeated, d->pParameters, "parameter", i, native);
        block->SetRate(d->nRate);
        block->m_pfnInit = d->pInit;
        block->m_pfnStep = d->pStep;
        block->m_pfnExit = exitFunction;
        block->SetUserStruct(nullptr);
        block->ParseSignalNames();
    }
    return 1;
}
