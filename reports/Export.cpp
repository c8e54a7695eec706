/*
 * Writes a report table to an XLSX or a CSV file. ExportTable goes through writeTable, which opens
 * a TExportFile and lets XlsxWriter fill its temporary path or writeCsv fill its device. It
 * commits the file only when writing succeeded. Both writers lay out the title lines first, then a
 * captions row, then the table's rows fetched one at a time through row(r). In the spreadsheet,
 * rows of any kind but Data are bold. Text that a spreadsheet would take as a formula is kept as
 * text in both formats.
 */
#include "Export.h"

#include "ExportFile.h"
#include "Log.h"
#include "ValueKinds.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <csv.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>

namespace {

// Column widths in characters, applied after two characters of padding are added to the widest
// cell.
constexpr int kMinWidth = 6;
constexpr int kMaxWidth = 60;

bool isReal(const QVariant &v)
{
    return v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float;
}

bool isDate(const QVariant &v)
{
    return v.metaType().id() == QMetaType::QDate || v.metaType().id() == QMetaType::QDateTime;
}

// Blobs (icons) have no place in a table of values.
bool isBlank(const QVariant &v)
{
    return v.isNull() || v.metaType().id() == QMetaType::QByteArray;
}

QString textOf(const QVariant &v)
{
    return v.toString();
}

// What the cell shows, for sizing its column.
int shownWidth(const QVariant &v, const TExportColumn *column)
{
    if (isBlank(v))
        return 0;
    // Widths follow what the cell shows: 10 for a date, 16 for a date-time, the digits of an
    // integer, and a real with two decimals plus the column's suffix, so 1234.5 with suffix " %"
    // gives 7 + 2 = 9.
    if (isDate(v))
        return v.metaType().id() == QMetaType::QDate ? 10 : 16;
    if (IsIntegerValue(v))
        return static_cast<int>(QString::number(v.toLongLong()).size());
    if (isReal(v))
        return static_cast<int>(QLocale::c().toString(v.toDouble(), 'f', 2).size())
            + (column ? static_cast<int>(column->suffix.size()) : 0);
    // Multi-line text is as wide as its longest line.
    int widest = 0;
    for (const QString &line : textOf(v).split(u'\n'))
        widest = std::max(widest, static_cast<int>(line.size()));
    return widest;
}

QList<int> columnWidths(const TExportTable &t)
{
    QList<int> widths;
    for (const TExportColumn &c : t.columns)
        widths << static_cast<int>(c.caption.size());
    for (qsizetype r = 0; r < t.rowCount; ++r) {
        const TExportRow row = t.row(r);
        // Heading rows are left out of sizing, so a long heading does not widen its column.
        if (row.kind == TExportRowKind::Heading)
            continue;
        // Cells past the last column have no width to raise.
        for (qsizetype c = 0; c < row.cells.size() && c < widths.size(); ++c)
            widths[c] = std::max(widths[c], shownWidth(row.cells[c], &t.columns[c]));
    }
    // A caption of 4 and a widest cell of 10 give 12; a cell of 100 gives 60; a caption of 2 with
    // empty cells gives 6.
    for (int &w : widths)
        w = std::clamp(w + 2, kMinWidth, kMaxWidth);
    return widths;
}

QByteArray sheetName(const QString &name)
{
    QString s;
    // Drops the characters a sheet name may not hold and control characters, then leading and
    // trailing apostrophes, then cuts to the library's limit; if nothing is left, the name is
    // Sheet1.
    for (QChar c : name)
        if (!QStringLiteral("[]:*?/\\").contains(c) && c.unicode() >= 0x20)
            s += c;
    while (s.startsWith(u'\'') || s.endsWith(u'\''))
        s = s.startsWith(u'\'') ? s.mid(1) : s.chopped(1);
    s = s.trimmed().left(LXW_SHEETNAME_MAX);
    return (s.isEmpty() ? QStringLiteral("Sheet1") : s).toUtf8();
}

// Number formats for a suffix written after the number, quoted.
QByteArray numberFormat(const char *base, const QString &suffix)
{
    QByteArray f(base);
    if (!suffix.isEmpty()) {
        QString quoted = suffix;
        quoted.replace(u'"', QStringLiteral("\"\""));
        // The suffix is quoted with inner quotes doubled: % gives #,##0.00"%".
        f += '"' + quoted.toUtf8() + '"';
    }
    return f;
}

class XlsxWriter
{
public:
    XlsxWriter(const TExportTable &table, const QString &path)
        : m_table(table)
    {
        lxw_workbook_options options{};
        // In constant-memory mode each row goes to disk as it is left, so rows must be written in
        // increasing order, which write does; m_tmpdir keeps the temp folder's path alive for the
        // workbook.
        options.constant_memory = LXW_TRUE;
        m_tmpdir = QFile::encodeName(QDir::tempPath());
        options.tmpdir = m_tmpdir.data();
        m_workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        // Without a workbook nothing more is set up; write reports it.
        if (!m_workbook)
            return;
        m_sheet = workbook_add_worksheet(m_workbook, sheetName(table.name).constData());
        m_bold = workbook_add_format(m_workbook);
        format_set_bold(m_bold);
        m_date = workbook_add_format(m_workbook);
        format_set_num_format_index(m_date, 14); // the reader's short date
        m_dateTime = workbook_add_format(m_workbook);
        format_set_num_format(m_dateTime, "yyyy-mm-dd hh:mm");
        m_integer = workbook_add_format(m_workbook);
        format_set_num_format(m_integer, "0");
        m_text = workbook_add_format(m_workbook);
        format_set_num_format_index(m_text, 49); // "@": what is typed stays text
        // Each column gets a plain and a bold two-decimal format with its suffix, indexed like the
        // columns.
        for (const TExportColumn &c : table.columns) {
            lxw_format *f = workbook_add_format(m_workbook);
            format_set_num_format(f, numberFormat("#,##0.00", c.suffix).constData());
            m_numbers << f;
            lxw_format *bold = workbook_add_format(m_workbook);
            format_set_num_format(bold, numberFormat("#,##0.00", c.suffix).constData());
            format_set_bold(bold);
            m_boldNumbers << bold;
        }
    }

