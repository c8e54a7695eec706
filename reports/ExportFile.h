#pragma once

#include <QFile>
#include <QString>

#include <memory>

// An export's file: written under a temporary name beside its target and
// renamed over the target only when complete, flushed and on disk, so a
// failed or cancelled export leaves an existing file as it was. A file of
// the books (a book, its settings, a staged restore, ...) is never a target.
class TExportFile
{
public:
    explicit TExportFile(const QString &target);
    ~TExportFile(); // removes the temporary file unless committed
    TExportFile(const TExportFile &) = delete;
    TExportFile &operator=(const TExportFile &) = delete;

    // Creates the temporary file; false with the reason when it cannot be made.
    bool open(QString &error);
    // Where the content goes until commit(): writers that open files by
    // name write here; others write to device().
    QString temporaryPath() const { return m_temporary; }
    QFile &device() { return *m_file; }

    // Puts the written content in place of the target.
    bool commit(QString &error);

private:
    QString m_target;
    QString m_temporary;
    std::unique_ptr<QFile> m_file;
    bool m_committed = false;
};

// The message for a file that could not be written.
QString ExportFileError(const QString &target, const QString &reason);
