/*
 * Checks the demo book that BookFiles::EnsureProgramFiles writes into the test's folder.
 * remakeDemo deletes the demo database and runs the tool again, and the report must show the main
 * database kept and the demo database created. The first test checks the generated business
 * against today's date: account and entry counts, date ranges, debts and cheques, and book
 * invariants computed from the opening balances in DemoBook::Accounts. The second test checks that
 * two builds on the same day give the same snapshot, and that running the tool again keeps the
 * file byte for byte.
 */
#include "EngineFixture.h"

#include "BookFiles.h"
#include "BookInvariants.h"
#include "DemoBook.h"

#include <QCryptographicHash>
#include <QFile>

namespace {

QByteArray digest(const QString &path)
{
    QFile f(path);
    // A file that cannot be read gives an empty digest.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Makes the demo book anew in the test's own folder, as the tool does.
void remakeDemo(TestBook &book)
{
    // The demo database must already exist, because the removal itself is verified.
    QVERIFY(QFile::remove(book.path("Demo/Database.FDB")));
    QStringList report;
    QVERIFY(BookFiles::EnsureProgramFiles(book.folder(), report));
    // The report lists the main database first, then the demo database.
    QCOMPARE(report, QStringList({"kept " + book.path("Database.FDB"), "created " + book.path("Demo/Database.FDB")}));
}

} // namespace

class TestDemoBook : public QObject
{
    Q_OBJECT

private slots:
    void demoBookHoldsABelievableBusiness()
    {
        EngineBook b(true, remakeDemo);
        QVERIFY(!StartupFailed);
        const QDate today = QDate::currentDate();

        // Program-wide state is as the tool found it.
        QCOMPARE(AppData, b.data.get());
        // Opening the demo book leaves DatabaseFileName pointing at the demo file.
        QCOMPARE(DatabaseFileName, DemoDatabaseFileName);

        QVERIFY(b.count("ACCOUNTS", "ACC_TYPE = 0") >= 3);
        QVERIFY(b.count("ACCOUNTS", "ACC_TYPE = 1") >= 4);
        QVERIFY(b.count("ACCOUNTS", "ACC_TYPE = 2") >= 2);
        QVERIFY(b.count("ACCOUNTS", "ACC_TYPE = 3") >= 3);
        QCOMPARE(b.count("ACCOUNTS", "ACC_TYPE = 4"), 2);
        QCOMPARE(b.count("VAT_DATA"), 2);
        QCOMPARE(b.count("MULTIUSER"), 0);
        QVERIFY(b.count("CATEGORIES", "PARENT_CATEGORY is not null") >= 8);

        QVERIFY(b.count("JOURNAL") > 150);
        QVERIFY(b.count("JOURNAL", "VAT_ACC_ID is not null") > 30);
        QVERIFY(b.count("JOURNAL", "VAT_ACC_ID is null and TRANSACTION_TYPE in (0, 1)") > 30);
        QVERIFY(b.count("JOURNAL", "TRANSACTION_TYPE = 2") > 20);
        QVERIFY(b.count("JOURNAL", "JOURNAL_DATE = :D", {{"D", today}}) >= 3);
        // Entries are dated up to today and never after it.
        QCOMPARE(b.count("JOURNAL", "JOURNAL_DATE > :D", {{"D", today}}), 0);
        const QDate first = b.scalar("select min(JOURNAL_DATE) from JOURNAL").toDate();
        // The first entry must fall between six months and 140 days before today.
        QVERIFY2(first <= today.addDays(-140) && first >= today.addMonths(-6), qPrintable(first.toString()));
        // Entered in date order, but for the raised debt, which is posted on the debt's start date.
        QCOMPARE(b.count("JOURNAL J",
                         "exists (select 1 from JOURNAL K where K.JOURNAL_ID < J.JOURNAL_ID and "
                         "K.JOURNAL_DATE > J.JOURNAL_DATE)"),
                 1);

        QVERIFY(b.count("VAT_PAID") >= 2);
        QCOMPARE(b.count("VAT_PAID", "START_DATE > END_DATE"), 0);

        QCOMPARE(b.count("DEBTORS_AND_CREDITORS", "IS_DEBTOR = 1"), 3);
        QCOMPARE(b.count("DEBTORS_AND_CREDITORS", "IS_DEBTOR = 0"), 2);
        QVERIFY(b.count("DEB_CRE_TRANSACTIONS") >= 6);
        QCOMPARE(b.count("CHEQUES", "STATUS = 2"), 1);
        // Counting the rows of the distinct-status subquery requires at least four different
        // cheque statuses.
        QVERIFY(b.count("(select distinct STATUS from CHEQUES) X") >= 4);
        QVERIFY(b.count("CHEQUES", "STATUS not in (2, 5)") >= 3);

        // Balances agree with the postings, from the accounts' openings.
        BookInvariants::Options book;
        // The invariants start each demo account, found by name, at its opening balance.
        for (const DemoBook::DemoAccount &a : DemoBook::Accounts())
            book.openings[b.accountId(a.name)] = a.openingBalance;
        QUORBEL_VERIFY_BOOK(AppData->SQLConnection, book);

        // Each tax account has had tax paid on it.
        QCOMPARE(b.count("ACCOUNTS A",
                         "A.ACC_TYPE = 4 and (select coalesce(sum(P.AMOUNT), 0) from POSTINGS P "
                         "where P.ACC_ID = A.ACC_ID) <= 0"),
                 0);
    }

    // The demo data follows today's date, so both builds must run on the same day to match.
    void sameDayGivesTheSameBookAndFilesAreKept()
    {
        QString first;
        {
            EngineBook b(true, remakeDemo);
            first = b.snapshot();
        }
        EngineBook b(true, [](TestBook &book) {
            remakeDemo(book);
            const QByteArray before = digest(book.path("Demo/Database.FDB"));
            QStringList report;
            QVERIFY(BookFiles::EnsureProgramFiles(book.folder(), report));
            // A second run finds both files already there and reports both as kept, and the digest
            // confirms the demo file was left untouched.
            QCOMPARE(report,
                     QStringList({"kept " + book.path("Database.FDB"), "kept " + book.path("Demo/Database.FDB")}));
            QCOMPARE(digest(book.path("Demo/Database.FDB")), before);
        });
        QCOMPARE(b.snapshot(), first);
    }
};

QUORBEL_TEST_MAIN(TestDemoBook)
#include "tst_demobook.moc"