    bool write(QString &error)
    {
        if (!m_workbook || !m_sheet) {
            error = QStringLiteral("The spreadsheet could not be started.");
            // A workbook without a sheet is still closed before failing.
            if (m_workbook)
                workbook_close(m_workbook);
            return false;
        }
        // Rows needed: the title lines, one captions row and the data rows, checked before
        // anything is written.
        const qsizetype total = m_table.titleLines.size() + 1 + m_table.rowCount;
        if (total > LXW_ROW_MAX) {
            workbook_close(m_workbook);
            error = QStringLiteral(
                        "A spreadsheet holds at most %1 rows and this export has %2; export it to CSV "
                        "instead.")
                        .arg(QLocale().toString(LXW_ROW_MAX), QLocale().toString(total));
            return false;
        }

        const QList<int> widths = columnWidths(m_table);
        for (int c = 0; c < widths.size(); ++c)
            check(worksheet_set_column(m_sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), widths[c],
                                       nullptr));
        const auto captionsRow = static_cast<lxw_row_t>(m_table.titleLines.size());
        // The panes freeze below the captions row, so titles and captions stay in view.
        worksheet_freeze_panes(m_sheet, captionsRow + 1, 0);

        lxw_row_t row = 0;
        for (const QString &line : m_table.titleLines)
            writeText(row++, 0, line, m_bold);
        for (qsizetype c = 0; c < m_table.columns.size(); ++c)
            writeText(row, static_cast<lxw_col_t>(c), m_table.columns[c].caption, m_bold);
        ++row;
        // Writing stops at the first row after an error, so the error reported is the first one
        // met.
        for (qsizetype r = 0; r < m_table.rowCount && m_error == LXW_NO_ERROR; ++r, ++row) {
            const TExportRow data = m_table.row(r);
            const bool bold = data.kind != TExportRowKind::Data;
            for (qsizetype c = 0; c < data.cells.size(); ++c)
                writeCell(row, c, data.cells[c], bold);
        }

