#pragma once
// "Record Data To File": while recording is on, samples its 52 inputs at its own rate into memory;
// at run stop writes them as a playback data file, so a run can be played back. The previous
// recording stays on disk until the new one is whole: a kill or a failed write never loses both.
#include <array>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine/CodeBlock.h"

// How a written recording lays out its columns: for each of the 52 inputs its column, or -1.
struct CRecordingLayout {
    std::array<int, 52> Columns{};
    int Absolute = 0;   // written with "% LAT 9999.9": columns 1 and 2 hold latitude and longitude
    // The "Velocity" column holds the Environment's speed in knots; the HUD shows feet per second.
    int VelocityInKnots = 0;
};

class CBRecordData : public CCodeBlock {
public:
    static constexpr int kInputCount = 52;
    // The rates it samples at, in hertz.
    static constexpr int kMinRate = 1, kMaxRate = 200;
    enum Input : int { kElapsedTime = 0, kRelPosN = 1, kRelPosE = 2, kAlt = 3, kCraftMask = 7, kCraftType = 8,
                       kEngine = 9, kVelocity = 13, kELon = 30, kNLat = 31, kFirstUserInput = 32 };

    explicit CBRecordData(CSimClock* clock);

    int IsActive() override { return m_bActive; }
    void SetActive(int active) override;
    int ReadConfiguration(const std::string& section, const std::string& file, int force) override;
    void WriteConfiguration(const std::string& section, const std::string& file) override;
    int Terminate() override;
    int Initialize() override;
    int Compute() override;

    // The written flag, cleared by the read.
    int TakeRecordedFlag();
    // Writes the samples to the data file, whole or not at all; false (samples kept, reported with
    // the reason and the full path) when it cannot be written.
    bool WriteFile();
    // The same to another file: the way out for samples that their own file could not take.
    bool WriteFileTo(const std::string& path);
    // Samples whose write failed and that the user has not yet given up.
    bool HasUnsavedSamples() const { return m_bUnsaved && !m_samples.empty(); }
    // At exit: offers to write the samples of a failed write to another file first. False when
    // the user chose to stay in the program; true once they are written or given up.
    bool OfferUnsavedSamplesAtExit();
    // At an exit nobody may be there to answer: writes them under a new name (the recording's
    // name with ".unsaved-<date-time>" in it) beside the recording, else in the configuration's
    // folder, else in the home folder, never over an existing file. The path written, or empty.
    std::string RescueUnsavedSamples();
    // The whole path of the recording written last (its own file or the one it was rescued to),
    // which the manager offers for playback.
    const std::string& LastRecordedFile() const { return m_strLastRecordedFile; }

    // The layout of the recording last written to path (as this block names it), for the playback
    // block's offer to play it; false when this program wrote no recording there.
    static bool FindRecordingLayout(const std::string& path, CRecordingLayout& layout);

    int m_bActive = 0;
    int m_bWritten = 0;
    int m_bPending = 0;
    double m_dStartTime = 0.0;
    double m_dStartLatitude = 0.0;
    double m_dStartLongitude = 0.0;
    struct Sample {
        int valid = 1;
        std::array<double, kInputCount> values{};
    };
    std::vector<Sample> m_samples;

private:
    CRecordingLayout CurrentLayout() const;
    // The file's text: the header lines and one line per valid sample.
    std::string RecordingText(const CRecordingLayout& layout) const;
    // Before a new recording or an exit drops the samples of a failed write: offers (a box of the
    // given kind) to write them to another file, asking again after each failure, until written
    // or declined. kIdYes once written, kIdCancel, or kIdNo (the samples given up).
    int AskToWriteUnsaved(const std::string& question, int kind);
    // The whole path the last write at run stop went to.
    std::filesystem::path FailedRecordingPath() const;
    // Marks the file written at path as the last recording and remembers its layout.
    void NoteWritten(const std::string& path);

    // Where the last sample (or the start of the recording) left the block's own clock: the
    // simulation time and the accumulator after that period. The time the run spent paused
    // since then is the simulation time that passed beyond what the block was stepped by.
    void MarkSampleTime();
    double PausedSinceLastSample() const;
    double m_dMarkTime = 0.0;
    double m_dMarkAccumulator = 0.0;

    bool m_bUnsaved = false;
    std::string m_strLastRecordedFile;
};
