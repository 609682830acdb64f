#include "app/shell/termination_signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The write end of the socket pair, read by the handler.
volatile sig_atomic_t g_writeSocket = -1;

void writeSignalNumber(int signalNumber)
{
    const int savedErrno = errno;
    const char byte = char(signalNumber);
    // A full socket already holds a byte the loop has yet to read: nothing is lost.
    [[maybe_unused]] const ssize_t written = ::write(int(g_writeSocket), &byte, 1);
    errno = savedErrno;
}

bool setDescriptorFlags(int descriptor, bool nonBlocking)
{
    const int descriptorFlags = ::fcntl(descriptor, F_GETFD);
    if (descriptorFlags < 0 || ::fcntl(descriptor, F_SETFD, descriptorFlags | FD_CLOEXEC) < 0) {
        return false;
    }
    if (!nonBlocking) {
        return true;
    }
    const int statusFlags = ::fcntl(descriptor, F_GETFL);
    return statusFlags >= 0 && ::fcntl(descriptor, F_SETFL, statusFlags | O_NONBLOCK) >= 0;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, m_sockets) != 0) {
        m_sockets[0] = m_sockets[1] = -1;
        return;
    }
    // Neither end passes to a program started from here; the handler never blocks on a full socket.
    if (!setDescriptorFlags(m_sockets[0], true) || !setDescriptorFlags(m_sockets[1], true)) {
        ::close(m_sockets[0]);
        ::close(m_sockets[1]);
        m_sockets[0] = m_sockets[1] = -1;
        return;
    }
    g_writeSocket = m_sockets[1];

    struct sigaction action = {};
    action.sa_handler = writeSignalNumber;
    sigemptyset(&action.sa_mask);
    // System calls the signal interrupts go on, rather than failing with EINTR.
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, &m_previousTerm) != 0) {
        return;
    }
    if (::sigaction(SIGINT, &action, &m_previousInt) != 0) {
        ::sigaction(SIGTERM, &m_previousTerm, nullptr);
        return;
    }
    m_notifier = new QSocketNotifier(m_sockets[0], QSocketNotifier::Read, this);
    m_notifier->setEnabled(false);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignals);
}

void TerminationSignals::startDelivering()
{
    if (m_notifier) {
        m_notifier->setEnabled(true);
    }
}

TerminationSignals::~TerminationSignals()
{
    if (m_notifier) {
        ::sigaction(SIGTERM, &m_previousTerm, nullptr);
        ::sigaction(SIGINT, &m_previousInt, nullptr);
    }
    g_writeSocket = -1;
    for (int socket : m_sockets) {
        if (socket >= 0) {
            ::close(socket);
        }
    }
}

void TerminationSignals::readSignals()
{
    char byte = 0;
    while (::read(m_sockets[0], &byte, 1) == 1) {
        emit received(int(byte));
    }
}
