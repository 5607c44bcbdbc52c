#pragma once
// The shmpartner program (tools/shmpartner) run as a child process: the test sends it one command
// at a time and reads its one-line answer. Started in the test's current folder; killed (SIGKILL)
// when the object goes.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

class ShmPartner {
public:
    ShmPartner()
    {
        int toChild[2], fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        char program[] = TOVREK_SHM_PARTNER;
        char* argv[] = {program, nullptr};
        const int rc = posix_spawn(&m_pid, program, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_in = toChild[1];
        m_out = fromChild[0];
        if (rc != 0)
            throw std::runtime_error("cannot start " + std::string(TOVREK_SHM_PARTNER));
    }
    ~ShmPartner()
    {
        Kill();
        ::close(m_in);
        ::close(m_out);
    }
    ShmPartner(const ShmPartner&) = delete;
    ShmPartner& operator=(const ShmPartner&) = delete;

    // Sends one command line; its answer without the line end, or "timeout" after 5 s.
    std::string Ask(const std::string& command)
    {
        return Send(command) ? Answer() : "write failed";
    }

    // Sends one command line without waiting for its answer.
    bool Send(const std::string& command)
    {
        const std::string line = command + "\n";
        return ::write(m_in, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    }

    // The next answer without the line end, or "timeout" when none began within timeoutMs.
    std::string Answer(int timeoutMs = 5000)
    {
        std::string answer;
        for (;;) {
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, answer.empty() ? timeoutMs : 5000) <= 0)
                return "timeout";
            char c;
            if (::read(m_out, &c, 1) != 1)
                return "closed";
            if (c == '\n')
                return answer;
            answer += c;
        }
    }

    // The numbers of an answer (a "read").
    static std::vector<double> Values(const std::string& answer)
    {
        std::vector<double> values;
        std::istringstream words(answer);
        for (double v; words >> v;)
            values.push_back(v);
        return values;
    }

    // Ends the partner at once, whatever it holds, and waits for it.
    void Kill()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
};

}  // namespace testsupport
