#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class DbConnection;

// The largest amount the book holds to the cent, in cents. A DOUBLE
// PRECISION column (POSTINGS.AMOUNT, ACCOUNTS.ACC_BALANCE) tells every cent
// apart only below 2^45 cents' worth (about 35 trillion); statement amounts
// stop at 13 digits before the point, which leaves a balance room for three
// of the largest.
constexpr qint64 MaxBookCents = 999'999'999'999'999;

// What the user confirmed of one bank statement line: the entry it agrees
// with, or the entry to book for it.
struct TStatementLineBooking
{
    enum Kind {
        Match,           // agrees with JournalID, already in the books
        Income,          // money in from the income account OtherAccID
        Expense,         // money out to the expense account OtherAccID
        DebtorPayment,   // a debtor (DebCreID) pays into the account
        CreditorPayment, // the account pays a creditor (DebCreID)
    };
    Kind kind = Match;
    QString Fingerprint; // "ofx:<id>" or "csv:<hash>", unique per account
    QDate Date;
    double Amount = 0; // signed as the bank wrote it: money in is positive
    QString Payee;
    QString Description;
    QString Reference; // the invoice number of a booked entry
    int JournalID = 0;
    int OtherAccID = 0;
    int CategoryID = 0;
    int DebCreID = 0;
    int LineNo = 0; // the file's line, named when the line is refused
};

// A statement of a bank or cash account with the lines confirmed for it.
struct TStatementBooking
{
    int AccID = 0;
    QDate StatementDate;
    std::optional<double> ClosingBalance;
    QString FileName;
    QList<TStatementLineBooking> Lines;
};

// What BookStatement did.
struct TStatementBooked
{
    int Matched = 0;
    int Booked = 0;
    int Skipped = 0; // already imported, or their entry is gone or reconciled
    QStringList Done; // the fingerprints of the lines matched or booked
};

namespace StatementTables {

// Gives a book made before statements were imported their tables, as
// core/schema.sql writes them, in one transaction. Throws DbError.
void Ensure(DbConnection &db);

} // namespace StatementTables
