#pragma once
// A block's named inputs and outputs: one record per signal beside two contiguous arrays of
// doubles in name-list order, which are what a block's init and step functions receive.
#include <string>
#include <vector>

class CBlockInput {
public:
    CBlockInput() = default;
    CBlockInput(const CBlockInput&) = default;
    CBlockInput& operator=(const CBlockInput&) = default;
    virtual ~CBlockInput() = default;

    // The source's value while connected and bound to a slot; otherwise the default.
    double CurrentValue() const { return (m_bConnected && m_pValue) ? *m_pValue : m_dDefault; }

    // Bound unless only named: connected without a slot, or a source index still unresolved.
    bool IsBound() const
    {
        return !((m_bConnected && !m_pValue) || m_nSourceIndex == -1 || m_nSourceOutputIndex == -1);
    }

    int m_bConnected = 0;
    std::string m_strName;
    int m_nIndex = 0;
    int m_nOwnerIndex = 0;
    double m_dDefault = 0.0;
    int m_nSourceIndex = 0;
    std::string m_strSourceLabel = "Not Connected";
    int m_nSourceOutputIndex = 0;
    std::string m_strSourceOutput;
    double* m_pValue = nullptr;
};

class CBlockOutput {
public:
    CBlockOutput() = default;
    CBlockOutput(const CBlockOutput&) = default;
    CBlockOutput& operator=(const CBlockOutput&) = default;
    virtual ~CBlockOutput() = default;

    std::string m_strName;
    int m_nIndex = 0;
    double* m_pValue = nullptr;
    int m_nOwnerIndex = 0;
};

class CSignalTable {
public:
    CSignalTable() = default;
    // Copies would keep pointers into the source's arrays; re-point the outputs of the copy.
    CSignalTable(const CSignalTable& other);
    CSignalTable& operator=(const CSignalTable& other);
    virtual ~CSignalTable() = default;

    // Counts and names. Resizing moves the value arrays: earlier pointers into them are stale.
    void SetInputCount(int n);
    void SetOutputCount(int n);
    int GetInputCount() const { return m_nInputCount; }
    int GetOutputCount() const { return m_nOutputCount; }
    void SetInputName(int i, const std::string& name);
    void SetOutputName(int i, const std::string& name);
    std::string GetInputName(int i) const;
    std::string GetOutputName(int i) const;
    void SetInputIndex(int i, int k);
    void SetOutputIndex(int i, int k);
    void SetOwnerIndex(int k);
    int GetOwnerIndex() const { return m_nOwnerIndex; }
    double* GetInputs() { return m_pInputValues; }
    double* GetOutputs() { return m_pOutputValues; }
    int FindInput(const std::string& name) const;
    int FindOutput(const std::string& name) const;

    // Connections.
    void ConnectInput(int i, int sourceIndex, const std::string& sourceLabel, int sourceOutputIndex,
                      const std::string& sourceOutputName, double* value);
    void SetInputValuePointer(int i, double* value);
    void DisconnectInput(int i);
    void DisconnectAll();
    std::string GetInputSource(int i) const;
    std::string GetInputSourceOutput(int i) const;
    int GetInputSourceIndex(int i) const;
    int GetInputSourceOutputIndex(int i) const;
    int FirstUnboundInput() const;
    CBlockInput* GetInputRecord(int i);
    CBlockOutput* GetOutputRecord(int i);

    // Values.
    void GatherInputs()
    {
        const CBlockInput* in = m_inputs.data();
        for (int i = 0; i < m_nInputCount; ++i) m_pInputValues[i] = in[i].CurrentValue();
    }
    int ZeroOutputs();
    void BindOutputSlots();
    double* GetOutputValuePointer(int i);
    double GetInputValue(int i) const;
    void SetOutputValue(int i, double value);

private:
    bool ValidInput(int i) const { return i >= 0 && i < m_nInputCount; }
    bool ValidOutput(int i) const { return i >= 0 && i < m_nOutputCount; }

    int m_nOwnerIndex = 0;
    int m_nInputCount = 0;
    int m_nOutputCount = 0;
    double* m_pOutputValues = nullptr;
    double* m_pInputValues = nullptr;
    std::vector<CBlockInput> m_inputs;
    std::vector<double> m_inputValues;
    std::vector<CBlockOutput> m_outputs;
    std::vector<double> m_outputValues;
};
