#include "TerminationSignals.h"

#include "Db.h"

#include <QSocketNotifier>

#include <ibase.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

// Runs in a signal handler or on the engine's shutdown thread: only write().
void passOn(int signal)
{
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (signalPipe[1] < 0 || ::write(signalPipe[1], &byte, 1) == 1)
        return;
    // A full pipe already holds a signal for the program: nothing is lost.
}

void onSignal(int signal)
{
    const int saved = errno;
    passOn(signal);
    errno = saved;
}

// The engine asks before it shuts down on a signal; the answer is no, and
// the program is told instead.
int refuseSignalShutdown(const int reason, const int, void *)
{
    if (reason != fb_shutrsn_signal)
        return 0;
    passOn(SIGTERM);
    return 1;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);

    EnsureFirebirdLockFolder();
    ISC_STATUS_ARRAY status;
    fb_shutdown_callback(status, refuseSignalShutdown, fb_shut_confirmation, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    delete m_notifier;
    for (int &fd : signalPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void TerminationSignals::readSignal()
{
    // Signals that came together (the engine passes one on as well) make one
    // request.
    unsigned char bytes[16];
    const ssize_t count = ::read(signalPipe[0], bytes, sizeof bytes);
    if (count <= 0)
        return;
    m_received = bytes[0];
    emit terminationRequested(m_received);
}
