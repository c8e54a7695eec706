#pragma once

#include <QHash>
#include <QString>
#include <QTemporaryDir>

// A private Firebird server for the tests, started by scripts/server.sh in a
// temporary folder on a free loopback port, never the system's service;
// stopped when the object goes.
class PrivateServer
{
public:
    PrivateServer();
    ~PrivateServer();
    PrivateServer(const PrivateServer &) = delete;
    PrivateServer &operator=(const PrivateServer &) = delete;

    // False with the reason when it could not start; `missing` when the
    // server program is not installed.
    bool start(QString *why, bool *missing);
    void stop();
    // Stops the server and starts it again on the same port, as when an
    // office's server is restarted; false with the reason when it did not
    // come back.
    bool restart(QString *why);

    QString host() const { return m_env.value(QStringLiteral("QUORBEL_SERVER_HOST")); }
    int port() const { return m_env.value(QStringLiteral("QUORBEL_SERVER_PORT")).toInt(); }
    QString sysdbaPassword() const { return m_env.value(QStringLiteral("QUORBEL_SERVER_SYSDBA_PASSWORD")); }
    // The server's own user, who may create books.
    QString user() const { return m_env.value(QStringLiteral("QUORBEL_SERVER_USER")); }
    QString userPassword() const { return m_env.value(QStringLiteral("QUORBEL_DATABASE_PASSWORD")); }
    // A folder for books the server opens.
    QString dataFolder() const { return m_dir.path() + QStringLiteral("/data/"); }

private:
    bool run(QString *why, bool *missing, const QString &port);

    QTemporaryDir m_dir;
    QHash<QString, QString> m_env;
    bool m_running = false;
};

// Skips the test unless `server` runs; installs nothing.
#define QUORBEL_NEED_PRIVATE_SERVER(server)                                  \
    do {                                                                     \
        QString why_;                                                        \
        bool missing_ = false;                                               \
        if (!(server).start(&why_, &missing_)) {                             \
            if (missing_)                                                    \
                QSKIP(qPrintable(why_));                                     \
            QFAIL(qPrintable(QStringLiteral("no private server: ") + why_)); \
        }                                                                    \
    } while (false)
