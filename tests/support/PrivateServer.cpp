/*
 * Runs scripts/server.sh to start and stop a test server under a temporary folder, and loads the
 * host, port and credentials the script writes to server.env into m_env. start does nothing once
 * the server runs, restart reuses the port, and the destructor stops whatever is still running.
 */
#include "PrivateServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace {
const QString kScript = QStringLiteral(QUORBEL_SOURCE_DIR "/scripts/server.sh");
// The script's exit code for a server program that is not installed; start reports it through
// `missing` so the test can skip.
constexpr int kMissingServer = 3;
} // namespace

PrivateServer::PrivateServer() = default;

PrivateServer::~PrivateServer()
{
    stop();
}

bool PrivateServer::start(QString *why, bool *missing)
{
    if (m_running)
        return true;
    return run(why, missing, QString());
}

bool PrivateServer::restart(QString *why)
{
    // Read before stop: m_env keeps its values, so the old port is handed back to the script.
    const QString port = QString::number(this->port());
    stop();
    bool missing = false;
    return run(why, &missing, port);
}

bool PrivateServer::run(QString *why, bool *missing, const QString &port)
{
    QDir().mkpath(dataFolder());
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    // A test that crashes or is stopped takes its server with it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUORBEL_SERVER_OWNER"), QString::number(QCoreApplication::applicationPid()));
    script.setProcessEnvironment(environment);
    QStringList arguments{QStringLiteral("start"), m_dir.path() + QStringLiteral("/server")};
    if (!port.isEmpty())
        arguments << port;
    script.start(kScript, arguments);
    // A script still running after a minute counts as failed, and `missing` then stays false.
    const bool finished = script.waitForFinished(60000);
    const QString output = QString::fromLocal8Bit(script.readAll()).trimmed();
    if (!finished || script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0) {
        *missing = finished && script.exitCode() == kMissingServer;
        *why = output.isEmpty() ? script.errorString() : output;
        return false;
    }
    // Marked running before server.env is read, so stop() still shuts the server down when that
    // file is missing.
    m_running = true;
    QFile env(m_dir.path() + QStringLiteral("/server/server.env"));
    if (!env.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("no server.env");
        return false;
    }
    for (const QByteArray &line : env.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        // Lines with no '=' or starting with one are skipped, and a repeated key keeps its last
        // value; "A=b=c" gives key A the value "b=c".
        if (equals > 0)
            m_env.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    return true;
}

void PrivateServer::stop()
{
    if (!m_running)
        return;
    QProcess::execute(kScript, {QStringLiteral("stop"), m_dir.path() + QStringLiteral("/server")});
    m_running = false;
}
