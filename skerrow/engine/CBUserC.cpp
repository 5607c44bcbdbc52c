/*
 * Gates a block's compute step on its look-up tables. Initialize goes through Prepare, which loads
 * the data file with LoadDataFile and sets the configured flag; after that the arrays are
 * published again and the base class initialises. Compute reads the same flag and skips its work
 * while it is 0.
 */
#include "engine/CBUserC.h"

#include <vector>

CBUserC::CBUserC(CSimClock* clock) : CBUserC(nullptr, clock) {}

CBUserC::CBUserC(CCodeBlocks* owner, CSimClock* clock) : CCodeBlock(owner, clock)
{
    m_nType = 10;
    m_strLabel = "Not Used";
    m_strInputNames.clear();
    m_strOutputNames.clear();
    m_strParameterNames.clear();
    m_nRate = 60;
    m_pfnInit = nullptr;
    m_pfnStep = nullptr;
    m_strDataFile = "Not_Used";
    m_supportedModes = {2, 4};
    m_bHidden = 0;
    // Comes after the three name strings are cleared, so the signals are parsed from empty lists.
    ParseSignalNames();
}

CBUserC::~CBUserC() = default;

int CBUserC::LoadDataFile(const std::string& name)
{
    // Cleared before loading so no earlier result lingers; Prepare stores the new one.
    m_nDataHandle = 0;
    std::vector<std::string> inputNames;
    const int before = GetInputCount();
    inputNames.reserve(static_cast<size_t>(before));
    for (int i = 0; i < before; ++i) inputNames.push_back(GetInputName(i));
    // Load may append to inputNames, so its growth past `before` gives the new inputs: 3 inputs
    // and 5 names afterwards mean inputs 3 and 4 are added.
    const int result = m_parameters.Load(name, m_nParameterCount, m_parameterNames, inputNames);
    // Table axes that name no input became new inputs: the block grows by them, unconnected.
    const int after = static_cast<int>(inputNames.size());
    if (after > before) {
        m_signals.SetInputCount(after);
        for (int i = before; i < after; ++i) {
            m_signals.SetInputName(i, inputNames[static_cast<size_t>(i)]);
            m_signals.SetInputIndex(i, i);
        }
        m_signals.GatherInputs();
    }
    return result;
}

int CBUserC::Prepare()
{
    int result;
    if (!m_strDataFile.empty() && m_strDataFile != "Not_Used") {
        m_nDataHandle = LoadDataFile(m_strDataFile);
        result = m_nDataHandle;
        // Without its tables the block is not ready and no run starts: say which block and file.
        if (!result && !m_parameters.GetOpenFailure().empty())
            Report(1, 3, 0,
                   "Block " + GetLabel() + ": its data file " + m_strDataFile + " could not be read, so the run cannot start.\n",
                   m_parameters.GetOpenFailure());
    } else {
        result = m_strDataFile == "Not_Used" ? 1 : 0;
        if (!result) Report(1, 3, 0, "Block " + GetLabel() + " names no data file, so the run cannot start.", "");
    }
    m_bConfigured = result;
    m_bDataReady = result;
    return result;
}

int CBUserC::PrepareAndInitialize()
{
    m_bConfigured = Prepare();
    // Leaves before the arrays are published or the base class initialises, so neither runs
    // without the tables.
    if (!m_bConfigured) return 0;
    // Loading may have added inputs, which moves the input array.
    PublishArrays();
    CCodeBlock::Initialize();
    return 1;
}

int CBUserC::Initialize() { return PrepareAndInitialize(); }

int CBUserC::Compute()
{
    if (m_bConfigured) CCodeBlock::Compute();
    return 1;
}
