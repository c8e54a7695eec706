/*
 * Reads the AUDIT_LOG trail for the History window and the report, and reads one journal entry as
 * it stands. conditionsOf() turns a THistoryFilter and the reader's rights into Conditions: SQL
 * fragments plus named values, which each statement appends after its own conditions and then
 * binds. ReadHistoryPage() pages by AUDIT_ID rather than by offset. It reads one row more than
 * asked to learn whether a further page exists in that direction, and asks anyRow() about the
 * other direction. A period that is reversed or holds no row yields an empty result without
 * reading the trail.
 */
#include "HistoryQueries.h"

#include "Formats.h"
#include "Globals.h"
#include "Helpers.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>

namespace {

// This string is the select list and also, split at ", ", the RowSet's column names. Its separator
// must stay exactly a comma and a blank, and AUDIT_ID must stay first for auditIdOf().
const QString kColumns = QStringLiteral(
    "AUDIT_ID, CHANGED_AT, USERNAME, OPERATION, JOURNAL_ID, ACC_ID, SUBJECT, BEFORE_TEXT, AFTER_TEXT");

bool readerIsAdministrator()
{
    return LoggedUserType == 0;
}

// The conditions of the filter and the reader's rights, as " and ..." with
// their values bound by bind().
struct Conditions
{
    // Each fragment begins with " and ", so it can follow a statement's own where clause or the 1
    // = 1 placeholder.
    QString sql;
    // A name must not repeat within one statement. It must also not clash with the names a
    // statement binds itself, such as Id and RowCount.
    QList<QPair<QString, QVariant>> values;

    void add(const QString &condition, const QString &name, const QVariant &value)
    {
        sql += QStringLiteral(" and ") + condition;
        values.append({name, value});
    }
    void bind(Query &q) const
    {
        for (const auto &[name, value] : values)
            q.bind(name, value);
    }
};

// False when nothing can match (a period that ends before it starts, or
// holds no row).
bool conditionsOf(DbConnection &db, const THistoryFilter &filter, Conditions &c)
{
    // A limited reader is held to their own rows. If UserName names someone else, a second
    // equality is added and nothing matches.
    if (!readerIsAdministrator())
        c.add(QStringLiteral("USERNAME = :Reader"), QStringLiteral("Reader"), LoggedUserName);
    if (!filter.UserName.isEmpty())
        c.add(QStringLiteral("USERNAME = :UserName"), QStringLiteral("UserName"), filter.UserName);
    if (!filter.Kind.isEmpty())
        c.add(QStringLiteral("OPERATION = :Kind"), QStringLiteral("Kind"), filter.Kind);
    // With either end missing the period is unbounded, and no id bounds are looked up.
    if (filter.FromDate.isNull() || filter.ToDate.isNull())
        return true;
    if (filter.FromDate > filter.ToDate)
        return false;
    // The range is half-open and ends at the midnight after ToDate. Every time on ToDate itself,
    // up to 23:59:59, still counts.
    const QDateTime from(filter.FromDate, QTime(0, 0));
    const QDateTime after(filter.ToDate.addDays(1), QTime(0, 0));
    // The period's rows lie between the first and last id written in it, so
    // a walk down the ids stops there instead of at the oldest row.
    Query q(db);
    q.setSql(
        QStringLiteral("select min(AUDIT_ID) as LOW_ID, max(AUDIT_ID) as HIGH_ID from AUDIT_LOG "
                       "where CHANGED_AT >= :FromTime and CHANGED_AT < :AfterTime"));
    q.bind(QStringLiteral("FromTime"), from);
    q.bind(QStringLiteral("AfterTime"), after);
    q.open();
    // No row in the period means LOW_ID comes back null, so the caller returns an empty result
    // without a second statement.
    if (q.value(QStringLiteral("LOW_ID")).isNull())
        return false;
    c.add(QStringLiteral("CHANGED_AT >= :FromTime"), QStringLiteral("FromTime"), from);
    c.add(QStringLiteral("CHANGED_AT < :AfterTime"), QStringLiteral("AfterTime"), after);
    // The id bounds are added on top of the time conditions, not in their place. The result stays
    // exact while the ids narrow the scan.
    c.add(QStringLiteral("AUDIT_ID >= :LowId"), QStringLiteral("LowId"), q.value(QStringLiteral("LOW_ID")));
    c.add(QStringLiteral("AUDIT_ID <= :HighId"), QStringLiteral("HighId"), q.value(QStringLiteral("HIGH_ID")));
    return true;
}

// Up to `limit` rows past `idCondition` (on :Id), in the order asked.
RowSet readRows(DbConnection &db, const Conditions &c, const QString &idCondition, int id, bool ascending, int limit)
{
    Query q(db);
    // The 1 = 1 lets every fragment begin with " and ", and first :RowCount limits the rows in the
    // engine. Ascending order is used only for Newer, to take the rows just above the id.
    q.setSql(QStringLiteral("select first :RowCount %1 from AUDIT_LOG where 1 = 1%2%3 order by AUDIT_ID %4")
                 .arg(kColumns, c.sql, idCondition.isEmpty() ? QString() : QStringLiteral(" and ") + idCondition,
                      ascending ? QStringLiteral("asc") : QStringLiteral("desc")));
    q.bind(QStringLiteral("RowCount"), limit);
    // Newest passes no id condition, so :Id is not in the statement and is not bound.
    if (!idCondition.isEmpty())
        q.bind(QStringLiteral("Id"), id);
    c.bind(q);
    q.open();
    return q.takeRows();
}

bool anyRow(DbConnection &db, const Conditions &c, const QString &idCondition, int id)
{
    Query q(db);
    q.setSql(QStringLiteral("select first 1 AUDIT_ID from AUDIT_LOG where %1%2").arg(idCondition, c.sql));
    q.bind(QStringLiteral("Id"), id);
    c.bind(q);
    q.open();
    return !q.isEmpty();
}

int auditIdOf(const RowSet &rows, qsizetype row)
{
    // Column 0 is AUDIT_ID, by the order of kColumns.
    return rows.rows[row][0].toInt();
}

} // namespace

