/*
 * Links blocks by matching signal names and gives access to single blocks by index. A link is made
 * by the destination block's ConnectInput, whether the pair was found by name or given by number.
 * SetDefaultConnections first links the basic blocks, then sets in which modes blocks are enabled.
 * The calls that take a block index check it with ValidIndex and otherwise do nothing or return a
 * fixed value; signal numbers go to the block as they come.
 */
#include "manager/CodeBlocks.h"

// Each output name is compared with every input name, so one output can feed several inputs. A
// null block makes the call do nothing.
void CCodeBlocks::ConnectByName(CCodeBlock* source, CCodeBlock* destination)
{
    if (!source || !destination) return;
    for (int o = 0; o < source->GetOutputCount(); ++o) {
        const std::string name = source->GetOutputName(o);
        for (int i = 0; i < destination->GetInputCount(); ++i)
            if (destination->GetInputName(i) == name) destination->ConnectInput(source, o, i);
    }
}

void CCodeBlocks::ConnectAllByName()
{
    // The pairs include a block with itself, so an output named like one of its own inputs is fed
    // back. When several enabled blocks offer the same name, the one latest in m_blocks makes the
    // last ConnectInput call.
    for (CCodeBlock* p : m_blocks) {
        if (!p->IsEnabledInMode(m_nCurrentMode)) continue;
        for (CCodeBlock* q : m_blocks)
            if (q->IsEnabledInMode(m_nCurrentMode)) ConnectByName(p, q);
    }
}

// A which of 2 links the basic FCS, 1 the basic aircraft and 0 both. Outside modes 2 and 4 nothing
// changes. The blocks enabled directly further down must exist, since only ConnectByName accepts
// null.
void CCodeBlocks::SetDefaultConnections(int which)
{
    if (m_nCurrentMode != 2 && m_nCurrentMode != 4) return;
    if (which == 2 || which == 0) {
        ConnectByName(m_pBasicFcs, m_pBasicAircraft);
        ConnectByName(m_pBasicFcs, m_pEnvironment);
        ConnectByName(m_pBasicFcs, m_pRecordData);
        ConnectByName(m_pBasicFcs, m_pGauges);
        m_nFcsIndex = m_nBasicFcsIndex;
        m_strSimulationLabel = "Default FCS";
        ConnectByName(m_pEnvironment, m_pBasicFcs);
    }
    if (which == 1 || which == 0) {
        ConnectByName(m_pBasicAircraft, m_pEnvironment);
        ConnectByName(m_pBasicAircraft, m_pBasicFcs);
        ConnectByName(m_pBasicAircraft, m_pRecordData);
        ConnectByName(m_pBasicAircraft, m_pGauges);
        m_nAircraftIndex = m_nBasicAircraftIndex;
        m_strSimulationLabel = "Default Aircraft";
        ConnectByName(m_pEnvironment, m_pBasicAircraft);
    }
    ConnectByName(m_pEnvironment, m_pRecordData);
    ConnectByName(m_pEnvironment, m_pGauges);
    // With 0 both branches ran and left "Default Aircraft", so the combined label has to be
    // written last.
    if (which == 0) m_strSimulationLabel = "Default Aircraft and FCS";

    // Switching types 0 and 1 off must come before the enabling below; in the reverse order a
    // chosen block of either type would end up disabled.
    DisableType(0, 2);
    DisableType(1, 2);
    DisableType(0, 4);
    DisableType(1, 4);
    m_pEnvironment->EnableInMode(1, 2);
    m_pEnvironment->EnableInMode(1, 4);
    m_pModelAircraft->EnableInMode(1, 3);
    if (CCodeBlock* fcs = GetFcsBlock()) {
        fcs->EnableInMode(1, 2);
        fcs->EnableInMode(1, 4);
    }
    if (CCodeBlock* aircraft = GetAircraftBlock()) {
        aircraft->EnableInMode(1, 2);
        aircraft->EnableInMode(1, 4);
    }
    m_pGauges->EnableInMode(1, 7);
    m_pRecordData->EnableInMode(1, 2);
    m_pNetwork->EnableInMode(1, 7);
    m_pDisplayCharts->EnableInMode(1, 7);
    m_pPlayBack->EnableInMode(1, 4);
    m_pPlayBack->EnableInMode(1, 5);
    m_pSaveVideo->EnableInMode(1, 5);
}

