#pragma once

#include <QByteArray>
#include <QString>

// File writes that never leave a half-written file in place of a good one:
// the new content goes to a temporary file beside the target, every write,
// the flush and the sync to disk are checked, and only then is it renamed
// over the target. On failure the target is untouched and `error` (when
// given) says why. What CopyWholeFile copies is a book or its backup: the
// copy is its owner's only, whatever the umask and the replaced file allowed.
bool WriteWholeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);
bool CopyWholeFile(const QString &source, const QString &target, QString *error = nullptr);

// True when both paths name one existing file, also through links.
bool SameFile(const QString &a, const QString &b);
