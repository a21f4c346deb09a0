/*
 * Carries a signal from its handler to the Qt event loop through a pipe. install() makes the pipe
 * before it sets the handlers; a handler writes the signal number as one byte, and onReadable()
 * reads it and emits shutdownRequested().
 */
#include "shutdownsignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

int g_writeFd = -1; // the pipe's write end, the only state the handler touches

void onSignal(int signalNumber)
{
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    if (g_writeFd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(g_writeFd, &byte, 1);
    }
}

} // namespace

ShutdownSignals::ShutdownSignals() = default;

ShutdownSignals::~ShutdownSignals()
{
    if (m_fds[0] < 0) {
        return;
    }
    // The default actions come back before the pipe closes, so that no handler writes to a closed
    // descriptor.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    g_writeFd = -1;
    m_notifier.reset();
    ::close(m_fds[0]);
    ::close(m_fds[1]);
}

bool ShutdownSignals::install()
{
    // Non-blocking, so a full pipe drops the byte rather than hanging the handler.
    if (::pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_fds[0] = m_fds[1] = -1;
        return false;
    }
    g_writeFd = m_fds[1];
    m_notifier = std::make_unique<QSocketNotifier>(m_fds[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &ShutdownSignals::onReadable);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    return true;
}

void ShutdownSignals::onReadable()
{
    unsigned char byte = 0;
    // One byte per activation: bytes still in the pipe make the notifier fire again.
    if (::read(m_fds[0], &byte, 1) == 1) {
        emit shutdownRequested(byte);
    }
}