int CCodeBlocks::GetBlockType(int i) const { return ValidIndex(i) ? GetBlock(i)->GetType() : 12; }

std::string CCodeBlocks::GetBlockLabel(int i) const { return ValidIndex(i) ? GetBlock(i)->GetLabel() : std::string(); }

void CCodeBlocks::SetBlockDataFile(int i, const std::string& file)
{
    if (ValidIndex(i)) GetBlock(i)->SetDataFile(file);
}

std::string CCodeBlocks::GetBlockDataFile(int i) const
{
    return ValidIndex(i) ? GetBlock(i)->GetDataFile() : std::string("Not Used");
}

int CCodeBlocks::PrepareBlock(int i) { return ValidIndex(i) ? GetBlock(i)->Prepare() : 0; }

int CCodeBlocks::IsBlockEnabled(int i) const
{
    return ValidIndex(i) ? GetBlock(i)->IsEnabledInMode(m_nCurrentMode) : 0;
}

int CCodeBlocks::GetBlockInputCount(int i) const { return ValidIndex(i) ? GetBlock(i)->GetInputCount() : 0; }
int CCodeBlocks::GetBlockOutputCount(int i) const { return ValidIndex(i) ? GetBlock(i)->GetOutputCount() : 0; }

std::string CCodeBlocks::GetBlockInputName(int i, int k) const
{
    return ValidIndex(i) ? GetBlock(i)->GetInputName(k) : std::string();
}

std::string CCodeBlocks::GetBlockOutputName(int i, int k) const
{
    return ValidIndex(i) ? GetBlock(i)->GetOutputName(k) : std::string();
}

std::string CCodeBlocks::GetBlockInputSource(int i, int k) const
{
    return ValidIndex(i) ? GetBlock(i)->GetInputSource(k) : std::string();
}

std::string CCodeBlocks::GetBlockInputSourceOutput(int i, int k) const
{
    return ValidIndex(i) ? GetBlock(i)->GetInputSourceOutput(k) : std::string();
}

// A 0 can come from the block or from an invalid i, so the value alone does not tell which.
int CCodeBlocks::GetBlockInputSourceIndex(int i, int k) const
{
    return ValidIndex(i) ? GetBlock(i)->GetInputSourceIndex(k) : 0;
}

int CCodeBlocks::GetBlockInputSourceOutputIndex(int i, int k) const
{
    return ValidIndex(i) ? GetBlock(i)->GetInputSourceOutputIndex(k) : 0;
}

CBlockInput* CCodeBlocks::GetBlockInputRecord(int i, int k) { return ValidIndex(i) ? GetBlock(i)->GetInputRecord(k) : nullptr; }

CBlockOutput* CCodeBlocks::GetBlockOutputRecord(int i, int k)
{
    return ValidIndex(i) ? GetBlock(i)->GetOutputRecord(k) : nullptr;
}

// The destination comes first here, while ConnectInput takes the output before the input:
// ConnectBlocks(3, 1, 5, 0) feeds input 1 of block 3 from output 0 of block 5.
void CCodeBlocks::ConnectBlocks(int destination, int input, int source, int output)
{
    if (!ValidIndex(destination) || !ValidIndex(source)) return;
    GetBlock(destination)->ConnectInput(GetBlock(source), output, input);
}

void CCodeBlocks::SetBlockRate(int i, int hertz)
{
    if (ValidIndex(i)) GetBlock(i)->SetRate(hertz);
}

int CCodeBlocks::GetBlockRate(int i) const { return ValidIndex(i) ? GetBlock(i)->GetRate() : 0; }

void CCodeBlocks::DisconnectBlock(int i)
{
    if (ValidIndex(i)) GetBlock(i)->DisconnectAll();
}

void CCodeBlocks::DisconnectAllBlocks()
{
    // Blocks not enabled in the current mode are skipped; DisconnectBlock acts on a block whatever
    // the mode.
    for (CCodeBlock* block : m_blocks)
        if (block->IsEnabledInMode(m_nCurrentMode)) block->DisconnectAll();
}

void CCodeBlocks::DisableType(int type, int mode)
{
    for (CCodeBlock* block : m_blocks)
        if (block->GetType() == type) block->EnableInMode(0, mode);
}

void CCodeBlocks::DisableAll(int mode)
{
    for (CCodeBlock* block : m_blocks) block->EnableInMode(0, mode);
}
