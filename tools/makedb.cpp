// Creates the files a program folder needs, leaving existing ones alone.
// Usage: quorbel-makedb <program folder>

#include "BookFiles.h"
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
    if (argc != 2) {
        out << "usage: quorbel-makedb <program folder>\n";
        return 2;
    }
    QStringList report;
    const bool ok = BookFiles::EnsureProgramFiles(QString::fromLocal8Bit(argv[1]), report);
    for (const QString &line : report)
        out << line << '\n';
    return ok ? 0 : 1;
}
