// The recorder's file: the previous recording stays until the new one is whole, a kill at any
// moment leaves one of the two, a write that fails says why and keeps the samples for another try.
#include "datablocks/CBRecordData.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/MessageReporter.h"
#include "support/FakeUiPort.h"
#include "support/FileSizeLimit.h"
#include "support/ScratchDir.h"
#include "world/Craft.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"

namespace {

// Stands in for the "Environment" block: the first ten outputs a recorder reads.
class FlightSource : public CCodeBlock {
public:
    explicit FlightSource(CSimClock* clock) : CCodeBlock(nullptr, clock)
    {
        // The recorder's inputs are connected by index in SetUp, so the order of the names below
        // decides which signal each input gets. Record relies on index 0 being the time and 3 the
        // altitude.
        SetLabel("Environment");
        m_strOutputNames = "ElapsedTime Rel_Pos_N Rel_Pos_E Alt Phi Theta Psi craftmask craft_type Engine";
        ParseSignalNames();
        SetRate(25);
    }
    void Set(int i, double v) { m_signals.GetOutputs()[i] = v; }
};

// A file that cannot be opened gives an empty text, which matches neither the old recording nor
// any row count expected below. Binary mode keeps the bytes as they are for the exact comparison.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Two rows of three columns, where the recorder writes ten, so old and new contents cannot be
// mistaken for each other.
const char kOldRecording[] = "% LAT 1\n% LONG 2\n0\t1\t2\t\n0.04\t1\t2\t\n";

class RecordDataTest : public ::testing::Test {
protected:
    // The database is emptied before the craft is added, or the craft would be lost again. The
    // inputs are connected and the data file named before the recorder's Reset, so each test
    // starts from a recorder ready to be switched on.
    void SetUp() override
    {
        zephro_global_clear();
        zephro_init_defaults();
        zephro_dbm_init();
        G.view_craft = zephro_dbm_add(1);
        for (int i = 0; i < 10; ++i) recorder.ConnectInput(&source, i, i);
        source.Reset();
        recorder.SetDataFile(dir.File("RecordData.save.txt"));
        recorder.Reset();
    }
    void TearDown() override { zephro_dbm_init(); }

    // Switches recording on and records n samples of a craft climbing at 10 ft a sample.
    void Record(int n)
    {
        // Switching on is also the moment when samples left from a failed write are offered. A
        // test that has such samples must queue an answer in ui before it calls this.
        recorder.SetActive(1);
        for (int i = 0; i < n; ++i) {
            // Times start at 0 again on each call, so two calls in one test do not make one
            // continuous recording.
            source.Set(0, i * 0.04);
            source.Set(3, 1000.0 + 10.0 * i);
            recorder.Step(0.04, i * 0.04);
        }
    }

    // The data rows of a recording, each as its count of columns; a row without its line end
    // counts as -1.
    static std::vector<int> RowLengths(const std::string& text)
    {
        std::vector<int> lengths;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            // A last line without its end moves the position to the end of the text, which
            // finishes the loop after that line has been counted as cut off.
            at = end == std::string::npos ? text.size() : end + 1;
            if (line.empty() || line[0] == '%') continue;
            std::istringstream numbers(line);
            int n = 0;
            // Counting stops at the first thing that is not a number, and the tab that closes a
            // row adds nothing: "0\t1\t2\t" counts as 3.
            for (double v; numbers >> v;) ++n;
            lengths.push_back(end == std::string::npos ? -1 : n);
        }
        return lengths;
    }

    // The order matters: source and recorder are given the address of clock and so come after it.
    // Being last, they are also destroyed first, while the fake interface is still installed.
    testsupport::ScratchDir dir;
    FakeUiPort ui;
    FakeUiPort::Installed installed{ui};
    CSimClock clock;
    FlightSource source{&clock};
    CBRecordData recorder{&clock};
};

}  // namespace

TEST_F(RecordDataTest, ThePreviousRecordingStaysUntilTheNewOneIsWritten)
{
    const std::string file = dir.Write("RecordData.save.txt", kOldRecording);
    Record(3);
    EXPECT_EQ(ReadText(file), kOldRecording);   // on through the run
    // Switching off and on drops the three samples taken so far, which is why two rows and not
    // five are expected in the end.
    recorder.SetActive(0);
    recorder.SetActive(1);   // on again: only what follows is written
    Record(2);
    EXPECT_EQ(ReadText(file), kOldRecording);
    recorder.Terminate();
    EXPECT_EQ(recorder.TakeRecordedFlag(), 1);
    // Two rows of ten columns each, one column for each connected input.
    EXPECT_EQ(RowLengths(ReadText(file)), std::vector<int>(2, 10));
    EXPECT_EQ(dir.EntryCount(), 1u);   // no temporary file left beside it
}

