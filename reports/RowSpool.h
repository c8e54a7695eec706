#pragma once

#include "Db.h"

#include <QHash>
#include <QTemporaryFile>
#include <QVariant>
#include <QVector>

#include <vector>

// The rows of a long dataset kept in a temporary file instead of memory:
// appended a window at a time as they are read, read back a block at a time
// as a page needs them. A value that repeats (a category's name, a type's
// icon) is written once and referred to after that.
class RowSpool
{
public:
    // False, with the reason, when no temporary file can be made.
    bool open(QString &error);
    // False, with the reason, when the file cannot be written.
    bool append(const RowSet &rows, QString &error);
    // Writes what is still buffered; rows are read back after this.
    bool finish(QString &error);

    qsizetype count() const { return m_count; }
    // Row `index` (0 to count() - 1), its block read back from the file
    // when it is not the one last read. Throws DbError when the file cannot
    // be read.
    const QVector<QVariant> &row(qsizetype index);

private:
    void write(const QVariant &value);
    void readBlock(qsizetype block);

    QTemporaryFile m_file;
    QByteArray m_buffer;
    qint64 m_written = 0;
    qsizetype m_count = 0;
    std::vector<qint64> m_blocks; // where each block of rows starts in the file

    // Values written once and referred to by their number.
    std::vector<QVariant> m_shared;
    QHash<QString, quint32> m_sharedTexts;
    QHash<const char *, quint32> m_sharedBytes; // by the data they share

    qsizetype m_cachedBlock = -1;
    std::vector<QVector<QVariant>> m_cache;
};
