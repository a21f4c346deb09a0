#include "linkemuprocess.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

LinkEmuProcess::~LinkEmuProcess()
{
    stop();
}

bool LinkEmuProcess::start(const std::string& program, int targetPort,
                           const std::vector<std::string>& arguments)
{
    int input[2];
    int output[2];
    if (pipe(input) != 0 || pipe(output) != 0)
        return false;
    std::vector<std::string> words{program, "--target", std::to_string(targetPort)};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    const int result = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    if (result != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", program.c_str(), std::strerror(result));
        ::close(input[1]);
        ::close(output[0]);
        m_pid = 0;
        return false;
    }
    m_input = input[1];
    char line[128] = {};
    FILE* out = fdopen(output[0], "r");
    const bool ready =
        std::fgets(line, sizeof line, out) != nullptr && std::sscanf(line, "linkemu-ready %d", &m_port) == 1;
    std::fclose(out);
    if (!ready) {
        std::fprintf(stderr, "%s did not come up\n", program.c_str());
        stop();
        return false;
    }
    return true;
}

void LinkEmuProcess::stop()
{
    if (m_input >= 0) {
        ::close(m_input);
        m_input = -1;
    }
    if (m_pid > 0) {
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = 0;
    }
}

void LinkEmuProcess::command(const std::string& line)
{
    if (m_input < 0)
        return;
    const std::string text = line + "\n";
    if (::write(m_input, text.data(), text.size()) != ssize_t(text.size()))
        std::fprintf(stderr, "linkemu: command not taken: %s\n", line.c_str());
}