TEST_F(RecordDataTest, ARunStoppedBeforeItsFirstSampleLeavesThePreviousRecording)
{
    const std::string file = dir.Write("RecordData.save.txt", kOldRecording);
    recorder.SetActive(1);
    // Only boxes raised by the stop itself are to be counted below.
    ui.boxes.clear();
    recorder.Terminate();
    EXPECT_EQ(ReadText(file), kOldRecording);
    EXPECT_EQ(recorder.TakeRecordedFlag(), 0);
    EXPECT_FALSE(recorder.HasUnsavedSamples());
    const std::vector<std::string> texts = ui.BoxTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "Nothing was recorded before the run stopped; the file is left as it was: " + file);
}

TEST_F(RecordDataTest, ARecordRateItCannotSampleAtIsCorrectedWithOneLogLine)
{
    struct Case {
        const char* value;
        int rate;
        bool logged;
    } cases[] = {
        {"50", 50, false}, {"1", 1, false}, {"200", 200, false}, {"0", 1, true},
        {"-5", 1, true},   {"1000", 200, true}, {"fast", 25, true}, {"", 25, true},
    };
    int n = 0;
    // Numbers outside 1 to 200 go to the nearer bound: 0 and -5 become 1, and 1000 becomes 200.
    // Text that is no number leaves the rate alone, which is why it is set back to 25 before each
    // case.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("Record Rate=") + c.value);
        recorder.SetRate(25);
        CMessageWindowHistory::Instance().Clear();
        const std::string file =
            dir.Write("rate" + std::to_string(++n) + ".sim.ini", std::string("[Block 5 ]\nRecord Rate=") + c.value + "\n");
        // Read at load and again at START: said once.
        for (int read = 0; read < 2; ++read) {
            EXPECT_EQ(recorder.ReadConfiguration("Block 5 ", file, 0), 1);
            EXPECT_EQ(recorder.GetRate(), c.rate);
        }
        const std::string log = CMessageWindowHistory::Instance().Text();
        const std::string line = "\"Record Rate\" is \"" + std::string(c.value) + "\"";
        const size_t first = log.find(line);
        // Checks both ways: a corrected value must be logged, and a good one such as 50 must not
        // be.
        EXPECT_EQ(first != std::string::npos, c.logged) << log;
        if (first != std::string::npos) {
            EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;
        }
    }
}

TEST_F(RecordDataTest, AKillDuringTheRunOrTheWriteLeavesTheOldOrTheNewRecordingWhole)
{
    const std::string file = dir.File("RecordData.save.txt");
    const int samples = 40000;   // a few megabytes of text: the write takes a while
    enum class KillAt { kDuringTheRun, kTemporaryFileAppears, kTemporaryFileHalfWritten, kNever };
    for (KillAt when : {KillAt::kDuringTheRun, KillAt::kTemporaryFileAppears, KillAt::kTemporaryFileHalfWritten,
                        KillAt::kNever}) {
        SCOPED_TRACE(static_cast<int>(when));
        dir.Write("RecordData.save.txt", kOldRecording);
        // Through this pipe the child tells the parent that all samples are recorded, so the kill
        // during the run does not depend on a guessed delay.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child works on its own copy of the fixture and leaves through _exit, so it never
        // runs the remaining tests or the parent's clean-up. Its exit code carries the recorded
        // flag back.
        if (child == 0) {
            Record(samples);
            if (when == KillAt::kDuringTheRun) {
                [[maybe_unused]] ssize_t n = ::write(ready[1], "r", 1);
                for (;;) ::pause();
            }
            recorder.Terminate();
            ::_exit(recorder.TakeRecordedFlag() == 1 ? 0 : 1);
        }
        ::close(ready[1]);
        // The temporary file that the write fills beside the recording, and its size.
        auto temporarySize = [&]() -> long {
            for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
                const std::string name = entry.path().filename().string();
                std::error_code ec;
                if (name.rfind(".RecordData.save.txt.tmp", 0) == 0) {
                    const auto size = std::filesystem::file_size(entry.path(), ec);
                    return ec ? 0 : static_cast<long>(size);
                }
            }
            return -1;
        };
        int status = 0;
        bool exited = false;
        if (when == KillAt::kDuringTheRun) {
            char byte = 0;
            // Waits until the child has written its byte. The parent has closed its own writing
            // end, so if the child dies early the read returns 0 and the test fails instead of
            // hanging.
            ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        } else if (when != KillAt::kNever) {
            // A limit of 0 ends the wait as soon as the file exists, since only -1 is below it.
            // The other is 40,000 * 16 = 640,000 bytes, less than the full text, as ten columns
            // with their tabs take at least 20 bytes a row.
            const long wanted = when == KillAt::kTemporaryFileAppears ? 0 : samples * 16L;
            while (!exited && temporarySize() < wanted) exited = ::waitpid(child, &status, WNOHANG) == child;
        }
        // A child already collected by the polling loop must not be waited for again. SIGKILL
        // cannot be caught, so the child gets no chance to tidy up its files.
        if (!exited) {
            if (when != KillAt::kNever) ::kill(child, SIGKILL);
            ASSERT_EQ(::waitpid(child, &status, 0), child);
        }
        ::close(ready[0]);
        const std::string text = ReadText(file);
        // The child may be done before the kill reaches it. Its exit status then says that the new
        // recording, not the old one, is to be expected.
        const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!finished || when == KillAt::kDuringTheRun) {
            EXPECT_EQ(text, kOldRecording) << "killed before the rename: the old recording, untouched";
        } else {
            EXPECT_EQ(RowLengths(text), std::vector<int>(samples, 10)) << "written: every row whole";
        }
    }
}

