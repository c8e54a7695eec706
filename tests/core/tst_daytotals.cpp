#include "BookFixture.h"
#include "DayTotals.h"
#include "Db.h"
#include "Globals.h"
#include "TestSupport.h"

#include <QDate>

namespace {

QStringList lines(Query &q)
{
    q.open();
    QStringList out;
    for (q.first(); !q.eof(); q.next())
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(q.value("ACC_ID").toInt())
                   .arg(q.value("TOTAL_DATE").toDate().toString(Qt::ISODate))
                   .arg(qRound64(q.value("TOTAL").toDouble() * 100))
                   .arg(q.value("POSTING_COUNT").toInt());
    return out;
}

QStringList stored(DbConnection &db)
{
    Query q(db);
    q.setSql("select ACC_ID, TOTAL_DATE, TOTAL, POSTING_COUNT from ACC_DAY_TOTALS order by ACC_ID, TOTAL_DATE");
    return lines(q);
}

// The same totals counted from the postings themselves.
QStringList counted(DbConnection &db)
{
    Query q(db);
    q.setSql("select P.ACC_ID, J.JOURNAL_DATE as TOTAL_DATE, sum(P.AMOUNT) as TOTAL, count(*) as POSTING_COUNT "
             "from POSTINGS P join JOURNAL J on J.JOURNAL_ID = P.JOURNAL_ID "
             "group by P.ACC_ID, J.JOURNAL_DATE order by P.ACC_ID, J.JOURNAL_DATE");
    return lines(q);
}

void run(DbConnection &db, const QString &sql)
{
    Query q(db);
    q.setSql(sql);
    q.exec();
}

// Two entries of two postings on 2026-03-01 and one on 2026-03-02.
void addEntries(DbConnection &db)
{
    run(db, "insert into JOURNAL (JOURNAL_ID, TRANSACTION_TYPE, JOURNAL_DATE) values (101, 0, '2026-03-01')");
    run(db, "insert into JOURNAL (JOURNAL_ID, TRANSACTION_TYPE, JOURNAL_DATE) values (102, 0, '2026-03-01')");
    run(db, "insert into JOURNAL (JOURNAL_ID, TRANSACTION_TYPE, JOURNAL_DATE) values (103, 1, '2026-03-02')");
    run(db, "insert into POSTINGS (POSTING_ID, ACC_ID, JOURNAL_ID, AMOUNT) values (1, 1, 101, 10.25)");
    run(db, "insert into POSTINGS (POSTING_ID, ACC_ID, JOURNAL_ID, AMOUNT) values (2, 3, 101, -10.25)");
    run(db, "insert into POSTINGS (POSTING_ID, ACC_ID, JOURNAL_ID, AMOUNT) values (3, 1, 102, 5)");
    run(db, "insert into POSTINGS (POSTING_ID, ACC_ID, JOURNAL_ID, AMOUNT) values (4, 3, 102, -5)");
    run(db, "insert into POSTINGS (POSTING_ID, ACC_ID, JOURNAL_ID, AMOUNT) values (5, 4, 103, 7.5)");
    run(db, "insert into POSTINGS (POSTING_ID, ACC_ID, JOURNAL_ID, AMOUNT) values (6, 1, 103, -7.5)");
}

} // namespace

