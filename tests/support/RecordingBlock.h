/*
 * Stands in for a real engine block: each overridden call bumps a counter or notes its argument,
 * then answers with a value the test can preset, apart from FrameUpdate, Terminate and SetMode.
 * Tests steer it through public fields and hooks, which receive the block itself.
 */
#pragma once
// A code block for engine tests: counts its operations, records the ticks it computed on in a
// shared journal, and fails or re-enters on request.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "engine/CodeBlock.h"

class RecordingBlock : public CCodeBlock {
public:
    // The journal is borrowed and must outlive the block; null turns journaling off.
    RecordingBlock(const std::string& label, int rate, CSimClock* clock, std::vector<std::string>* journal = nullptr,
                   const std::string& inputs = "", const std::string& outputs = "")
        : CCodeBlock(nullptr, clock), m_journal(journal)
    {
        SetLabel(label);
        SetRate(rate);
        m_strInputNames = inputs;
        m_strOutputNames = outputs;
        // Parses the names assigned just above, so it has to come after them.
        ParseSignalNames();
    }

    int Initialize() override
    {
        ++initializes;
        if (onInitialize) onInitialize(*this);
        return initializeResult;
    }
    int Compute() override
    {
        ++computes;
        // Adds the label, not a time, so blocks sharing a journal show their order, such as A, B,
        // A.
        if (m_journal) m_journal->push_back(GetLabel());
        if (onCompute) onCompute(*this);
        // Read after the hook, so onCompute can change the result of the current call: when
        // computes is 3, it can make just the third call return something else.
        return computeResult;
    }
    int Terminate() override
    {
        ++terminates;
        return CCodeBlock::Terminate();
    }
    int FrameUpdate() override
    {
        ++frameUpdates;
        if (onFrameUpdate) onFrameUpdate(*this);
        return 1;
    }
    int FrameDraw() override
    {
        ++frameDraws;
        return frameDrawResult;
    }
    int FrameSwapped() override
    {
        ++frameSwaps;
        return frameSwapResult;
    }
    int IsReady() override { return readyResult; }
    void SetMode(int mode) override
    {
        CCodeBlock::SetMode(mode);
        // Repeated modes are kept, in call order.
        modesTold.push_back(mode);
    }


    std::atomic<int> computes{0};
    int initializes = 0;
    int terminates = 0;
    std::atomic<int> frameUpdates{0};
    int frameDraws = 0;
    int frameSwaps = 0;
    int initializeResult = 1;
    int computeResult = 1;
    int frameDrawResult = 1;
    int frameSwapResult = 1;
    int readyResult = 1;
    std::vector<int> modesTold;
    std::function<void(RecordingBlock&)> onInitialize;
    std::function<void(RecordingBlock&)> onCompute;
    std::function<void(RecordingBlock&)> onFrameUpdate;

private:
    std::vector<std::string>* m_journal;
};