THistoryPage ReadHistoryPage(DbConnection &db, const THistoryFilter &filter, const THistoryPlace &place, int rowCount)
{
    THistoryPage page;
    // The columns are set before any early return, so even an empty page has its header.
    page.rows.columns = kColumns.split(QStringLiteral(", "));
    Conditions c;
    // A size of zero or less, or a filter that cannot match, gives an empty page with both flags
    // false.
    if (rowCount <= 0 || !conditionsOf(db, filter, c))
        return page;

    if (place.way == THistoryPlace::Newer) {
        // In ascending order the first rows are the nearest above the id, and the one extra row
        // reveals whether more lie beyond. Example: rowCount 25 with 30 newer rows returns 26,
        // sets hasNewer and keeps the 25 nearest.
        RowSet rows = readRows(db, c, QStringLiteral("AUDIT_ID > :Id"), place.AuditId, true, rowCount + 1);
        if (rows.rows.size() >= rowCount) {
            page.hasNewer = rows.rows.size() > rowCount;
            rows.rows.resize(rowCount);
            // Reversed to page order, newest first. The oldest row then sits at rowCount - 1, and
            // the hasOlder test starts below it.
            std::reverse(rows.rows.begin(), rows.rows.end());
            page.rows = std::move(rows);
            page.hasOlder = anyRow(db, c, QStringLiteral("AUDIT_ID < :Id"), auditIdOf(page.rows, rowCount - 1));
            return page;
        }
        // With fewer than a full page above the id, the newest page is read afresh instead. A
        // Newer page is therefore never short while older rows could fill it.
        return ReadHistoryPage(db, filter, {}, rowCount);
    }

    QString below;
    // From includes AuditId itself, which shows the same page again. Older starts strictly below
    // it, and Newest leaves the condition empty.
    if (place.way == THistoryPlace::From)
        below = QStringLiteral("AUDIT_ID <= :Id");
    else if (place.way == THistoryPlace::Older)
        below = QStringLiteral("AUDIT_ID < :Id");
    RowSet rows = readRows(db, c, below, place.AuditId, false, rowCount + 1);
    // The extra row beyond rowCount only signals that an older page exists, and it is cut off.
    page.hasOlder = rows.rows.size() > rowCount;
    if (page.hasOlder)
        rows.rows.resize(rowCount);
    page.rows = std::move(rows);
    // The newest page never has a newer one. Otherwise the test starts above the page's first
    // (newest) row; an empty page tests from AuditId itself.
    if (place.way != THistoryPlace::Newest && !page.rows.rows.isEmpty())
        page.hasNewer = anyRow(db, c, QStringLiteral("AUDIT_ID > :Id"), auditIdOf(page.rows, 0));
    else if (place.way != THistoryPlace::Newest)
        page.hasNewer = anyRow(db, c, QStringLiteral("AUDIT_ID >= :Id"), place.AuditId);
    return page;
}

