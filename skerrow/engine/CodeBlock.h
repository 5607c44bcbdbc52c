#pragma once
// Base of every code block: label, type, rate, named inputs, outputs and parameters, per-mode
// enable flags, a data file and the signal table. The manager steps each enabled block every
// tick; the block computes once whenever its accumulator reaches one period of its rate.
#include <climits>
#include <mutex>
#include <string>
#include <vector>

#include "ZivaZizevUziz.h"
#include "engine/LookupTable.h"
#include "engine/MessageReporter.h"
#include "engine/NamedObject.h"
#include "engine/SignalTable.h"
#include "engine/SimClock.h"

class CCodeBlocks;
class CSkerrowView;
struct craft;

// One call into a plug-in library's code (a block's init, step or exit function, a user object's
// operation) for as long as the object lives: the program's tovrek_plugin_call gives the thread a
// new serial number for it, which the plug-in reads to tell its steps apart (shared/PluginCall.h).
class CPluginCall {
public:
    CPluginCall();
    ~CPluginCall();
    CPluginCall(const CPluginCall&) = delete;
    CPluginCall& operator=(const CPluginCall&) = delete;

private:
    unsigned long long m_previous;
};

class CCodeBlock : public CMessageReporter, public CNamedObject {
public:
    CCodeBlock(CCodeBlocks* owner, CSimClock* clock);
    CCodeBlock(const CCodeBlock&) = delete;
    CCodeBlock& operator=(const CCodeBlock&) = delete;
    ~CCodeBlock() override;

    // Virtual operations, in slot order, with the behaviour every block starts from.
    virtual void ReadProgramSettings(const std::string& file);
    virtual void WriteProgramSettings(const std::string& file);
    virtual void ReadGlobalSettings(const std::string& file);
    virtual void WriteGlobalSettings(const std::string& file);
    virtual void Poll(int flag);
    virtual int IsActive();
    virtual void SetActive(int active);
    virtual void PlaybackCommand(int code);
    virtual int IsWindowVisible();
    virtual int ShowWindow(int show);
    virtual int IsReady();
    virtual void PreReadConfiguration(const std::string& section, const std::string& file, int force);
    virtual int ReadConfiguration(const std::string& section, const std::string& file, int force);
    virtual void ClearData(int flag);
    virtual void LoadData();
    virtual void WriteConfiguration(const std::string& section, const std::string& file);
    virtual int LoadDataFile(const std::string& name);
    virtual int Prepare();
    // A block with a settings dialog returns 1 = saved, 2 = save under a new name, other = cancelled.
    virtual int Configure(void* parentWindow);
    virtual int Terminate();
    virtual int FrameUpdate();
    virtual int FrameDraw();
    virtual int FrameSwapped();
    virtual int Initialize();
    virtual int Compute();
    virtual int SaveSection(const std::string& section, const std::string& file);
    virtual void ReloadIfChanged(const std::string& file, int force);
    // Where the block's section lives: its name, the file and the file's time when last read or
    // written. A save that keeps the file's own section names puts the block back in its place.
    // Saves render into a stage file, which SaveSection takes as the block's file: the manager
    // puts every block back in its place after a rendering. A block that keeps a place per group
    // of modes gives and takes the one of its current mode.
    struct SectionPlace {
        std::string section;
        std::string file;
        long long stamp = 0;
    };
    virtual SectionPlace GetSectionPlace() const { return {m_strSection, m_strInitFile, m_tFileStamp}; }
    virtual void SetSectionPlace(const SectionPlace& place);
    void SetSectionPlace(const std::string& section, const std::string& file);  // stamped now
    virtual void SetMode(int mode);

    std::string GetName() const override { return m_strLabel; }

    // Identity and settings.
    void SetLabel(const std::string& label) { m_strLabel = label; }
    const std::string& GetLabel() const { return m_strLabel; }
    void SetType(int type) { m_nType = type; }
    int GetType() const { return m_nType; }
    void SetRate(int hertz) { m_nRate = hertz; }
    int GetRate() const { return m_nRate; }
    void SetDataFile(const std::string& file) { m_strDataFile = file; }
    std::string GetDataFile() const { return m_strDataFile; }
    std::string GetRecordFile() const { return m_strRecordFile; }
    void SetIndex(int index);
    int GetIndex() const { return m_nIndex; }
    void SetPluginOrdinal(int ordinal) { m_nPluginOrdinal = ordinal; }
    int GetPluginOrdinal() const { return m_nPluginOrdinal; }
    void SetHidden(int hidden) { m_bHidden = hidden; }
    int IsHidden() const { return m_bHidden; }
    void SetDataReady(int ready) { m_bDataReady = ready; }
    void SetConfigured(int configured) { m_bConfigured = configured; }
    int IsConfigured() const { return m_bConfigured; }
    void SetUserStruct(CUserBlockInterface* user) { m_pUserStruct = user; }
    CUserBlockInterface* GetUserStruct() const { return m_pUserStruct; }
    void SetOwner(CCodeBlocks* owner) { m_pOwner = owner; }
    CCodeBlocks* GetOwner() const { return m_pOwner; }
    int& GetPausable() { return m_bPausable; }
    double& GetTime() { return m_dTime; }
    CSimClock* GetClock() const { return m_pClock; }
    const std::vector<craft*>& GetCreatedCraft() const { return m_createdCraft; }

    void EnableInMode(int flag, int mode);
    int IsEnabledInMode(int mode) const
    {
        return (mode >= 0 && mode < 7) ? m_modeEnabled[static_cast<size_t>(mode)] : 0;
    }

