/*
 * Helpers that point a test book at a private database server and drive other desks against it.
 * ServeFrom writes the book's Deployment.ini. OpenServed and OtherDesk then connect through those
 * settings, the second as an independent connection that reads them back from the folder.
 * StartDesk and StartRacer launch the desk program as a worker process. FinishDesk and FinishRacer
 * wait for that worker, parse its space-separated key=value summary from standard output, and
 * delete the QProcess, so each Start call needs its Finish call.
 */
#pragma once

#include "BookFixture.h"
#include "Db.h"
#include "Deployment.h"
#include "PrivateServer.h"
#include "ServerConfig.h"

#include <QFile>
#include <QProcess>

// Deployment.ini of a test book naming `server` as where the book is: the
// book's own copy, opened by the server as SYSDBA.
inline void ServeFrom(TestBook &book, const PrivateServer &server, const QString &password)
{
    // Truncate replaces any earlier settings, so only the last call for a book counts.
    QFile file(book.path(QStringLiteral("Deployment.ini")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write Deployment.ini");
    // The port is an int, so it fills %3 through its own arg call; Database is the book's own file
    // path as the server is told it.
    file.write(QStringLiteral("[Deployment]\nDatabasePassword=%1\nDefaultUserPassword=80426\n"
                              "[Server]\nHost=%2\nPort=%3\nDatabase=%4\nUser=SYSDBA\n")
                   .arg(password, server.host())
                   .arg(server.port())
                   .arg(book.path(QStringLiteral("Database.FDB")))
                   .toUtf8());
}

// This desk's book, served by `server`.
inline std::unique_ptr<OpenBook> OpenServed(PrivateServer &server)
{
    // OpenBook receives a callback that writes the served Deployment.ini into its test book; the
    // server is captured by reference.
    auto book = std::make_unique<OpenBook>([&server](TestBook &b) { ServeFrom(b, server, server.sysdbaPassword()); });
    // A book that fails to connect aborts the whole test run rather than one test.
    if (!book->data->SQLConnection.connected())
        qFatal("the served book did not open");
    return book;
}

inline int UncategorizedID(OpenBook &b)
{
    // The uncategorized category is the row with no parent; a null result reads as 0.
    return b.scalar(QStringLiteral("select CATEGORY_ID from CATEGORIES where PARENT_CATEGORY is null")).toInt();
}

// A connection of its own to the served book of `book`, as another desk's.
inline std::unique_ptr<DbConnection> OtherDesk(const TestBook &book)
{
    auto db = std::make_unique<DbConnection>();
    // Settings are read from the Deployment.ini that ServeFrom wrote, so this reaches the same
    // database as a separate attachment.
    UseServedBook(*db, ReadServerSettings(book.folder()));
    db->setPassword(ReadDeployment(book.folder()).DatabasePassword);
    db->open();
    return db;
}

// Another desk as its own process, posting `entries` through its engine.
struct DeskRun
{
    // -1 marks a count the worker never reported; every field keeps its default when the worker
    // did not exit with code 0.
    int posted = -1;
    int failed = -1;
    int retried = -1;
    double cash = 0;
    double petty = 0;
};

inline QProcess *StartDesk(const TestBook &book, const QString &tag, int entries)
{
    // Heap-allocated so it outlives this call; FinishDesk deletes it. Error output is forwarded so
    // standard output carries only the summary.
    auto *p = new QProcess;
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QStringLiteral(QUORBEL_DESK),
             {QStringLiteral("--worker"), QStringLiteral("--folder"), book.folder(), QStringLiteral("--tag"), tag,
              QStringLiteral("--entries"), QString::number(entries)});
    return p;
}

inline DeskRun FinishDesk(QProcess *p)
{
    DeskRun run;
    // Waits at most 60 s; if the worker is still running, the QProcess destructor kills it.
    const bool finished = p->state() == QProcess::NotRunning || p->waitForFinished(60000);
    if (finished && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0) {
        // For example, "posted=40 failed=0 retried=3 cash=1234.5" sets posted to 40 and cash to
        // 1234.5; unknown keys are ignored.
        for (const QString &pair : QString::fromUtf8(p->readAllStandardOutput()).trimmed().split(u' ')) {
            const QString key = pair.section(u'=', 0, 0);
            const double value = pair.section(u'=', 1).toDouble();
            if (key == u"posted")
                run.posted = static_cast<int>(value);
            else if (key == u"failed")
                run.failed = static_cast<int>(value);
            else if (key == u"retried")
                run.retried = static_cast<int>(value);
            else if (key == u"cash")
                run.cash = value;
            else if (key == u"petty")
                run.petty = value;
        }
    }
    delete p;
    return run;
}

// A desk in its own process running one operation on the rows `ids`, in
// turn, `rounds` times, from `startAt` (ms since the epoch) on, so that two
// desks started together begin at the same moment.
struct RaceRun
{
    int done = -1;
    int refused = -1;
    int failed = -1;
    int retried = -1;
};

inline QProcess *StartRacer(const TestBook &book, const QString &op, const QList<int> &ids, int rounds,
                            qint64 startAt)
{
    // The ids become one comma-joined argument, e.g. {3, 7, 9} gives "3,7,9".
    QStringList list;
    for (int id : ids)
        list << QString::number(id);
    auto *p = new QProcess;
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // startAt is an absolute time, so two racers launched one after the other can begin together.
    p->start(QStringLiteral(QUORBEL_DESK),
             {QStringLiteral("--worker"), QStringLiteral("--folder"), book.folder(), QStringLiteral("--race"), op,
              QStringLiteral("--ids"), list.join(u','), QStringLiteral("--rounds"), QString::number(rounds),
              QStringLiteral("--start-at"), QString::number(startAt)});
    return p;
}

inline RaceRun FinishRacer(QProcess *p)
{
    RaceRun run;
    const bool finished = p->state() == QProcess::NotRunning || p->waitForFinished(60000);
    if (finished && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0) {
        for (const QString &pair : QString::fromUtf8(p->readAllStandardOutput()).trimmed().split(u' ')) {
            const QString key = pair.section(u'=', 0, 0);
            // toInt is used here, so a fractional value reads as 0.
            const int value = pair.section(u'=', 1).toInt();
            if (key == u"done")
                run.done = value;
            else if (key == u"refused")
                run.refused = value;
            else if (key == u"failed")
                run.failed = value;
            else if (key == u"retried")
                run.retried = value;
        }
    }
    delete p;
    return run;
}