TEST_F(RecordDataTest, AFailedWriteLeavesNoPartialFileSaysWhyAndOffersAnotherFile)
{
    const std::string pipe = dir.File("pipe.save.txt"), folder = dir.File("folder.save.txt");
    // Two things that bear a recording's name but are not ordinary files. Writing must neither
    // replace nor open them.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // One case names its file relative to the current folder, which belongs to the whole process.
    // It is noted here and put back at the end.
    const std::string cwd = std::filesystem::current_path().string();
    struct Case {
        const char* what;
        std::string dataFile;   // as the configuration names it
        std::string file;       // its whole path
        rlim_t sizeLimit;       // 0: none
        const char* headline;
        std::string reason;
    } cases[] = {
        {"a full disk", dir.File("RecordData.save.txt"), dir.File("RecordData.save.txt"), 4096, "Could not write",
         std::strerror(EFBIG)},
        {"a full disk, the file named from the current folder", ".\\RecordData.save.txt",
         dir.File("RecordData.save.txt"), 4096, "Could not write", std::strerror(EFBIG)},
        {"a folder that is not there", dir.File("gone/RecordData.save.txt"), dir.File("gone/RecordData.save.txt"), 0,
         "Could not open", std::strerror(ENOENT)},
        {"a named pipe", pipe, pipe, 0, "Could not open", "is not a regular file"},
        {"a folder", folder, folder, 0, "Could not open", "is not a regular file"},
    };
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string old = dir.Write("RecordData.save.txt", kOldRecording);
        // Counted after the old recording is in place and before the write, so a temporary file
        // left behind shows as one entry more.
        const size_t entries = dir.EntryCount();
        recorder.SetDataFile(c.dataFile);
        Record(500);
        ui.boxes.clear();
        {
            // The limit holds only for the Terminate call and ends with this block, since the
            // rescue further down has to succeed. 500 rows take well over 4,096 bytes, so the
            // write fails part of the way through.
            std::optional<testsupport::FileSizeLimit> limit;
            if (c.sizeLimit) limit.emplace(c.sizeLimit);
            recorder.Terminate();
        }
        EXPECT_EQ(recorder.TakeRecordedFlag(), 0);
        EXPECT_EQ(ReadText(old), kOldRecording);
        EXPECT_EQ(dir.EntryCount(), entries) << "a temporary file was left behind";
        // A rename over the pipe or the folder would have turned it into an ordinary file.
        EXPECT_EQ(std::filesystem::status(pipe).type(), std::filesystem::file_type::fifo);
        EXPECT_TRUE(std::filesystem::is_directory(folder));
        ASSERT_EQ(ui.boxes.size(), 1u);
        const std::string& box = ui.boxes[0].text;
        // Searching backwards from position 0 can only match at the start, so this checks that the
        // box begins with the headline and the whole path, also where the configuration gave a
        // relative name.
        EXPECT_EQ(box.rfind(c.headline + std::string(" file for Recording: ") + c.file + "\n", 0), 0u) << box;
        EXPECT_NE(box.find(c.reason), std::string::npos) << box;
        EXPECT_NE(box.find("\"" + c.file + "\""), std::string::npos) << "the reason names the whole path: " << box;
        EXPECT_EQ(recorder.m_samples.size(), 500u);
        EXPECT_TRUE(recorder.HasUnsavedSamples());

        // The next recording first offers to write them elsewhere: a first try that fails asks again.
        ui.boxes.clear();
        const std::string elsewhere = dir.File("elsewhere.save.txt");
        // The order of events is: offer accepted, first path fails, failure box closed, offer
        // accepted again, second path works. The closing message is the fourth box and has no
        // queued answer.
        ui.answers = {kIdYes, kIdOk, kIdYes};   // the failure's own box takes the OK
        ui.paths = {dir.File("gone/too.save.txt"), elsewhere};
        recorder.SetActive(1);
        EXPECT_EQ(RowLengths(ReadText(elsewhere)), std::vector<int>(500, 10));
        EXPECT_FALSE(recorder.HasUnsavedSamples());
        const std::vector<std::string> texts = ui.BoxTexts();
        ASSERT_EQ(texts.size(), 4u);   // offer, failure, offer again, saved
        EXPECT_NE(texts[0].find("could not be written"), std::string::npos) << texts[0];
        EXPECT_EQ(texts[3], "Recorded data saved to: " + elsewhere);
        // Removed so that the next case counts its folder entries from the same state.
        std::filesystem::remove(elsewhere);
        recorder.SetActive(0);
        recorder.Terminate();
    }
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
}

