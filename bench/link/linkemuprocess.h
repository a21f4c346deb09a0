#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// The link emulator (tools/linkemu) as a child process of a benchmark or a test: started with its
// options in front of a target port, told commands on its standard input ("rate down 2000",
// "bulk on", "cut silent 5000", ...; see linkemulator.h). command() may be called from any thread;
// the rest from the thread that started it.
class LinkEmuProcess
{
public:
    ~LinkEmuProcess();

    // Starts program with arguments and "--target targetPort", and waits until it listens. False
    // (with a message on standard error) when it does not come up.
    bool start(const std::string& program, int targetPort, const std::vector<std::string>& arguments);
    // Ends the emulator (every relayed connection closes) and waits for it.
    void stop();
    int port() const { return m_port; }
    void command(const std::string& line);

private:
    pid_t m_pid = 0;
    int m_input = -1;
    int m_port = 0;
};
