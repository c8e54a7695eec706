/*
 * Reads the database's page counters (the monitoring row of stat group 0) into an IoCounts with
 * one query per call, so that a caller can compare readings taken before and after some work.
 */
#include "IoCounts.h"

#include "Db.h"

IoCounts ReadIoCounts(DbConnection &db)
{
    Query q(db);
    q.setSql(
        QStringLiteral("select I.MON$PAGE_READS as R, I.MON$PAGE_WRITES as W, I.MON$PAGE_FETCHES as F, "
                       "I.MON$PAGE_MARKS as M from MON$IO_STATS I where I.MON$STAT_GROUP = 0"));
    q.open();
    IoCounts c;
    // With no monitoring row, all four counts stay zero.
    if (q.isEmpty())
        return c;
    c.reads = q.value(QStringLiteral("R")).toLongLong();
    c.writes = q.value(QStringLiteral("W")).toLongLong();
    c.fetches = q.value(QStringLiteral("F")).toLongLong();
    c.marks = q.value(QStringLiteral("M")).toLongLong();
    return c;
}