class TestDayTotals : public QObject
{
    Q_OBJECT

private slots:
    void totalsFollowEveryChange_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QStringList>("totals");
        QTest::newRow("entries added") << QStringList{}
                                       << QStringList{"1|2026-03-01|1525|2", "1|2026-03-02|-750|1",
                                                      "3|2026-03-01|-1525|2", "4|2026-03-02|750|1"};
        QTest::newRow("amount changed")
            << QStringList{"update POSTINGS set AMOUNT = 6 where POSTING_ID = 3",
                           "update POSTINGS set AMOUNT = -6 where POSTING_ID = 4"}
            << QStringList{"1|2026-03-01|1625|2", "1|2026-03-02|-750|1", "3|2026-03-01|-1625|2", "4|2026-03-02|750|1"};
        QTest::newRow("posting moved to another account")
            << QStringList{"update POSTINGS set ACC_ID = 2 where POSTING_ID = 3"}
            << QStringList{"1|2026-03-01|1025|1", "1|2026-03-02|-750|1", "2|2026-03-01|500|1", "3|2026-03-01|-1525|2",
                           "4|2026-03-02|750|1"};
        QTest::newRow("entry's date changed")
            << QStringList{"update JOURNAL set JOURNAL_DATE = '2026-03-02' where JOURNAL_ID = 101"}
            << QStringList{"1|2026-03-01|500|1", "1|2026-03-02|275|2", "3|2026-03-01|-500|1", "3|2026-03-02|-1025|1",
                           "4|2026-03-02|750|1"};
        QTest::newRow("posting moved to another entry")
            << QStringList{"update POSTINGS set JOURNAL_ID = 103 where POSTING_ID = 3"}
            << QStringList{"1|2026-03-01|1025|1", "1|2026-03-02|-250|2", "3|2026-03-01|-1525|2",
                           "4|2026-03-02|750|1"};
        QTest::newRow("entry deleted, its day's rows go")
            << QStringList{"delete from POSTINGS where JOURNAL_ID = 103", "delete from JOURNAL where JOURNAL_ID = 103"}
            << QStringList{"1|2026-03-01|1525|2", "3|2026-03-01|-1525|2"};
        QTest::newRow("unchanged update") << QStringList{"update POSTINGS set AMOUNT = AMOUNT",
                                                         "update JOURNAL set INVOICE_NO = 'X'"}
                                          << QStringList{"1|2026-03-01|1525|2", "1|2026-03-02|-750|1",
                                                         "3|2026-03-01|-1525|2", "4|2026-03-02|750|1"};
    }

    void totalsFollowEveryChange()
    {
        QFETCH(QStringList, statements);
        QFETCH(QStringList, totals);
        TestBook book;
        DbConnection db;
        db.setDatabase(book.path("Database.FDB"));
        addEntries(db);
        for (const QString &sql : statements)
            run(db, sql);
        QCOMPARE(stored(db), totals);
        QCOMPARE(stored(db), counted(db));
    }

    void rolledBackChangeLeavesTheTotals()
    {
        TestBook book;
        DbConnection db;
        db.setDatabase(book.path("Database.FDB"));
        addEntries(db);
        const QStringList before = stored(db);
        {
            Transaction t(db);
            run(db, "update JOURNAL set JOURNAL_DATE = '2026-04-01' where JOURNAL_ID = 102");
            run(db, "delete from POSTINGS where POSTING_ID = 5");
        }
        QCOMPARE(stored(db), before);
    }

    // The demo book is made through the engine: incomes, expenses,
    // transfers, tax payments, debts and cheques.
    void engineKeepsTheDemoBooksTotals()
    {
        TestBook book;
        DbConnection db;
        db.setDatabase(book.path("Demo/Database.FDB"));
        const QStringList totals = stored(db);
        QVERIFY(totals.size() > 50);
        QCOMPARE(totals, counted(db));
    }

    void olderBookGetsItsTotalsOnce_data()
    {
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("made before the day totals")
            << QStringList{"drop trigger POSTINGS_DAY_TOTALS", "drop trigger JOURNAL_DAY_TOTALS",
                           "drop procedure ADD_ACC_DAY_TOTAL", "drop table ACC_DAY_TOTALS"};
        // Stopped after the table was made, before the triggers committed.
        QTest::newRow("triggers missing")
            << QStringList{"drop trigger POSTINGS_DAY_TOTALS", "drop trigger JOURNAL_DAY_TOTALS",
                           "update ACC_DAY_TOTALS set TOTAL = 99"};
    }

    void olderBookGetsItsTotalsOnce()
    {
        QFETCH(QStringList, removed);
        // Opening the book through the data module brings it up to date.
        OpenBook open([&](TestBook &files) {
            DbConnection db;
            db.setDatabase(files.path("Database.FDB"));
            addEntries(db);
            for (const QString &sql : removed)
                run(db, sql);
        });
        QVERIFY(!StartupFailed);
        DbConnection &db = AppData->SQLConnection;
        QCOMPARE(stored(db).size(), 4);
        QCOMPARE(stored(db), counted(db));

        // From now on the triggers keep them; a second pass changes nothing.
        run(db, "update POSTINGS set AMOUNT = 1 where POSTING_ID = 1");
        DayTotals::Ensure(db);
        QCOMPARE(stored(db), counted(db));
        QCOMPARE(stored(db).first(), QStringLiteral("1|2026-03-01|600|2"));
    }
};

QUORBEL_TEST_MAIN(TestDayTotals)
#include "tst_daytotals.moc"
