#include "EngineFixture.h"

#include "BookInvariants.h"
#include "DayTotals.h"

namespace {

TDateTime at(int y, int m, int d)
{
    return DateTimeFromQDate(QDate(y, m, d));
}

// A bank opened with 100, an income, an expense and a tax payment, a debtor
// and a creditor who each paid something; March and April counted per
// category.
struct SmallBook
{
    int bank = 0;
    int sales = 0;
    QHash<int, double> openings;
    QVariantMap ids;

    explicit SmallBook(EngineBook &b)
    {
        TAccounting &e = b.e();
        bank = b.addAccount("Bank", 2, 0, 100);
        sales = b.addAccount("Sales", 0);
        const int rent = b.addAccount("Rent", 1);
        const int vat = b.addAccount("VAT 15", 4, 0, 0, 15);
        openings = {{bank, 100}};
        QVERIFY(e.PostIncome(bank, sales, 1, 0, vat, 200, at(2024, 3, 5), "I-1", true));
        QVERIFY(e.PostExpense(bank, rent, 1, 1, vat, 80, at(2024, 3, 6), "E-1", true));
        QVERIFY(e.PostVatPayment(bank, vat, 1, 3, at(2024, 1, 1), at(2024, 3, 31), at(2024, 4, 2), 10, ""));
        QVERIFY(e.Add_Debtor_or_Creditor("Dora", at(2024, 3, 1), at(2024, 9, 1), at(2024, 8, 1), 500, 1, bank, true));
        QVERIFY(e.Add_Debtor_or_Creditor("Carl", at(2024, 3, 2), at(2024, 9, 1), at(2024, 8, 1), 300, 1, bank, false));
        const int dora = b.scalar("select DEB_CRE_ID from DEBTORS_AND_CREDITORS where NAME = 'Dora'").toInt();
        const int carl = b.scalar("select DEB_CRE_ID from DEBTORS_AND_CREDITORS where NAME = 'Carl'").toInt();
        QVERIFY(e.Cre_Deb_Transaction(dora, bank, at(2024, 3, 10), 120, "R-1"));
        QVERIFY(e.Cre_Deb_Transaction(carl, bank, at(2024, 3, 11), 50, "R-2"));
        DayTotals::ValidateCategoryMonths(AppData->SQLConnection, QDate(2024, 3, 1), QDate(2024, 4, 1));
        ids = {{"Bank", bank}, {"Sales", sales}, {"Vat", vat}, {"Debtors", DebtorsAccID},
               {"Dora", dora}, {"Carl", carl}};
    }
};

} // namespace

class TestBookInvariants : public QObject
{
    Q_OBJECT

private slots:
    // Each way of breaking a book the engine wrote is found, and told in a
    // line that names what is wrong; the rest of the book still holds.
    void breakingTheBookIsFound_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("found"); // the start of each line, in order

