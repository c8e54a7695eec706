#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// One line of a bank statement as the file gives it: every value exactly
// as the bank wrote it, texts without control characters.
struct TStatementLine
{
    QDate Date;
    double Amount = 0; // money in is positive
    QString Payee;
    QString Description;
    QString Reference;
    QString BankId;                // the OFX transaction id (FITID), empty for CSV
    std::optional<double> Balance; // the running balance a CSV file may carry
    QString Fingerprint;           // what the line is known by once imported
    bool DuplicateInFile = false;  // the same bank id came earlier in the file
    int LineNo = 0;                // the file's line where it starts

    // Payee and description together, as matched and shown.
    QString text() const;
};

// A statement file read whole.
struct TStatementFile
{
    QList<TStatementLine> Lines;
    std::optional<double> ClosingBalance;
    QDate ClosingDate; // the day the closing balance is for; the last line's when the file names none
};

// Gives every line its fingerprint for the account: "ofx:" and the bank's
// id; without one, "csv:" and a hash of the account, date, amount, text and
// the line's place among identical lines of that day, so the same line in an
// overlapping file gets the same fingerprint. A bank id met twice marks the
// later line DuplicateInFile.
void AssignFingerprints(int AccID, QList<TStatementLine> &lines);

// The amount in cents, as lines and entries are compared.
qint64 Cents(double amount);
