/*
 * Reads a CSV file with libcsv and turns its rows into statement lines. readRows feeds the parser
 * one decoded line at a time, so each row records the line it starts on and its text as written,
 * even when a quoted field runs over several lines. ReadCsvRows hands back only the fields, for a
 * preview of the file. ReadCsvStatement first checks the mapping, skips the header rows and
 * refuses the first row whose date or amount cannot be read exactly. It then takes the closing
 * date and balance from the newest line. Progress runs from 0 to 50 while reading and from 50 to
 * 60 while converting.
 */
#include "CsvStatementReader.h"

#include "StatementBooking.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <csv.h>

namespace {

// Bank statements are small; anything larger is not one.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;
// libcsv's states (its source's ROW_NOT_BEGUN and FIELD_BEGUN): between
// rows, and inside a field.
constexpr int kRowNotBegun = 0;
constexpr int kFieldBegun = 2;

// A row can span several lines when a quoted field holds a line break: `line` is its first line
// and `text` joins all of them.
struct CsvRow
{
    int line = 0; // where the row starts
    QString text; // the row as the file wrote it
    QStringList fields;
};

// The user data given to the libcsv callbacks. `current` gathers fields until the row ends; a
// `maxRows` of 0 means there is no limit.
struct Rows
{
    QList<CsvRow> rows;
    CsvRow current;
    int maxRows = 0;
    bool full() const { return maxRows > 0 && rows.size() >= maxRows; }
};

// The bytes are read as UTF-8 because readRows encodes every decoded line as UTF-8 before parsing
// it.
void onField(void *field, size_t length, void *user)
{
    auto *r = static_cast<Rows *>(user);
    r->current.fields << QString::fromUtf8(static_cast<const char *>(field), static_cast<qsizetype>(length));
}

// A row past the limit is dropped, but its fields are still cleared so the next row starts empty.
// The row's line and text are reset by readRows when the next row begins, not here.
void onRow(int, void *user)
{
    auto *r = static_cast<Rows *>(user);
    if (!r->full())
        r->rows << r->current;
    r->current.fields.clear();
}

// Each line in UTF-8 when it reads as UTF-8, else in Latin-1: a file may mix
// them where lines were pasted together from two sources.
QString decodedLine(const QByteArray &bytes)
{
    // A fresh decoder for each line keeps an error in one line from affecting the next. A lone
    // byte 0xE9 is not valid UTF-8, so that line is read as Latin-1.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    return decoder.hasError() ? QString::fromLatin1(bytes) : text;
}

// Reads the rows line by line, so every row knows its line; false with the
// reason in `error`.
bool readRows(const QString &path, QChar delimiter, Rows &collected, QString &error, TReadControl *control)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read %1: %2").arg(name, file.errorString());
        return false;
    }
    // The size is checked before readAll, so a huge file is never loaded.
    if (file.size() > kMaxFileSize) {
        error = QStringLiteral("%1 is too large for a bank statement.").arg(name);
        return false;
    }
    // csv_set_delim takes one byte and the parser sees UTF-8, so a delimiter outside ASCII would
    // be several bytes and cannot be used.
    if (delimiter.unicode() > 0x7f || delimiter.isNull()) {
        error = QStringLiteral("The column separator must be a plain character.");
        return false;
    }
    QByteArray data = file.readAll();
    // The UTF-8 byte order mark is dropped so it does not become part of the first field.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);

    csv_parser parser;
    if (csv_init(&parser, 0) != 0) {
        error = QStringLiteral("The CSV reader could not start.");
        return false;
    }
    csv_set_delim(&parser, static_cast<unsigned char>(delimiter.unicode()));
    bool parsed = true;
    int lineNo = 0;
    qsizetype pos = 0;
    // The loop stops at a parse error, at the end of the data, or once `maxRows` rows are kept.
    while (parsed && pos < data.size() && !collected.full()) {
        // Checked every 2000 lines; reading fills 0 to 50, so half the bytes read reports 25.
        if (control && lineNo % 2000 == 0) {
            if (control->stopped()) {
                csv_free(&parser);
                error = ReadingStoppedText();
                return false;
            }
            control->report(static_cast<int>(pos * 50 / data.size()));
        }
        // A line ends at LF, at CR LF or at a CR alone.
        qsizetype end = pos;
        // `end` stops on the line's terminator; for CR LF it then moves onto the LF, so the pair
        // stays in one line.
        while (end < data.size() && data.at(end) != '\n' && data.at(end) != '\r')
            ++end;
        if (end < data.size() && data.at(end) == '\r' && end + 1 < data.size() && data.at(end + 1) == '\n')
            ++end;
        // For "a\r\nb", the first pass has end 1, then end 2 on the LF, and next 3, so the line is
        // "a\r\n". A last line with no terminator ends at the size of the data.
        const qsizetype next = std::min<qsizetype>(end + 1, data.size());
        ++lineNo;
        const QString text = decodedLine(data.mid(pos, next - pos));
        // Only when the parser is between rows does this line start a new row; otherwise it
        // continues a quoted field and its text is appended.
        if (parser.pstate == kRowNotBegun) {
            collected.current.line = lineNo;
            collected.current.text.clear();
        }
        collected.current.text += text;
        const QByteArray utf8 = text.toUtf8();
        // csv_parse returns the number of bytes it consumed; any shortfall means it stopped on an
        // error.
        parsed = csv_parse(&parser, utf8.constData(), static_cast<size_t>(utf8.size()), onField, onRow, &collected)
            == static_cast<size_t>(utf8.size());
        pos = next;
    }
    // libcsv would end a quoted field at the end of the file as if closed.
    if (parsed && !collected.full() && parser.pstate == kFieldBegun && parser.quoted) {
        error = RefusedLine(collected.current.line,
                            QStringLiteral("a quote opened here is never closed, so the file is damaged from this line "
                                           "on"),
                            collected.current.text.section(u'\n', 0, 0));
        csv_free(&parser);
        return false;
    }
    // csv_fini hands over a last row that has no terminator; it is skipped once enough rows are
    // kept.
    if (parsed && !collected.full())
        parsed = csv_fini(&parser, onField, onRow, &collected) == 0;
    if (!parsed)
        error = QStringLiteral("%1 cannot be read as CSV: %2")
                    .arg(name, QString::fromLatin1(csv_strerror(csv_error(&parser))));
    // The parser is freed on every path after csv_init succeeds.
    csv_free(&parser);
    return parsed;
}

