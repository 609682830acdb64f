#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

// Turns SIGTERM (what a desktop session sends at log-out) and SIGINT (Ctrl+C
// at the terminal) into the signal `received`, emitted from the event loop:
// the handler itself only writes the signal's number to a socket pair, the one
// thing it may safely do, and the loop reads it from there. While an instance
// lives the two signals no longer end the program at once, but only the first
// of them waits for the loop: a second one, from someone the busy or hung
// program did not answer, ends it at once by the signal's default action, as
// it ends any terminal program. A signal that was ignored when the instance
// was made (a program started in the background by a script ignores SIGINT)
// stays ignored. The destructor puts the handlers before it back. One
// instance at a time.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // False when the socket pair or a handler could not be set up: then
    // the signals keep their earlier handling.
    bool isActive() const { return m_notifier != nullptr; }
    // Signals are kept from the construction on, and `received` is emitted
    // for them, those kept before included, only once this was called:
    // whoever answers them can be connected first.
    void startDelivering();

signals:
    // Once per signal delivered: SIGTERM or SIGINT.
    void received(int signalNumber);

private:
    struct Handled {
        int signalNumber;
        // Whether the handler replaced `previous`.
        bool installed;
        struct sigaction previous;
    };

    void readSignals();
    void restoreHandlers();

    int m_sockets[2] = { -1, -1 };
    QSocketNotifier* m_notifier = nullptr;
    Handled m_handled[2] = { { SIGTERM, false, {} }, { SIGINT, false, {} } };
};