TEST_F(RecordDataTest, DecliningTheOfferDropsTheSamplesOnce)
{
    // The folder does not exist, so Terminate cannot write and the five samples stay in memory.
    recorder.SetDataFile(dir.File("gone/RecordData.save.txt"));
    Record(5);
    recorder.Terminate();
    ASSERT_TRUE(recorder.HasUnsavedSamples());
    ui.boxes.clear();
    // Cancel (as a program ending on a signal answers) keeps them and leaves recording off.
    ui.answers = {kIdCancel};
    recorder.SetActive(1);
    ASSERT_EQ(ui.boxes.size(), 1u);
    // The lowest four bits of a box style hold the choice of buttons. The rest, such as the icon,
    // is left out of the comparison.
    EXPECT_EQ(ui.boxes[0].style & 0xF, kMbYesNoCancel);
    EXPECT_FALSE(recorder.IsActive());
    EXPECT_TRUE(recorder.HasUnsavedSamples());
    // Runs that record nothing stop without a box: the failure was that run's alone.
    for (int run = 0; run < 2; ++run) {
        recorder.Reset();
        recorder.Terminate();
    }
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(recorder.HasUnsavedSamples());
    ui.boxes.clear();
    // No is the answer that lets go of the samples: the old ones are gone and the new recording
    // starts empty.
    ui.answers = {kIdNo};
    recorder.SetActive(1);
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_FALSE(recorder.HasUnsavedSamples());
    EXPECT_TRUE(recorder.m_samples.empty());   // the new recording started
    recorder.SetActive(0);
    recorder.SetActive(1);
    EXPECT_EQ(ui.boxes.size(), 1u);   // asked once
}

