#include "SingleInstance.h"

#include "Platform.h"

#include <QDir>

InstanceLock TakeSingleInstanceLock(std::unique_ptr<QLockFile> &lock, QString &error)
{
    QString folder = PrivateRuntimeFolder();
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QDir().mkpath(folder);
    lock = std::make_unique<QLockFile>(folder + u'/' + SingleInstanceName + QStringLiteral(".lock"));
    // A lock left by a crashed copy is stale at once: its process is gone.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return InstanceLock::Taken;
    if (lock->error() == QLockFile::LockFailedError)
        return InstanceLock::AlreadyRunning;
    error = QStringLiteral("Cannot create the lock file in %1.").arg(QDir::toNativeSeparators(folder));
    return InstanceLock::Failed;
}
