#pragma once

#include <QtGlobal>

class DbConnection;

// The database's page counters as Firebird's monitoring tables give them
// (MON$IO_STATS of the database): reads and writes reach the file, fetches
// and marks are the page cache's. Taken before and after a piece of work,
// they tell how many pages it wrote; reading them writes none.
struct IoCounts
{
    qint64 reads = 0;
    qint64 writes = 0;
    qint64 fetches = 0;
    qint64 marks = 0;
};

// Throws DbError.
IoCounts ReadIoCounts(DbConnection &db);
