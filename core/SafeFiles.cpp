#include "SafeFiles.h"

#include "Platform.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <filesystem>

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Writes through `write` into a temporary file and commits it only when the
// file holds exactly `expected` bytes on disk.
template <typename Writer>
bool writeChecked(const QString &path, qint64 expected, Writer &&write, QString *error, bool ownerOnly)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, file.errorString());
        return false;
    }
    // QSaveFile gives the new file the replaced one's permissions, or the
    // umask's.
    QString reason;
    if (ownerOnly && !MakeOpenFileOwnerOnly(file, &reason)) {
        setError(error, reason);
        file.cancelWriting();
        return false;
    }
    // QSaveFile::commit() does not check the last flush nor the sync, where
    // a full disk shows; both are checked here before the rename.
    if (!write(file) || !file.flush() || !SyncFileToDisk(file, &reason) || file.size() != expected) {
        if (reason.isEmpty())
            reason = QStringLiteral("Not all of it reached the disk.");
        setError(error, file.error() != QFileDevice::NoError ? file.errorString() : reason);
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        setError(error, file.errorString());
        return false;
    }
    return true;
}

} // namespace

bool WriteWholeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    return writeChecked(
        path, bytes.size(), [&](QSaveFile &file) { return file.write(bytes) == bytes.size(); }, error, false);
}

bool CopyWholeFile(const QString &source, const QString &target, QString *error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        setError(error, in.errorString());
        return false;
    }
    qint64 copied = 0;
    bool readFailed = false;
    const bool ok = writeChecked(
        target, in.size(),
        [&](QSaveFile &file) {
            QByteArray chunk;
            while (!(chunk = in.read(1 << 20)).isEmpty()) {
                if (file.write(chunk) != chunk.size())
                    return false;
                copied += chunk.size();
            }
            readFailed = in.error() != QFileDevice::NoError || copied != in.size();
            return !readFailed;
        },
        error, true);
    if (readFailed)
        setError(error, in.errorString());
    return ok;
}

bool SameFile(const QString &a, const QString &b)
{
    std::error_code ec;
    return std::filesystem::equivalent(QFile::encodeName(a).toStdString(), QFile::encodeName(b).toStdString(), ec)
        && !ec;
}
