#include "app/shell/termination_signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The write end of the socket pair, read by the handler.
volatile sig_atomic_t g_writeSocket = -1;
// Set by the first signal: the event loop has been asked to quit.
volatile sig_atomic_t g_quitAsked = 0;

void receiveSignal(int signalNumber)
{
    if (g_quitAsked) {
        // The loop has not ended the program: the default action does, once
        // this handler returns and unblocks the signal, so that whoever sent
        // it sees the program ended by it.
        struct sigaction defaultAction = {};
        defaultAction.sa_handler = SIG_DFL;
        sigemptyset(&defaultAction.sa_mask);
        ::sigaction(signalNumber, &defaultAction, nullptr);
        ::raise(signalNumber);
        return;
    }
    g_quitAsked = 1;
    const int savedErrno = errno;
    const char byte = char(signalNumber);
    // A full socket already holds a byte the loop has yet to read: nothing is lost.
    [[maybe_unused]] const ssize_t written = ::write(int(g_writeSocket), &byte, 1);
    errno = savedErrno;
}

bool isIgnored(const struct sigaction& action)
{
    return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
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
    g_quitAsked = 0;

    struct sigaction action = {};
    action.sa_handler = receiveSignal;
    // Neither handler interrupts the other: two signals at once are a first and a second.
    sigemptyset(&action.sa_mask);
    for (const Handled& handled : m_handled) {
        sigaddset(&action.sa_mask, handled.signalNumber);
    }
    // System calls the signal interrupts go on, rather than failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (Handled& handled : m_handled) {
        struct sigaction current = {};
        if (::sigaction(handled.signalNumber, nullptr, &current) != 0) {
            restoreHandlers();
            return;
        }
        // Whoever started the program asked for it not to be ended this way.
        if (isIgnored(current)) {
            continue;
        }
        if (::sigaction(handled.signalNumber, &action, &handled.previous) != 0) {
            restoreHandlers();
            return;
        }
        handled.installed = true;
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
    restoreHandlers();
    g_writeSocket = -1;
    for (int socket : m_sockets) {
        if (socket >= 0) {
            ::close(socket);
        }
    }
}

void TerminationSignals::restoreHandlers()
{
    for (Handled& handled : m_handled) {
        if (handled.installed) {
            ::sigaction(handled.signalNumber, &handled.previous, nullptr);
            handled.installed = false;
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
