/*
 * Tests the stored per-account day totals in ACC_DAY_TOTALS and the per-account, per-category
 * month totals in ACC_CATEGORY_MONTHS, whose months count only while listed in
 * CATEGORY_MONTHS_VALID. Each test builds a small book, changes POSTINGS or JOURNAL with plain
 * SQL, and compares the stored rows against the same totals counted straight from the postings.
 * Both sides are rendered as pipe-separated strings, so a mismatch shows the exact row. Month
 * tests also check which months drop off the valid list after a change, that
 * ValidateCategoryMonths counts them again, and that MoveCategoryEntries carries totals across a
 * bulk category change. Other tests check that Ensure fills an older or half-upgraded book once,
 * reporting its progress.
 */
#include "BookFixture.h"
#include "DayTotals.h"
#include "Db.h"
#include "Globals.h"
#include "TestSupport.h"

#include <QDate>

namespace {

// Renders each row as "account|date|cents|count". The total is turned into whole cents with
// qRound64, so 10.25 + 5 becomes 1525 and no floating-point compare is needed; row order comes
// from the SQL.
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
    q.setSql(
        "select P.ACC_ID, J.JOURNAL_DATE as TOTAL_DATE, sum(P.AMOUNT) as TOTAL, count(*) as POSTING_COUNT "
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

// Same as lines() but for month rows: "account|month start|category|cents".
QStringList monthLines(Query &q)
{
    q.open();
    QStringList out;
    for (q.first(); !q.eof(); q.next())
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(q.value("ACC_ID").toInt())
                   .arg(q.value("MONTH_START").toDate().toString(Qt::ISODate))
                   .arg(q.value("CATEGORY_ID").toInt())
                   .arg(qRound64(q.value("TOTAL").toDouble() * 100));
    return out;
}

// The month totals of the valid months, as stored.
QStringList storedMonths(DbConnection &db)
{
    Query q(db);
    q.setSql(
        "select M.ACC_ID, M.MONTH_START, M.CATEGORY_ID, M.TOTAL from ACC_CATEGORY_MONTHS M "
        "join CATEGORY_MONTHS_VALID V on V.MONTH_START = M.MONTH_START "
        "order by M.ACC_ID, M.MONTH_START, M.CATEGORY_ID");
    return monthLines(q);
}

// The same totals counted from the postings of the valid months.
QStringList countedMonths(DbConnection &db)
{
    Query q(db);
    q.setSql(QStringLiteral(
                 "select X.ACC_ID, X.MONTH_START, X.CATEGORY_ID, sum(X.AMOUNT) as TOTAL from ("
                 "select P.ACC_ID, dateadd(1 - extract(day from J.JOURNAL_DATE) day to J.JOURNAL_DATE) as MONTH_START, "
                 "coalesce(J.CATEGORY_ID, %1) as CATEGORY_ID, P.AMOUNT from POSTINGS P "
                 "join JOURNAL J on J.JOURNAL_ID = P.JOURNAL_ID) X "
                 "join CATEGORY_MONTHS_VALID V on V.MONTH_START = X.MONTH_START "
                 "group by 1, 2, 3 order by 1, 2, 3")
                 .arg(DayTotals::NoCategory));
    return monthLines(q);
}

QStringList validMonths(DbConnection &db)
{
    Query q(db);
    q.setSql("select MONTH_START from CATEGORY_MONTHS_VALID order by 1");
    q.open();
    QStringList out;
    for (q.first(); !q.eof(); q.next())
        out << q.value("MONTH_START").toDate().toString("yyyy-MM");
    return out;
}

// Entries 101 and 102 (category 1) in March 2026, 103 (category 2) in
// April, 104 without a category in May.
void addMonthEntries(DbConnection &db)
{
    run(db,
        "insert into JOURNAL (JOURNAL_ID, TRANSACTION_TYPE, JOURNAL_DATE, CATEGORY_ID) values (101, 0, '2026-03-01', "
        "1)");
    run(db,
        "insert into JOURNAL (JOURNAL_ID, TRANSACTION_TYPE, JOURNAL_DATE, CATEGORY_ID) values (102, 0, '2026-03-31', "
        "1)");
    run(db,
        "insert into JOURNAL (JOURNAL_ID, TRANSACTION_TYPE, JOURNAL_DATE, CATEGORY_ID) values (103, 1, '2026-04-15', "
        "2)");
    run(db, "insert into JOURNAL (JOURNAL_ID, TRANSACTION_TYPE, JOURNAL_DATE) values (104, 1, '2026-05-02')");
    run(db, "insert into POSTINGS (POSTING_ID, ACC_ID, JOURNAL_ID, AMOUNT) values (1, 1, 101, 10.25)");
    run(db, "insert into POSTINGS (POSTING_ID, ACC_ID, JOURNAL_ID, AMOUNT) values (2, 3, 101, -10.25)");
    run(db, "insert into POSTINGS (POSTING_ID, ACC_ID, JOURNAL_ID, AMOUNT) values (3, 1, 102, 5)");
    run(db, "insert into POSTINGS (POSTING_ID, ACC_ID, JOURNAL_ID, AMOUNT) values (4, 3, 102, -5)");
    run(db, "insert into POSTINGS (POSTING_ID, ACC_ID, JOURNAL_ID, AMOUNT) values (5, 4, 103, 7.5)");
    run(db, "insert into POSTINGS (POSTING_ID, ACC_ID, JOURNAL_ID, AMOUNT) values (6, 1, 103, -7.5)");
    run(db, "insert into POSTINGS (POSTING_ID, ACC_ID, JOURNAL_ID, AMOUNT) values (7, 4, 104, 1)");
    run(db, "insert into POSTINGS (POSTING_ID, ACC_ID, JOURNAL_ID, AMOUNT) values (8, 1, 104, -1)");
}

} // namespace

class TestDayTotals : public QObject
{
    Q_OBJECT

private slots:
    // Worked example for the date change: moving 101 to 03-02 leaves account 1 with only 5 on
    // 03-01 (500|1) and 10.25 - 7.5 = 2.75 on 03-02 (275|2).
    void totalsFollowEveryChange_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QStringList>("totals");
        QTest::newRow("entries added") << QStringList{}
                                       << QStringList{"1|2026-03-01|1525|2", "1|2026-03-02|-750|1",
                                                      "3|2026-03-01|-1525|2", "4|2026-03-02|750|1"};
        QTest::newRow("amount changed") << QStringList{"update POSTINGS set AMOUNT = 6 where POSTING_ID = 3",
                                                       "update POSTINGS set AMOUNT = -6 where POSTING_ID = 4"}
                                        << QStringList{"1|2026-03-01|1625|2", "1|2026-03-02|-750|1",
                                                       "3|2026-03-01|-1625|2", "4|2026-03-02|750|1"};
        QTest::newRow("posting moved to another account")
            << QStringList{"update POSTINGS set ACC_ID = 2 where POSTING_ID = 3"}
            << QStringList{"1|2026-03-01|1025|1", "1|2026-03-02|-750|1", "2|2026-03-01|500|1", "3|2026-03-01|-1525|2",
                           "4|2026-03-02|750|1"};
        QTest::newRow("entry's date changed")
            << QStringList{"update JOURNAL set JOURNAL_DATE = '2026-03-02' where JOURNAL_ID = 101"}
            << QStringList{"1|2026-03-01|500|1", "1|2026-03-02|275|2", "3|2026-03-01|-500|1", "3|2026-03-02|-1025|1",
                           "4|2026-03-02|750|1"};
        // Posting 3 (5 on account 1) joins entry 103 on 03-02, so account 1 keeps 10.25 on 03-01
        // and has -7.5 + 5 = -2.5 on 03-02; account 3's postings do not move.
        QTest::newRow("posting moved to another entry")
            << QStringList{"update POSTINGS set JOURNAL_ID = 103 where POSTING_ID = 3"}
            << QStringList{"1|2026-03-01|1025|1", "1|2026-03-02|-250|2", "3|2026-03-01|-1525|2", "4|2026-03-02|750|1"};
        QTest::newRow("entry deleted, its day's rows go")
            << QStringList{"delete from POSTINGS where JOURNAL_ID = 103", "delete from JOURNAL where JOURNAL_ID = 103"}
            << QStringList{"1|2026-03-01|1525|2", "3|2026-03-01|-1525|2"};
        // Writes that change no value must leave the totals exactly as they were.
        QTest::newRow("unchanged update")
            << QStringList{"update POSTINGS set AMOUNT = AMOUNT", "update JOURNAL set INVOICE_NO = 'X'"}
            << QStringList{"1|2026-03-01|1525|2", "1|2026-03-02|-750|1", "3|2026-03-01|-1525|2", "4|2026-03-02|750|1"};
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
        // Checks the exact expected rows, then that the stored rows equal a fresh count, so no
        // stray row survives.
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
            // The transaction is never committed, so its scope end discards both changes; the
            // totals must be rolled back with them.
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
        // Requiring many rows keeps an empty table from passing the comparison with an empty
        // count.
        QVERIFY(totals.size() > 50);
        QCOMPARE(totals, counted(db));
    }

