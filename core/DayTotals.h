#pragma once

class DbConnection;

// Every account's postings summed per day (ACC_DAY_TOTALS), kept by
// triggers on POSTINGS and JOURNAL inside the transaction that changes them,
// so a period's totals read one row per account and day instead of every
// posting. A day whose last posting goes away loses its row.
namespace DayTotals {

// Gives a book that lacks them the table, its procedure and its triggers,
// and fills the table from the postings; a book that has them is left as
// it is. The triggers and the filling commit together. Throws DbError.
void Ensure(DbConnection &db);

} // namespace DayTotals
