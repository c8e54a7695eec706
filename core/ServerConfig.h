#pragma once

#include <QString>

// Where a served book is: a Firebird server named in Deployment.ini's
// [Server] section (Host, Port, Database, User), each overridden by
// QUORBEL_SERVER_HOST, QUORBEL_SERVER_PORT, QUORBEL_SERVER_DATABASE and
// QUORBEL_SERVER_USER. Without a host the book is the embedded file beside
// the program. The password is Deployment.ini's DatabasePassword.
struct ServerSettings
{
    QString Host;
    int Port = 0;     // 0: the server's own (3050)
    QString Database; // a path on the server or an alias
    QString User;

    bool served() const { return !Host.isEmpty(); }
};

ServerSettings ReadServerSettings(const QString &folder);

// A host is a name or an IPv4 address, a port 1 to 65535, the database a
// non-empty path or alias without control characters, the user a plain
// name: nothing in them can change what the connection string means. On
// false, `why` says which value is wrong (never the password).
bool ValidServerSettings(const ServerSettings &server, QString *why = nullptr);

// host[/port]:database, for settings that passed ValidServerSettings.
QString ServerConnectionString(const ServerSettings &server);
// host[/port]:service_mgr, the server's services.
QString ServiceManagerString(const ServerSettings &server);

class DbConnection;

// Points `connection` at the served book as `server`'s user; the caller
// has set the password. Settings that are not valid are logged (never the
// password) and refused with DbError, so the connect fails.
void UseServedBook(DbConnection &connection, const ServerSettings &server);

// Sets `connection` for the book of the program in `folder`: the served book
// Deployment.ini names, or else the file `databaseFileName` in `folder`. The
// demo book is always the file. The password is DatabasePassword.
void SetBookConnection(DbConnection &connection, const QString &folder, const QString &databaseFileName, bool demo);

// True when the program's book (ProgramFolder, not the demo) is served.
bool ProgramBookIsServed();
