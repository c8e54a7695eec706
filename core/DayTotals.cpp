/*
 * Keeps two derived tables in a book. Per-account day totals and posting counts are kept eagerly
 * by triggers on POSTINGS and JOURNAL through ADD_ACC_DAY_TOTAL. Per-account category totals by
 * month are kept lazily: triggers only delete a month's row from CATEGORY_MONTHS_VALID, and
 * ValidateCategoryMonths recounts such months when they are read. Ensure creates whatever is
 * missing, and MoveCategoryEntries wraps a caller's change of categories so the month totals are
 * moved rather than recounted.
 */
#include "DayTotals.h"

#include "Db.h"

#include <QDate>
#include <QSet>

namespace DayTotals {

Progress StartupProgress;

namespace {

// ------------------------------------------------------------ day totals

const char *const DayTableSql =
    "create table ACC_DAY_TOTALS ("
    " ACC_ID integer not null,"
    " TOTAL_DATE date not null,"
    " TOTAL double precision not null,"
    " POSTING_COUNT integer not null,"
    " constraint PK_ACC_DAY_TOTALS primary key (ACC_ID, TOTAL_DATE))";

// Updates the day's row, inserts one when there is none, and deletes a row whose count falls to
// zero or below, so a day without postings keeps no row. A null account or date, as when the
// entry's journal row is not found, changes nothing. Example: a day with one posting of 10 that
// loses it gets total 0 and count 0, and the row goes.
const char *const DayProcedureSql =
    "create procedure ADD_ACC_DAY_TOTAL (ACC integer, DAY_DATE date, AMOUNT double precision, COUNT_CHANGE integer)\n"
    "as\n"
    "declare variable LEFT_COUNT integer;\n"
    "begin\n"
    "  if (ACC is null or DAY_DATE is null) then exit;\n"
    "  LEFT_COUNT = null;\n"
    "  update ACC_DAY_TOTALS T set T.TOTAL = T.TOTAL + :AMOUNT, T.POSTING_COUNT = T.POSTING_COUNT + :COUNT_CHANGE\n"
    "    where T.ACC_ID = :ACC and T.TOTAL_DATE = :DAY_DATE returning T.POSTING_COUNT into :LEFT_COUNT;\n"
    "  if (row_count = 0) then\n"
    "    insert into ACC_DAY_TOTALS (ACC_ID, TOTAL_DATE, TOTAL, POSTING_COUNT)\n"
    "      values (:ACC, :DAY_DATE, :AMOUNT, :COUNT_CHANGE);\n"
    "  else if (LEFT_COUNT <= 0) then\n"
    "    delete from ACC_DAY_TOTALS T where T.ACC_ID = :ACC and T.TOTAL_DATE = :DAY_DATE;\n"
    "end";

// An update that keeps account, entry and amount changes nothing; any other change takes the old
// posting off its day and adds the new one. Example: an amount changed from 10 to 15 on one day
// adds -10 with count -1, then 15 with count 1, leaving the day 5 higher with the same count.
const char *const DayPostingsTriggerSql =
    "create trigger POSTINGS_DAY_TOTALS for POSTINGS active after insert or update or delete position 0\n"
    "as\n"
    "declare variable D date;\n"
    "begin\n"
    "  if (updating) then\n"
    "    if (new.ACC_ID = old.ACC_ID and new.JOURNAL_ID = old.JOURNAL_ID and new.AMOUNT = old.AMOUNT) then exit;\n"
    "  if (not inserting) then\n"
    "  begin\n"
    "    D = null;\n"
    "    select JOURNAL_DATE from JOURNAL where JOURNAL_ID = old.JOURNAL_ID into :D;\n"
    "    execute procedure ADD_ACC_DAY_TOTAL old.ACC_ID, :D, -old.AMOUNT, -1;\n"
    "  end\n"
    "  if (not deleting) then\n"
    "  begin\n"
    "    D = null;\n"
    "    select JOURNAL_DATE from JOURNAL where JOURNAL_ID = new.JOURNAL_ID into :D;\n"
    "    execute procedure ADD_ACC_DAY_TOTAL new.ACC_ID, :D, new.AMOUNT, 1;\n"
    "  end\n"
    "end";

// A new date moves each of the entry's postings from the old day to the new one; other changes to
// the entry leave the day totals alone.
const char *const DayJournalTriggerSql =
    "create trigger JOURNAL_DAY_TOTALS for JOURNAL active after update position 0\n"
    "as\n"
    "declare variable A integer;\n"
    "declare variable M double precision;\n"
    "begin\n"
    "  if (new.JOURNAL_DATE is not distinct from old.JOURNAL_DATE) then exit;\n"
    "  for select ACC_ID, AMOUNT from POSTINGS where JOURNAL_ID = new.JOURNAL_ID into :A, :M do\n"
    "  begin\n"
    "    execute procedure ADD_ACC_DAY_TOTAL :A, old.JOURNAL_DATE, -:M, -1;\n"
    "    execute procedure ADD_ACC_DAY_TOTAL :A, new.JOURNAL_DATE, :M, 1;\n"
    "  end\n"
    "end";

// One chunk of entries (by JOURNAL_ID) summed per account and day and added
// to what earlier chunks stored: a day can span two chunks.
const char *const DayFillSql =
    "merge into ACC_DAY_TOTALS T using ("
    "select P.ACC_ID, J.JOURNAL_DATE, sum(P.AMOUNT) as TOTAL, count(*) as N from JOURNAL J "
    "join POSTINGS P on P.JOURNAL_ID = J.JOURNAL_ID where J.JOURNAL_ID between :Low and :High "
    "group by P.ACC_ID, J.JOURNAL_DATE "
    "plan sort (join (J index (PK_JOURNAL), P index (FK_POSTINGS_JOURNAL)))) S "
    "on T.ACC_ID = S.ACC_ID and T.TOTAL_DATE = S.JOURNAL_DATE "
    "when matched then update set T.TOTAL = T.TOTAL + S.TOTAL, T.POSTING_COUNT = T.POSTING_COUNT + S.N "
    "when not matched then insert (ACC_ID, TOTAL_DATE, TOTAL, POSTING_COUNT) "
    "values (S.ACC_ID, S.JOURNAL_DATE, S.TOTAL, S.N)";

// ------------------------------------------------------- category months

// Kept lazily: a change to a month's postings only marks the month as no
// longer valid (CATEGORY_MONTHS_VALID loses its row), which writes nothing
// when it already was; ValidateCategoryMonths counts a month afresh when it
// is read. So a posting into the current month writes no further page.
const char *const MonthTableSql =
    "create table ACC_CATEGORY_MONTHS ("
    " ACC_ID integer not null,"
    " MONTH_START date not null,"
    " CATEGORY_ID integer not null,"
    " TOTAL double precision not null,"
    " constraint PK_ACC_CATEGORY_MONTHS primary key (ACC_ID, MONTH_START, CATEGORY_ID))";

// A row marks the month starting on that date as counted; a month without one is recounted before
// its ACC_CATEGORY_MONTHS rows are used.
const char *const ValidTableSql =
    "create table CATEGORY_MONTHS_VALID ("
    " MONTH_START date not null,"
    " constraint PK_CATEGORY_MONTHS_VALID primary key (MONTH_START))";

// Invalidates the old and the new posting's month. dateadd(1 - day) gives the first day: for 17
// March it adds -16 days, giving 1 March.
const char *const MonthPostingsTriggerSql =
    "create trigger POSTINGS_CATEGORY_MONTHS for POSTINGS active after insert or update or delete position 1\n"
    "as\n"
    "declare variable D date;\n"
    "begin\n"
    "  if (updating) then\n"
    "    if (new.ACC_ID = old.ACC_ID and new.JOURNAL_ID = old.JOURNAL_ID and new.AMOUNT = old.AMOUNT) then exit;\n"
    "  if (not inserting) then\n"
    "  begin\n"
    "    D = null;\n"
    "    select JOURNAL_DATE from JOURNAL where JOURNAL_ID = old.JOURNAL_ID into :D;\n"
    "    delete from CATEGORY_MONTHS_VALID where MONTH_START = dateadd(1 - extract(day from :D) day to :D);\n"
    "  end\n"
    "  if (not deleting) then\n"
    "  begin\n"
    "    D = null;\n"
    "    select JOURNAL_DATE from JOURNAL where JOURNAL_ID = new.JOURNAL_ID into :D;\n"
    "    delete from CATEGORY_MONTHS_VALID where MONTH_START = dateadd(1 - extract(day from :D) day to :D);\n"
    "  end\n"
    "end";

// A change of category that MoveCategoryEntries announced is left to it.
const char *const MonthJournalTriggerSql =
    "create trigger JOURNAL_CATEGORY_MONTHS for JOURNAL active after update position 1\n"
    "as\n"
    "declare variable OLD_MONTH date;\n"
    "declare variable NEW_MONTH date;\n"
    "begin\n"
    "  if (new.JOURNAL_DATE = old.JOURNAL_DATE) then\n"
    "  begin\n"
    "    if (new.CATEGORY_ID is not distinct from old.CATEGORY_ID) then exit;\n"
    "    if (rdb$get_context('USER_TRANSACTION', 'QUORBEL_CATEGORY_MOVE_' || old.CATEGORY_ID) = new.CATEGORY_ID) then\n"
    "      exit;\n"
    "  end\n"
    "  OLD_MONTH = dateadd(1 - extract(day from old.JOURNAL_DATE) day to old.JOURNAL_DATE);\n"
    "  NEW_MONTH = dateadd(1 - extract(day from new.JOURNAL_DATE) day to new.JOURNAL_DATE);\n"
    "  if (OLD_MONTH = NEW_MONTH and new.CATEGORY_ID is not distinct from old.CATEGORY_ID) then exit;\n"
    "  delete from CATEGORY_MONTHS_VALID where MONTH_START = :OLD_MONTH or MONTH_START = :NEW_MONTH;\n"
    "end";

// --------------------------------------------------------------- helpers

struct Created
{
    // Looked up in the system tables to tell whether the object exists; sql is run only when it
    // does not.
    const char *name;
    const char *sql;
};

// The tables come before the procedure that writes ACC_DAY_TOTALS, and Ensure creates both before
// any trigger.
const Created Tables[] = {
    {"ACC_DAY_TOTALS", DayTableSql},
    {"ACC_CATEGORY_MONTHS", MonthTableSql},
    {"CATEGORY_MONTHS_VALID", ValidTableSql},
};
const Created Procedures[] = {{"ADD_ACC_DAY_TOTAL", DayProcedureSql}};
// Either of these missing makes Ensure recount all day totals.
const Created DayTriggers[] = {{"POSTINGS_DAY_TOTALS", DayPostingsTriggerSql},
                               {"JOURNAL_DAY_TOTALS", DayJournalTriggerSql}};
const Created MonthTriggers[] = {{"POSTINGS_CATEGORY_MONTHS", MonthPostingsTriggerSql},
                                 {"JOURNAL_CATEGORY_MONTHS", MonthJournalTriggerSql}};

// --------------------------------------------------------------- helpers

// Entries per filling step: a step sorts its postings in memory.
constexpr int kEntriesPerStep = 20000;

bool exists(DbConnection &db, const char *sql, const char *name)
{
    Query q(db);
    q.setSql(QString::fromLatin1(sql));
    q.bind(QStringLiteral("Name"), QString::fromLatin1(name));
    q.open();
    return !q.isEmpty();
}

bool triggerExists(DbConnection &db, const char *name)
{
    return exists(db, "select 1 from RDB$TRIGGERS where RDB$TRIGGER_NAME = :Name", name);
}

// Used for the DDL, whose PSQL bodies carry :names of their own, such as :AMOUNT, meant for the
// procedure and triggers.
void runAsWritten(DbConnection &db, const QString &sql)
{
    Query q(db);
    q.setSqlAsWritten(sql);
    q.exec();
}

void runAsWritten(DbConnection &db, const char *sql)
{
    runAsWritten(db, QString::fromLatin1(sql));
}

} // namespace

// Returns at once when all four triggers exist, so a ready book is never recounted. The day totals
// are recounted only when a day trigger is missing; any missing trigger makes every month invalid.
void Ensure(DbConnection &db, const Progress &progress)
{
    QList<const Created *> triggers;
    bool dayTriggerMissing = false;
    for (const Created &trigger : DayTriggers)
        if (!triggerExists(db, trigger.name)) {
            triggers << &trigger;
            dayTriggerMissing = true;
        }
    for (const Created &trigger : MonthTriggers)
        if (!triggerExists(db, trigger.name))
            triggers << &trigger;
    if (triggers.isEmpty())
        return;

    int steps = 0;
    qint64 low = 0;
    if (dayTriggerMissing) {
        Query ids(db);
        ids.setSql(QStringLiteral("select min(JOURNAL_ID) as LOW, max(JOURNAL_ID) as HIGH from JOURNAL"));
        ids.open();
        low = ids.value(QStringLiteral("LOW")).toLongLong();
        const qint64 high = ids.value(QStringLiteral("HIGH")).toLongLong();
        // For JOURNAL_ID 1 to 45000, (45000 - 1) / 20000 + 1 gives 3 steps: 1–20000, 20001–40000
        // and 40001–60000. An empty JOURNAL has null bounds and no step, and progress is told 0 of
        // 0.
        if (!ids.value(QStringLiteral("LOW")).isNull())
            steps = static_cast<int>((high - low) / kEntriesPerStep + 1);
        if (progress)
            progress(0, steps);
    }

    // Tables and the procedure are made before the transaction below, each only when missing.
    for (const Created &table : Tables)
        if (!exists(db, "select 1 from RDB$RELATIONS where RDB$RELATION_NAME = :Name", table.name))
            runAsWritten(db, table.sql);
    for (const Created &procedure : Procedures)
        if (!exists(db, "select 1 from RDB$PROCEDURES where RDB$PROCEDURE_NAME = :Name", procedure.name))
            runAsWritten(db, procedure.sql);

    // The day totals are counted afresh and the triggers start keeping them
    // in one transaction: no posting is missed or counted twice. The month
    // totals start with no month counted.
    Transaction t(db);
    if (dayTriggerMissing) {
        // Rows left from earlier are cleared, because each chunk's merge adds to what is stored.
        runAsWritten(db, "delete from ACC_DAY_TOTALS");
        for (int step = 0; step < steps; ++step) {
            const qint64 from = low + static_cast<qint64>(step) * kEntriesPerStep;
            Query fill(db);
            fill.setSql(QString::fromLatin1(DayFillSql));
            fill.bind(QStringLiteral("Low"), from);
            fill.bind(QStringLiteral("High"), from + kEntriesPerStep - 1);
            fill.exec();
            if (progress)
                progress(step + 1, steps);
        }
    }
    // With every month invalid, the first read of each recounts it, whatever changed while a
    // trigger was absent.
    runAsWritten(db, "delete from CATEGORY_MONTHS_VALID");
    for (const Created *trigger : std::as_const(triggers))
        runAsWritten(db, trigger->sql);
    t.commit();
}

// Both bounds are expected to be first days of months: the loop steps by addMonths and looks
// months up against MONTH_START. An invalid firstMonth, or a range ending before it, does nothing.
void ValidateCategoryMonths(DbConnection &db, const QDate &firstMonth, const QDate &lastMonth)
{
    if (!firstMonth.isValid() || lastMonth < firstMonth)
        return;
    Query q(db);
    q.setSql(
        QStringLiteral("select MONTH_START from CATEGORY_MONTHS_VALID where MONTH_START between :First and :Last"));
    q.bind(QStringLiteral("First"), firstMonth);
    q.bind(QStringLiteral("Last"), lastMonth);
    q.open();
    QSet<QDate> valid;
    for (q.first(); !q.eof(); q.next())
        valid.insert(q.value(QStringLiteral("MONTH_START")).toDate());
    // Runs of months that are not valid, each from its first to its last month.
    QList<QPair<QDate, QDate>> stale;
    // Example: with February valid and the range January to April, the runs are January–January
    // and March–April.
    for (QDate month = firstMonth; month <= lastMonth; month = month.addMonths(1)) {
        if (valid.contains(month))
            continue;
        if (!stale.isEmpty() && stale.last().second.addMonths(1) == month)
            stale.last().second = month;
        else
            stale.append({month, month});
    }
    if (stale.isEmpty())
        return;

    // The deletes, the recounts and the validity rows commit together.
    Transaction t(db);
    for (const auto &run : std::as_const(stale)) {
        // A whole run's old rows go at once; each month is then summed afresh per account and
        // category, with no category counted as NoCategory, and marked valid.
        q.setSql(QStringLiteral("delete from ACC_CATEGORY_MONTHS where MONTH_START between :First and :Last"));
        q.bind(QStringLiteral("First"), run.first);
        q.bind(QStringLiteral("Last"), run.second);
        q.exec();
        for (QDate month = run.first; month <= run.second; month = month.addMonths(1)) {
            q.setSql(
                QStringLiteral(
                    "insert into ACC_CATEGORY_MONTHS (ACC_ID, MONTH_START, CATEGORY_ID, TOTAL) "
                    "select P.ACC_ID, cast(:Month as date), coalesce(J.CATEGORY_ID, %1), sum(P.AMOUNT) from JOURNAL J "
                    "join POSTINGS P on P.JOURNAL_ID = J.JOURNAL_ID where J.JOURNAL_DATE between :Month and :MonthEnd "
                    "group by P.ACC_ID, coalesce(J.CATEGORY_ID, %1) "
                    "plan sort (join (J index (IX_JOURNAL_DATE), P index (FK_POSTINGS_JOURNAL)))")
                    .arg(NoCategory));
            q.bind(QStringLiteral("Month"), month);
            // The month's last day: 1 February gives 1 March less a day, 28 or 29 February.
            q.bind(QStringLiteral("MonthEnd"), month.addMonths(1).addDays(-1));
            q.exec();
            q.setSql(QStringLiteral("insert into CATEGORY_MONTHS_VALID (MONTH_START) values (:Month)"));
            q.bind(QStringLiteral("Month"), month);
            q.exec();
        }
    }
    t.commit();
}

// Each change that moveEntries makes from a category in `from` to `to` on an unchanged date is
// announced to JOURNAL_CATEGORY_MONTHS, so it does not invalidate the month; a change that also
// moves the date still does. Example: account 5 in March has 40 under category 3 and 10 under 7;
// moving 3 to 7 leaves one row of 50 under 7.
void MoveCategoryEntries(DbConnection &db, const QList<int> &from, int to, const std::function<void()> &moveEntries)
{
    Transaction t(db);
    Query q(db);
    // Sets or clears the transaction's context variable for the category; the trigger compares it
    // with the new category, and a null value removes it.
    auto announce = [&q](int category, const QVariant &target) {
        q.setSql(
            QStringLiteral("select rdb$set_context('USER_TRANSACTION', :Name, :Target) as DONE from RDB$DATABASE"));
        q.bind(QStringLiteral("Name"), QStringLiteral("QUORBEL_CATEGORY_MOVE_%1").arg(category));
        q.bind(QStringLiteral("Target"), target);
        q.open();
    };
    for (int category : from)
        announce(category, QString::number(to));
    moveEntries();
    // Cleared, so later changes in the same transaction invalidate their months again.
    for (int category : from)
        announce(category, QVariant());

    for (int category : from) {
        // The source category's rows are added to the target's row of the same account and month,
        // or become that row when there is none, and are then deleted.
        q.setSql(QStringLiteral(
            "merge into ACC_CATEGORY_MONTHS T using (select ACC_ID, MONTH_START, TOTAL from ACC_CATEGORY_MONTHS "
            "where CATEGORY_ID = :FromCategory) S "
            "on T.ACC_ID = S.ACC_ID and T.MONTH_START = S.MONTH_START and T.CATEGORY_ID = :ToCategory "
            "when matched then update set T.TOTAL = T.TOTAL + S.TOTAL "
            "when not matched then insert (ACC_ID, MONTH_START, CATEGORY_ID, TOTAL) "
            "values (S.ACC_ID, S.MONTH_START, :ToCategory, S.TOTAL)"));
        q.bind(QStringLiteral("FromCategory"), category);
        q.bind(QStringLiteral("ToCategory"), to);
        q.exec();
        q.setSql(QStringLiteral("delete from ACC_CATEGORY_MONTHS where CATEGORY_ID = :FromCategory"));
        q.bind(QStringLiteral("FromCategory"), category);
        q.exec();
    }
    t.commit();
}

} // namespace DayTotals
