/*
 * Finds where a served book lives, checks those values and turns them into Firebird connection and
 * service-manager strings. ReadServerSettings takes each value from the deployment INI's Server
 * section unless an environment variable overrides it. ValidServerSettings must accept them before
 * UseServedBook points a connection at the server. SetBookConnection chooses between that served
 * book and the local database file.
 */
#include "ServerConfig.h"

#include "Db.h"
#include "Deployment.h"
#include "Globals.h"
#include "Log.h"

#include <QRegularExpression>
#include <QSettings>

namespace {

const QString kSection = QStringLiteral("Server/");

// Only whether the variable is set is checked, so a variable set to an empty text still wins over
// the file and yields an empty value.
QString setting(const QSettings &file, const char *key, const char *environment)
{
    if (qEnvironmentVariableIsSet(environment))
        return qEnvironmentVariable(environment).trimmed();
    return file.value(kSection + QString::fromLatin1(key)).toString().trimmed();
}

bool refuse(QString *why, const QString &text)
{
    if (why)
        *why = text;
    return false;
}

QString hostPart(const ServerSettings &server)
{
    // A port of 0 leaves the server's default, so no "/port" is added: host "db1" with port 3051
    // gives "db1/3051", with port 0 just "db1".
    return server.Port > 0 ? server.Host + u'/' + QString::number(server.Port) : server.Host;
}

} // namespace

ServerSettings ReadServerSettings(const QString &folder)
{
    const QSettings file(DeploymentFileToRead(folder), QSettings::IniFormat);
    ServerSettings s;
    s.Host = setting(file, "Host", "QUORBEL_SERVER_HOST");
    s.Database = setting(file, "Database", "QUORBEL_SERVER_DATABASE");
    s.User = setting(file, "User", "QUORBEL_SERVER_USER");
    const QString port = setting(file, "Port", "QUORBEL_SERVER_PORT");
    // An empty port keeps 0, the server's default; text that is not an integer becomes -1, which
    // ValidServerSettings refuses instead of silently using the default.
    if (!port.isEmpty()) {
        bool ok = false;
        s.Port = port.toInt(&ok);
        if (!ok)
            s.Port = -1;
    }
    return s;
}

bool ValidServerSettings(const ServerSettings &server, QString *why)
{
    // Host names by RFC 1123 labels; an IPv4 address fits the same rule.
    static const QRegularExpression host(
        QStringLiteral("^(?=.{1,253}$)[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
                       "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    static const QRegularExpression user(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]{0,62}$"));
    static const QRegularExpression control(QStringLiteral("[\\x00-\\x1f\\x7f]"));
    if (!host.match(server.Host).hasMatch())
        return refuse(why, QStringLiteral("The server's host name is not valid."));
    // Port 0 passes here as the server's default.
    if (server.Port < 0 || server.Port > 65535)
        return refuse(why, QStringLiteral("The server's port must be a number from 1 to 65535."));
    // The control pattern matches any ASCII control character anywhere in the name.
    if (server.Database.isEmpty() || server.Database.size() > 255 || server.Database.contains(control))
        return refuse(why, QStringLiteral("The database on the server is not named, or its name is not valid."));
    if (!user.match(server.User).hasMatch())
        return refuse(why, QStringLiteral("The database user is not named, or the name is not valid."));
    return true;
}

QString ServerConnectionString(const ServerSettings &server)
{
    return hostPart(server) + u':' + server.Database;
}

QString ServiceManagerString(const ServerSettings &server)
{
    return hostPart(server) + QStringLiteral(":service_mgr");
}

void UseServedBook(DbConnection &connection, const ServerSettings &server)
{
    QString why;
    if (!ValidServerSettings(server, &why)) {
        qCWarning(lcDb).noquote() << "The served book's settings are refused:" << why;
        // Throwing before setDatabase means the connection is never given a string built from
        // refused values.
        throw DbError(why);
    }
    connection.setDatabase(ServerConnectionString(server));
    connection.setUserName(server.User);
}

void SetBookConnection(DbConnection &connection, const QString &folder, const QString &databaseFileName, bool demo)
{
    // The password is set first because UseServedBook expects the caller to have set it; the local
    // file uses the same password.
    connection.setPassword(ReadDeployment(folder).DatabasePassword);
    // Empty settings make served() false, so the demo always falls through to the local file.
    const ServerSettings server = demo ? ServerSettings() : ReadServerSettings(folder);
    if (server.served()) {
        UseServedBook(connection, server);
        return;
    }
    connection.setDatabase(folder + databaseFileName);
    connection.setUserName(QStringLiteral("sysdba"));
}

bool ProgramBookIsServed()
{
    return !IsDemoDatabase && ReadServerSettings(BooksFolder()).served();
}
