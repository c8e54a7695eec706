// The maintenance tool the program starts at exit: once the program has
// ended it sweeps the books in the current folder, so old record versions
// do not slow a large book down. It holds the single-instance lock while it
// works, so the program cannot open the books meanwhile.
// Usage: VST_Maintain.exe <program file name>

#include "Db.h"
#include "Deployment.h"
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::unique_ptr<QLockFile> lock;
    QString error;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const InstanceLock state = TakeSingleInstanceLock(lock, error);
        if (state == InstanceLock::Taken)
            break;
        if (state == InstanceLock::Failed || waited.elapsed() > 120000)
            return 1;
        QThread::msleep(500);
    }
    const QString folder = QDir::currentPath();
    const QString password = ReadDeployment(folder).DatabasePassword;
    int result = 0;
    for (const QString &name : {QStringLiteral("Database.FDB"), QStringLiteral("Demo/Database.FDB")}) {
        const QString path = folder + u'/' + name;
        if (!QFile::exists(path))
            continue;
        try {
            DbConnection::sweepDatabase(path, QStringLiteral("SYSDBA"), password);
        } catch (const DbError &) {
            result = 1;
        }
    }
    return result;
}
