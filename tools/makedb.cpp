// Creates the files a program folder needs, leaving existing ones alone.
// Usage: quorbel-makedb <program folder>
//        quorbel-makedb --server <program folder>
//   creates the book on the server the folder's Deployment.ini names, as its
//   user (DatabasePassword), who then owns it.

#include "BookFiles.h"
#include "Db.h"
#include "Deployment.h"
#include "Log.h"

#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // Made at build and install time: the log stays out of the user's folder.
    InstallLog({.toFile = false});
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    const bool served = argc == 3 && QByteArray(argv[1]) == "--server";
    if (argc != 2 && !served) {
        out << "usage: quorbel-makedb [--server] <program folder>\n";
        return 2;
    }
    if (served) {
        const QString folder = QString::fromLocal8Bit(argv[2]);
        const ServerSettings server = ReadServerSettings(folder);
        if (!server.served()) {
            out << "quorbel-makedb: " << folder << "/" << DeploymentFileName << " names no server\n";
            return 2;
        }
        try {
            BookFiles::CreateServedBook(server, ReadDeployment(folder).DatabasePassword);
        } catch (const DbError &e) {
            out << "quorbel-makedb: " << e.text() << '\n';
            return 1;
        }
        out << "created " << ServerConnectionString(server) << '\n';
        return 0;
    }
    QStringList report;
    const bool ok = BookFiles::EnsureProgramFiles(QString::fromLocal8Bit(argv[1]), report);
    for (const QString &line : report)
        out << line << '\n';
    return ok ? 0 : 1;
}
