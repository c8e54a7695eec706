/*
 * Reads what statement imports leave in the book: reconciliation figures per account, which
 * entries are reconciled and on which statement date, and saved CSV mappings. Each function runs
 * short parameterised queries on the caller's connection and returns plain values.
 * ReadReconciliation pairs the book's reconciled balance with the closing balance of the latest
 * statement that has one, and difference() compares the two to the cent. Mappings are stored as
 * text and parsed by TCsvMapping::fromText.
 */
#include "StatementStore.h"

#include "Db.h"

#include <QSet>

#include <algorithm>
#include <cmath>

std::optional<double> TReconciliation::difference() const
{
    // With no statement closing balance there is nothing to compare against.
    if (!BankBalance)
        return std::nullopt;
    // To the cent, so a sum of doubles shows 0.00 and not -0.00.
    return std::round((*BankBalance - ReconciledBalance) * 100) / 100 + 0.0;
}

namespace StatementStore {

TReconciliation ReadReconciliation(DbConnection &db, int AccID)
{
    TReconciliation r;
    Query q(db);
    // The stored balance less what the entries not yet agreed with the bank moved.
    q.setSql(QStringLiteral(
        "select A.ACC_BALANCE - coalesce((select sum(P.AMOUNT) from POSTINGS P where P.ACC_ID = A.ACC_ID and not "
        "exists (select 1 from RECONCILED R where R.JOURNAL_ID = P.JOURNAL_ID and R.ACC_ID = P.ACC_ID)), 0) "
        "as RECONCILED_BALANCE from ACCOUNTS A where A.ACC_ID = :AccID"));
    q.bind(QStringLiteral("AccID"), AccID);
    q.open();
    // An unknown account gives the defaults: a reconciled balance of 0 and no bank balance.
    if (q.isEmpty())
        return r;
    r.ReconciledBalance = q.value(QStringLiteral("RECONCILED_BALANCE")).toDouble();
    // The newest statement date wins, and on equal dates the higher STATEMENT_ID wins.
    q.setSql(QStringLiteral(
        "select first 1 STATEMENT_DATE, CLOSING_BALANCE from STATEMENTS where ACC_ID = :AccID and CLOSING_BALANCE "
        "is not null order by STATEMENT_DATE desc, STATEMENT_ID desc"));
    q.bind(QStringLiteral("AccID"), AccID);
    q.open();
    if (!q.isEmpty()) {
        r.BankBalance = q.value(QStringLiteral("CLOSING_BALANCE")).toDouble();
        r.StatementDate = q.value(QStringLiteral("STATEMENT_DATE")).toDate();
    }
    return r;
}

std::optional<QDate> ReconciledOn(DbConnection &db, int JournalID)
{
    Query q(db);
    q.setSql(
        QStringLiteral("select max(STATEMENT_DATE) as STATEMENT_DATE from RECONCILED where JOURNAL_ID = :JournalID"));
    q.bind(QStringLiteral("JournalID"), JournalID);
    q.open();
    const QVariant date = q.value(QStringLiteral("STATEMENT_DATE"));
    // max() over no rows still yields one row holding null, which becomes nullopt here.
    return date.isNull() ? std::nullopt : std::optional<QDate>(date.toDate());
}

QHash<int, QDate> ReconciledEntries(DbConnection &db, int AccID, const QList<int> &JournalIDs)
{
    QHash<int, QDate> found;
    if (JournalIDs.isEmpty())
        return found;
    // A single range query runs between the smallest and largest id, and rows inside that range
    // that were not asked for are filtered out below. For example, ids {5, 90} fetch 5 through 90
    // and keep only 5 and 90.
    const auto [low, high] = std::minmax_element(JournalIDs.begin(), JournalIDs.end());
    Query q(db);
    q.setSql(QStringLiteral(
        "select JOURNAL_ID, STATEMENT_DATE from RECONCILED where ACC_ID = :AccID and JOURNAL_ID between :Low and "
        ":High"));
    q.bind(QStringLiteral("AccID"), AccID);
    q.bind(QStringLiteral("Low"), *low);
    q.bind(QStringLiteral("High"), *high);
    q.open();
    // Duplicate ids collapse, so each reconciled entry appears once in the result.
    const QSet<int> wanted(JournalIDs.begin(), JournalIDs.end());
    for (q.first(); !q.eof(); q.next()) {
        const int id = q.value(QStringLiteral("JOURNAL_ID")).toInt();
        if (wanted.contains(id))
            found.insert(id, q.value(QStringLiteral("STATEMENT_DATE")).toDate());
    }
    return found;
}

std::optional<TCsvMapping> ReadMapping(DbConnection &db, const QString &Name)
{
    Query q(db);
    q.setSql(QStringLiteral("select SETTINGS from STATEMENT_MAPPINGS where MAPPING_NAME = :Name"));
    // The name is trimmed so that blanks a user typed around it still find the row.
    q.bind(QStringLiteral("Name"), Name.trimmed());
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    // When the stored text does not parse, fromText's empty result is passed on as no mapping.
    return TCsvMapping::fromText(q.value(QStringLiteral("SETTINGS")).toString());
}

std::optional<std::pair<QString, TCsvMapping>> ReadAccountMapping(DbConnection &db, int AccID)
{
    Query q(db);
    q.setSql(QStringLiteral("select MAPPING_NAME, SETTINGS from STATEMENT_MAPPINGS where ACC_ID = :AccID"));
    q.bind(QStringLiteral("AccID"), AccID);
    q.open();
    // The first row whose settings parse is returned; the query has no order by, so which one that
    // is depends on the database when several rows exist.
    for (q.first(); !q.eof(); q.next())
        if (auto mapping = TCsvMapping::fromText(q.value(QStringLiteral("SETTINGS")).toString()))
            return std::make_pair(q.text(QStringLiteral("MAPPING_NAME")), *mapping);
    return std::nullopt;
}

} // namespace StatementStore
