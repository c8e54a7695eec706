#pragma once

#include "Db.h"

#include <QDate>
#include <QHash>
#include <QString>

// The books as a plain-text journal that hledger and ledger read: an
// opening entry at the first day, then one transaction per journal entry
// of the period (date, invoice number as its code, category as its
// description, the invoice, category, user and entry number as tags) with
// its postings and, for a taxed income or expense, the tax share as a
// posting of its own.
//
// Amounts are in cents with a decimal point and debits positive, so an
// income or tax account (ACC_TYPE 0 or 4), whose balance the program shows
// as a positive total, has the opposite sign in hledger; every other
// account has the program's sign. At the period's end every account holds
// the balance the program gives it at that day, to the cent.

struct TLedgerPeriod
{
    QDate from;
    QDate to;
};

// The first and last day with an entry; today for both when there is none.
// Throws DbError.
TLedgerPeriod LedgerBookPeriod(DbConnection &db);

// The name each account (by ACC_ID) has in the journal. Throws DbError.
QHash<int, QString> LedgerAccountNames(DbConnection &db);

// -1 for the accounts whose balance the journal shows negated, 1 for the others.
int LedgerSign(int accType);

// Writes the journal of the period; on false `error` says why (a database
// or file error) and an existing file is untouched.
bool WriteLedger(DbConnection &db, const QDate &from, const QDate &to, const QString &fileName, QString &error);
