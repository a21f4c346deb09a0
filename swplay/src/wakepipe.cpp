/*
 * Turns wake() calls into a readable descriptor: each puts a byte in a non-blocking pipe, and
 * drain() removes all that have gathered.
 */
#include "wakepipe.h"

#include <fcntl.h>
#include <unistd.h>

namespace swplay {

WakePipe::WakePipe()
{
    int fds[2];
    if (::pipe(fds) != 0) {
        return;
    }
    for (int fd : fds) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    m_read = fds[0];
    m_write = fds[1];
}

WakePipe::~WakePipe()
{
    if (m_read >= 0) {
        ::close(m_read);
        ::close(m_write);
    }
}

void WakePipe::wake()
{
    const char c = 1;
    if (m_write >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(m_write, &c, 1);
    }
}

void WakePipe::drain()
{
    char buf[64];
    // Ends when read() finds the pipe empty and returns -1.
    while (m_read >= 0 && ::read(m_read, buf, sizeof buf) > 0) {
    }
}

} // namespace swplay
