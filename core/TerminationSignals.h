#pragma once

#include <QObject>

#include <memory>

class TerminationHandlers;

// SIGTERM (logout, shutdown), SIGHUP (a closed terminal or session) and
// SIGINT arrive as a Qt signal on the user-interface thread, so the program
// closes its books itself once the work under way is done. The embedded
// database engine is kept from shutting itself down on them, which would
// leave a window whose every action fails. One object per process.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // True once a termination has been requested. A request that has arrived
    // while no event loop ran (start-up between its stages) is passed on
    // first, as the loop would have done.
    bool requested();

signals:
    void terminationRequested(int signal);

private:
    std::unique_ptr<TerminationHandlers> m_handlers;
    int m_received = 0;
};
