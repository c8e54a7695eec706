/*
 * Builds the smallest large book with LargeBook::Make in a temporary folder and checks its row
 * counts, its date span and BookInvariants. It then opens the book through the full program
 * (TAppData and TAccounting) to post one more entry. It also checks that BookInvariants::Check
 * reports a tampered balance and a tampered day total, and that Make refuses a folder that already
 * holds a book. The engine's globals are set only while their objects live and are cleared before
 * those objects leave scope.
 */
#include "Accounting.h"
#include "AppData.h"
#include "BookInvariants.h"
#include "Db.h"
#include "Deployment.h"
#include "Globals.h"
#include "LargeBook.h"
#include "TestSupport.h"

#include <QDir>

// The smallest of the large books, made as the timing programs make them.
class TestLargeBook : public QObject
{
    Q_OBJECT

    static int count(DbConnection &db, const QString &sql)
    {
        Query q(db);
        q.setSql(sql);
        q.open();
        return q.value("N").toInt();
    }

private slots:
    void bookKeepsTheEnginesRules()
    {
        // Kept alive for the whole test, even though the book itself lives in `dir`.
        TestBook program; // private home and program-wide state
        QTemporaryDir dir;
        LargeBook::Options o;
        o.folder = dir.path() + "/book";
        o.entries = 10000;
        o.lastDay = QDate(2025, 6, 30);
        const LargeBook::Summary s = LargeBook::Make(o);
        QCOMPARE(s.firstDay, QDate(2020, 7, 1));
        QVERIFY(s.payments > 0 && s.cheques > 0 && s.taxPayments > 0);
        // Make writes no program settings, so the settings file is chosen explicitly below.
        QVERIFY(!QFile::exists(o.folder + "/Settings.ini"));

        const QString folder = o.folder + u'/';
        DbConnection db;
        db.setDatabase(folder + RealDatabaseFileName);
        // The password comes from the deployment file that Make leaves in the book folder.
        db.setPassword(ReadDeployment(folder).DatabasePassword);
        // The maker pays no debt beyond what is left of it.
        BookInvariants::Options rules;
        rules.noOverpaidDebts = true;
        QUORBEL_VERIFY_BOOK(db, rules);
        QCOMPARE(count(db, "select count(*) as N from JOURNAL"), 10000);
        // Two postings for each of the 10000 entries.
        QCOMPARE(count(db, "select count(*) as N from POSTINGS"), 20000);
        QCOMPARE(count(db, "select count(*) as N from ACCOUNTS"), s.accounts);
        QVERIFY(s.accounts >= 36);
        QVERIFY(count(db, "select count(*) as N from CATEGORIES") >= 36);
        QCOMPARE(count(db, "select count(*) as N from DEBTORS_AND_CREDITORS"), 300);
        QCOMPARE(count(db, "select count(*) as N from DEB_CRE_TRANSACTIONS"), s.payments);
        // No entry falls outside the span from firstDay to lastDay, and the next check shows the
        // span is used up to its last day.
        QCOMPARE(count(db,
                       "select count(*) as N from JOURNAL where JOURNAL_DATE < '2020-07-01' or "
                       "JOURNAL_DATE > '2025-06-30'"),
                 0);
        QVERIFY(count(db, "select count(*) as N from JOURNAL where JOURNAL_DATE = '2025-06-30'") > 0);

        // The engine goes on from where the bulk inserts stopped.
        db.close();
        // Both must point at the book before TAppData is built.
        SetBooksFolder(folder);
        SettingsFilePath = folder + "Settings.ini";
        MessageRecorder messages;
        {
            TAppData data;
            AppData = &data;
            TAccounting engine;
            Accounting = &engine;
            QVERIFY(!StartupFailed);
            Query q(data.SQLConnection);
            // Any account with ACC_TYPE 0 other than the debtors account serves as the second
            // account of the posting.
            q.setSql("select first 1 ACC_ID from ACCOUNTS where ACC_TYPE = 0 and ACC_ID <> :Debtors");
            q.bind("Debtors", DebtorsAccID);
            q.open();
            QVERIFY(engine.PostIncome(CashBookAccID, q.value("ACC_ID").toInt(), 1, 0, 0, 99.5,
                                      DateTimeFromQDate(QDate(2025, 7, 1)), "INV-X", false));
            // The engine continues numbering right after the 10000 bulk entries.
            QCOMPARE(engine.CurrJournalID, 10001);
            QUORBEL_VERIFY_BOOK(data.SQLConnection, rules);

            // A balance out of step is found.
            q.setSql("update ACCOUNTS set ACC_BALANCE = ACC_BALANCE + 1 where ACC_ID = :Id");
            q.bind("Id", CashBookAccID);
            q.exec();
            QStringList problems = BookInvariants::Check(data.SQLConnection, rules);
            // Adding 1 to the Cash Book balance yields exactly one problem.
            QCOMPARE(problems.size(), 1);
            QVERIFY2(problems.first().startsWith("Cash Book: balance"), qPrintable(problems.first()));

            // So is a stored day total.
            q.setSql("update ACC_DAY_TOTALS set TOTAL = TOTAL + 1 where ACC_ID = :Id and TOTAL_DATE = :Day");
            q.bind("Id", CashBookAccID);
            q.bind("Day", QDate(2025, 7, 1));
            q.exec();
            problems = BookInvariants::Check(data.SQLConnection, rules);
            // The day total changes from 99.50 to 100.50 while the postings still sum to 99.50, so
            // a second problem appears.
            QCOMPARE(problems.size(), 2);
            QCOMPARE(problems.last(),
                     QStringLiteral("Cash Book on 2025-07-01: stored day total 100.50 over 1 postings, "
                                    "the postings say 99.50 over 1"));
            // The globals are cleared before engine and data are destroyed at the end of the
            // block.
            Accounting = nullptr;
            AppData = nullptr;
        }

        // A folder holding a book is refused.
        QVERIFY_THROWS_EXCEPTION(DbError, LargeBook::Make(o));
    }
};

QUORBEL_TEST_MAIN(TestLargeBook)
#include "tst_largebook.moc"