        QTest::newRow("as the engine wrote it") << QString() << QStringList();
        QTest::newRow("a posting changed")
            << "update POSTINGS set AMOUNT = 201 where ACC_ID = :Bank and AMOUNT = 200"
            << QStringList{
                   "entry 1: 2 postings from -200.00 to 201.00 summing to 1, not two of one size and opposite "
                   "sign",
                   "Bank: balance 80.00, its opening and postings say 81.00 (off by -1)",
                   "VAT 15: balance 8.00, its opening and postings say 8.15 (off by -0.15)"};
        QTest::newRow("a third posting") << "insert into POSTINGS (ACC_ID, JOURNAL_ID, AMOUNT) values (:Sales, 1, 0)"
                                         << QStringList{"entry 1: 3 postings"};
        QTest::newRow("an entry without postings")
            << "insert into JOURNAL (JOURNAL_ID, TRANSACTION_TYPE, JOURNAL_DATE, CATEGORY_ID) values (99, 0, "
               "'2024-03-20', 1)"
            << QStringList{"entry 99 has no postings"};
        QTest::newRow("twelve entries without postings")
            << "insert into JOURNAL (TRANSACTION_TYPE, JOURNAL_DATE, CATEGORY_ID) select first 12 0, '2024-03-20', 1 "
               "from RDB$FIELDS"
            << (QStringList(10, "entry ") << "... and 2 more like these");
        QTest::newRow("a balance a cent off")
            << "update ACCOUNTS set ACC_BALANCE = ACC_BALANCE + 0.01 where ACC_ID = :Sales"
            << QStringList{"Sales: balance 200.01, its opening and postings say 200.00"};
        QTest::newRow("a balance a hundred-thousandth off")
            << "update ACCOUNTS set ACC_BALANCE = ACC_BALANCE + 0.00001 where ACC_ID = :Sales"
            << QStringList{"Sales: balance"};
        QTest::newRow("a balance off by rounding")
            << "update ACCOUNTS set ACC_BALANCE = ACC_BALANCE + 0.0000000001 where ACC_ID = :Sales" << QStringList();
        QTest::newRow("another tax rate") << "update VAT_DATA set VAT = 16 where ACC_ID = :Vat"
                                          << QStringList{"VAT 15: balance 8.00, its opening and postings say 9.20"};
        QTest::newRow("Debtors moved alone")
            << "update ACCOUNTS set ACC_BALANCE = ACC_BALANCE - 5 where ACC_ID = :Debtors"
            << QStringList{"Debtors: balance -385.00, its opening and postings say -380.00",
                           "Debtors: balance -385.00, its opening less what the debtors owe says -380.00"};
        QTest::newRow("a debt lowered without a payment")
            << "update DEBTORS_AND_CREDITORS set BALANCE = BALANCE - 5 where DEB_CRE_ID = :Dora"
            << QStringList{"Debtors: balance -380.00, its opening less what the debtors owe says -375.00",
                           "Dora (debt 1): balance 375.00, its amount less the payments linked to it says 380.00"};
        QTest::newRow("a payment no longer linked") << "delete from DEB_CRE_TRANSACTIONS where DEB_CRE_ID = :Carl"
                                                    << QStringList{
                                                           "Carl (debt 2): balance 250.00, its amount less the "
                                                           "payments linked to it says 300.00"};
        QTest::newRow("a day total changed")
            << "update ACC_DAY_TOTALS set TOTAL = TOTAL + 1 where ACC_ID = :Sales"
            << QStringList{
                   "Sales on 2024-03-05: stored day total -199.00 over 1 postings, the postings say -200.00 over 1"};
        QTest::newRow("a day total miscounted")
            << "update ACC_DAY_TOTALS set POSTING_COUNT = 2 where ACC_ID = :Sales"
            << QStringList{"Sales on 2024-03-05: stored day total -200.00 over 2 postings"};
        QTest::newRow("a day total missing")
            << "delete from ACC_DAY_TOTALS where ACC_ID = :Sales"
            << QStringList{"Sales on 2024-03-05: no stored day total, the postings say -200.00 over 1"};
        QTest::newRow("a day total without postings")
            << "insert into ACC_DAY_TOTALS (ACC_ID, TOTAL_DATE, TOTAL, POSTING_COUNT) values (:Sales, '2024-05-01', 3, "
               "1)"
            << QStringList{"Sales on 2024-05-01: stored day total 3.00, but no postings that day"};
        QTest::newRow("a month total changed")
            << "update ACC_CATEGORY_MONTHS set TOTAL = TOTAL + 1 where ACC_ID = :Sales"
            << QStringList{"Sales in 2024-03, category 1: stored month total -199.00, the postings say -200.00"};
        QTest::newRow("a month total missing")
            << "delete from ACC_CATEGORY_MONTHS where ACC_ID = :Sales"
            << QStringList{"Sales in 2024-03, category 1: no stored month total, the postings say -200.00"};
        QTest::newRow("a month total without postings")
            << "insert into ACC_CATEGORY_MONTHS (ACC_ID, MONTH_START, CATEGORY_ID, TOTAL) values (:Sales, "
               "'2024-04-01', "
               "1, 7)"
            << QStringList{"Sales in 2024-04, category 1: stored month total 7.00, but no postings"};
        QTest::newRow("a month not counted yet") << "insert into ACC_CATEGORY_MONTHS (ACC_ID, MONTH_START, "
                                                    "CATEGORY_ID, TOTAL) values (:Sales, '2024-06-01', "
                                                    "1, 7)"
                                                 << QStringList();
        QTest::newRow("an entry without a category")
            << "update JOURNAL set CATEGORY_ID = null where JOURNAL_ID = 1" << QStringList();
    }

    void breakingTheBookIsFound()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, found);

        EngineBook b;
        SmallBook s(b);
        if (!sql.isEmpty())
            b.exec(sql, s.ids);
        // A month the change took off the list is counted again, so the
        // month totals are checked once more.
        DayTotals::ValidateCategoryMonths(AppData->SQLConnection, QDate(2024, 3, 1), QDate(2024, 4, 1));

        BookInvariants::Options options;
        options.openings = s.openings;
        const QStringList problems = BookInvariants::Check(AppData->SQLConnection, options);
        QVERIFY2(problems.size() == found.size(), qPrintable(problems.join(u'\n')));
        for (qsizetype i = 0; i < found.size(); ++i)
            QVERIFY2(problems[i].startsWith(found[i]), qPrintable(problems[i]));
    }

    // Without the bank's opening balance the bank looks off by it.
    void openingsCount()
    {
        EngineBook b;
        SmallBook s(b);
        QCOMPARE(BookInvariants::Check(AppData->SQLConnection),
                 QStringList{"Bank: balance 80.00, its opening and postings say -20.00 (off by 100)"});
    }

    // The engine takes a payment beyond the debt; a book that should have
    // none can ask for that too.
    void overpaidDebts()
    {
        EngineBook b;
        SmallBook s(b);
        QVERIFY(b.e().Cre_Deb_Transaction(s.ids["Dora"].toInt(), s.bank, at(2024, 3, 20), 400, "R-3"));
        BookInvariants::Options options;
        options.openings = s.openings;
        QUORBEL_VERIFY_BOOK(AppData->SQLConnection, options);
        options.noOverpaidDebts = true;
        QCOMPARE(BookInvariants::Check(AppData->SQLConnection, options),
                 QStringList{"Dora (debt 1): balance -20.00, paid beyond what was owed"});
    }
};

QUORBEL_TEST_MAIN(TestBookInvariants)
#include "tst_bookinvariants.moc"
