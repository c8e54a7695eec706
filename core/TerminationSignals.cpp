#include "TerminationSignals.h"

#include "Platform.h"

#include <ibase.h>

#include <csignal>

namespace {

// The engine asks before it shuts down on a signal; the answer is no, and
// the program is told instead.
int refuseSignalShutdown(const int reason, const int, void *)
{
    if (reason != fb_shutrsn_signal)
        return 0;
    TerminationHandlers::post(SIGTERM);
    return 1;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
    , m_handlers(std::make_unique<TerminationHandlers>([this](int signal) {
        m_received = signal;
        emit terminationRequested(signal);
    }))
{
    if (!m_handlers->installed())
        return;
    EnsureFirebirdLockFolder();
    ISC_STATUS_ARRAY status;
    fb_shutdown_callback(status, refuseSignalShutdown, fb_shut_confirmation, nullptr);
}

TerminationSignals::~TerminationSignals() = default;

bool TerminationSignals::requested()
{
    if (m_received == 0)
        m_handlers->deliverPending();
    return m_received != 0;
}
