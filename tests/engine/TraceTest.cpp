/*
 * Checks the layout of a trace line, and that neither the trace nor the log is written through a
 * symbolic link or into a FIFO. Both outputs are reached by free functions that share their open
 * state across the program, so each test closes what it tried to open.
 */
#include "engine/Trace.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/MessageReporter.h"
#include "support/ScratchDir.h"

TEST(Trace, WritesStampFileLineAndTextOnlyWhileOpen)
{
    testsupport::ScratchDir dir;
    const std::string path = dir.File("Debug.txt");
    TOVREK_TRACE("before");  // off: nothing, nowhere
    ASSERT_TRUE(OpenTraceFile(path));
    // Stamp, file, line number and text are joined by colons, so an empty text leaves a colon at
    // the end of the line.
    TraceLine("Jan  1 2026 10:00:00", "CodeBlocks.cpp", 42, "");
    TraceLine("S", "f.cpp", 7, "text");
    CloseTraceFile();
    TOVREK_TRACE("after");
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "Jan  1 2026 10:00:00:CodeBlocks.cpp:42:\nS:f.cpp:7:text\n");
}

// The log and the trace are opened by fixed names in the current folder: a link there is not
// followed and a FIFO there is refused (it has a reader here, so that a write into it shows
// instead of blocking), each with the file and the reason.
TEST(Trace, TheLogAndTheTraceAreNeverWrittenThroughALinkOrIntoAFifo)
{
    // Puts the log and the trace behind the same three calls, so one loop tries each with a link
    // and with a FIFO.
    struct Opener {
        const char* name;
        std::function<bool(const std::string&, std::string*)> open;
        std::function<void()> write, close;
    } openers[] = {
        {"LogFile.txt", [](const std::string& path, std::string* error) { return OpenLogFile(path, error); },
         [] { LogLine("a log line"); }, [] { CloseLogFile(); }},
        {"Debug.txt", [](const std::string& path, std::string* error) { return OpenTraceFile(path, error); },
         [] { TraceLine("S", "f.cpp", 7, "a trace line"); }, [] { CloseTraceFile(); }},
    };
    for (const Opener& opener : openers) {
        for (const bool pipe : {false, true}) {
            SCOPED_TRACE(std::string(opener.name) + (pipe ? " as a FIFO" : " as a link"));
            testsupport::ScratchDir dir;
            const std::string path = dir.File(opener.name);
            const std::string other = dir.Write("other.txt", "someone else's\n");
            int reader = -1;
            if (pipe) {
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
                // Opened without blocking, since a plain open for reading would wait until some
                // writer appears.
                reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                ASSERT_GE(reader, 0);
            } else {
                ASSERT_EQ(::symlink(other.c_str(), path.c_str()), 0);
            }
            std::string error;
            EXPECT_FALSE(opener.open(path, &error));
            // Written although the open was refused, so that a file left half open would show up
            // in the link's target or the FIFO.
            opener.write();
            opener.close();
            EXPECT_EQ(error, "\"" + path + "\"" + (pipe ? " is not a regular file" : " is a symbolic link, which is not followed"));
            if (pipe) {
                char byte = 0;
                // With no writer left read gives 0, and with one that wrote nothing it gives -1;
                // only a positive count means that data arrived.
                EXPECT_LE(::read(reader, &byte, 1), 0) << "a line was written into the FIFO";
                ::close(reader);
            }
            EXPECT_EQ(testsupport::ScratchDir::Read(other), "someone else's\n");
        }
    }
}
