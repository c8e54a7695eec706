#pragma once

#include <QObject>

#include <memory>

class TerminationHandlers;

// SIGTERM (logout, shutdown) and SIGINT arrive as a Qt signal on the
// user-interface thread, so the program closes its books itself. The
// embedded database engine is kept from shutting itself down on them, which
// would leave a window whose every action fails. One object per process.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // True once a termination signal has arrived.
    bool received() const { return m_received != 0; }

signals:
    void terminationRequested(int signal);

private:
    std::unique_ptr<TerminationHandlers> m_handlers;
    int m_received = 0;
};
