#include "BookFixture.h"
#include "Globals.h"
#include "ReportQueries.h"

#include <QDate>

namespace {

// Every entry of the book is the Administrator's, so the report for that
// user, which sums the postings themselves, is what the report for every
// user, which reads the stored month totals, must show.
struct MonthsBook : OpenBook
{
    int sales = 0, fees = 0, idle = 0, rent = 0, office = 0;

    MonthsBook()
    {
        sales = addAccount(QStringLiteral("Sales"), 0);
        fees = addAccount(QStringLiteral("Fees"), 0);
        idle = addAccount(QStringLiteral("Idle"), 0);
        rent = addAccount(QStringLiteral("Rent"), 1);
        QVERIFY(Accounting->AddCategory(QStringLiteral("Office"), -1, 1));
        office = scalar(QStringLiteral("select CATEGORY_ID from CATEGORIES where CATEGORY_TEXT = 'Office'")).toInt();
        struct Entry
        {
            QDate day;
            bool income;
            int account;
            int category;
            double amount;
        };
        const Entry entries[] = {
            {{2025, 1, 31}, true, sales, 1, 10},        {{2025, 2, 1}, true, sales, office, 20},
            {{2025, 2, 14}, false, rent, office, 7.5},  {{2025, 2, 28}, true, fees, 1, 3.25},
            {{2025, 3, 1}, true, sales, 1, 40},         {{2025, 3, 17}, false, rent, 1, 12},
            {{2025, 4, 30}, true, fees, office, 0.75},  {{2025, 5, 2}, true, sales, office, 100},
        };
        for (const Entry &e : entries) {
            const TDateTime when = DateTimeFromQDate(e.day);
            QVERIFY(e.income ? Accounting->PostIncome(CashBookAccID, e.account, e.category, 0, 0, e.amount, when, {}, false)
                             : Accounting->PostExpense(CashBookAccID, e.account, e.category, 1, 0, e.amount, when, {}, false));
        }
        // An entry whose category was taken away.
        exec(QStringLiteral("update JOURNAL set CATEGORY_ID = null where JOURNAL_ID = (select max(JOURNAL_ID) from JOURNAL)"));
    }

    QStringList report(int accountType, const QDate &from, const QDate &to, const QString &user)
    {
        auto q = IncExpByCategoryQuery(AppData->SQLConnection, accountType, from, to, user, std::nullopt,
                                       {DebtorsAccID, CreditorsAccID});
        q->open();
        QStringList out;
        for (q->first(); !q->eof(); q->next())
            out << q->text(QStringLiteral("CategoryName")) + u'=' + q->text(QStringLiteral("CatTotal"));
        return out;
    }
};

} // namespace

class TestReportQueries : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_book = std::make_unique<MonthsBook>(); }
    void cleanupTestCase() { m_book.reset(); }

    void categoryTotalsFromStoredMonths_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("incomings");
        QTest::newRow("days of one month") << QDate(2025, 2, 2) << QDate(2025, 2, 27) << QStringList{"="};
        QTest::newRow("one whole month") << QDate(2025, 2, 1) << QDate(2025, 2, 28)
                                         << QStringList{"=", "Uncategorized=3.25", "Office=20"};
        QTest::newRow("days before and after whole months")
            << QDate(2025, 1, 31) << QDate(2025, 5, 2) << QStringList{"=100", "Uncategorized=53.25", "Office=20.75"};
        QTest::newRow("whole months only") << QDate(2025, 2, 1) << QDate(2025, 4, 30)
                                           << QStringList{"=", "Uncategorized=43.25", "Office=20.75"};
        QTest::newRow("a month and a day") << QDate(2025, 3, 1) << QDate(2025, 4, 1)
                                           << QStringList{"=", "Uncategorized=40"};
        QTest::newRow("from after to") << QDate(2025, 5, 1) << QDate(2025, 1, 1) << QStringList{"="};
    }

    void categoryTotalsFromStoredMonths()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, incomings);
        MonthsBook &b = *m_book;
        const QString user = QStringLiteral("Administrator");
        QCOMPARE(b.report(0, from, to, {}), incomings);
        for (int type : {0, 1})
            QCOMPARE(b.report(type, from, to, {}), b.report(type, from, to, user));

        // A change to a month already counted is counted again.
        const QVariant entry = b.scalar(QStringLiteral("select first 1 JOURNAL_ID from JOURNAL where JOURNAL_DATE = "
                                                       "'2025-03-17'"));
        b.exec(QStringLiteral("update POSTINGS set AMOUNT = AMOUNT * 2 where JOURNAL_ID = :Id"), {{"Id", entry}});
        for (int type : {0, 1})
            QCOMPARE(b.report(type, from, to, {}), b.report(type, from, to, user));
        b.exec(QStringLiteral("update POSTINGS set AMOUNT = AMOUNT / 2 where JOURNAL_ID = :Id"), {{"Id", entry}});
    }

private:
    std::unique_ptr<MonthsBook> m_book;
};

QUORBEL_TEST_MAIN(TestReportQueries)
#include "tst_reportqueries.moc"
