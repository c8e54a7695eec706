#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// One running copy per user: a lock file named after the program's
// single-instance name in the per-user runtime folder.
inline const QString SingleInstanceName = QStringLiteral("7EACD0B0-23E1-54D0-A1E8-57467B5A2B6B");

enum class InstanceLock { Taken, AlreadyRunning, Failed };
InstanceLock TakeSingleInstanceLock(std::unique_ptr<QLockFile> &lock, QString &error);