RowSet ReadHistoryRows(DbConnection &db, const THistoryFilter &filter)
{
    RowSet rows;
    rows.columns = kColumns.split(QStringLiteral(", "));
    Conditions c;
    // The table is checked first, so a book without a trail reads as empty instead of failing in
    // the select.
    if (!BookHasTrail(db) || !conditionsOf(db, filter, c))
        return rows;
    Query q(db);
    // There is no row limit here: every row of the filter is read in one statement, oldest first.
    q.setSql(QStringLiteral("select %1 from AUDIT_LOG where 1 = 1%2 order by AUDIT_ID").arg(kColumns, c.sql));
    c.bind(q);
    q.open();
    return q.takeRows();
}

QStringList HistoryUserNames(DbConnection &db)
{
    // A limited user gets only their own name, without a query.
    if (!readerIsAdministrator())
        return {LoggedUserName};
    Query q(db);
    // The union also offers users with no trail rows yet, and trail names no longer in MULTIUSER.
    // The set drops empty names and any repeat.
    q.setSql(QStringLiteral("select USERNAME from MULTIUSER union select USERNAME from AUDIT_LOG"));
    q.open();
    QSet<QString> seen;
    QStringList names;
    for (q.first(); !q.eof(); q.next()) {
        const QString name = q.text(QStringLiteral("USERNAME"));
        if (!name.isEmpty() && !seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
    }
    // std::sort on QString compares UTF-16 code units, so case counts: an uppercase ASCII letter
    // sorts before any lowercase one.
    std::sort(names.begin(), names.end());
    return names;
}

QString HistoryUndoneText(DbConnection &db, int journalId)
{
    Conditions c;
    // The same reader restriction as in conditionsOf() applies here, with no filter.
    if (!readerIsAdministrator())
        c.add(QStringLiteral("USERNAME = :Reader"), QStringLiteral("Reader"), LoggedUserName);
    Query q(db);
    // Descending order with first 1 makes the latest Undone row win when an entry was undone more
    // than once.
    q.setSql(QStringLiteral("select first 1 BEFORE_TEXT from AUDIT_LOG where JOURNAL_ID = :JournalId "
                            "and OPERATION = :Kind%1 order by AUDIT_ID desc")
                 .arg(c.sql));
    q.bind(QStringLiteral("JournalId"), journalId);
    q.bind(QStringLiteral("Kind"), AuditTrail::Undone);
    c.bind(q);
    q.open();
    return q.isEmpty() ? QString() : q.text(QStringLiteral("BEFORE_TEXT"));
}

QList<int> CorrectedEntries(DbConnection &db, int low, int high)
{
    Query q(db);
    // IdListCondition receives the prefix Kind and the number of kinds, and the loop below binds
    // Kind0 onward, one per kind. No user condition is applied, so a correction by anyone counts.
    q.setSql(QStringLiteral("select distinct JOURNAL_ID from AUDIT_LOG where JOURNAL_ID between :Low and :High "
                            "and ")
             + IdListCondition(QStringLiteral("OPERATION"), QStringLiteral("Kind"), HistoryCorrectionKinds.size()));
    q.bind(QStringLiteral("Low"), low);
    q.bind(QStringLiteral("High"), high);
    for (qsizetype i = 0; i < HistoryCorrectionKinds.size(); ++i)
        q.bind(QStringLiteral("Kind%1").arg(i), HistoryCorrectionKinds[i]);
    q.open();
    QList<int> ids;
    for (q.first(); !q.eof(); q.next())
        ids << q.value(QStringLiteral("JOURNAL_ID")).toInt();
    return ids;
}

QString HistoryTimeText(const QDateTime &time)
{
    // An invalid time, such as one read from a null CHANGED_AT, shows as an empty text.
    if (!time.isValid())
        return {};
    return FormatDate(time.date()) + u' ' + time.time().toString(QStringLiteral("HH:mm:ss"));
}

bool BookHasTrail(DbConnection &db)
{
    Query q(db);
    // Looks in the engine's system table of relations; a book without AUDIT_LOG has no row there.
    q.setSql(QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = :Name"));
    q.bind(QStringLiteral("Name"), QStringLiteral("AUDIT_LOG"));
    q.open();
    return !q.isEmpty();
}

std::optional<THistoryEntry> ReadHistoryEntry(DbConnection &db, int journalId)
{
    Query q(db);
    // The left joins keep the entry when its category or tax account is gone; those fields then
    // read empty.
    q.setSql(
        QStringLiteral("select J.JOURNAL_DATE, J.TRANSACTION_TYPE, C.CATEGORY_TEXT, J.CATEGORY_ID, J.INVOICE_NO, "
                       "V.ACC_NAME as VAT_ACC_NAME, J.USERNAME from JOURNAL J "
                       "left join CATEGORIES C on C.CATEGORY_ID = J.CATEGORY_ID "
                       "left join ACCOUNTS V on V.ACC_ID = J.VAT_ACC_ID where J.JOURNAL_ID = :Id"));
    q.bind(QStringLiteral("Id"), journalId);
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    static const QStringList types{QStringLiteral("Income"), QStringLiteral("Expense"),
                                   QStringLiteral("Internal Transfer"), QStringLiteral("Tax Payment")};
    THistoryEntry entry;
    entry.JournalId = journalId;
    entry.Date = q.value(QStringLiteral("JOURNAL_DATE")).toDate();
    const int type = q.value(QStringLiteral("TRANSACTION_TYPE")).toInt();
    // TRANSACTION_TYPE values 0 to 3 index the list; any other value is shown as its number.
    entry.Type = type >= 0 && type < types.size() ? types[type] : QString::number(type);
    const QVariant categoryId = q.value(QStringLiteral("CATEGORY_ID"));
    // The category text gets its id only when the entry has a CATEGORY_ID; a null one leaves
    // Category empty.
    if (!categoryId.isNull())
        entry.Category =
            QStringLiteral("%1 (id %2)").arg(q.text(QStringLiteral("CATEGORY_TEXT"))).arg(categoryId.toInt());
    entry.InvoiceNo = q.text(QStringLiteral("INVOICE_NO"));
    entry.VatAccount = q.text(QStringLiteral("VAT_ACC_NAME"));
    entry.UserName = q.text(QStringLiteral("USERNAME"));

    // The same Query is reused for the postings, which come in the order of POSTING_ID.
    q.setSql(
        QStringLiteral("select P.ACC_ID, A.ACC_NAME, P.AMOUNT from POSTINGS P "
                       "left join ACCOUNTS A on A.ACC_ID = P.ACC_ID where P.JOURNAL_ID = :Id order by P.POSTING_ID"));
    q.bind(QStringLiteral("Id"), journalId);
    q.open();
    for (q.first(); !q.eof(); q.next())
        entry.Postings.append({q.value(QStringLiteral("ACC_ID")).toInt(), q.text(QStringLiteral("ACC_NAME")),
                               q.value(QStringLiteral("AMOUNT")).toDouble()});
    return entry;
}
