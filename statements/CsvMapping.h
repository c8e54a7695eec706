#pragma once

#include <QChar>
#include <QString>

#include <optional>

// How a bank's CSV statement reads. Columns are counted from 1; 0 means the
// file has no such column. The amount is one signed column, or a debit
// column (money out) and a credit column (money in).
struct TCsvMapping
{
    QChar Delimiter = u',';
    QChar DecimalSeparator = u'.';
    QString DateFormat = QStringLiteral("yyyy-MM-dd"); // Qt's date format letters
    int SkipRows = 1;                                  // header rows before the first line
    int DateColumn = 1;
    int AmountColumn = 2;
    int DebitColumn = 0;
    int CreditColumn = 0;
    int DescriptionColumn = 3;
    int PayeeColumn = 0;
    int ReferenceColumn = 0;
    int BalanceColumn = 0;

    // Empty when the mapping can read a file, else what is missing.
    QString problem() const;

    // "key=value" pairs joined by new lines, as the book keeps a mapping.
    QString toText() const;
    static std::optional<TCsvMapping> fromText(const QString &text);
};
