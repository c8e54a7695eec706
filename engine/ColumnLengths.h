#pragma once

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
