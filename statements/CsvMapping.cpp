/*
 * Checks a CSV mapping for anything it lacks, and turns it into and back from the "key=value"
 * lines the book keeps. The integer fields are listed once in a table of member pointers, so
 * writing and reading use the same keys; the delimiter, decimal separator and date format are
 * handled one by one. fromText starts from a default mapping and lets each line set one field. It
 * returns a mapping only when problem() then finds nothing missing.
 */
#include "CsvMapping.h"

#include <QStringList>

namespace {

// One integer field of the mapping under its text key; `column` points at the member, so
// `this->*c.column` reads or writes that field on any mapping.
struct ColumnKey
{
    const char *key;
    int TCsvMapping::*column;
};

// toText writes the lines in this order; "skip" is SkipRows, not a column.
const ColumnKey kColumns[] = {
    {"date", &TCsvMapping::DateColumn},
    {"amount", &TCsvMapping::AmountColumn},
    {"debit", &TCsvMapping::DebitColumn},
    {"credit", &TCsvMapping::CreditColumn},
    {"description", &TCsvMapping::DescriptionColumn},
    {"payee", &TCsvMapping::PayeeColumn},
    {"reference", &TCsvMapping::ReferenceColumn},
    {"balance", &TCsvMapping::BalanceColumn},
    {"skip", &TCsvMapping::SkipRows},
};

// A tab is kept by name; the book's text is trimmed when read.
QString charName(QChar c)
{
    return c == u'\t' ? QStringLiteral("tab") : QString(c);
}

// Any name other than "tab" or a single character gives a null QChar, which problem() then rejects
// for either separator.
QChar charFromName(const QString &name)
{
    if (name == u"tab")
        return u'\t';
    return name.size() == 1 ? name.at(0) : QChar();
}

} // namespace

// The checks run in this order and only the first one that fails is reported. When there is no
// amount column, a debit column alone or a credit column alone is not enough.
QString TCsvMapping::problem() const
{
    if (Delimiter.isNull() || Delimiter == u'"')
        return QStringLiteral("Choose the character that separates the columns.");
    if (DecimalSeparator != u'.' && DecimalSeparator != u',')
        return QStringLiteral("The decimal separator is a point or a comma.");
    if (DateColumn <= 0)
        return QStringLiteral("Choose the column of the date.");
    if (AmountColumn <= 0 && (DebitColumn <= 0 || CreditColumn <= 0))
        return QStringLiteral("Choose the column of the amount, or the columns of debit and credit.");
    if (DescriptionColumn <= 0 && PayeeColumn <= 0)
        return QStringLiteral("Choose the column of the description or of the payee.");
    if (DateFormat.trimmed().isEmpty())
        return QStringLiteral("Choose the date format.");
    if (SkipRows < 0)
        return QStringLiteral("The header rows to skip cannot be fewer than none.");
    return QString();
}

QString TCsvMapping::toText() const
{
    QStringList lines{QStringLiteral("delimiter=") + charName(Delimiter),
                      QStringLiteral("decimal=") + charName(DecimalSeparator),
                      QStringLiteral("dateformat=") + DateFormat};
    // With the defaults, the lines "date=1", "amount=2", "debit=0" and so on up to "skip=1" follow
    // the three text lines.
    for (const ColumnKey &c : kColumns)
        lines << QStringLiteral("%1=%2").arg(QString::fromLatin1(c.key)).arg(this->*c.column);
    return lines.join(u'\n');
}

std::optional<TCsvMapping> TCsvMapping::fromText(const QString &text)
{
    TCsvMapping m;
    // Empty lines are skipped, so an empty text keeps every default, and the defaults pass
    // problem(). A later line with the same key overwrites an earlier one, and keys that never
    // appear keep their defaults.
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(u'=');
        // A line with no "=", or with "=" as its first character, refuses the whole text. The key
        // is trimmed, but the value keeps its spaces, except where it is read as an integer.
        if (eq <= 0)
            return std::nullopt;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1);
        if (key == u"delimiter")
            m.Delimiter = charFromName(value);
        else if (key == u"decimal")
            m.DecimalSeparator = charFromName(value);
        else if (key == u"dateformat")
            m.DateFormat = value;
        else {
            bool known = false;
            for (const ColumnKey &c : kColumns) {
                if (key != QLatin1String(c.key))
                    continue;
                bool ok = false;
                // A value that is not a whole number, such as "two" or an empty value, refuses the
                // whole text.
                m.*c.column = value.trimmed().toInt(&ok);
                if (!ok)
                    return std::nullopt;
                known = true;
            }
            // Only the keys of the table and the three text keys are accepted.
            if (!known)
                return std::nullopt;
        }
    }
    return m.problem().isEmpty() ? std::optional<TCsvMapping>(m) : std::nullopt;
}
