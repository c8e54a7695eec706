/*
 * Writes an export under a temporary dot-prefixed name in the target's folder and puts it over the
 * target only in commit(). open() must come first: it refuses a file of the books and a folder,
 * then creates the temporary file and opens it for writing. commit() flushes it, syncs it,
 * restricts it to its owner and replaces the target. Until commit() succeeds, the destructor
 * deletes the temporary file, so an early return leaves the target as it was.
 */
#include "ExportFile.h"

#include "BookCopies.h"
#include "Platform.h"

#include <QFileInfo>
#include <QTemporaryFile>

QString ExportFileError(const QString &target, const QString &reason)
{
    // The reason goes on its own line after a CRLF, below the full path of the file.
    return QStringLiteral("Cannot write the file %1:\r\n%2").arg(target, reason);
}

TExportFile::TExportFile(const QString &target)
    : m_target(QFileInfo(target).absoluteFilePath())
{
}

TExportFile::~TExportFile()
{
    if (m_file)
        m_file->close();
    // After a successful commit the temporary name no longer exists. Removal therefore covers only
    // an export that was opened and never committed.
    if (!m_committed && !m_temporary.isEmpty())
        QFile::remove(m_temporary);
}

bool TExportFile::open(QString &error)
{
    if (IsFileOfTheBooks(m_target)) {
        error = ExportFileError(m_target, QStringLiteral("It is a file of the books; choose another name."));
        return false;
    }
    const QFileInfo target(m_target);
    if (target.isDir()) {
        error = ExportFileError(m_target, QStringLiteral("It is a folder."));
        return false;
    }
    // The pattern keeps the temporary file in the target's folder, for example .report.xlsx
    // followed by six random characters, so the final replace stays within one folder.
    QTemporaryFile temporary(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                             + QStringLiteral(".XXXXXX"));
    // With auto-removal off, the file survives this QTemporaryFile going out of scope; from here
    // on the destructor owns its removal.
    temporary.setAutoRemove(false);
    if (!temporary.open()) {
        error = ExportFileError(m_target, temporary.errorString());
        return false;
    }
    m_temporary = temporary.fileName();
    temporary.close();
    m_file = std::make_unique<QFile>(m_temporary);
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = ExportFileError(m_target, m_file->errorString());
        return false;
    }
    return true;
}

bool TExportFile::commit(QString &error)
{
    if (!m_file) {
        error = ExportFileError(m_target, QStringLiteral("The file was not opened."));
        return false;
    }
    // A writer that opened the file by name has written past this handle;
    // reopening reaches its content for the sync.
    const bool written = m_file->flush() && m_file->error() == QFileDevice::NoError;
    m_file->close();
    if (!written) {
        error = ExportFileError(m_target, m_file->errorString());
        return false;
    }
    // An export holds the books' figures: it is its owner's only, as the
    // books are, also where the file it replaces was open to others.
    QFile onDisk(m_temporary);
    QString reason;
    if (!onDisk.open(QIODevice::ReadWrite) || !SyncFileToDisk(onDisk, &reason)
        || !MakeOpenFileOwnerOnly(onDisk, &reason)) {
        error = ExportFileError(m_target, onDisk.error() != QFileDevice::NoError ? onDisk.errorString() : reason);
        return false;
    }
    onDisk.close();
    if (!ReplaceFile(m_temporary, m_target, &reason)) {
        error = ExportFileError(m_target, reason);
        return false;
    }
    m_committed = true;
    return true;
}
