#pragma once

#include <QString>

// The lengths, in characters, of the text columns the program writes
// (core/schema.sql). Edits are limited to them, and the engine refuses
// longer text before the database would.
namespace ColumnLength {

constexpr int AccountName = 100;      // ACCOUNTS.ACC_NAME
constexpr int CategoryText = 100;     // CATEGORIES.CATEGORY_TEXT
constexpr int CategoryTypeText = 100; // CATEGORY_TYPES.TEXT
constexpr int InvoiceNo = 100;        // JOURNAL.INVOICE_NO
constexpr int DebCreName = 200;       // DEBTORS_AND_CREDITORS.NAME
constexpr int ChequeId = 100;         // CHEQUES.CHEQUE_ID
constexpr int Remarks = 2000;         // CHEQUES.REMARKS
constexpr int UserName = 100;         // MULTIUSER.USERNAME, JOURNAL.USERNAME

} // namespace ColumnLength

// `text` cut to `length` characters, counted as the database counts them
// (code points, not UTF-16 units), for texts the engine shortens rather
// than refuse.
inline QString FittedToColumn(const QString &text, int length)
{
    const QList<uint> characters = text.toUcs4();
    if (characters.size() <= length)
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()), length);
}
