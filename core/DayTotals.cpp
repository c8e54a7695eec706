#include "DayTotals.h"

#include "Db.h"

namespace DayTotals {

namespace {

const char *const TableSql =
    "create table ACC_DAY_TOTALS ("
    " ACC_ID integer not null,"
    " TOTAL_DATE date not null,"
    " TOTAL double precision not null,"
    " POSTING_COUNT integer not null,"
    " constraint PK_ACC_DAY_TOTALS primary key (ACC_ID, TOTAL_DATE))";

const char *const ProcedureSql =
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

const char *const PostingsTriggerName = "POSTINGS_DAY_TOTALS";
const char *const PostingsTriggerSql =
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

const char *const JournalTriggerName = "JOURNAL_DAY_TOTALS";
const char *const JournalTriggerSql =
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

void runAsWritten(DbConnection &db, const char *sql)
{
    Query q(db);
    q.setSqlAsWritten(QString::fromLatin1(sql));
    q.exec();
}

} // namespace

void Ensure(DbConnection &db)
{
    const bool postingsTrigger = triggerExists(db, PostingsTriggerName);
    const bool journalTrigger = triggerExists(db, JournalTriggerName);
    if (postingsTrigger && journalTrigger)
        return;
    if (!exists(db, "select 1 from RDB$RELATIONS where RDB$RELATION_NAME = :Name", "ACC_DAY_TOTALS"))
        runAsWritten(db, TableSql);
    if (!exists(db, "select 1 from RDB$PROCEDURES where RDB$PROCEDURE_NAME = :Name", "ADD_ACC_DAY_TOTAL"))
        runAsWritten(db, ProcedureSql);

    // The totals are counted afresh and the triggers start keeping them in
    // one transaction: no posting is missed or counted twice.
    Transaction t(db);
    runAsWritten(db, "delete from ACC_DAY_TOTALS");
    runAsWritten(db, "insert into ACC_DAY_TOTALS (ACC_ID, TOTAL_DATE, TOTAL, POSTING_COUNT) "
                     "select P.ACC_ID, J.JOURNAL_DATE, sum(P.AMOUNT), count(*) from POSTINGS P "
                     "join JOURNAL J on J.JOURNAL_ID = P.JOURNAL_ID group by P.ACC_ID, J.JOURNAL_DATE");
    if (!postingsTrigger)
        runAsWritten(db, PostingsTriggerSql);
    if (!journalTrigger)
        runAsWritten(db, JournalTriggerSql);
    t.commit();
}

} // namespace DayTotals