    // Rebuilds the signal table and the parameter names from the three name lists.
    void ParseSignalNames();
    static int SplitList(std::vector<std::string>& out, const std::string& text, const std::string& separators);

    // Signals by index.
    int GetInputCount() const { return m_signals.GetInputCount(); }
    int GetOutputCount() const { return m_signals.GetOutputCount(); }
    std::string GetInputName(int i) const { return m_signals.GetInputName(i); }
    std::string GetOutputName(int i) const { return m_signals.GetOutputName(i); }
    double* GetOutputValuePointer(int i) { return m_signals.GetOutputValuePointer(i); }
    std::string GetInputSource(int i) const { return m_signals.GetInputSource(i); }
    std::string GetInputSourceOutput(int i) const { return m_signals.GetInputSourceOutput(i); }
    int GetInputSourceIndex(int i) const { return m_signals.GetInputSourceIndex(i); }
    int GetInputSourceOutputIndex(int i) const { return m_signals.GetInputSourceOutputIndex(i); }
    CBlockInput* GetInputRecord(int i) { return m_signals.GetInputRecord(i); }
    CBlockOutput* GetOutputRecord(int i) { return m_signals.GetOutputRecord(i); }
    void SetInputValuePointer(int i, double* value) { m_signals.SetInputValuePointer(i, value); }
    void DisconnectInput(int i) { m_signals.DisconnectInput(i); }
    void DisconnectAll() { m_signals.DisconnectAll(); }
    int ZeroOutputs() { return m_signals.ZeroOutputs(); }
    CSignalTable& GetSignals() { return m_signals; }
    CLookupTableSet& GetParameters() { return m_parameters; }
    int GetParameterCount() const { return m_nParameterCount; }
    const std::vector<std::string>& GetParameterNames() const { return m_parameterNames; }

    // Connects input `input` of this block to output `output` of source, value address included.
    void ConnectInput(CCodeBlock* source, int output, int input);

    // Run start: time and accumulator cleared, period from the rate, arrays published, inputs
    // gathered, then Initialize. 0 when Initialize failed.
    int Reset();
    // One tick: computes at most once, when a period has accumulated. 0 stops the run.
    int Step(double dt, double t);

    void LoadSection(const std::string& section, const std::string& file, int force);

    int RequestTimeControl(int key);
    // Passes a vehicle-geometry draw request to the owner; nothing without one.
    void DrawGeometry(int index, void* drawState);
    // How a request reaches the owner: the manager sits in a library above this one and sets it.
    static void (*s_pfnOwnerDrawGeometry)(CCodeBlocks* owner, int index, void* drawState);

    // Where Reset publishes the value arrays and counts, for blocks that keep their own copies.
    void PublishArraysTo(double** inputs, int* inputCount, double** outputs, int* outputCount)
    {
        m_ppInputsOut = inputs;
        m_pnInputCountOut = inputCount;
        m_ppOutputsOut = outputs;
        m_pnOutputCountOut = outputCount;
    }

    double GetPeriod() const { return m_dPeriod; }
    double GetAccumulator() const { return m_dAccumulator; }
    double* GetInputs() { return m_pInputs; }
    double* GetOutputs() { return m_pOutputs; }

    // A backlog beyond this many periods is cut to one period: the block cannot keep its rate.
    static constexpr double kBacklogLimitPeriods = 5.0;

protected:
    void PublishArrays();

public:
    std::vector<craft*> m_createdCraft;
    CSkerrowView* m_pView = nullptr;
    CBlockFunction m_pfnInit = nullptr;
    CBlockFunction m_pfnStep = nullptr;
    CBlockExitFunction m_pfnExit = nullptr;
    std::string m_strInputNames;
    std::string m_strOutputNames;
    std::string m_strParameterNames;

protected:
    // Recursive, as a re-entered Step on the same thread must reach the re-entry flag.
    std::recursive_mutex m_csStep;
    CSimClock* m_pClock;

public:
    int m_bPausable = 1;
    std::vector<int> m_supportedModes{7};

protected:
    CCodeBlocks* m_pOwner;
    double** m_ppInputsOut = nullptr;
    double** m_ppOutputsOut = nullptr;
    int* m_pnInputCountOut = nullptr;
    int* m_pnOutputCountOut = nullptr;
    int m_nExitWord = 0;
    std::vector<int> m_modeEnabled = std::vector<int>(7, 0);
    int m_bDataReady = 0;
    long long m_tFileStamp = 0;
    int m_bConfigured = 0;

public:
    std::string m_strFolder = ".\\";
    int m_bHidden = 0;
    int m_nMode = 2;

protected:
    int m_nType = 12;
    int m_nParameterCount = 0;
    std::vector<std::string> m_parameterNames;
    int m_bInStep = 0;

public:
    std::string m_strInitFile = ".\\UCBInit.ini";
    std::string m_strSection;
    std::string m_strDataFile = "Not_Used";
    std::string m_strRecordFile;

protected:
    int m_nDataHandle = 0;
    int m_nIndex = 0;
    int m_nPluginOrdinal = 0;

public:
    std::string m_strLabel = "Not Labeled";

protected:
    CLookupTableSet m_parameters;
    CSignalTable m_signals;
    double* m_pInputs = nullptr;
    double* m_pOutputs = nullptr;
    int m_nRate = 1;
    double m_dPeriod = 1.0;
    double m_dAccumulator = 0.0;
    double m_dTime = 0.0;
    CUserBlockInterface* m_pUserStruct = nullptr;
    // Set once a run has logged that this block cannot keep its rate.
    bool m_bBacklogLogged = false;
};