        // Close is always called; its error is reported only when nothing failed before.
        const lxw_error closed = workbook_close(m_workbook);
        if (m_error == LXW_NO_ERROR && closed != LXW_NO_ERROR)
            m_error = closed;
        if (m_error != LXW_NO_ERROR) {
            error = QString::fromUtf8(lxw_strerror(m_error));
            return false;
        }
        return true;
    }

private:
    void check(lxw_error e)
    {
        // Keeps the first error; later ones are ignored.
        if (m_error == LXW_NO_ERROR && e != LXW_NO_ERROR)
            m_error = e;
    }

    void writeText(lxw_row_t row, lxw_col_t col, const QString &text, lxw_format *format)
    {
        // Formula-like text gets the text format, except where the bold format is passed, which it
        // keeps.
        if (ExportTextLooksLikeFormula(text) && format != m_bold)
            format = m_text;
        check(worksheet_write_string(m_sheet, row, col, text.toUtf8().constData(), format));
    }

    void writeCell(lxw_row_t row, qsizetype c, const QVariant &v, bool bold)
    {
        const auto col = static_cast<lxw_col_t>(c);
        // Blank cells, nulls and blobs, are not written at all.
        if (isBlank(v))
            return;
        if (isDate(v)) {
            // A date is written as midnight of that day with the short date format; seconds are
            // whole, so milliseconds are dropped.
            const QDateTime at = v.metaType().id() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0))
                                                                       : v.toDateTime();
            lxw_datetime dt{at.date().year(), at.date().month(),  at.date().day(),
                            at.time().hour(), at.time().minute(), static_cast<double>(at.time().second())};
            check(worksheet_write_datetime(m_sheet, row, col, &dt,
                                           v.metaType().id() == QMetaType::QDate ? m_date : m_dateTime));
        } else if (IsIntegerValue(v)) {
            check(worksheet_write_number(m_sheet, row, col, v.toDouble(), m_integer));
        } else if (isReal(v)) {
            const double value = v.toDouble();
            // NaN and infinities leave the cell empty.
            if (!std::isfinite(value))
                return;
            // A cell beyond the known columns gets the default format.
            const bool known = c < m_numbers.size();
            check(worksheet_write_number(m_sheet, row, col, value,
                                         known ? (bold ? m_boldNumbers[c] : m_numbers[c]) : nullptr));
        } else {
            writeText(row, col, textOf(v), bold ? m_bold : nullptr);
        }
    }

    const TExportTable &m_table;
    QByteArray m_tmpdir;
    lxw_workbook *m_workbook = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_bold = nullptr;
    lxw_format *m_date = nullptr;
    lxw_format *m_dateTime = nullptr;
    lxw_format *m_integer = nullptr;
    lxw_format *m_text = nullptr;
    QList<lxw_format *> m_numbers;
    QList<lxw_format *> m_boldNumbers;
    lxw_error m_error = LXW_NO_ERROR;
};

// Numbers in the C locale: whole cents with two decimals, anything finer
// as it is.
QByteArray csvNumber(double value)
{
    // 12.3 rounds to itself and gives "12.30"; 0.125 differs from its rounding 0.13 by 0.005 and
    // is written "0.125".
    const double cents = std::round(value * 100) / 100;
    if (std::fabs(value - cents) < 1e-9)
        return QByteArray::number(cents, 'f', 2);
    return QByteArray::number(value, 'g', 15);
}

