#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

// Turns SIGTERM (what a desktop session sends at log-out) and SIGINT (Ctrl+C
// at the terminal) into the signal `received`, emitted from the event loop:
// the handler itself only writes the signal's number to a socket pair, the one
// thing it may safely do, and the loop reads it from there. While an instance
// lives the two signals no longer end the program at once; the destructor
// puts the handlers before it back. One instance at a time.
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
    void readSignals();

    int m_sockets[2] = { -1, -1 };
    QSocketNotifier* m_notifier = nullptr;
    struct sigaction m_previousTerm = {};
    struct sigaction m_previousInt = {};
};
