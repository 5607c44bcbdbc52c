/*
 * Keeps a block's signal records in step with the value arrays that its step code works on, and
 * wires inputs to value slots elsewhere. A connected input holds a raw pointer to its source's
 * double; GatherInputs reads through those pointers into the contiguous input array, while outputs
 * are written straight into their own array. Indices are checked against the counts, so a bad one
 * makes a setter do nothing and a getter return an empty, zero or null result. Slot pointers last
 * only until the owning array is resized, so counts are set first and slots bound afterwards.
 */
#include "engine/SignalTable.h"

CSignalTable::CSignalTable(const CSignalTable& other) { *this = other; }

CSignalTable& CSignalTable::operator=(const CSignalTable& other)
{
    if (this == &other) return *this;
    m_nOwnerIndex = other.m_nOwnerIndex;
    m_nInputCount = other.m_nInputCount;
    m_nOutputCount = other.m_nOutputCount;
    m_inputs = other.m_inputs;
    m_inputValues = other.m_inputValues;
    m_outputs = other.m_outputs;
    m_outputValues = other.m_outputValues;
    // Only the cached array pointers and the output records are moved to the copy's own storage.
    // Each input's m_pValue is copied as it stands, so the copy's inputs go on reading the same
    // source slots as the original's.
    m_pInputValues = m_inputValues.data();
    m_pOutputValues = m_outputValues.data();
    BindOutputSlots();
    return *this;
}

void CSignalTable::SetInputCount(int n)
{
    // A negative count cast to size_t would become a huge size and make resize throw.
    if (n < 0) n = 0;
    m_inputs.resize(static_cast<size_t>(n));
    m_inputValues.resize(static_cast<size_t>(n), 0.0);
    m_nInputCount = n;
    // resize may have reallocated the array, so the cached pointer that GetInputs and GatherInputs
    // use must be taken again.
    m_pInputValues = m_inputValues.data();
}

void CSignalTable::SetOutputCount(int n)
{
    if (n < 0) n = 0;
    m_outputs.resize(static_cast<size_t>(n));
    m_outputValues.resize(static_cast<size_t>(n), 0.0);
    m_nOutputCount = n;
    // Only the cached pointer is renewed here. The records' m_pValue is set by BindOutputSlots,
    // which has to run after the last resize.
    m_pOutputValues = m_outputValues.data();
}

void CSignalTable::SetInputName(int i, const std::string& name)
{
    if (ValidInput(i)) m_inputs[i].m_strName = name;
}

void CSignalTable::SetOutputName(int i, const std::string& name)
{
    if (ValidOutput(i)) m_outputs[i].m_strName = name;
}

std::string CSignalTable::GetInputName(int i) const { return ValidInput(i) ? m_inputs[i].m_strName : std::string(); }
std::string CSignalTable::GetOutputName(int i) const { return ValidOutput(i) ? m_outputs[i].m_strName : std::string(); }

void CSignalTable::SetInputIndex(int i, int k)
{
    if (!ValidInput(i)) return;
    m_inputs[i].m_nIndex = k;
    m_inputs[i].m_nOwnerIndex = m_nOwnerIndex;
}

void CSignalTable::SetOutputIndex(int i, int k)
{
    if (!ValidOutput(i)) return;
    m_outputs[i].m_nIndex = k;
    m_outputs[i].m_nOwnerIndex = m_nOwnerIndex;
}

// Reaches only the records that exist now. One added by a later resize has owner index 0 until its
// own index is set or this runs again.
void CSignalTable::SetOwnerIndex(int k)
{
    m_nOwnerIndex = k;
    for (CBlockInput& in : m_inputs) in.m_nOwnerIndex = k;
    for (CBlockOutput& out : m_outputs) out.m_nOwnerIndex = k;
}

// Names need not be unique: the first match in list order wins, and -1 means none.
int CSignalTable::FindInput(const std::string& name) const
{
    for (int i = 0; i < m_nInputCount; ++i)
        if (m_inputs[i].m_strName == name) return i;
    return -1;
}

