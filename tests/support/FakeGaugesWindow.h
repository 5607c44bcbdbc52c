#pragma once
// A gauges window that records what reaches it: the last bar position and number of each gauge
// (-1 / "" while blank) and how many times each gauge was drawn.
#include <memory>
#include <string>

#include "engine/GaugesWindow.h"
#include "support/FakeUiPort.h"

class FakeGaugesWindow : public GaugesWindow {
public:
    bool Create() override
    {
        exists = canCreate;
        return exists;
    }
    void Destroy() override { exists = false; }
    bool Exists() const override { return exists; }
    void ShowGauge(int index, int position, int number) override
    {
        positions[index] = position;
        numbers[index] = std::to_string(number);
        ++draws[index];
    }
    void ClearGauge(int index) override
    {
        positions[index] = -1;
        numbers[index].clear();
        ++draws[index];
    }
    int TotalDraws() const
    {
        int n = 0;
        for (int d : draws) n += d;
        return n;
    }

    bool canCreate = true;
    bool exists = false;
    int positions[7] = {-1, -1, -1, -1, -1, -1, -1};
    std::string numbers[7];
    int draws[7] = {};
};

// A scripted port whose gauges window the test keeps a pointer to.
class GaugesUiPort : public FakeUiPort {
public:
    std::unique_ptr<GaugesWindow> CreateGaugesWindow() override
    {
        auto made = std::make_unique<FakeGaugesWindow>();
        window = made.get();
        ++made_count;
        return made;
    }
    FakeGaugesWindow* window = nullptr;
    int made_count = 0;
};
