/*
 * Reads exported spreadsheets and CSV files back into plain Qt values and judges each cell against
 * the value a grid or report holds. ReadXlsx runs a Python helper script named by
 * QUORBEL_XLSX_READER and builds a ReadSheet from the JSON it prints. ReadCsv hands the file's
 * bytes to libcsv, whose two callbacks collect fields and records. XlsxMismatch and CsvMismatch
 * return an empty string on a match and a readable difference otherwise, so callers can stop at
 * the first difference and print it.
 */
#include "ExportFiles.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <csv.h>

#include <cmath>

namespace {

// Only these four types count as numbers; any other type, unsigned or float included, falls to the
// text comparison.
bool isNumber(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// A relative tolerance of 1e-9 of a, but never below 1e-9 absolute. For example, a = 1e6 allows a
// difference of up to 0.001.
bool near(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(a));
}

// current gathers the fields of the record being parsed until endRecord moves it into records.
struct CsvRecords
{
    QList<QStringList> records;
    QStringList current;
};

// A libcsv field callback: the bytes are not NUL-terminated, so the given size bounds the UTF-8
// decode.
void endField(void *data, size_t size, void *context)
{
    auto *r = static_cast<CsvRecords *>(context);
    r->current << QString::fromUtf8(static_cast<const char *>(data), static_cast<qsizetype>(size));
}

// A libcsv record callback; its first argument, the character that ended the record, is not
// needed.
void endRecord(int, void *context)
{
    auto *r = static_cast<CsvRecords *>(context);
    r->records << r->current;
    r->current.clear();
}

} // namespace

ReadSheet ReadXlsx(const QString &file)
{
    ReadSheet sheet;
    QProcess reader;
    // openpyxl is Debian's package, for Debian's interpreter.
    reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(QUORBEL_XLSX_READER), file});
    // Waits at most 60 seconds. On a timeout or a non-zero exit the sheet holds only the helper's
    // standard error text.
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0) {
        sheet.error = QString::fromLocal8Bit(reader.readAllStandardError());
        return sheet;
    }
    // The helper prints one object with title, freeze, widths and rows; each cell carries v, t, f
    // and b.
    const QJsonObject doc = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    sheet.title = doc.value(QStringLiteral("title")).toString();
    sheet.freeze = doc.value(QStringLiteral("freeze")).toString();
    const QJsonObject widths = doc.value(QStringLiteral("widths")).toObject();
    for (auto it = widths.begin(); it != widths.end(); ++it)
        sheet.widths.insert(it.key(), it.value().toDouble());
    for (const QJsonValue &row : doc.value(QStringLiteral("rows")).toArray()) {
        QList<ReadCell> cells;
        for (const QJsonValue &c : row.toArray()) {
            const QJsonObject o = c.toObject();
            ReadCell cell;
            const QJsonValue v = o.value(QStringLiteral("v"));
            // A value that is an object holds an ISO date under "date". Numbers become doubles and
            // strings QStrings, and a null value leaves the cell value null.
            if (v.isObject())
                cell.value = QDate::fromString(v.toObject().value(QStringLiteral("date")).toString(), Qt::ISODate);
            else if (v.isDouble())
                cell.value = v.toDouble();
            else if (v.isString())
                cell.value = v.toString();
            cell.type = o.value(QStringLiteral("t")).toString();
            cell.format = o.value(QStringLiteral("f")).toString();
            cell.bold = o.value(QStringLiteral("b")).toBool();
            cells << cell;
        }
        sheet.rows << cells;
    }
    return sheet;
}

QList<QStringList> ReadCsv(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = f.readAll();
    // The three leading bytes are removed before parsing, so the first field does not carry them.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    csv_parser parser;
    // Strict parsing. csv_fini below ends the last field and record when the file has no final
    // line break.
    csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI);
    CsvRecords records;
    csv_parse(&parser, bytes.constData(), static_cast<size_t>(bytes.size()), endField, endRecord, &records);
    csv_fini(&parser, endField, endRecord, &records);
    csv_free(&parser);
    return records.records;
}

QString XlsxMismatch(const QVariant &expected, const ReadCell &cell)
{
    const auto differs = [&] {
        return QStringLiteral("expected %1, the sheet holds %2 (%3)")
            .arg(expected.toString(), cell.value.toString(), cell.type);
    };
    // An empty text is an empty cell.
    if (expected.isNull() || expected.metaType().id() == QMetaType::QByteArray
        || (expected.metaType().id() == QMetaType::QString && expected.toString().isEmpty()))
        return cell.value.isNull() ? QString() : differs();
    if (expected.metaType().id() == QMetaType::QDate)
        return cell.value.metaType().id() == QMetaType::QDate && cell.value.toDate() == expected.toDate() ? QString()
                                                                                                          : differs();
    if (isNumber(expected))
        return cell.type == u"n" && near(cell.value.toDouble(), expected.toDouble()) ? QString() : differs();
    return cell.type == u"s" && cell.value.toString() == expected.toString() ? QString() : differs();
}

QString CsvMismatch(const QVariant &expected, const QString &field)
{
    const auto differs = [&] {
        return QStringLiteral("expected %1, the file holds %2").arg(expected.toString(), field);
    };
    // Unlike the spreadsheet check, an empty QString falls through to the text case, where it also
    // expects an empty field.
    if (expected.isNull() || expected.metaType().id() == QMetaType::QByteArray)
        return field.isEmpty() ? QString() : differs();
    if (expected.metaType().id() == QMetaType::QDate)
        return field == expected.toDate().toString(Qt::ISODate) ? QString() : differs();
    if (isNumber(expected)) {
        bool ok = false;
        const double value = field.toDouble(&ok);
        // An absolute tolerance of 1e-6, enough for the two-decimal fields: "-5.00" reads as -5.
        return ok && std::fabs(value - expected.toDouble()) < 1e-6 ? QString() : differs();
    }
    const QString text = expected.toString();
    // Texts starting with =, +, -, @, a tab or a carriage return are expected behind an
    // apostrophe. For example, "-5 off" must appear as "'-5 off", while "Rent = 5" appears
    // unchanged.
    const bool guarded = !text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front());
    return field == (guarded ? u'\'' + text : text) ? QString() : differs();
}
