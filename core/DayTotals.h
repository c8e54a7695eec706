#pragma once

#include <QDate>
#include <QList>

#include <functional>

class DbConnection;

// Totals stored beside the postings, so a period's totals read a few rows
// instead of every posting:
// - ACC_DAY_TOTALS: every account's postings summed per day, kept by
//   triggers on POSTINGS and JOURNAL inside the transaction that changes
//   them; a day whose last posting goes away loses its row.
// - ACC_CATEGORY_MONTHS: every account's postings summed per month and
//   category of their entries (a null category is stored as NoCategory),
//   for the months listed in CATEGORY_MONTHS_VALID. A change to a month's
//   postings takes the month off that list (writing nothing when it is not
//   on it); ValidateCategoryMonths counts such a month afresh when a report
//   asks for it.
namespace DayTotals {

// The category of an entry without one, as ACC_CATEGORY_MONTHS stores it.
constexpr int NoCategory = -2147483647 - 1;

// Told how far the filling has come: `done` of `total` steps. The first
// call, with `done` 0, comes before the first step.
using Progress = std::function<void(int done, int total)>;

// What the program shows while the data module gives a book its totals;
// empty: nothing is shown.
extern Progress StartupProgress;

// Gives a book that lacks them the tables, the procedure and the triggers,
// and fills the day totals from the postings (no month counts as valid
// yet); totals a book has are left as they are. The triggers and the
// filling commit together. Throws DbError.
void Ensure(DbConnection &db, const Progress &progress = {});

// Counts afresh the months from firstMonth to lastMonth (first days of
// months) that are not valid, and lists them as valid, in one transaction.
// Throws DbError.
void ValidateCategoryMonths(DbConnection &db, const QDate &firstMonth, const QDate &lastMonth);

// Runs `moveEntries`, which moves every entry of the categories `from` to
// the category `to` (JOURNAL.CATEGORY_ID), and then moves their category
// totals in one go: meanwhile the triggers leave those moves alone instead
// of moving the totals entry by entry. Runs inside the caller's
// transaction. Throws DbError.
void MoveCategoryEntries(DbConnection &db, const QList<int> &from, int to, const std::function<void()> &moveEntries);

} // namespace DayTotals
