#pragma once
// A virtual X server of one's own for a test or a benchmark. Xvfb picks its display number itself
// (-displayfd): it takes the first number whose lock file and sockets it can claim, which two
// servers cannot both do, and writes the number down only once it accepts clients. Clients get
// in with a cookie of this server's own. The server ends with the object, and with the process
// that started it should that one be killed. What runs on it is told so (OnOwnDisplay), and only
// there does a test show a window, move the pointer or send keys: never on the display of whoever
// runs the tests.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/ScratchDir.h"

extern char** environ;

namespace testsupport {

// Names the display that a test's run was given by VirtualDisplay::Run.
constexpr const char* kOwnDisplayVariable = "TOVREK_TEST_OWN_DISPLAY";

// Whether this process runs on a virtual display that the test support started for it. DISPLAY
// alone says nothing: it may be the desktop of whoever runs the tests, or a display shared by tests
// that run side by side.
inline bool OnOwnDisplay()
{
    const char* own = std::getenv(kOwnDisplayVariable);
    const char* display = std::getenv("DISPLAY");
    return own && display && *own && std::strcmp(own, display) == 0;
}

class VirtualDisplay {
public:
    static constexpr const char* kDefaultScreen = "1280x1024x24";

    // screen: the size and depth of its one screen, as Xvfb takes it ("1280x1024x24").
    explicit VirtualDisplay(std::string screen = kDefaultScreen) : m_screen(std::move(screen)) { Start(); }
    ~VirtualDisplay() { Stop(); }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool Ok() const { return !m_name.empty(); }
    // Why the server did not start.
    const std::string& Why() const { return m_why; }
    // ":N", for DISPLAY.
    const std::string& Name() const { return m_name; }
    // The cookie file, for XAUTHORITY.
    std::string AuthFile() const { return m_scratch.File("Xauthority"); }

    // Runs argv (argv[0] a path) on this display: DISPLAY and XAUTHORITY set, the X11 platform
    // (an offscreen one chosen by an earlier test of this process has no GL for a view), and the
    // extra "NAME=value" entries; its standard output and error go to output when that is a
    // descriptor. Returns its exit status, 128 + the signal that ended it, or -1 when it could not
    // be started. The child dies with its parent.
    int Run(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {},
            int output = -1) const
    {
        if (!Ok() || argv.empty()) return -1;
        std::vector<std::string> env;
        std::string asan = "detect_leaks=0";
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            if (name == "ASAN_OPTIONS") asan = entry.substr(name.size() + 1) + ":" + asan;
            else if (name != "DISPLAY" && name != "XAUTHORITY" && name != "QT_QPA_PLATFORM" && name != kOwnDisplayVariable)
                env.push_back(entry);
        }
        env.push_back("DISPLAY=" + m_name);
        env.push_back(std::string(kOwnDisplayVariable) + "=" + m_name);
        env.push_back("XAUTHORITY=" + AuthFile());
        // Mesa and Xlib keep allocations until the process ends; they are not this program's.
        env.push_back("ASAN_OPTIONS=" + asan);
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        // Made before the fork: the child of a process with threads allocates nothing.
        std::vector<char*> args, envp;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        const pid_t parent = ::getpid();
        const pid_t child = ::fork();
        if (child < 0) return -1;
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(127);
            if (output >= 0) {
                ::dup2(output, 1);
                ::dup2(output, 2);
            }
            ::execve(args[0], args.data(), envp.data());
            ::_exit(127);
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    void Start()
    {
        if (!WriteCookie()) {
            m_why = "could not write the X cookie file " + AuthFile();
            return;
        }
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) {
            m_why = std::string("pipe: ") + std::strerror(errno);
            return;
        }
        const std::string log = m_scratch.File("Xvfb.log");
        const std::string fd = std::to_string(ready[1]);
        const std::string auth = AuthFile();
        const pid_t parent = ::getpid();
        m_server = ::fork();
        if (m_server == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(127);
            ::fcntl(ready[1], F_SETFD, 0);
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out >= 0) {
                ::dup2(out, 1);
                ::dup2(out, 2);
            }
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", m_screen.c_str(), "-nolisten", "tcp",
                     "-auth", auth.c_str(), static_cast<char*>(nullptr));
            const char* why = "exec Xvfb failed: is the xvfb package installed?\n";
            (void)!::write(2, why, std::strlen(why));
            ::_exit(127);
        }
        ::close(ready[1]);
        if (m_server < 0) {
            ::close(ready[0]);
            m_why = std::string("fork: ") + std::strerror(errno);
            return;
        }
        const std::string number = ReadNumber(ready[0]);
        ::close(ready[0]);
        if (number.empty()) {
            m_why = "Xvfb did not start: " + ScratchDir::Read(log);
            Stop();
            return;
        }
        m_name = ":" + number;
    }

    // The display number Xvfb writes once it accepts clients; empty when it ended first or took
    // longer than a minute (a server that hangs must not hang the test).
    static std::string ReadNumber(int fd)
    {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (text.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return {};
            pollfd p{fd, POLLIN, 0};
            const int n = ::poll(&p, 1, static_cast<int>(left.count()));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return {};
            char buffer[32];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return {};
            text.append(buffer, static_cast<size_t>(got));
        }
        text.resize(text.find('\n'));
        return text.find_first_not_of("0123456789") == std::string::npos ? text : std::string();
    }

    // One MIT-MAGIC-COOKIE-1 entry for any address and any display number: the server reads it at
    // start, before its number is known, and its clients find it whatever the number.
    bool WriteCookie() const
    {
        std::random_device random;
        std::string cookie;
        for (int i = 0; i < 16; ++i) cookie.push_back(static_cast<char>(random() & 0xff));
        auto field = [](const std::string& bytes) {
            return std::string{static_cast<char>(bytes.size() >> 8), static_cast<char>(bytes.size() & 0xff)} + bytes;
        };
        const std::string wildFamily{'\xff', '\xff'};
        const std::string entry = wildFamily + field("") + field("") + field("MIT-MAGIC-COOKIE-1") + field(cookie);
        std::ofstream out(AuthFile(), std::ios::binary | std::ios::trunc);
        out << entry;
        return static_cast<bool>(out.flush());
    }

    void Stop()
    {
        if (m_server <= 0) return;
        ::kill(m_server, SIGTERM);
        // Xvfb ends at once on SIGTERM; one that does not within ten seconds is killed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int status = 0;
        while (::waitpid(m_server, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(m_server, SIGKILL);
                ::waitpid(m_server, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        m_server = -1;
    }

    std::string m_screen;
    ScratchDir m_scratch;
    pid_t m_server = -1;
    std::string m_name;
    std::string m_why;
};

}  // namespace testsupport