// Columns are counted from 1; a column of 0 or past the row's end gives an empty text.
// simplified() trims the value and collapses inner whitespace.
QString cell(const QStringList &row, int column)
{
    return column > 0 && column <= row.size() ? row.at(column - 1).simplified() : QString();
}

} // namespace

// Without a control there is no progress and no stop. `rows` is replaced only on success.
bool ReadCsvRows(const QString &path, QChar delimiter, QList<QStringList> &rows, QString &error, int maxRows)
{
    Rows collected;
    collected.maxRows = maxRows;
    if (!readRows(path, delimiter, collected, error, nullptr))
        return false;
    rows.clear();
    for (const CsvRow &row : std::as_const(collected.rows))
        rows << row.fields;
    return true;
}

bool ReadCsvStatement(const QString &path, const TCsvMapping &mapping, TStatementFile &out, QString &error,
                      TReadControl *control)
{
    // A mapping that cannot read a file is refused before the file is opened.
    const QString problem = mapping.problem();
    if (!problem.isEmpty()) {
        error = problem;
        return false;
    }
    Rows collected;
    if (!readRows(path, mapping.Delimiter, collected, error, control))
        return false;

    TStatementFile file;
    // SkipRows counts CSV rows, not lines. When it covers every row, no lines are made and the "no
    // statement lines" error follows.
    for (qsizetype i = mapping.SkipRows; i < collected.rows.size(); ++i) {
        const CsvRow &row = collected.rows.at(i);
        // Rows whose fields are all empty or blank are skipped, wherever they stand.
        if (row.fields.join(QString()).trimmed().isEmpty())
            continue;
        // Converting fills 50 to 60: row 1000 of 4000 reports 52. The check is only made on
        // non-blank rows whose index is a multiple of 2000.
        if (control && i % 2000 == 0) {
            if (control->stopped()) {
                error = ReadingStoppedText();
                return false;
            }
            control->report(50 + static_cast<int>(i * 10 / collected.rows.size()));
        }
        // Sets the error from the row's line and text and returns false, so `return refuse(...)`
        // ends the read.
        auto refuse = [&](const QString &why) {
            error = RefusedLine(row.line, why, row.text);
            return false;
        };
        TStatementLine line;
        line.LineNo = row.line;
        const QString dateText = cell(row.fields, mapping.DateColumn);
        line.Date = QDate::fromString(dateText, mapping.DateFormat);
        // Qt reads some dates loosely ("926" as a year of yyyy): the day must
        // read back as the bank wrote it.
        if (!line.Date.isValid() || line.Date.toString(mapping.DateFormat) != dateText)
            return refuse(
                QStringLiteral("\"%1\" is not a date written %2").arg(StatementText(dateText), mapping.DateFormat));
        // A date that reads back exactly is still refused when IsBookableDay rejects it.
        if (!IsBookableDay(line.Date))
            return refuse(QStringLiteral("%1 lies outside the dates the program accepts for an entry")
                              .arg(line.Date.toString(Qt::ISODate)));
        // An empty cell counts as 0 cents; text that ReadStatementAmount cannot read refuses the
        // row with its reason.
        auto amountOf = [&](int column, qint64 &cents) {
            const QString text = cell(row.fields, column);
            cents = 0;
            QString why;
            if (!text.isEmpty() && !ReadStatementAmount(text, mapping.DecimalSeparator, true, cents, why))
                return refuse(why);
            return true;
        };
        qint64 cents = 0;
        if (mapping.AmountColumn > 0) {
            if (!amountOf(mapping.AmountColumn, cents))
                return false;
        } else {
            qint64 debit = 0;
            qint64 credit = 0;
            if (!amountOf(mapping.DebitColumn, debit) || !amountOf(mapping.CreditColumn, credit))
                return false;
            // Some banks write debits as negative numbers, some as positive.
            cents = credit - std::abs(debit);
            // The difference of two values, each within range, can still exceed MaxBookCents.
            if (std::abs(cents) > MaxBookCents)
                return refuse(QStringLiteral("the credit and debit together are more than the book holds to the "
                                             "cent"));
        }
        line.Amount = static_cast<double>(cents) / 100;
        line.Description = StatementText(cell(row.fields, mapping.DescriptionColumn));
        line.Payee = StatementText(cell(row.fields, mapping.PayeeColumn));
        line.Reference = StatementText(cell(row.fields, mapping.ReferenceColumn));
        // The balance is read only when the mapping names a column and the cell holds something;
        // otherwise the line keeps its default balance.
        if (mapping.BalanceColumn > 0 && !cell(row.fields, mapping.BalanceColumn).isEmpty()) {
            qint64 balance = 0;
            if (!amountOf(mapping.BalanceColumn, balance))
                return false;
            line.Balance = static_cast<double>(balance) / 100;
        }
        file.Lines << line;
    }
    if (file.Lines.isEmpty()) {
        error = QStringLiteral("%1 holds no statement lines after its header rows.").arg(QFileInfo(path).fileName());
        return false;
    }
    // The newest line's balance closes the statement, whichever way the file runs.
    const bool oldestFirst = file.Lines.first().Date <= file.Lines.last().Date;
    qsizetype latest = 0;
    for (qsizetype i = 1; i < file.Lines.size(); ++i) {
        const QDate date = file.Lines.at(i).Date;
        if (date > file.Lines.at(latest).Date || (date == file.Lines.at(latest).Date && oldestFirst))
            latest = i;
    }
    file.ClosingDate = file.Lines.at(latest).Date;
    // This can be the line's default balance when that line had no balance cell.
    file.ClosingBalance = file.Lines.at(latest).Balance;
    // `out` is set only on success.
    out = file;
    return true;
}