TEST_F(RecordDataTest, AtExitTheSamplesOfAFailedWriteAreOfferedAndARescuedFileIsTheLastRecording)
{
    struct Case {
        const char* what;
        std::deque<int> answers;
        bool exits, written;
    } cases[] = {
        {"Cancel stays in the program", {kIdCancel}, false, false},
        {"No drops them", {kIdNo}, true, false},
        {"Yes writes them to the file chosen", {kIdYes}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.SetDataFile(dir.File("gone/RecordData.save.txt"));
        Record(5);
        recorder.Terminate();
        ASSERT_TRUE(recorder.HasUnsavedSamples());
        const std::string elsewhere = dir.File("rescued.save.txt");
        ui.boxes.clear();
        ui.answers = c.answers;
        ui.paths = {elsewhere};
        // Returns whether the program may go on to exit. Only Cancel gives false, and only then
        // are the samples still held afterwards.
        EXPECT_EQ(recorder.OfferUnsavedSamplesAtExit(), c.exits);
        // A successful rescue adds a second box to the offer. Refusing or cancelling adds none.
        ASSERT_EQ(ui.boxes.size(), c.written ? 2u : 1u);
        EXPECT_EQ(ui.boxes[0].style & 0xF, kMbYesNoCancel);
        EXPECT_NE(ui.boxes[0].text.find("Exiting drops it."), std::string::npos) << ui.boxes[0].text;
        EXPECT_EQ(recorder.HasUnsavedSamples(), !c.exits);
        EXPECT_EQ(std::filesystem::exists(elsewhere), c.written);
        // A rescued file is what was recorded last: offered for playback as the recording is.
        EXPECT_EQ(recorder.TakeRecordedFlag(), c.written ? 1 : 0);
        if (c.written) {
            EXPECT_EQ(recorder.LastRecordedFile(), elsewhere);
            CRecordingLayout layout;
            // The rescued file must also be readable as a recording, with its layout found in it,
            // or offering it for playback would be of no use.
            EXPECT_TRUE(CBRecordData::FindRecordingLayout(elsewhere, layout));
        }
        std::filesystem::remove(elsewhere);
        recorder.SetDataFile(dir.File("RecordData.save.txt"));
        // After the Cancel case the samples are still waiting, so switching on asks once more and
        // this No drops them. In the other cases nothing is asked and the answer stays unused
        // until the next case replaces it.
        ui.answers = {kIdNo};
        recorder.SetActive(1);   // the next case starts afresh
        recorder.SetActive(0);
        recorder.Terminate();
    }
}

TEST_F(RecordDataTest, SaveRecordingAsOpensWhereTheRecordingWasToGoAndAsksForItsExtension)
{
    // The run stops in the configuration's folder, where a folder has taken the recording's name.
    const std::string cwd = std::filesystem::current_path().string();
    // The folder with the recording's name is what makes the write fail here, without any size
    // limit.
    ASSERT_EQ(::mkdir(dir.File("RecordData.save.txt").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(dir.File("playback").c_str(), 0700), 0);
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    recorder.SetDataFile(".\\RecordData.save.txt");
    Record(5);
    recorder.Terminate();
    ASSERT_TRUE(recorder.HasUnsavedSamples());
    // Another folder is current by the time the user exits (a playback opened since).
    ASSERT_EQ(::chdir(dir.File("playback").c_str()), 0);
    ui.answers = {kIdYes};
    ui.paths = {dir.File("kept.save.txt")};
    EXPECT_TRUE(recorder.OfferUnsavedSamplesAtExit());
    // The current folder is put back before the checks, so one that stops the test does not leave
    // the later tests in another folder.
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
    ASSERT_EQ(ui.saveDialogs.size(), 1u);
    const FakeUiPort::SaveDialog& asked = ui.saveDialogs[0];
    EXPECT_EQ(asked.title, "Save Recording As");
    std::error_code ec;
    // Compares the folders themselves and not their spelling, so a link or a closing slash makes
    // no difference. With ec given, a folder that does not exist counts as unequal and throws
    // nothing.
    EXPECT_TRUE(std::filesystem::equivalent(asked.folder, dir.Path(), ec)) << asked.folder;
    EXPECT_EQ(asked.defaultSuffix, "save.txt");
    EXPECT_EQ(RowLengths(ReadText(dir.File("kept.save.txt"))), std::vector<int>(5, 10));
}

TEST_F(RecordDataTest, ARescueAtTheNewRecordingStaysTheLastRecordingUntilTheNextIsWritten)
{
    recorder.SetDataFile(dir.File("gone/RecordData.save.txt"));
    Record(5);
    recorder.Terminate();
    const std::string elsewhere = dir.File("rescued.save.txt");
    ui.answers = {kIdYes};
    ui.paths = {elsewhere};
    recorder.SetActive(1);   // the new recording begins once they are written
    // The new recording is stopped before it has a sample, so nothing newer exists and the rescued
    // file must still be the one handed over.
    recorder.SetActive(0);
    EXPECT_EQ(recorder.TakeRecordedFlag(), 1);
    EXPECT_EQ(recorder.LastRecordedFile(), elsewhere);
}

TEST_F(RecordDataTest, AKillDuringARescueLeavesNoCutFile)
{
    const int samples = 2000;   // some 80 kB of text
    // The prefix tells the two kinds apart: names with a leading dot are temporary files, those
    // without are finished rescue files.
    auto rescueFiles = [&](const std::string& prefix) {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path().string());
        return found;
    };
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed in the middle of the write" : "written");
        // The writing is done in a child because one of the two rounds ends with the kernel
        // killing the writer.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Record(samples);
            {
                testsupport::FileSizeLimit full(16);   // the recording's own write fails
                recorder.Terminate();
            }
            if (killed) {
                // The kernel kills the writer once a file of it reaches 20,000 bytes.
                rlimit limit{};
                ::getrlimit(RLIMIT_CORE, &limit);
                // The default action of SIGXFSZ also dumps core, and a core size of 0 keeps that
                // file away. Only the soft limits are changed, which is why the present ones are
                // read first.
                limit.rlim_cur = 0;
                ::setrlimit(RLIMIT_CORE, &limit);
                ::signal(SIGXFSZ, SIG_DFL);
                ::getrlimit(RLIMIT_FSIZE, &limit);
                // About a quarter of the text fits, so the kill comes in the middle of the file.
                // With the signal back at its default action, going over the limit ends the
                // process instead of returning an error.
                limit.rlim_cur = 20000;
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            ::_exit(recorder.RescueUnsavedSamples().empty() ? 1 : 0);
        }
        int status = 0;
        // A blocking wait is enough, as the child ends by itself in both rounds.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (killed)
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
        else
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const std::vector<std::string> rescued = rescueFiles("RecordData.unsaved-");
        ASSERT_EQ(rescued.size(), killed ? 0u : 1u) << "a rescue file under its own name is whole or not there";
        for (const std::string& path : rescued) EXPECT_EQ(RowLengths(ReadText(path)), std::vector<int>(samples, 10));
        // What the killed writer left beside is a temporary file, which the next start sweeps.
        for (const std::string& path : rescueFiles(".RecordData.unsaved-")) std::filesystem::remove(path);
        // Clears the folder, so the count of rescue files starts from none in the next round.
        for (const std::string& path : rescued) std::filesystem::remove(path);
    }
}