QByteArray csvText(const QString &text)
{
    // Formula-like text is prefixed with an apostrophe, so =SUM(A1) is written '=SUM(A1).
    const QByteArray utf8 = (ExportTextLooksLikeFormula(text) ? u'\'' + text : text).toUtf8();
    // The buffer holds the worst case: every byte a doubled quote, plus the two enclosing quotes.
    // The result is cut to the length csv_write reports.
    QByteArray out(utf8.size() * 2 + 2, Qt::Uninitialized);
    const size_t written = csv_write(out.data(), static_cast<size_t>(out.size()), utf8.constData(),
                                     static_cast<size_t>(utf8.size()));
    out.truncate(static_cast<qsizetype>(written));
    return out;
}

QByteArray csvCell(const QVariant &v)
{
    if (isBlank(v))
        return {};
    // Dates and date-times are written in ISO form, whatever the user's locale.
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
    if (IsIntegerValue(v))
        return QByteArray::number(v.toLongLong());
    // Non-finite reals give an empty field.
    if (isReal(v))
        return std::isfinite(v.toDouble()) ? csvNumber(v.toDouble()) : QByteArray();
    return csvText(textOf(v));
}

class CsvWriter
{
public:
    explicit CsvWriter(QFile &file)
        : m_out(file)
    {
        // Spreadsheets read the file as UTF-8 by this mark.
        m_out.append("\xEF\xBB\xBF");
    }

    void line(const QList<QByteArray> &cells)
    {
        QByteArray text;
        // Fields are joined by commas and each line ends in CRLF.
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i)
                text += ',';
            text += cells[i];
        }
        text += "\r\n";
        m_out.append(text);
    }

    bool flush() { return m_out.flush(); }

private:
    TChunkedWriter m_out;
};

bool writeCsv(const TExportTable &t, QFile &file)
{
    CsvWriter out(file);
    // Each title line is a row of a single field.
    for (const QString &line : t.titleLines)
        out.line({csvText(line)});
    QList<QByteArray> captions;
    for (const TExportColumn &c : t.columns)
        captions << csvText(c.caption);
    out.line(captions);
    for (qsizetype r = 0; r < t.rowCount; ++r) {
        const TExportRow row = t.row(r);
        QList<QByteArray> cells;
        for (const QVariant &v : row.cells)
            cells << csvCell(v);
        out.line(cells);
    }
    return out.flush();
}

} // namespace

bool ExportTextLooksLikeFormula(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    // True for text starting with =, +, -, @, a tab or a carriage return; "-5" as text counts, so
    // it gets an apostrophe in CSV.
    return first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r';
}

bool ExportFormatOfFile(const QString &fileName, TExportFormat &format)
{
    // The suffix is compared in lower case, so Report.XLSX is Xlsx; any other suffix returns false
    // and leaves format unchanged.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == u"xlsx")
        format = TExportFormat::Xlsx;
    else if (suffix == u"csv")
        format = TExportFormat::Csv;
    else
        return false;
    return true;
}

QString ExportExtension(TExportFormat format)
{
    return format == TExportFormat::Xlsx ? QStringLiteral("xlsx") : QStringLiteral("csv");
}

namespace {

bool writeTable(const TExportTable &table, TExportFormat format, const QString &fileName, QString &error)
{
    // The export goes through TExportFile: XLSX to its temporary path, CSV to its device, and
    // commit runs only after writing succeeded.
    TExportFile file(fileName);
    if (!file.open(error))
        return false;
    if (format == TExportFormat::Xlsx) {
        QString reason;
        if (!XlsxWriter(table, file.temporaryPath()).write(reason)) {
            // Writer errors are wrapped with the file name by ExportFileError.
            error = ExportFileError(fileName, reason);
            return false;
        }
    } else if (!writeCsv(table, file.device())) {
        error = ExportFileError(fileName, file.device().errorString());
        return false;
    }
    return file.commit(error);
}

} // namespace

bool ExportTable(const TExportTable &table, TExportFormat format, const QString &fileName, QString &error)
{
    if (writeTable(table, format, fileName, error))
        return true;
    // Every failure, whatever the step, is logged with the file name before the caller gets false.
    qCWarning(lcReports).noquote() << "The export" << fileName << "was not written:" << error;
    return false;
}
