/*
 * Spools report rows into a temporary file and reads them back on demand. append() encodes each
 * row into a byte buffer and writes the buffer out once it passes a size, finish() writes what is
 * left, and row() decodes the whole block holding a wanted row into a cache. A row is stored as
 * its column count followed by one tagged value per column, in the host's byte order, since only
 * this object reads the file back. open() must come first, and rows can be read only after
 * finish() has followed the last append().
 */
#include "RowSpool.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QTime>

#include <cstring>

namespace {

// Rows are indexed in blocks of this many, so reading one row back decodes at most 256 rows.
constexpr qsizetype kBlockRows = 256;
// append() writes to the file only once the buffer holds at least this many bytes (1 MiB).
constexpr qsizetype kFlushBytes = 1 << 20;
// Repeated values are found by their text, or by the data a blob shares;
// past these many the rest are written in full.
constexpr qsizetype kSharedTexts = 4096;
constexpr qsizetype kSharedBytes = 1024;

// One byte before each value tells readBlock() how to decode what follows; Shared is followed by
// an index into m_shared instead of the value.
enum Tag : char { Null, Bool, Int, Long, Double, Date, Time, DateTime, Text, Bytes, Shared };

// Appends the value's raw bytes in host byte order; take() reads them back the same way and moves
// the pointer past them.
template <typename T>
void put(QByteArray &out, T value)
{
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}

template <typename T>
T take(const char *&p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    p += sizeof value;
    return value;
}

} // namespace

bool RowSpool::open(QString &error)
{
    m_file.setFileTemplate(QDir::tempPath() + QStringLiteral("/quorbel-report-XXXXXX"));
    if (m_file.open())
        return true;
    error = QStringLiteral("Cannot write the temporary file \"%1\": %2")
                .arg(m_file.fileTemplate(), m_file.errorString());
    return false;
}

void RowSpool::write(const QVariant &value)
{
    // A null of any type is stored as the tag alone and comes back as an invalid QVariant, so its
    // type is not kept.
    if (value.isNull()) {
        m_buffer.append(Null);
        return;
    }
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        m_buffer.append(Bool);
        m_buffer.append(value.toBool() ? '\1' : '\0');
        return;
    // Short and UShort come back as int; UInt does not fit a signed 32-bit value, so it goes with
    // LongLong and comes back as qint64.
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
        m_buffer.append(Int);
        put<qint32>(m_buffer, value.toInt());
        return;
    case QMetaType::LongLong:
    case QMetaType::UInt:
        m_buffer.append(Long);
        put<qint64>(m_buffer, value.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        m_buffer.append(Double);
        put<double>(m_buffer, value.toDouble());
        return;
    // Dates are stored as Julian day numbers and times as milliseconds since midnight; a date-time
    // keeps only those two parts.
    case QMetaType::QDate:
        m_buffer.append(Date);
        put<qint64>(m_buffer, value.toDate().toJulianDay());
        return;
    case QMetaType::QTime:
        m_buffer.append(Time);
        put<qint32>(m_buffer, value.toTime().msecsSinceStartOfDay());
        return;
    case QMetaType::QDateTime: {
        const QDateTime at = value.toDateTime();
        m_buffer.append(DateTime);
        put<qint64>(m_buffer, at.date().toJulianDay());
        put<qint32>(m_buffer, at.time().msecsSinceStartOfDay());
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // Byte arrays copied from one implicitly shared buffer have the same constData() pointer,
        // so a repeated blob is found without comparing bytes; equal bytes in separate buffers are
        // written in full each time.
        auto known = m_sharedBytes.constFind(bytes.constData());
        if (known == m_sharedBytes.constEnd() && m_sharedBytes.size() < kSharedBytes) {
            known = m_sharedBytes.insert(bytes.constData(), static_cast<quint32>(m_shared.size()));
            m_shared.push_back(value); // keeps the data, and so its address, alive
        }
        if (known != m_sharedBytes.constEnd()) {
            m_buffer.append(Shared);
            put<quint32>(m_buffer, *known);
            return;
        }
        m_buffer.append(Bytes);
        put<quint32>(m_buffer, static_cast<quint32>(bytes.size()));
        m_buffer.append(bytes);
        return;
    }
    // Every other type, QString included, is written as its toString() text and comes back as a
    // QString. A category name repeated in 10,000 rows costs one copy plus 10,000 five-byte
    // references.
    default: {
        const QString text = value.toString();
        auto known = m_sharedTexts.constFind(text);
        if (known == m_sharedTexts.constEnd() && m_sharedTexts.size() < kSharedTexts) {
            known = m_sharedTexts.insert(text, static_cast<quint32>(m_shared.size()));
            m_shared.push_back(text);
        }
        if (known != m_sharedTexts.constEnd()) {
            m_buffer.append(Shared);
            put<quint32>(m_buffer, *known);
            return;
        }
        const QByteArray utf8 = text.toUtf8();
        m_buffer.append(Text);
        put<quint32>(m_buffer, static_cast<quint32>(utf8.size()));
        m_buffer.append(utf8);
        return;
    }
    }
}

