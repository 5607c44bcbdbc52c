#pragma once
// What the playback-time bar shows and sets, without a widget: the slider range, tick spacing
// and position in hundredths of a second, and the read-out text. It is bound to two doubles of
// the playback block, the playback time and the end time. The tick thread reads the playback
// time while the slider writes it, so every access here is an atomic load or store.
#include <atomic>
#include <string>

class PlaybackTimeModel {
public:
    PlaybackTimeModel(double* time = nullptr, double* endTime = nullptr) : m_pTime(time), m_pEndTime(endTime) {}

    void Bind(double* time, double* endTime) { m_pTime = time; m_pEndTime = endTime; }
    bool IsBound() const { return m_pTime != nullptr && m_pEndTime != nullptr; }

    // Range 0 to end time x 100, ticks by the end time, position and read-out from the
    // playback time. Returns 1.
    int ResetRange();
    // Shows t; false (nothing to repaint) when t is the time shown already.
    bool SetTime(double t);
    // The slider moved: the playback time becomes position / 100.
    void SetFromSlider(int position);

    int RangeMax() const { return m_nRangeMax; }
    int TickFrequency() const { return m_nTickFrequency; }
    int Position() const { return m_nPosition; }
    double ShownTime() const { return m_dShownTime; }
    std::string Readout() const;

    double PlaybackTime() const;
    double EndTime() const;

    // The playback block may set the shown flag from another thread than the bar's.
    int IsShown() const { return m_bShown.load(std::memory_order_relaxed); }
    void SetShown(int shown) { m_bShown.store(shown, std::memory_order_relaxed); }

    // Slider units for a time: hundredths, truncated, held inside the int range (a NaN is 0).
    static int ToPosition(double seconds);
    static int TickFrequencyFor(double endTime);

private:
    double* m_pTime;
    double* m_pEndTime;
    std::atomic<int> m_bShown{0};
    double m_dShownTime = 0.0;
    int m_nRangeMax = 0;
    int m_nTickFrequency = 100;
    int m_nPosition = 0;
};

// Places of the read-out and the slider in a bar of the given inner width and height.
struct PlaybackTimeLayout {
    int readoutX, readoutY, readoutW, readoutH;
    int sliderX, sliderY, sliderW, sliderH;
};
PlaybackTimeLayout LayoutPlaybackTimeBar(int width, int height);
