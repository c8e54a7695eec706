/*
 * Checks two report queries against books the tests build themselves. MonthsBook posts eight dated
 * incomings and expenses over five months, then clears one entry's category. The category test
 * compares the incoming totals of several date ranges with fixed rows. It also checks that the
 * all-users report agrees with the Administrator's, both before and after a posting changes. The
 * transactions test writes entries and postings straight into the tables, reads TransSmryRows
 * window by window and compares one text line per row.
 */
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
    // Ids the constructor fills in; Idle is given no entry.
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
        // Category 1 shows as Uncategorized in the expected rows. From 31 Jan to 2 May the
        // incomings give Uncategorized 10 + 3.25 + 40 = 53.25 and Office 20 + 0.75 = 20.75. The 2
        // May sale, whose category is cleared below, gives 100 under the empty name.
        const Entry entries[] = {
            {{2025, 1, 31}, true, sales, 1, 10},       {{2025, 2, 1}, true, sales, office, 20},
            {{2025, 2, 14}, false, rent, office, 7.5}, {{2025, 2, 28}, true, fees, 1, 3.25},
            {{2025, 3, 1}, true, sales, 1, 40},        {{2025, 3, 17}, false, rent, 1, 12},
            {{2025, 4, 30}, true, fees, office, 0.75}, {{2025, 5, 2}, true, sales, office, 100},
        };
        // Every entry has the cash book as its other account.
        for (const Entry &e : entries) {
            const TDateTime when = DateTimeFromQDate(e.day);
            QVERIFY(
                e.income
                    ? Accounting->PostIncome(CashBookAccID, e.account, e.category, 0, 0, e.amount, when, {}, false)
                    : Accounting->PostExpense(CashBookAccID, e.account, e.category, 1, 0, e.amount, when, {}, false));
        }
        // An entry whose category was taken away.
        exec(QStringLiteral(
            "update JOURNAL set CATEGORY_ID = null where JOURNAL_ID = (select max(JOURNAL_ID) from JOURNAL)"));
    }

    // Category totals of one account type and range, for all users when user is empty, with each
    // row turned into Name=Total. Every expected list starts with an empty-name row, whose total
    // is empty where no entry without a category falls in the range.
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
    // Nothing is incoming from 2 to 27 Feb, nor in a range whose from is after its to, so only the
    // empty-name row is left. 1 Mar to 1 Apr holds just the 40 of 1 Mar, because 17 Mar is an
    // expense.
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
        QTest::newRow("whole months only")
            << QDate(2025, 2, 1) << QDate(2025, 4, 30) << QStringList{"=", "Uncategorized=43.25", "Office=20.75"};
        QTest::newRow("a month and a day")
            << QDate(2025, 3, 1) << QDate(2025, 4, 1) << QStringList{"=", "Uncategorized=40"};
        QTest::newRow("from after to") << QDate(2025, 5, 1) << QDate(2025, 1, 1) << QStringList{"="};
    }

    // Fixed rows are checked for incomings only. For both types, the all-users side, read from
    // stored month totals, must equal the Administrator's side, summed from postings, on ranges
    // with and without stray days around whole months.
    void categoryTotalsFromStoredMonths()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, incomings);
        MonthsBook b;
        const QString user = QStringLiteral("Administrator");
        QCOMPARE(b.report(0, from, to, {}), incomings);
        for (int type : {0, 1})
            QCOMPARE(b.report(type, from, to, {}), b.report(type, from, to, user));

        // A change to a month already counted is counted again.
        const QVariant entry = b.scalar(
            QStringLiteral("select first 1 JOURNAL_ID from JOURNAL where JOURNAL_DATE = "
                           "'2025-03-17'"));
        // Doubles every posting of the 17 Mar rent entry, the cash book's side too, from 12 to 24,
        // straight in POSTINGS and inside a month that several ranges cover.
        b.exec(QStringLiteral("update POSTINGS set AMOUNT = AMOUNT * 2 where JOURNAL_ID = :Id"), {{"Id", entry}});
        for (int type : {0, 1})
            QCOMPARE(b.report(type, from, to, {}), b.report(type, from, to, user));
    }

    // Each negative posting of an entry with each positive one, or alone,
    // once per rate its tax account lists, in the order the entries were
    // written, whatever their dates.
    void transactionsReportLines_data()
    {
        QTest::addColumn<QStringList>("accounts");
        QTest::addColumn<QStringList>("lines");
        // Accounts 1 to 4 read Cash Book, Petty Cash, Debtors and Creditors. Entry 102 pays 3 from
        // Cash Book and 7 from Debtors into Petty Cash's 10, so two lines carry 10. Entry 103 has
        // no positive posting, so its to side is empty and its amount 0. Entry 105 has no negative
        // posting and gives no line. A trailing space is an empty rate.
        const QStringList all{"101 Cash Book>Petty Cash 10 ",  "102 Cash Book>Petty Cash 10 ",
                              "102 Debtors>Petty Cash 10 ",    "103 Creditors> 0 ",
                              "104 Cash Book>Petty Cash 2 15", "104 Cash Book>Petty Cash 2 5"};
        QTest::newRow("every account") << QStringList{"1", "2", "3", "4"} << all;
        // Only entry 103 has no posting on account 2.
        QTest::newRow("an account on the to side")
            << QStringList{"2"} << QStringList{all[0], all[1], all[2], all[4], all[5]};
    }

    void transactionsReportLines()
    {
        QFETCH(QStringList, accounts);
        QFETCH(QStringList, lines);
        OpenBook b;
        // The 15 given to addAccount and the 5 inserted in VAT_DATA are the two rates the lines of
        // entry 104 carry.
        const int vat = b.addAccount(QStringLiteral("VAT"), 4, 0, 0, 15);
        b.exec(QStringLiteral("insert into VAT_DATA (ACC_ID, VAT) values (:Acc, 5)"), {{"Acc", vat}});
        const struct
        {
            int id;
            const char *day;
            QVariant vat;
            QList<QPair<int, double>> postings;
        } entries[] = {
            {101, "2025-03-02", {}, {{1, -10}, {2, 10}}},
            {102, "2025-03-01", {}, {{1, -3}, {3, -7}, {2, 10}}},
            {103, "2025-03-02", {}, {{4, -5}}},
            {104, "2025-03-02", vat, {{1, -2}, {2, 2}}},
            {105, "2025-03-02", {}, {{2, 4}}},
        };
        for (const auto &e : entries) {
            // Entry 102 is dated before 101, yet it is expected after it.
            b.exec(QStringLiteral("insert into JOURNAL (JOURNAL_ID, TRANSACTION_TYPE, JOURNAL_DATE, CATEGORY_ID, "
                                  "VAT_ACC_ID) values (:Id, 0, :Day, 1, :Vat)"),
                   {{"Id", e.id}, {"Day", QDate::fromString(QString::fromLatin1(e.day), Qt::ISODate)}, {"Vat", e.vat}});
            for (const auto &[acc, amount] : e.postings)
                b.exec(QStringLiteral("insert into POSTINGS (ACC_ID, JOURNAL_ID, AMOUNT) values (:Acc, :Id, :Amount)"),
                       {{"Acc", acc}, {"Id", e.id}, {"Amount", amount}});
        }
        TTransSmryFilter filter{QDate(2025, 3, 1),
                                QDate(2025, 3, 2),
                                accounts,
                                AllCategoryIds(AppData->SQLConnection),
                                AllCategoryTypeIds(AppData->SQLConnection),
                                {}};
        auto source = TransSmryRows(AppData->SQLConnection, filter);
        QStringList got;
        RowSet window;
        // A fresh RowSet goes to next() each time, so got only gains the rows of that call.
        while (source->next(window)) {
            const auto at = [&](const char *column) { return window.columnIndex(QString::fromLatin1(column)); };
            for (const auto &row : std::as_const(window.rows))
                got << QStringLiteral("%1 %2>%3 %4 %5")
                           .arg(row[at("JOURNAL_ID")].toInt())
                           .arg(row[at("FROMACCOUNT")].toString().trimmed(), row[at("TOACCOUNT")].toString().trimmed())
                           .arg(row[at("AMOUNT")].toDouble())
                           .arg(row[at("VAT")].toString());
            window = RowSet();
        }
        QCOMPARE(got, lines);
    }
};

QUORBEL_TEST_MAIN(TestReportQueries)
#include "tst_reportqueries.moc"
