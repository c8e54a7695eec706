#pragma once

#include <QFile>
#include <QString>

#include <memory>

// An export's file: written under a temporary name beside its target and
// renamed over the target only when complete, flushed and on disk, so a
// failed or cancelled export leaves an existing file as it was. A file of
// the books (a book, its settings, a staged restore, ...) is never a target.
// The file is readable by its owner only.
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

// Gathers text and writes it to the file a large piece at a time; after a
// failed write it writes nothing more and says so from then on.
class TChunkedWriter
{
public:
    explicit TChunkedWriter(QFile &file)
        : m_file(file)
    {
    }

    void append(const QByteArray &bytes)
    {
        m_buffer += bytes;
        if (m_buffer.size() >= kChunk)
            flush();
    }

    bool flush()
    {
        if (m_ok && !m_buffer.isEmpty())
            m_ok = m_file.write(m_buffer) == m_buffer.size();
        m_buffer.clear();
        return m_ok;
    }

private:
    static constexpr qsizetype kChunk = 1 << 20;
    QFile &m_file;
    QByteArray m_buffer;
    bool m_ok = true;
};

// The message for a file that could not be written.
QString ExportFileError(const QString &target, const QString &reason);