int CSignalTable::FindOutput(const std::string& name) const
{
    for (int i = 0; i < m_nOutputCount; ++i)
        if (m_outputs[i].m_strName == name) return i;
    return -1;
}

// A null value is accepted and leaves the input connected but unbound: it reads its default and
// FirstUnboundInput reports it until SetInputValuePointer supplies a slot.
void CSignalTable::ConnectInput(int i, int sourceIndex, const std::string& sourceLabel, int sourceOutputIndex,
                                const std::string& sourceOutputName, double* value)
{
    if (!ValidInput(i)) return;
    CBlockInput& in = m_inputs[i];
    in.m_bConnected = 1;
    in.m_nSourceIndex = sourceIndex;
    in.m_strSourceLabel = sourceLabel;
    in.m_nSourceOutputIndex = sourceOutputIndex;
    in.m_strSourceOutput = sourceOutputName;
    in.m_pValue = value;
}

void CSignalTable::SetInputValuePointer(int i, double* value)
{
    if (ValidInput(i)) m_inputs[i].m_pValue = value;
}

void CSignalTable::DisconnectInput(int i)
{
    if (!ValidInput(i)) return;
    CBlockInput& in = m_inputs[i];
    in.m_bConnected = 0;
    // 0 rather than -1, because IsBound takes -1 for an unresolved source. A disconnected input
    // therefore counts as bound and reads its default. As 0 is also a real block index, the label
    // or the connected flag must be tested before the index is used.
    in.m_nSourceIndex = 0;
    in.m_strSourceLabel = "Not Connected";
    in.m_nSourceOutputIndex = 0;
    in.m_strSourceOutput.clear();
    in.m_pValue = nullptr;
}

void CSignalTable::DisconnectAll()
{
    for (int i = 0; i < m_nInputCount; ++i) DisconnectInput(i);
}

std::string CSignalTable::GetInputSource(int i) const
{
    return ValidInput(i) ? m_inputs[i].m_strSourceLabel : std::string();
}

std::string CSignalTable::GetInputSourceOutput(int i) const
{
    return ValidInput(i) ? m_inputs[i].m_strSourceOutput : std::string();
}

int CSignalTable::GetInputSourceIndex(int i) const { return ValidInput(i) ? m_inputs[i].m_nSourceIndex : 0; }

int CSignalTable::GetInputSourceOutputIndex(int i) const
{
    return ValidInput(i) ? m_inputs[i].m_nSourceOutputIndex : 0;
}

int CSignalTable::FirstUnboundInput() const
{
    for (int i = 0; i < m_nInputCount; ++i)
        if (!m_inputs[i].IsBound()) return i;
    return -1;
}

// The record lives inside the vector, so the pointer is good only until the next change of the
// count.
CBlockInput* CSignalTable::GetInputRecord(int i) { return ValidInput(i) ? &m_inputs[i] : nullptr; }
CBlockOutput* CSignalTable::GetOutputRecord(int i) { return ValidOutput(i) ? &m_outputs[i] : nullptr; }

int CSignalTable::ZeroOutputs()
{
    // Cleared in place, so inputs of other blocks that point at these slots stay valid and read
    // 0.0.
    for (double& v : m_outputValues) v = 0.0;
    return m_nOutputCount;
}

void CSignalTable::BindOutputSlots()
{
    for (int i = 0; i < m_nOutputCount; ++i) m_outputs[i].m_pValue = &m_outputValues[i];
}

double* CSignalTable::GetOutputValuePointer(int i) { return ValidOutput(i) ? &m_outputValues[i] : nullptr; }

// Follows the source pointer at the time of the call, so it can differ from the array behind
// GetInputs until GatherInputs runs again.
double CSignalTable::GetInputValue(int i) const { return ValidInput(i) ? m_inputs[i].CurrentValue() : 0.0; }

void CSignalTable::SetOutputValue(int i, double value)
{
    if (ValidOutput(i)) m_outputValues[i] = value;
}
