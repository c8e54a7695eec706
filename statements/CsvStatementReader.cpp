#include "CsvStatementReader.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <csv.h>

#include <cmath>

namespace {

// Bank statements are small; anything larger is not one.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

struct Rows
{
    QList<QStringList> rows;
    QStringList current;
    int maxRows = 0;
    bool full() const { return maxRows > 0 && rows.size() >= maxRows; }
};

void onField(void *field, size_t length, void *user)
{
    auto *r = static_cast<Rows *>(user);
    r->current << QString::fromUtf8(static_cast<const char *>(field), static_cast<qsizetype>(length));
}

void onRow(int, void *user)
{
    auto *r = static_cast<Rows *>(user);
    if (!r->full())
        r->rows << r->current;
    r->current.clear();
}

// UTF-8 as most banks write it, with or without its mark; anything else is
// taken as Latin-1 and handed to libcsv as UTF-8.
QByteArray asUtf8(const QByteArray &raw)
{
    QByteArray data = raw.startsWith("\xEF\xBB\xBF") ? raw.mid(3) : raw;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder(data);
    if (!decoder.hasError())
        return decoded.toUtf8();
    return QString::fromLatin1(data).toUtf8();
}

QString cell(const QStringList &row, int column)
{
    return column > 0 && column <= row.size() ? row.at(column - 1).simplified() : QString();
}

} // namespace

bool ReadCsvRows(const QString &path, QChar delimiter, QList<QStringList> &rows, QString &error, int maxRows)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read %1: %2").arg(name, file.errorString());
        return false;
    }
    if (file.size() > kMaxFileSize) {
        error = QStringLiteral("%1 is too large for a bank statement.").arg(name);
        return false;
    }
    if (delimiter.unicode() > 0x7f || delimiter.isNull()) {
        error = QStringLiteral("The column separator must be a plain character.");
        return false;
    }
    const QByteArray data = asUtf8(file.readAll());

    csv_parser parser;
    if (csv_init(&parser, 0) != 0) {
        error = QStringLiteral("The CSV reader could not start.");
        return false;
    }
    csv_set_delim(&parser, static_cast<unsigned char>(delimiter.unicode()));
    Rows collected;
    collected.maxRows = maxRows;
    const bool parsed = csv_parse(&parser, data.constData(), static_cast<size_t>(data.size()), onField, onRow,
                                  &collected)
            == static_cast<size_t>(data.size())
        && csv_fini(&parser, onField, onRow, &collected) == 0;
    if (!parsed)
        error = QStringLiteral("%1 cannot be read as CSV: %2")
                    .arg(name, QString::fromLatin1(csv_strerror(csv_error(&parser))));
    csv_free(&parser);
    if (!parsed)
        return false;
    rows = collected.rows;
    return true;
}

std::optional<double> ParseStatementAmount(const QString &text, QChar decimalSeparator)
{
    QString t = text.simplified();
    bool negative = false;
    if (t.startsWith(u'(') && t.endsWith(u')')) {
        negative = true;
        t = t.mid(1, t.size() - 2);
    }
    if (t.endsWith(u'-')) {
        negative = !negative;
        t.chop(1);
    }
    QString digits;
    for (const QChar c : std::as_const(t)) {
        if (c.isDigit())
            digits += c;
        else if (c == decimalSeparator)
            digits += u'.';
        else if (c == u'-' && digits.isEmpty())
            negative = !negative;
        else if (c == u'+' && digits.isEmpty())
            continue;
        else if (c == u'.' || c == u',' || c == u'\'' || c.isSpace())
            continue; // the other separator groups thousands
        else if (c.isLetter() || c.category() == QChar::Symbol_Currency)
            continue;
        else
            return std::nullopt;
    }
    bool ok = false;
    const double value = digits.toDouble(&ok);
    if (!ok || digits.count(u'.') > 1 || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

bool ReadCsvStatement(const QString &path, const TCsvMapping &mapping, TStatementFile &out, QString &error)
{
    const QString problem = mapping.problem();
    if (!problem.isEmpty()) {
        error = problem;
        return false;
    }
    QList<QStringList> rows;
    if (!ReadCsvRows(path, mapping.Delimiter, rows, error))
        return false;

    TStatementFile file;
    for (int i = mapping.SkipRows; i < rows.size(); ++i) {
        const QStringList &row = rows.at(i);
        if (row.join(QString()).trimmed().isEmpty())
            continue;
        const QString rowName = QStringLiteral("Row %1").arg(i + 1);
        TStatementLine line;
        const QString dateText = cell(row, mapping.DateColumn);
        line.Date = QDate::fromString(dateText, mapping.DateFormat);
        if (!line.Date.isValid()) {
            error = QStringLiteral("%1: \"%2\" is not a date written %3.").arg(rowName, dateText, mapping.DateFormat);
            return false;
        }
        auto amountOf = [&](int column, std::optional<double> &value) {
            const QString text = cell(row, column);
            if (text.isEmpty()) {
                value = 0;
                return true;
            }
            value = ParseStatementAmount(text, mapping.DecimalSeparator);
            if (!value)
                error = QStringLiteral("%1: \"%2\" is not an amount.").arg(rowName, text);
            return value.has_value();
        };
        std::optional<double> amount;
        if (mapping.AmountColumn > 0) {
            if (!amountOf(mapping.AmountColumn, amount))
                return false;
        } else {
            std::optional<double> debit;
            std::optional<double> credit;
            if (!amountOf(mapping.DebitColumn, debit) || !amountOf(mapping.CreditColumn, credit))
                return false;
            // Some banks write debits as negative numbers, some as positive.
            amount = *credit - std::abs(*debit);
        }
        line.Amount = *amount;
        line.Description = cell(row, mapping.DescriptionColumn);
        line.Payee = cell(row, mapping.PayeeColumn);
        line.Reference = cell(row, mapping.ReferenceColumn);
        if (mapping.BalanceColumn > 0 && !cell(row, mapping.BalanceColumn).isEmpty()) {
            std::optional<double> balance;
            if (!amountOf(mapping.BalanceColumn, balance))
                return false;
            line.Balance = balance;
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
    file.ClosingBalance = file.Lines.at(latest).Balance;
    out = file;
    return true;
}