    // A month is counted when asked for; any change to its postings takes
    // it off the valid list until it is counted again.
    void monthTotalsAreCountedAgainAfterAChange_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QStringList>("stillValid");
        QTest::newRow("nothing changed") << QStringList{} << QStringList{"2026-03", "2026-04", "2026-05"};
        QTest::newRow("amount changed") << QStringList{"update POSTINGS set AMOUNT = 6 where POSTING_ID = 3"}
                                        << QStringList{"2026-04", "2026-05"};
        // The new posting belongs to April's entry 103, so only April leaves the list.
        QTest::newRow("posting added")
            << QStringList{"insert into POSTINGS (POSTING_ID, ACC_ID, JOURNAL_ID, AMOUNT) values (11, 2, 103, 1)"}
            << QStringList{"2026-03", "2026-05"};
        QTest::newRow("entry deleted") << QStringList{"delete from POSTINGS where JOURNAL_ID = 104",
                                                      "delete from JOURNAL where JOURNAL_ID = 104"}
                                       << QStringList{"2026-03", "2026-04"};
        // The totals are keyed by month, so moving an entry's date within March changes no month
        // total and every month stays valid.
        QTest::newRow("date changed within the month")
            << QStringList{"update JOURNAL set JOURNAL_DATE = '2026-03-15' where JOURNAL_ID = 101"}
            << QStringList{"2026-03", "2026-04", "2026-05"};
        // Moving entry 101 from March to May changes both months, leaving only April valid.
        QTest::newRow("date changed to another month")
            << QStringList{"update JOURNAL set JOURNAL_DATE = '2026-05-15' where JOURNAL_ID = 101"}
            << QStringList{"2026-04"};
        // A null category moves 103's totals to NoCategory, so April must be counted again.
        QTest::newRow("category changed") << QStringList{"update JOURNAL set CATEGORY_ID = null where JOURNAL_ID = 103"}
                                          << QStringList{"2026-03", "2026-05"};
        QTest::newRow("other columns changed")
            << QStringList{"update POSTINGS set AMOUNT = AMOUNT", "update JOURNAL set INVOICE_NO = 'X'"}
            << QStringList{"2026-03", "2026-04", "2026-05"};
    }

    void monthTotalsAreCountedAgainAfterAChange()
    {
        QFETCH(QStringList, statements);
        QFETCH(QStringList, stillValid);
        TestBook book;
        DbConnection db;
        db.setDatabase(book.path("Database.FDB"));
        addMonthEntries(db);
        // A new book has no counted months until ValidateCategoryMonths is asked.
        QCOMPARE(validMonths(db), QStringList());
        // The range runs from the first month start to the last inclusive, so March to May gives
        // three months.
        DayTotals::ValidateCategoryMonths(db, QDate(2026, 3, 1), QDate(2026, 5, 1));
        QCOMPARE(validMonths(db), (QStringList{"2026-03", "2026-04", "2026-05"}));
        // An entry without a category is kept under NoCategory.
        QCOMPARE(storedMonths(db),
                 (QStringList{"1|2026-03-01|1|1525", "1|2026-04-01|2|-750",
                              QStringLiteral("1|2026-05-01|%1|-100").arg(DayTotals::NoCategory), "3|2026-03-01|1|-1525",
                              "4|2026-04-01|2|750", QStringLiteral("4|2026-05-01|%1|100").arg(DayTotals::NoCategory)}));

        for (const QString &sql : statements)
            run(db, sql);
        QCOMPARE(validMonths(db), stillValid);
        // Invalid months are left out on both sides, so the remaining stored rows must still be
        // correct.
        QCOMPARE(storedMonths(db), countedMonths(db));
        DayTotals::ValidateCategoryMonths(db, QDate(2026, 3, 1), QDate(2026, 5, 1));
        QCOMPARE(validMonths(db), (QStringList{"2026-03", "2026-04", "2026-05"}));
        QCOMPARE(storedMonths(db), countedMonths(db));
    }

    // A category's entries moved to another in bulk keep the months valid:
    // the totals move with them.
    void bulkCategoryMoveCarriesTheTotals()
    {
        TestBook book;
        DbConnection db;
        db.setDatabase(book.path("Database.FDB"));
        addMonthEntries(db);
        // Entry 105 adds category 3 in April, so the move below merges two source categories.
        run(db,
            "insert into JOURNAL (JOURNAL_ID, TRANSACTION_TYPE, JOURNAL_DATE, CATEGORY_ID) values (105, 0, "
            "'2026-04-20', 3)");
        run(db, "insert into POSTINGS (POSTING_ID, ACC_ID, JOURNAL_ID, AMOUNT) values (9, 4, 105, 2)");
        run(db, "insert into POSTINGS (POSTING_ID, ACC_ID, JOURNAL_ID, AMOUNT) values (10, 3, 105, -2)");
        DayTotals::ValidateCategoryMonths(db, QDate(2026, 3, 1), QDate(2026, 5, 1));
        {
            Transaction t(db);
            // Given the source categories, the target and a callback that does the actual update,
            // the move keeps every month valid.
            DayTotals::MoveCategoryEntries(
                db, {1, 3}, 2, [&] { run(db, "update JOURNAL set CATEGORY_ID = 2 where CATEGORY_ID in (1, 3)"); });
            t.commit();
        }
        QCOMPARE(validMonths(db), (QStringList{"2026-03", "2026-04", "2026-05"}));
        QCOMPARE(storedMonths(db), countedMonths(db));
        // March's category 1 total of 1525 now sits under category 2.
        QCOMPARE(storedMonths(db).first(), QStringLiteral("1|2026-03-01|2|1525"));
        // The same move without the announcement takes the months off the list.
        run(db, "update JOURNAL set CATEGORY_ID = 1 where CATEGORY_ID = 2 and JOURNAL_ID = 105");
        // Entry 105 is dated April, so only April leaves the list.
        QCOMPARE(validMonths(db), (QStringList{"2026-03", "2026-05"}));
    }

    void olderBookGetsItsTotalsOnce_data()
    {
        QTest::addColumn<QStringList>("removed");
        // Each row strips the book back to an older layout by dropping the objects a later version
        // adds.
        QTest::newRow("made before the stored totals")
            << QStringList{"drop trigger POSTINGS_DAY_TOTALS",      "drop trigger JOURNAL_DAY_TOTALS",
                           "drop trigger POSTINGS_CATEGORY_MONTHS", "drop trigger JOURNAL_CATEGORY_MONTHS",
                           "drop procedure ADD_ACC_DAY_TOTAL",      "drop table ACC_DAY_TOTALS",
                           "drop table ACC_CATEGORY_MONTHS",        "drop table CATEGORY_MONTHS_VALID"};
        QTest::newRow("made before the category month totals")
            << QStringList{"drop trigger POSTINGS_CATEGORY_MONTHS", "drop trigger JOURNAL_CATEGORY_MONTHS",
                           "drop table ACC_CATEGORY_MONTHS", "drop table CATEGORY_MONTHS_VALID"};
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
        // addEntries gives four account-day rows.
        QCOMPARE(stored(db).size(), 4);
        QCOMPARE(stored(db), counted(db));

        // From now on the triggers keep them; a second pass changes nothing.
        run(db, "update POSTINGS set AMOUNT = 1 where POSTING_ID = 1");
        DayTotals::Ensure(db);
        QCOMPARE(stored(db), counted(db));
        QCOMPARE(stored(db).first(), QStringLiteral("1|2026-03-01|600|2"));
        // Every entry from addEntries is in March without a category, so accounts 1, 3 and 4 give
        // three rows under NoCategory.
        DayTotals::ValidateCategoryMonths(db, QDate(2026, 3, 1), QDate(2026, 3, 1));
        QCOMPARE(storedMonths(db).size(), 3);
        QCOMPARE(storedMonths(db), countedMonths(db));
    }

    // The day totals are filled a range of journal ids at a time; a day
    // whose entries fall into several ranges adds them up.
    void fillingInStepsTellsHowFarItCame()
    {
        TestBook book;
        DbConnection db;
        db.setDatabase(book.path("Database.FDB"));
        // The three ids are far apart, so the fill is expected to report three steps after a
        // starting report of 0.
        for (int id : {1, 20001, 45000}) {
            run(db,
                QStringLiteral("insert into JOURNAL (JOURNAL_ID, TRANSACTION_TYPE, JOURNAL_DATE) values (%1, 0, "
                               "'2026-03-01')")
                    .arg(id));
            // POSTING_ID is left out and filled in by the book itself.
            run(db, QStringLiteral("insert into POSTINGS (ACC_ID, JOURNAL_ID, AMOUNT) values (1, %1, 2)").arg(id));
            run(db, QStringLiteral("insert into POSTINGS (ACC_ID, JOURNAL_ID, AMOUNT) values (3, %1, -2)").arg(id));
        }
        // The triggers had kept the totals up to now; dropping them makes Ensure treat the book as
        // one without totals and count again.
        for (const char *sql : {"drop trigger POSTINGS_DAY_TOTALS", "drop trigger JOURNAL_DAY_TOTALS"})
            run(db, QString::fromLatin1(sql));
        QList<QPair<int, int>> steps;
        DayTotals::Ensure(db, [&](int done, int total) { steps.append({done, total}); });
        QCOMPARE(steps, (QList<QPair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
        // The three entries fall on one day, so their ranges add up: 3 × 2 = 6 (600) over three
        // postings.
        QCOMPARE(stored(db), (QStringList{"1|2026-03-01|600|3", "3|2026-03-01|-600|3"}));

        // A book that has its totals shows nothing.
        steps.clear();
        // A book whose totals are complete makes no progress report at all.
        DayTotals::Ensure(db, [&](int done, int total) { steps.append({done, total}); });
        QVERIFY(steps.isEmpty());
    }
};

QUORBEL_TEST_MAIN(TestDayTotals)
#include "tst_daytotals.moc"
