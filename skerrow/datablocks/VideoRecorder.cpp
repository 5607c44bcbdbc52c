/*
 * Records the OpenGL framebuffer into an AVI file through FFmpeg, either as raw BGRA frames or
 * through an encoder picked from a list probed for the capture size. Open chooses a free file
 * name, sets up muxer and encoder and writes the header; RecordVideo then reads one frame per call
 * and muxes it, and Close drains the encoder and writes the trailer. These calls share one File
 * object, which exists while a recording is open, and a null entry in the compressor list stands
 * for uncompressed output. Open, RecordVideo and Close return 0 on success and 2 once a failure
 * has been reported. RecordVideo needs the OpenGL context to be current on the calling thread.
 */
#include "datablocks/VideoRecorder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <GL/gl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/Paths.h"

namespace {

// The largest side of a frame the recorder takes; beyond it a rectangle is not a view's.
constexpr int kMaxSide = 16384;

// FFmpeg's own log stays quiet while encoders are probed: a refusal there is an answer.
std::atomic<int> g_quietLog{0};

// The callback serves the whole process, so while any QuietLog lives, messages from FFmpeg work on
// other threads are dropped too.
void FfmpegLog(void* object, int level, const char* format, va_list args)
{
    if (g_quietLog.load() > 0) return;
    av_log_default_callback(object, level, format, args);
}

// Silences FFmpeg's log for the lifetime of the object. A counter rather than a flag lets scopes
// nest or overlap between threads: logging resumes when the last one ends. Copying is deleted
// because a copy would decrement the counter without having raised it.
class QuietLog {
public:
    QuietLog()
    {
        static std::once_flag once;
        std::call_once(once, [] { av_log_set_callback(FfmpegLog); });
        ++g_quietLog;
    }
    ~QuietLog() { --g_quietLog; }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;
};

// FFmpeg folds errno values into its negative codes, so this also gives the text for the errors
// WriteToFile and SeekInFile pass on.
std::string ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Looked up once and kept; null when this FFmpeg build has no AVI muxer, in which case Offered
// turns down every encoder.
const AVOutputFormat* AviFormat()
{
    static const AVOutputFormat* format = av_guess_format("avi", nullptr, nullptr);
    return format;
}

// The encoders a user can pick: video encoders the AVI muxer has a tag for, run on this machine's
// processor. Raw video is the uncompressed entry; hardware wrappers need devices this program does
// not manage; SVT-AV1 can block for minutes when it opens at a real frame size after another AV1
// library ran in the process, and an opening must never hang the window.
bool Offered(const AVCodec* codec)
{
    // An encoder without a pixel format list is skipped because EncoderPixelFormat has nothing to
    // choose from.
    if (!av_codec_is_encoder(codec) || codec->type != AVMEDIA_TYPE_VIDEO || !codec->pix_fmts) return false;
    if (codec->id == AV_CODEC_ID_RAWVIDEO) return false;
    if (codec->capabilities & (AV_CODEC_CAP_EXPERIMENTAL | AV_CODEC_CAP_HARDWARE | AV_CODEC_CAP_HYBRID)) return false;
    if (std::strcmp(codec->name, "libsvtav1") == 0) return false;
    // The query answers 1 for a codec the muxer can store, 0 for one it cannot and a negative code
    // when it does not know; comparing with 1 leaves the unknown cases out.
    return AviFormat() && avformat_query_codec(AviFormat(), codec->id, FF_COMPLIANCE_NORMAL) == 1;
}

// The captured BGRA when the encoder takes it; otherwise the first format of its own list that
// the converter can make, which is the one players expect of it.
AVPixelFormat EncoderPixelFormat(const AVCodec* codec)
{
    // With a list of YUV420P, BGRA the result is BGRA although it comes second; with YUV420P,
    // YUV444P it is YUV420P. NONE comes back when nothing fits, and SetUpEncoder turns that into a
    // refusal.
    AVPixelFormat first = AV_PIX_FMT_NONE;
    for (const AVPixelFormat* p = codec->pix_fmts; p && *p != AV_PIX_FMT_NONE; ++p) {
        if (*p == AV_PIX_FMT_BGRA) return *p;
        if (first == AV_PIX_FMT_NONE && sws_isSupportedOutput(*p)) first = *p;
    }
    return first;
}

// Size, rate, key frames and pixel format of an encoder context; false when the encoder takes no
// format the converter can make.
bool SetUpEncoder(AVCodecContext* context, int width, int height, int rate, int keyFrames)
{
    // Shared by the probe and the real opening, so both ask the encoder for the same kind of
    // stream. The AVI format must exist here, which Offered has ensured for listed encoders.
    context->width = width;
    context->height = height;
    // One tick is one frame, so a frame's index serves directly as its timestamp: at 25 frames per
    // second, index 50 lies at 2 seconds.
    context->time_base = AVRational{1, rate};
    context->framerate = AVRational{rate, 1};
    context->sample_aspect_ratio = AVRational{1, 1};
    context->gop_size = keyFrames;
    // Without B-frames packets leave the encoder in display order, which suits AVI, since it
    // stores no presentation times.
    context->max_b_frames = 0;
    context->pix_fmt = EncoderPixelFormat(context->codec);
    if (AviFormat()->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return context->pix_fmt != AV_PIX_FMT_NONE;
}

// Quality in percent onto the encoders' scales: a fixed quantiser from 31 (1 %) to 1 (100 %), and
// a constant-rate factor from 51 to 0 for the encoders that have one, unless the user set it in
// the compressor's own settings.
void ApplyQuality(AVCodecContext* context, int percent, bool crfChosen)
{
    // The quantiser uses integer division: 80 % gives 79 * 30 / 99 = 23, hence 31 - 23 = 8, and a
    // rate factor of 51 * 20 / 100 = 10.2. At 100 % they are 1 and 0. Values outside 1 to 100 are
    // clamped first.
    const int q = std::clamp(percent, 1, 100);
    context->flags |= AV_CODEC_FLAG_QSCALE;
    context->global_quality = FF_QP2LAMBDA * (31 - (q - 1) * 30 / 99);
    if (!crfChosen && context->priv_data && av_opt_find(context->priv_data, "crf", nullptr, 0, 0))
        av_opt_set_double(context->priv_data, "crf", 51.0 * (100 - q) / 100.0, 0);
}

// Probe answers per encoder and frame size: encoders do not change while the program runs, and an
// opening can cost a noticeable fraction of a second.
std::mutex g_probeMutex;
// An empty string means the encoder accepted the size; other text is the reason for the refusal.
// Access needs g_probeMutex held.
std::map<std::tuple<const AVCodec*, int, int>, std::string>& ProbeAnswers()
{
    static std::map<std::tuple<const AVCodec*, int, int>, std::string> answers;
    return answers;
}

#if LIBAVFORMAT_VERSION_MAJOR >= 61
using WriteBuffer = const uint8_t*;
#else
using WriteBuffer = uint8_t*;
#endif

// The file is written through our own descriptor: it is created exclusively (never over a file
// that appeared after the name was chosen) and every write error reaches the muxer.
int WriteToFile(void* opaque, WriteBuffer buffer, int size)
{
    // The opaque pointer is the address of File::fd, not a copy of the descriptor.
    const int fd = *static_cast<int*>(opaque);
    int done = 0;
    // write may take part of the buffer, for example 40 of 64 KiB, so the loop goes on from there;
    // a call interrupted by a signal is repeated.
    while (done < size) {
        const ssize_t n = ::write(fd, buffer + done, static_cast<size_t>(size - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return AVERROR(errno);
        }
        done += static_cast<int>(n);
    }
    return done;
}

// The AVI muxer goes back to fill in sizes and counts it could not know when the header was
// written, so the output has to be seekable.
int64_t SeekInFile(void* opaque, int64_t offset, int whence)
{
    const int fd = *static_cast<int*>(opaque);
    // With this flag the muxer asks for the file size and the position must not move.
    if (whence & AVSEEK_SIZE) {
        struct stat status {};
        return ::fstat(fd, &status) == 0 ? static_cast<int64_t>(status.st_size) : AVERROR(errno);
    }
    // AVSEEK_FORCE is FFmpeg's own hint and is masked out, because lseek accepts just the plain
    // whence values.
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
}

}  // namespace

// ---- one encoder of the list ---------------------------------------------------------------------

CVideoCompressor::CVideoCompressor(const AVCodec* codec)
    : m_pCodec(codec), m_strName(codec->name), m_strDescription(codec->long_name ? codec->long_name : codec->name)
{
    // This context is never opened; it merely holds the user's settings. It is null when memory
    // runs out, and then the option list stays empty.
    m_pSettings = avcodec_alloc_context3(codec);
    ListOptions();
}

CVideoCompressor::~CVideoCompressor() { avcodec_free_context(&m_pSettings); }

// Builds the list of settings a user may edit from the encoder's private options. An encoder
// without private options gets an empty list, which also makes SetOption and CheckOption refuse
// every name.
void CVideoCompressor::ListOptions()
{
    if (!m_pSettings || !m_pSettings->priv_data) return;
    void* settings = m_pSettings->priv_data;
    const AVOption* option = nullptr;
    while ((option = av_opt_next(settings, option))) {
        // Constants are not settings but named values of other options; the inner loop below
        // gathers them as choices.
        if (option->type == AV_OPT_TYPE_CONST || !(option->flags & AV_OPT_FLAG_ENCODING_PARAM)) continue;
        if (option->flags & (AV_OPT_FLAG_READONLY | AV_OPT_FLAG_DEPRECATED)) continue;
        CCompressorOption entry;
        entry.name = option->name;
        entry.help = option->help ? option->help : "";
        entry.minimum = option->min;
        entry.maximum = option->max;
        switch (option->type) {
        case AV_OPT_TYPE_INT: case AV_OPT_TYPE_INT64: case AV_OPT_TYPE_UINT64: entry.kind = CCompressorOption::kInteger; break;
        case AV_OPT_TYPE_FLOAT: case AV_OPT_TYPE_DOUBLE: entry.kind = CCompressorOption::kNumber; break;
        // A minimum below zero, normally -1, marks a boolean with a third state, "auto".
        case AV_OPT_TYPE_BOOL:
            // A yes/no that may also be left to the encoder offers the three words it reads.
            entry.kind = option->min < 0 ? CCompressorOption::kChoice : CCompressorOption::kFlag;
            if (option->min < 0) entry.choices = {{"auto", "auto", ""}, {"false", "false", ""}, {"true", "true", ""}};
            break;
        default: entry.kind = CCompressorOption::kText; break;
        }
        // An integer option and its named constants are tied together by an equal unit string.
        // Each match becomes a choice holding the name, the number as text and the help; if none
        // matches, the option stays a plain integer.
        if (entry.kind == CCompressorOption::kInteger && option->unit) {
            const AVOption* named = nullptr;
            while ((named = av_opt_next(settings, named)))
                if (named->type == AV_OPT_TYPE_CONST && named->unit && std::strcmp(named->unit, option->unit) == 0)
                    entry.choices.push_back({named->name, std::to_string(named->default_val.i64),
                                             named->help ? named->help : ""});
            if (!entry.choices.empty()) entry.kind = CCompressorOption::kChoice;
        }
        m_options.push_back(std::move(entry));
    }
}

// Returns the current value as text. An empty result can mean an empty value, an unknown name or
// an encoder without private options.
std::string CVideoCompressor::GetOption(const std::string& name) const
{
    uint8_t* value = nullptr;
    if (!m_pSettings || !m_pSettings->priv_data || av_opt_get(m_pSettings->priv_data, name.c_str(), 0, &value) < 0)
        return {};
    // av_opt_get allocates the text, so it is copied into the string before being freed.
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    av_free(value);
    return text;
}

namespace {

int SetListedOption(const std::vector<CCompressorOption>& options, AVCodecContext* context, const std::string& name,
                    const std::string& value)
{
    // Names outside the list are refused even if FFmpeg knows them, so read-only and deprecated
    // options cannot be set this way.
    const bool listed = std::any_of(options.begin(), options.end(), [&](const CCompressorOption& o) { return o.name == name; });
    if (!listed || !context || !context->priv_data) return AVERROR_OPTION_NOT_FOUND;
    return av_opt_set(context->priv_data, name.c_str(), value.c_str(), 0);
}

}  // namespace

bool CVideoCompressor::SetOption(const std::string& name, const std::string& value, std::string* error)
{
    const int result = SetListedOption(m_options, m_pSettings, name, value);
    if (result < 0 && error) *error = ErrorText(result);
    return result >= 0;
}

// Tries the value on a throwaway context with default settings, leaving the stored ones untouched.
// The value is therefore tested alone, not together with other changed options.
bool CVideoCompressor::CheckOption(const std::string& name, const std::string& value, std::string* error) const
{
    AVCodecContext* scratch = avcodec_alloc_context3(m_pCodec);
    const int result = SetListedOption(m_options, scratch, name, value);
    avcodec_free_context(&scratch);
    if (result < 0 && error) *error = ErrorText(result);
    return result >= 0;
}

// Lists name and value of each option that differs from its default. When the settings context is
// null the option list is empty too, so the loop never dereferences it.
std::vector<std::pair<std::string, std::string>> CVideoCompressor::ChangedOptions() const
{
    std::vector<std::pair<std::string, std::string>> changed;
    for (const CCompressorOption& option : m_options)
        if (av_opt_is_set_to_default_by_name(m_pSettings->priv_data, option.name.c_str(), 0) == 0)
            changed.emplace_back(option.name, GetOption(option.name));
    return changed;
}

// Carries the changed settings over as text to another context of the same encoder. This has to
// happen before that context is opened, since an encoder reads its private options then.
void CVideoCompressor::ApplyOptions(AVCodecContext* context) const
{
    if (!context->priv_data) return;
    for (const auto& [name, value] : ChangedOptions()) av_opt_set(context->priv_data, name.c_str(), value.c_str(), 0);
}

// ---- the open file ---------------------------------------------------------------------------------

struct CVideoRecorder::File {
    // -1 means closed. FinishFile sets it back after closing so that the destructor does not close
    // the same number a second time.
    int fd = -1;
    std::string path;
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVStream* stream = nullptr;
    // Stays null for uncompressed output; RecordVideo and FinishFile choose their path by it.
    AVCodecContext* encoder = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // The captured BGRA rows, bottom row first, before conversion. Raw recording does not use it
    // and captures straight into the packet.
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    int rate = 1;
    int keyFrames = 1;
    // Starting at -1 lets index 0 pass as the first frame and makes lastFrame + 1 zero for an
    // empty recording.
    long long lastFrame = -1;
    // The trailer may be written only after a successful header, so FinishFile checks this first.
    bool headerWritten = false;

    // Handles a partly built object as well, because a failed Open drops the File at whatever
    // stage it reached. The buffer is freed through io, as FFmpeg may have replaced the one first
    // allocated, and the format context does not free an io set by its user.
    ~File()
    {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&encoder);
        avformat_free_context(format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        if (fd >= 0) ::close(fd);
    }
    // Four bytes per pixel: 1920 x 1080 gives 8,294,400. At the largest side of 16384 it is
    // 1,073,741,824, which still fits the int that av_new_packet takes.
    size_t FrameBytes() const { return static_cast<size_t>(width) * static_cast<size_t>(height) * 4; }
};

// ---- the recorder ----------------------------------------------------------------------------------

CVideoRecorder::CVideoRecorder() = default;

// A recording still running is closed properly, so its file gets the trailer.
CVideoRecorder::~CVideoRecorder()
{
    if (m_pFile) Close();
}

// Tells whether the encoder opens at this frame size, giving the reason in why if it does not. A
// null codec means uncompressed output, which needs just a valid size. The user's options are not
// applied, so OpenEncoder can still meet a refusal after a good answer here.
bool CVideoRecorder::ProbeCompressor(const AVCodec* codec, int width, int height, std::string* why)
{
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        if (why) *why = "there is no frame of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
        return false;
    }
    if (!codec) return true;
    const auto key = std::make_tuple(codec, width, height);
    {
        // The lock covers the lookup and later the store, but not the slow opening between them.
        // Two threads may thus probe the same size at once, and the later answer replaces the
        // earlier.
        std::lock_guard<std::mutex> lock(g_probeMutex);
        auto it = ProbeAnswers().find(key);
        if (it != ProbeAnswers().end()) {
            if (why) *why = it->second;
            return it->second.empty();
        }
    }
    std::string answer;
    {
        QuietLog quiet;
        AVCodecContext* context = avcodec_alloc_context3(codec);
        if (!context) {
            answer = "out of memory";
        } else if (!SetUpEncoder(context, width, height, 10, 10)) {
            answer = "it takes no pixel format that captured frames convert to";
        } else {
            // One thread is enough for a trial opening and saves the encoder from starting a pool
            // of workers.
            context->thread_count = 1;
            ApplyQuality(context, 80, false);
            const int result = avcodec_open2(context, codec, nullptr);
            if (result < 0) answer = ErrorText(result);
        }
        avcodec_free_context(&context);
    }
    std::lock_guard<std::mutex> lock(g_probeMutex);
    ProbeAnswers()[key] = answer;
    if (why) *why = answer;
    return answer.empty();
}

void CVideoRecorder::EnsureCompressors()
{
    if (!m_bListed) RefreshCompressors();
}

// Rebuilds the list for the present capture rectangle and selects entry 0. The old compressor
// objects are destroyed, so pointers to them and settings made in them are lost. With an empty
// rectangle every probe fails and just the uncompressed entry remains.
void CVideoRecorder::RefreshCompressors()
{
    m_bListed = true;
    CloseCompressors();
    const int width = m_rectCapture.Width();
    const int height = m_rectCapture.Height();
    void* iterator = nullptr;
    while (const AVCodec* codec = av_codec_iterate(&iterator))
        if (Offered(codec) && ProbeCompressor(codec, width, height, nullptr))
            m_compressors.push_back(std::make_unique<CVideoCompressor>(codec));
    // The null entry comes last, so entry 0 is an encoder whenever one passed the probe.
    m_compressors.push_back(nullptr);
    m_itSelected = 0;
}

// m_bListed is left as it is, so after a listing EnsureCompressors does not refill the list;
// RefreshCompressors does.
void CVideoRecorder::CloseCompressors()
{
    m_compressors.clear();
    m_itSelected = -1;
}

std::vector<std::unique_ptr<CVideoCompressor>>& CVideoRecorder::Compressors()
{
    EnsureCompressors();
    return m_compressors;
}

int& CVideoRecorder::SelectedCompressor()
{
    EnsureCompressors();
    return m_itSelected;
}

// Null stands both for the uncompressed entry and for an index outside the list, which can occur
// because SelectedCompressor hands out a writable reference.
CVideoCompressor* CVideoRecorder::GetSelected()
{
    EnsureCompressors();
    if (m_itSelected < 0 || m_itSelected >= static_cast<int>(m_compressors.size())) return nullptr;
    return m_compressors[static_cast<size_t>(m_itSelected)].get();
}

// Selects by name, with "None" for the uncompressed entry. A name not in the list falls back to
// entry 0 and is logged, not reported as an error.
void CVideoRecorder::SelectCompressor(const std::string& name)
{
    EnsureCompressors();
    if (m_compressors.empty()) {
        m_itSelected = -1;
        Report(2, 0, 0, "No compressors available!", "");
        return;
    }
    for (size_t i = 0; i < m_compressors.size(); ++i) {
        const CVideoCompressor* entry = m_compressors[i].get();
        if (entry ? entry->GetName() == name : name == "None") {
            m_itSelected = static_cast<int>(i);
            return;
        }
    }
    m_itSelected = 0;
    LogLine("The video compressor \"" + name + "\" cannot compress frames of " + std::to_string(m_rectCapture.Width()) +
            " x " + std::to_string(m_rectCapture.Height()) + " pixels here; \"" + GetCompressorName() +
            "\" is chosen instead.");
}

std::string CVideoRecorder::GetCompressorName()
{
    const CVideoCompressor* selected = GetSelected();
    return selected ? selected->GetName() : "None";
}

// Path and base name are joined as they are, without a separator: "out/", "flight" and 3 give
// "out/flight.3.avi". The name is also kept in m_strFileName for failure messages.
void CVideoRecorder::BuildFileName(std::string& name)
{
    name = m_strSavePath + m_strBaseName + "." + std::to_string(m_nFileCounter) + ".avi";
    m_strFileName = name;
}

bool CVideoRecorder::IsOpen() const { return m_pFile != nullptr; }

// Reads the lower left part of the framebuffer, in the size of the capture rectangle, as BGRA with
// the bottom row first. The buffer must hold width * height * 4 bytes. Returns 1 on success and 0
// on failure.
int CVideoRecorder::CaptureFrame(uint8_t* pixels)
{
    const int width = m_rectCapture.Width();
    const int height = m_rectCapture.Height();
    if (!pixels || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return 0;
    if (!glGetString(GL_VERSION)) return 0;  // no context is current
    // Errors left by earlier drawing are cleared so that the check after the read sees only its
    // own. The limit of 32 keeps the loop finite if the driver goes on returning errors.
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {}
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    // Pixels outside the framebuffer (a window made smaller during the run) stay black.
    std::memset(pixels, 0, bytes);
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    // Four-byte pixels leave no padding at this alignment, so rows are packed tightly; the
    // caller's setting is put back afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    if (glGetError() != GL_NO_ERROR) return 0;
    // The scene clears with a transparent sky; a video frame is opaque.
    for (size_t i = 3; i < bytes; i += 4) pixels[i] = 0xFF;
    return 1;
}

// Drops the half-started recording and removes its file, then reports. The path is copied first
// because it belongs to the File being destroyed. Before a File exists, nothing is deleted and the
// last built name is shown.
int CVideoRecorder::FailOpen(const std::string& why)
{
    std::string path;
    if (m_pFile) {
        path = m_pFile->path;
        m_pFile.reset();
        ::unlink(path.c_str());
    }
    Report(2, 0, 0, "The video file could not be started: ", (path.empty() ? m_strFileName : path) + "\n" + why);
    return 2;
}

// Opens the selected encoder for the current File and prepares frame and converter. The caller
// must have created the stream and made sure that a compressor, not the uncompressed entry, is
// selected.
bool CVideoRecorder::OpenEncoder(std::string* why)
{
    File& f = *m_pFile;
    const CVideoCompressor* compressor = GetSelected();
    f.encoder = avcodec_alloc_context3(compressor->Codec());
    if (!f.encoder) return (*why = "out of memory"), false;
    compressor->ApplyOptions(f.encoder);
    if (!SetUpEncoder(f.encoder, f.width, f.height, f.rate, f.keyFrames))
        return (*why = "the compressor takes no pixel format that captured frames convert to"), false;
    // A rate factor the user changed must survive, so ApplyQuality is told about it and sets only
    // the quantiser.
    const auto changed = compressor->ChangedOptions();
    const bool crfChosen = std::any_of(changed.begin(), changed.end(), [](const auto& o) { return o.first == "crf"; });
    ApplyQuality(f.encoder, m_nQuality, crfChosen);
    int result = avcodec_open2(f.encoder, compressor->Codec(), nullptr);
    if (result < 0) {
        *why = "the compressor \"" + compressor->GetName() + "\" refused frames of " + std::to_string(f.width) + " x " +
               std::to_string(f.height) + " pixels: " + ErrorText(result);
        return false;
    }
    // The stream takes its parameters from the opened encoder, since opening fills in things such
    // as the global header data.
    result = avcodec_parameters_from_context(f.stream->codecpar, f.encoder);
    f.stream->time_base = f.encoder->time_base;
    f.frame = av_frame_alloc();
    if (result < 0 || !f.frame) return (*why = "out of memory"), false;
    f.frame->format = f.encoder->pix_fmt;
    f.frame->width = f.width;
    f.frame->height = f.height;
    f.scaler = sws_getContext(f.width, f.height, AV_PIX_FMT_BGRA, f.width, f.height, f.encoder->pix_fmt, SWS_BICUBIC,
                              nullptr, nullptr, nullptr);
    if (av_frame_get_buffer(f.frame, 0) < 0 || !f.scaler) return (*why = "out of memory"), false;
    // The converter reads whole vectors, past the end of the top row (the buffer's last).
    f.pixels.resize(f.FrameBytes() + 64);
    return true;
}

int CVideoRecorder::Open(CCaptureRect rect)
{
    // Stored before the list is needed, because a first listing probes the encoders at this size.
    m_rectCapture = rect;
    std::string name;
    BuildFileName(name);
    // A file still open from an earlier recording is finished first; it keeps its frames.
    if (m_pFile) Close();
    if (avformat_version() < AV_VERSION_INT(58, 0, 0)) {
        Report(2, 0, 0, "Video for Windows version too old!", "");
        return 2;
    }
    EnsureCompressors();
    if (m_itSelected < 0) {
        if (m_compressors.empty()) {
            Report(2, 0, 0, "Error encountered while initializing video codec.", "");
            return 2;
        }
        m_itSelected = 0;
    }
    const int width = rect.Width();
    const int height = rect.Height();
    std::string why;
    const CVideoCompressor* selected = GetSelected();
    // The list may have been built for another rectangle, so the selected entry is probed again at
    // the size about to be recorded.
    if (!ProbeCompressor(selected ? selected->Codec() : nullptr, width, height, &why))
        return FailOpen("The compressor \"" + GetCompressorName() + "\" cannot compress frames of " +
                        std::to_string(width) + " x " + std::to_string(height) + " pixels: " + why);

    // The next free number: the file is created exclusively, so one that exists is never touched.
    int fd = -1;
    // If numbers 1 and 2 are taken, a counter at 1 ends at 3. Errors other than an existing file
    // end the search, as does a counter that cannot grow further.
    for (;;) {
        BuildFileName(name);
        fd = ::open(platform::ToNativePath(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) break;
        if (errno != EEXIST || m_nFileCounter == INT_MAX) {
            Report(2, 0, 0, "Could not open file for saving video!", "\n" + name + ": " + std::strerror(errno));
            return 2;
        }
        ++m_nFileCounter;
    }
    // From here on this recording owns the new file, so later failures go through FailOpen, which
    // deletes it.
    m_pFile = std::make_unique<File>();
    File& f = *m_pFile;
    f.fd = fd;
    f.path = platform::ToNativePath(name);
    f.width = width;
    f.height = height;
    f.rate = SafePlaybackRate();
    f.keyFrames = SafeKeyFrameRate();

    constexpr int kBufferSize = 64 * 1024;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    // The callbacks receive the address of f.fd, so the File must keep its place in memory while
    // io lives; the unique_ptr sees to that.
    f.io = buffer ? avio_alloc_context(buffer, kBufferSize, 1, &f.fd, nullptr, WriteToFile, SeekInFile) : nullptr;
    if (!f.io) {
        // Until avio_alloc_context succeeds the buffer belongs to this function. It may be null
        // here, which av_free accepts.
        av_free(buffer);
        return FailOpen("out of memory");
    }
    if (avformat_alloc_output_context2(&f.format, AviFormat(), nullptr, f.path.c_str()) < 0 || !f.format)
        return FailOpen("the AVI muxer is not available");
    // The flag tells FFmpeg that the caller owns pb, so the library does not close it.
    f.format->pb = f.io;
    f.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Each frame reaches the disk as it is written, so a full disk shows at that frame.
    f.format->flush_packets = 1;
    // Uncompressed frames are stored bottom-up, as captured.
    av_opt_set_int(f.format->priv_data, "flipped_raw_rgb", 1, 0);
    f.stream = avformat_new_stream(f.format, nullptr);
    f.packet = av_packet_alloc();
    if (!f.stream || !f.packet) return FailOpen("out of memory");
    // This is a request: writing the header may change the stream's time base, which is why
    // packets are rescaled before they are written.
    f.stream->time_base = AVRational{1, f.rate};
    f.stream->avg_frame_rate = AVRational{f.rate, 1};
    if (selected) {
        if (!OpenEncoder(&why)) return FailOpen(why);
    } else {
        AVCodecParameters* p = f.stream->codecpar;
        p->codec_type = AVMEDIA_TYPE_VIDEO;
        p->codec_id = AV_CODEC_ID_RAWVIDEO;
        // Zero leaves the choice of the codec tag to the muxer.
        p->codec_tag = 0;
        p->width = width;
        p->height = height;
        p->format = AV_PIX_FMT_BGRA;
        p->bits_per_coded_sample = 32;
    }
    // Must follow the codec parameters set in either branch, because the header describes the
    // stream from them.
    const int result = avformat_write_header(f.format, nullptr);
    if (result < 0) return FailOpen("the file header could not be written: " + ErrorText(result));
    f.headerWritten = true;
    LogLine("Video capture to " + f.path + " (" + GetCompressorName() + ", " + std::to_string(width) + " x " +
            std::to_string(height) + ", " + std::to_string(f.rate) + " frames per second)");
    return 0;
}

// Ends the recording after a failed frame. Unlike FailOpen it keeps the file, finishing it with
// the frames already written; an error while finishing is just logged, so the first cause is the
// one reported.
int CVideoRecorder::FailFrame(const char* text, const std::string& why)
{
    const std::string path = m_pFile ? m_pFile->path : m_strFileName;
    if (m_pFile) {
        // What was written stays readable as far as the disk allows, before anyone is told.
        const std::string finish = FinishFile();
        if (!finish.empty()) LogLine("The video file " + path + " could not be finished: " + finish);
        m_pFile.reset();
    }
    Report(2, 0, 0, text, "\n" + path + ": " + why);
    return 2;
}

// Moves finished packets from encoder to file. EAGAIN means the encoder wants more input and EOF
// that it is fully flushed; both end the loop successfully, possibly without a packet.
bool CVideoRecorder::Drain(std::string* why)
{
    File& f = *m_pFile;
    for (;;) {
        int result = avcodec_receive_packet(f.encoder, f.packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
        if (result < 0) return (*why = ErrorText(result)), false;
        av_packet_rescale_ts(f.packet, f.encoder->time_base, f.stream->time_base);
        f.packet->stream_index = f.stream->index;
        result = av_write_frame(f.format, f.packet);
        av_packet_unref(f.packet);
        if (result < 0) return (*why = ErrorText(result)), false;
    }
}

bool CVideoRecorder::WriteEncoded(uint8_t* pixels, unsigned frame, std::string* why)
{
    File& f = *m_pFile;
    // The encoder may still hold a reference to the last picture; this gives the frame a fresh
    // buffer in that case instead of overwriting it.
    if (av_frame_make_writable(f.frame) < 0) return (*why = "out of memory"), false;
    // Captured rows run bottom-up; the encoder wants them top-down.
    const int stride = f.width * 4;
    // Starting at the last row with a negative stride turns the picture over without a copy. For 4
    // x 3 pixels the stride is 16, and the rows are read at offsets 32, 16 and 0.
    const uint8_t* source[1] = {pixels + static_cast<size_t>(f.height - 1) * static_cast<size_t>(stride)};
    const int sourceStride[1] = {-stride};
    sws_scale(f.scaler, source, sourceStride, 0, f.height, f.frame->data, f.frame->linesize);
    f.frame->pts = frame;
    // With a key frame distance of 10, indexes 0, 10 and 20 are forced to be key frames; for the
    // others the encoder decides.
    f.frame->pict_type = frame % static_cast<unsigned>(f.keyFrames) == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    const int result = avcodec_send_frame(f.encoder, f.frame);
    if (result < 0) return (*why = ErrorText(result)), false;
    return Drain(why);
}

int CVideoRecorder::RecordVideo(unsigned frame)
{
    static const char kWriteFailed[] = "RecordVideo::Unable to write a captured frame to the video stream!";
    if (!m_pFile) return FailFrame(kWriteFailed, "no video file is open");
    // After index 7, another 7 is recorded as 8, while a 10 is kept and leaves a gap.
    File& f = *m_pFile;
    // Frame indexes only grow in a file; a repeated index takes the next one.
    if (static_cast<long long>(frame) <= f.lastFrame) frame = static_cast<unsigned>(f.lastFrame + 1);
    std::string why;
    if (!f.encoder) {
        if (av_new_packet(f.packet, static_cast<int>(f.FrameBytes())) < 0) return FailFrame(kWriteFailed, "out of memory");
        if (!CaptureFrame(f.packet->data)) {
            av_packet_unref(f.packet);
            return FailFrame("RecordVideo::Unable to capture a frame.!", "no OpenGL frame could be read");
        }
        f.packet->pts = f.packet->dts = frame;
        f.packet->duration = 1;
        f.packet->stream_index = f.stream->index;
        if (frame % static_cast<unsigned>(f.keyFrames) == 0) f.packet->flags |= AV_PKT_FLAG_KEY;
        av_packet_rescale_ts(f.packet, AVRational{1, f.rate}, f.stream->time_base);
        const int result = av_write_frame(f.format, f.packet);
        av_packet_unref(f.packet);
        if (result < 0) return FailFrame(kWriteFailed, ErrorText(result));
    } else {
        if (!CaptureFrame(f.pixels.data()))
            return FailFrame("RecordVideo::Unable to capture a frame.!", "no OpenGL frame could be read");
        if (!WriteEncoded(f.pixels.data(), frame, &why)) return FailFrame(kWriteFailed, why);
    }
    // Advanced only after the frame was written, so a failed frame does not count.
    f.lastFrame = frame;
    return 0;
}

// Drains the encoder, writes the trailer, flushes and closes, in that order, since each step can
// produce data for the next. Later steps run even after an error, and the first error is returned;
// empty means success. The File cannot be written to afterwards, and callers discard it.
std::string CVideoRecorder::FinishFile()
{
    File& f = *m_pFile;
    std::string why;
    // A null frame tells the encoder that no more input follows, so it releases the packets it
    // held back.
    if (f.encoder && avcodec_send_frame(f.encoder, nullptr) >= 0) Drain(&why);
    if (f.headerWritten) {
        const int result = av_write_trailer(f.format);
        if (result < 0 && why.empty()) why = ErrorText(result);
    }
    if (f.io) {
        avio_flush(f.io);
        if (f.io->error < 0 && why.empty()) why = ErrorText(f.io->error);
    }
    if (f.fd >= 0) {
        // Closing can bring up a write error the system had delayed, so its result counts as well.
        const int closed = ::close(f.fd);
        if (closed != 0 && why.empty()) why = std::strerror(errno);
        f.fd = -1;
    }
    return why;
}

// Does nothing and returns 0 when no recording is open. Path and frame count are copied first
// because the File is gone by the time they are reported; a last index of 9 counts as 10 frames.
int CVideoRecorder::Close()
{
    if (!m_pFile) return 0;
    const std::string path = m_pFile->path;
    const long long frames = m_pFile->lastFrame + 1;  // frames written, gaps included
    const std::string why = FinishFile();
    m_pFile.reset();
    if (!why.empty()) {
        Report(2, 0, 0, "The video file could not be finished: ", path + "\n" + why);
        return 2;
    }
    LogLine("Video file " + path + " finished with " + std::to_string(frames) + " frames");
    return 0;
}
