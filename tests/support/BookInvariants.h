#pragma once

#include <QHash>
#include <QStringList>

class DbConnection;

// The rules every book the engine writes keeps, checked with SQL on the book
// as stored. The tests use them, and the large-book tool (bench/) on the
// books it makes, so this links nothing of the tests.
namespace BookInvariants {

struct Options
{
    // The balances the accounts were opened with, by ACC_ID; 0 for the rest.
    QHash<int, double> openings;
    // No debt paid beyond what is owed: the engine takes an overpayment, so
    // only a book that is known to have none can ask for this.
    bool noOverpaidDebts = false;
};

// What breaks the rules, one readable line each; empty when the book holds:
// - each journal entry has two postings of one size and opposite sign;
// - each account's balance is its opening balance moved as the engine
//   moves it: by each posting, turned round for the account an income
//   takes its money from and for the tax account of a tax payment, and for
//   a tax account by the tax booked on it; "Debtors" against its postings
//   and "Creditors" with them;
// - "Debtors" and "Creditors" hold their opening balance less what their
//   debtors or creditors still owe or are owed;
// - each debt is its amount less the payments linked to it, taken from the
//   postings on "Debtors" or "Creditors";
// - the stored day totals are the postings summed per account and day;
// - the category month totals of the months listed as valid are the
//   postings summed per account, month and category.
// Amounts agree within a millionth, or a millionth of a millionth of their
// size when that is more. Throws DbError.
QStringList Check(DbConnection &db, const Options &options = {});

} // namespace BookInvariants

// In a test: fails, listing what is wrong, unless the book holds.
#define QUORBEL_VERIFY_BOOK(...)                                                  \
    do {                                                                          \
        const QStringList bookProblems_ = BookInvariants::Check(__VA_ARGS__);     \
        QVERIFY2(bookProblems_.isEmpty(), qPrintable(bookProblems_.join(u'\n'))); \
    } while (false)