bool RowSpool::append(const RowSet &rows, QString &error)
{
    for (const QVector<QVariant> &row : rows.rows) {
        // Every kBlockRows-th row starts a block, e.g. rows 0, 256 and 512. Its file offset is
        // what is already written plus what is buffered ahead of it, because the buffer always
        // goes to the file in order.
        if (m_count % kBlockRows == 0)
            m_blocks.push_back(m_written + m_buffer.size());
        put<quint32>(m_buffer, static_cast<quint32>(row.size()));
        for (const QVariant &value : row)
            write(value);
        ++m_count;
    }
    if (m_buffer.size() < kFlushBytes)
        return true;
    return finish(error);
}

bool RowSpool::finish(QString &error)
{
    if (m_buffer.isEmpty())
        return true;
    // A short write counts as a failure, and m_written and the buffer are then left as they were.
    if (m_file.write(m_buffer) != m_buffer.size()) {
        error = QStringLiteral("Cannot write the temporary file \"%1\": %2")
                    .arg(m_file.fileName(), m_file.errorString());
        return false;
    }
    m_written += m_buffer.size();
    m_buffer.clear();
    return true;
}

const QVector<QVariant> &RowSpool::row(qsizetype index)
{
    // E.g. row 600 is at position 88 of block 2. Rows of the same block are served from the cache
    // without decoding anything.
    const qsizetype block = index / kBlockRows;
    if (block != m_cachedBlock)
        readBlock(block);
    return m_cache[static_cast<size_t>(index % kBlockRows)];
}

void RowSpool::readBlock(qsizetype block)
{
    const qint64 start = m_blocks[static_cast<size_t>(block)];
    // A block ends where the next begins, and the last one ends at m_written, so rows still in the
    // buffer belong to no readable block.
    const qint64 end = block + 1 < static_cast<qsizetype>(m_blocks.size()) ? m_blocks[static_cast<size_t>(block) + 1]
                                                                           : m_written;
    QByteArray data;
    if (m_file.seek(start))
        data = m_file.read(end - start);
    if (data.size() != end - start)
        throw DbError(
            QStringLiteral("Cannot read the temporary file \"%1\": %2").arg(m_file.fileName(), m_file.errorString()));

    // The cache is marked empty before it is rebuilt, so a decode interrupted by an exception does
    // not leave a half-filled block taken as cached.
    m_cachedBlock = -1;
    m_cache.clear();
    const char *p = data.constData();
    const char *const stop = p + data.size();
    while (p < stop) {
        const auto columns = take<quint32>(p);
        QVector<QVariant> row;
        row.reserve(columns);
        for (quint32 c = 0; c < columns; ++c) {
            switch (*p++) {
            case Null:
                row.append(QVariant());
                break;
            case Bool:
                row.append(*p++ != '\0');
                break;
            case Int:
                row.append(take<qint32>(p));
                break;
            case Long:
                row.append(take<qint64>(p));
                break;
            case Double:
                row.append(take<double>(p));
                break;
            case Date:
                row.append(QDate::fromJulianDay(take<qint64>(p)));
                break;
            case Time:
                row.append(QTime::fromMSecsSinceStartOfDay(take<qint32>(p)));
                break;
            case DateTime: {
                const QDate day = QDate::fromJulianDay(take<qint64>(p));
                row.append(QDateTime(day, QTime::fromMSecsSinceStartOfDay(take<qint32>(p))));
                break;
            }
            case Text: {
                const auto size = take<quint32>(p);
                row.append(QString::fromUtf8(p, size));
                p += size;
                break;
            }
            case Bytes: {
                const auto size = take<quint32>(p);
                row.append(QByteArray(p, size));
                p += size;
                break;
            }
            default:
                // Shared refers back to the stored QVariant, which is a QString for texts and the
                // original byte array for blobs.
                row.append(m_shared[take<quint32>(p)]);
                break;
            }
        }
        m_cache.push_back(std::move(row));
    }
    m_cachedBlock = block;
}
