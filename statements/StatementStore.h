#pragma once

#include "CsvMapping.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <optional>

class DbConnection;

// An account against its bank: the balance of its reconciled entries (with
// the balance it was opened with) and the closing balance of its latest
// statement.
struct TReconciliation
{
    double ReconciledBalance = 0;
    std::optional<double> BankBalance;
    QDate StatementDate;

    std::optional<double> difference() const;
};

// Reads of what imports leave in the book. Each throws DbError.
namespace StatementStore {

TReconciliation ReadReconciliation(DbConnection &db, int AccID);
// The statement date an entry was reconciled with, on any account.
std::optional<QDate> ReconciledOn(DbConnection &db, int JournalID);
// The entries among `JournalIDs` reconciled on the account, with the date
// of the statement each agrees with.
QHash<int, QDate> ReconciledEntries(DbConnection &db, int AccID, const QList<int> &JournalIDs);

std::optional<TCsvMapping> ReadMapping(DbConnection &db, const QString &Name);
// The mapping the account used last, with its name.
std::optional<std::pair<QString, TCsvMapping>> ReadAccountMapping(DbConnection &db, int AccID);

} // namespace StatementStore
