#pragma once
// The AVI recorder: writes what the three-dimensional view shows into AVI files. It lists the
// video encoders that the AVI muxer accepts and that take frames of the capture size, keeps the
// video options (compressor, frames per second, key-frame interval, quality, base name and
// folder), names each file from the folder, the base name and a counter, and writes one frame,
// read from the current OpenGL framebuffer, at a given frame index. Everything runs on the window
// thread. FFmpeg does the encoding and the AVI muxing; no FFmpeg header leaks out of here.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/MessageReporter.h"

struct AVCodec;
struct AVCodecContext;

// A rectangle in screen coordinates; right and bottom lie just outside it.
struct CCaptureRect {
    int left = 0;
    int top = 0;
    int right = 10;
    int bottom = 10;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// One setting of an encoder's own, as the compressor's options dialog offers it.
struct CCompressorOption {
    enum Kind { kInteger, kNumber, kFlag, kChoice, kText };
    std::string name;
    std::string help;
    Kind kind = kText;
    double minimum = 0.0;
    double maximum = 0.0;
    // kChoice: the named values (name, the value text it stands for, help).
    struct Choice {
        std::string name;
        std::string value;
        std::string help;
    };
    std::vector<Choice> choices;
};

// One encoder of the list, open for queries: its names and its own settings, which live here
// until the recorder opens a file with them (the settings are not kept in any file).
class CVideoCompressor {
public:
    explicit CVideoCompressor(const AVCodec* codec);
    ~CVideoCompressor();
    CVideoCompressor(const CVideoCompressor&) = delete;
    CVideoCompressor& operator=(const CVideoCompressor&) = delete;

    // The short name the settings store ("mpeg4").
    const std::string& GetName() const { return m_strName; }
    // The description the options dialog lists ("MPEG-4 part 2").
    const std::string& GetDescription() const { return m_strDescription; }
    const AVCodec* Codec() const { return m_pCodec; }

    // The encoder's own settings, in its order; empty when it has none.
    const std::vector<CCompressorOption>& Options() const { return m_options; }
    // A setting's current value as text ("" for an unknown name).
    std::string GetOption(const std::string& name) const;
    // Stores a setting; false, with the reason, when the encoder refuses the value.
    bool SetOption(const std::string& name, const std::string& value, std::string* error = nullptr);
    // Whether the encoder would take the value, without storing it.
    bool CheckOption(const std::string& name, const std::string& value, std::string* error = nullptr) const;
    // The settings changed from the encoder's defaults, as "name=value" pairs.
    std::vector<std::pair<std::string, std::string>> ChangedOptions() const;
    // Copies the settings into an encoder context of the same encoder before it opens.
    void ApplyOptions(AVCodecContext* context) const;

private:
    void ListOptions();

    const AVCodec* m_pCodec;
    std::string m_strName;
    std::string m_strDescription;
    // Allocated for the encoder (so it holds the encoder's settings) and never opened.
    AVCodecContext* m_pSettings = nullptr;
    std::vector<CCompressorOption> m_options;
};

class CVideoRecorder : public CMessageReporter {
public:
    // No file is open and the compressor list is built when first needed.
    CVideoRecorder();
    ~CVideoRecorder() override;
    CVideoRecorder(const CVideoRecorder&) = delete;
    CVideoRecorder& operator=(const CVideoRecorder&) = delete;

    // Rebuilds the list for frames of the capture rectangle's size: the accepted encoders in
    // FFmpeg's order, then one null entry for uncompressed frames; selects the first entry.
    void RefreshCompressors();
    // Selects the entry of that short name ("None": the uncompressed entry); an unknown name
    // selects the first entry (logged).
    void SelectCompressor(const std::string& name);
    // Short name of the selection; "None" for the uncompressed entry.
    std::string GetCompressorName();
    // Forgets every entry and the selection.
    void CloseCompressors();

    // Starts the next free file for frames of the rectangle: 0 ready, 2 failure (reported; no
    // file is left behind).
    int Open(CCaptureRect rect);
    // Reads the current framebuffer and writes it as frame `frame`: 0 written, 2 failure
    // (reported; the file is then finished as far as it goes and closed).
    int RecordVideo(unsigned frame);
    // Finishes and closes the file: 0 done (or nothing open), 2 when the file could not be
    // finished (reported).
    int Close();
    bool IsOpen() const;

    // Reads the capture rectangle's size from the current OpenGL framebuffer (its bottom-left
    // corner) into pixels: 32-bit BGRA rows, bottom row first, alpha opaque. 1 captured, 0 when
    // no context is current or the read failed.
    int CaptureFrame(uint8_t* pixels);
    // The next file name (folder + base name + ".<counter>.avi"), also kept in FileName().
    void BuildFileName(std::string& name);

    std::string& FileName() { return m_strFileName; }
    std::string& BaseName() { return m_strBaseName; }
    std::string& SavePath() { return m_strSavePath; }
    int& FileCounter() { return m_nFileCounter; }
    int& PlaybackRate() { return m_nPlaybackRate; }
    int& KeyFrameRate() { return m_nKeyFrameRate; }
    int& Quality() { return m_nQuality; }
    CCaptureRect& CaptureRect() { return m_rectCapture; }
    // The list (built if it was not yet); a null entry stands for uncompressed frames.
    std::vector<std::unique_ptr<CVideoCompressor>>& Compressors();
    // Index of the selection in the list; -1 only when the list is empty.
    int& SelectedCompressor();
    // The selected entry; null for the uncompressed entry or no selection.
    CVideoCompressor* GetSelected();

    // The frame interval, rate and key-frame interval as a file uses them: never below 1.
    int SafePlaybackRate() const { return m_nPlaybackRate < 1 ? 1 : m_nPlaybackRate; }
    int SafeKeyFrameRate() const { return m_nKeyFrameRate < 1 ? 1 : m_nKeyFrameRate; }

    // Whether an encoder (null: uncompressed) takes frames of width x height; why not otherwise.
    static bool ProbeCompressor(const AVCodec* codec, int width, int height, std::string* why);

private:
    struct File;
    void EnsureCompressors();
    int FailOpen(const std::string& why);
    int FailFrame(const char* text, const std::string& why);
    bool OpenEncoder(std::string* why);
    bool WriteEncoded(uint8_t* pixels, unsigned frame, std::string* why);
    bool Drain(std::string* why);
    std::string FinishFile();

    std::string m_strFileName;
    std::string m_strBaseName = "TovrekVideo";
    std::string m_strSavePath;
    int m_nFileCounter = 1;
    int m_nPlaybackRate = 10;
    int m_nKeyFrameRate = 10;
    int m_nQuality = 80;
    CCaptureRect m_rectCapture;
    std::vector<std::unique_ptr<CVideoCompressor>> m_compressors;
    int m_itSelected = -1;
    bool m_bListed = false;
    std::unique_ptr<File> m_pFile;
};