TEST_F(RecordDataTest, UnattendedTheSamplesGoToANewFileNeverOverAnother)
{
    // A second folder, made current below, so that a file written there can be told from one
    // written beside the recording.
    testsupport::ScratchDir config;
    const std::string cwd = std::filesystem::current_path().string();
    ASSERT_EQ(::chdir(config.Path().c_str()), 0);   // the configuration's folder
    struct Case {
        const char* what;
        std::string dataFile;
        std::string folder;   // where the samples must go
    } cases[] = {
        {"beside the recording", dir.File("RecordData.save.txt"), dir.Path()},
        {"its folder gone: in the configuration's", dir.File("gone/RecordData.save.txt"), config.Path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.SetDataFile(c.dataFile);
        Record(5);
        {
            testsupport::FileSizeLimit full(16);   // a full disk at the recording's own write
            recorder.Terminate();
        }
        ASSERT_TRUE(recorder.HasUnsavedSamples());
        // Counted after the failed write, so only what the two rescues add is measured. The sum
        // before + 2 at the end also rules out a temporary file left behind.
        const size_t before = std::distance(std::filesystem::directory_iterator(c.folder), {});
        // Returns the path of the file written, which is empty when no file could be written. The
        // caller thus learns both the outcome and the place.
        const std::string first = recorder.RescueUnsavedSamples();
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(std::filesystem::path(first).parent_path(), std::filesystem::path(c.folder));
        const std::string name = std::filesystem::path(first).filename().string();
        // The name is built from the recording's own name without its extension, followed by
        // "unsaved-" and a part that varies.
        EXPECT_EQ(name.rfind("RecordData.unsaved-", 0), 0u) << name;
        EXPECT_EQ(RowLengths(ReadText(first)), std::vector<int>(5, 10));
        EXPECT_FALSE(recorder.HasUnsavedSamples());

        // Rescued again within the same second: a name of its own, the first file untouched.
        Record(3);
        {
            testsupport::FileSizeLimit full(16);
            recorder.Terminate();
        }
        const std::string second = recorder.RescueUnsavedSamples();
        ASSERT_FALSE(second.empty());
        EXPECT_NE(second, first);
        // The first file still has its five rows and the second has three, so the second rescue
        // neither overwrote nor extended the first.
        EXPECT_EQ(RowLengths(ReadText(first)), std::vector<int>(5, 10));
        EXPECT_EQ(RowLengths(ReadText(second)), std::vector<int>(3, 10));
        EXPECT_EQ(static_cast<size_t>(std::distance(std::filesystem::directory_iterator(c.folder), {})), before + 2);
        std::filesystem::remove(first);
        std::filesystem::remove(second);
    }
    // The process has to leave the folder of config before that object goes out of scope, and the
    // later tests need their old current folder.
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
}
