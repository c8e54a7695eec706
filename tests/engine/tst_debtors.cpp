#include "EngineFixture.h"

namespace {

TDateTime at(int y, int m, int d) { return DateTimeFromQDate(QDate(y, m, d)); }

// A bank account, one debtor "Dora" and one creditor "Carl" of 500 each,
// each with a cheque on hand of 200.
struct DebtBook
{
    int bank = 0;
    int dora = 0;
    int carl = 0;

    explicit DebtBook(EngineBook &b)
    {
        TAccounting &e = b.e();
        QVERIFY(e.AddAccount("Bank", 2, 0, 0, 0));
        bank = b.accountId("Bank");
        QVERIFY(e.Add_Debtor_or_Creditor("Dora", at(2024, 1, 10), at(2024, 6, 10), at(2024, 5, 1), 500, 1, bank, true));
        QVERIFY(e.Add_Debtor_or_Creditor("Carl", at(2024, 1, 11), at(2024, 6, 11), at(2024, 5, 2), 500, 1, bank, false));
        dora = debCre(b, "Dora");
        carl = debCre(b, "Carl");
        QVERIFY(e.Add_Pending_Cheque(at(2024, 2, 1), at(2024, 1, 20), 200, "D-1", "", dora));
        QVERIFY(e.Add_Pending_Cheque(at(2024, 2, 2), at(2024, 1, 21), 200, "C-1", "", carl));
        b.events.reset();
    }

    static int debCre(EngineBook &b, const QString &name)
    {
        return b.scalar("select DEB_CRE_ID from DEBTORS_AND_CREDITORS where NAME = :N", {{"N", name}}).toInt();
    }
};

} // namespace

class TestDebtors : public QObject
{
    Q_OBJECT

private slots:
    // Each movement moves the mandatory account, the bank and the debt as
    // the double entry demands, with one message after it.
    void movements_data()
    {
        QTest::addColumn<QString>("movement");
        QTest::addColumn<QString>("who");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("mandatoryDelta");
        QTest::addColumn<double>("bankDelta");
        QTest::addColumn<double>("balanceAfter");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("link");

        QTest::newRow("new debtor") << "new" << "Nina" << 300.0 << -300.0 << -300.0 << 300.0 << 1 << false;
        QTest::newRow("new creditor") << "new" << "Carla" << 300.0 << -300.0 << 300.0 << 300.0 << 0 << false;
        QTest::newRow("debtor raised") << "raise" << "Dora" << 200.0 << -200.0 << -200.0 << 700.0 << 1 << false;
        QTest::newRow("creditor raised") << "raise" << "Carl" << 200.0 << -200.0 << 200.0 << 700.0 << 0 << false;
        QTest::newRow("debtor pays") << "pay" << "Dora" << 300.0 << 300.0 << 300.0 << 200.0 << 0 << true;
        QTest::newRow("creditor paid") << "pay" << "Carl" << 300.0 << 300.0 << -300.0 << 200.0 << 1 << true;
        QTest::newRow("debtor overpays") << "pay" << "Dora" << 550.0 << 550.0 << 550.0 << -50.0 << 0 << true;
        QTest::newRow("debtor's cheque realized") << "cheque" << "Dora" << 200.0 << 200.0 << 200.0 << 300.0 << 0
                                                  << true;
        QTest::newRow("creditor's cheque realized") << "cheque" << "Carl" << 200.0 << 200.0 << -200.0 << 300.0 << 1
                                                    << true;
    }

    void movements()
    {
        QFETCH(QString, movement);
        QFETCH(QString, who);
        QFETCH(double, amount);
        QFETCH(double, mandatoryDelta);
        QFETCH(double, bankDelta);
        QFETCH(double, balanceAfter);
        QFETCH(int, type);
        QFETCH(bool, link);

        EngineBook b;
        DebtBook d(b);
        TAccounting &e = b.e();
        const bool debtor = who.startsWith('D') || who == "Nina";
        const int mandatory = debtor ? DebtorsAccID : CreditorsAccID;
        const double mandatory0 = b.balance(mandatory);
        const double bank0 = b.balance(d.bank);
        const int links0 = b.count("DEB_CRE_TRANSACTIONS");
        const TDateTime date = at(2024, 3, 5);

        bool ok = false;
        if (movement == "new")
            ok = e.Add_Debtor_or_Creditor(who, date, at(2024, 9, 1), at(2024, 8, 1), amount, 1, d.bank, debtor);
        else if (movement == "raise")
            ok = e.Update_Debtor_or_Creditor(who, date, at(2024, 9, 1), at(2024, 8, 1), 500 + amount, 1, d.bank, debtor);
        else if (movement == "pay")
            ok = e.Cre_Deb_Transaction(DebtBook::debCre(b, who), d.bank, date, amount, "INV-7");
        else
            ok = e.Update_Cheque(at(2024, 2, 1), at(2024, 1, 20), date, amount, debtor ? "D-1" : "C-1",
                                 debtor ? "D-1" : "C-1", "cleared", DebtBook::debCre(b, who), 2, d.bank);
        QVERIFY2(ok, qPrintable(e.LastAccountingError.ErrorMessage));
        QVERIFY(!e.UpdatingDebCreBalance);

        const int J = b.lastJournalId();
        Query &q = b.run("select TRANSACTION_TYPE, JOURNAL_DATE, INVOICE_NO, VAT_ACC_ID from JOURNAL where JOURNAL_ID = :J",
                         {{"J", J}});
        QCOMPARE(q.value("TRANSACTION_TYPE").toInt(), type);
        QCOMPARE(q.value("JOURNAL_DATE").toDate(), QDate(2024, 3, 5));
        QCOMPARE(q.text("INVOICE_NO"), QString(movement == "pay" ? "INV-7" : ""));
        QVERIFY(q.value("VAT_ACC_ID").isNull());

        // Money leaves the account it is posted negative on.
        const bool fromBank = bankDelta < 0;
        const QList<QPair<int, double>> expected = fromBank
                                                       ? QList<QPair<int, double>>{{d.bank, -amount}, {mandatory, amount}}
                                                       : QList<QPair<int, double>>{{mandatory, -amount}, {d.bank, amount}};
        QCOMPARE(b.postings(J), expected);
        QCOMPARE(b.balance(mandatory), mandatory0 + mandatoryDelta);
        QCOMPARE(b.balance(d.bank), bank0 + bankDelta);
        QCOMPARE(b.scalar("select BALANCE from DEBTORS_AND_CREDITORS where NAME = :N", {{"N", who}}).toDouble(),
                 balanceAfter);
        QCOMPARE(b.count("DEB_CRE_TRANSACTIONS"), links0 + (link ? 1 : 0));
        if (link)
            QCOMPARE(b.count("DEB_CRE_TRANSACTIONS", "JOURNAL_ID = :J", {{"J", J}}), 1);
        b.events.flush();
        QCOMPARE(b.events.dataChanged, 1);
        QCOMPARE(b.events.statusText, 0);
    }

    void newDebtorRow()
    {
        EngineBook b;
        DebtBook d(b);
        Query &q = b.run("select * from DEBTORS_AND_CREDITORS where NAME = 'Dora'");
        QCOMPARE(q.value("AMOUNT").toDouble(), 500.0);
        QCOMPARE(q.value("BALANCE").toDouble(), 500.0);
        QCOMPARE(q.value("IS_DEBTOR").toInt(), 1);
        QCOMPARE(q.value("START_DATE").toDate(), QDate(2024, 1, 10));
        QCOMPARE(q.value("REM_DATE").toDate(), QDate(2024, 5, 1));
        QCOMPARE(q.value("ACC_ID").toInt(), d.bank);
        QCOMPARE(b.count("DEB_CRE_TRANSACTIONS"), 0);
        // Each of the two mandatory accounts carries minus what is outstanding.
        QCOMPARE(b.balance(DebtorsAccID), -500.0);
        QCOMPARE(b.balance(CreditorsAccID), -500.0);
        QCOMPARE(b.balance(d.bank), 0.0);
    }

    void debtorAndCreditorRules()
    {
        EngineBook b;
        DebtBook d(b);
        TAccounting &e = b.e();
        auto failsWith = [&](bool ok, const char *title, const char *message) {
            QVERIFY(!ok);
            QCOMPARE(e.LastAccountingError.ErrorTitle, QString(title));
            QCOMPARE(e.LastAccountingError.ErrorMessage, QString(message));
            QVERIFY(!e.UpdatingDebCreBalance);
        };

        const QString before = b.snapshot();
        failsWith(e.Add_Debtor_or_Creditor("Dora", at(2024, 3, 1), at(2024, 4, 1), at(2024, 4, 1), 10, 1, d.bank, false),
                  "Alredy Exist", "This debtor or Creditor is alredy Exist.");
        failsWith(e.Update_Debtor_or_Creditor("Dora", at(2024, 3, 1), at(2024, 4, 1), at(2024, 4, 1), 400, 1, d.bank, true),
                  "Incorrect Data", "Incorrect Balance.");
        failsWith(e.Update_Debtor_or_Creditor("Dora", at(2024, 3, 1), at(2024, 4, 1), at(2024, 4, 1), 900, 1, d.bank, false),
                  "Not Found", "This Debtor or Creditor not found.");
        failsWith(e.Cre_Deb_Transaction(9999, d.bank, at(2024, 3, 1), 10, ""), "Debtor or Creditor not Found",
                  "Debtor or Creditor not Found in the Database.");
        failsWith(e.Add_Debtor_or_Creditor("Zed", at(2024, 3, 1), at(2024, 4, 1), at(2024, 4, 1), 0, 1, d.bank, true),
                  "Data Validation", "Enter a Valid Amount.");
        failsWith(e.Add_Debtor_or_Creditor("Zed", -657434.0, at(2024, 4, 1), at(2024, 4, 1), 10, 1, d.bank, true),
                  "Data Validation", "Enter a valid Date.");
        failsWith(e.Add_Pending_Cheque(at(2024, 3, 1), at(2024, 3, 1), 10, "D-1", "", d.dora), "Already Exist",
                  "This cheque ID is already Exist.");
        failsWith(e.Update_Cheque(at(2024, 3, 1), at(2024, 3, 1), at(2024, 3, 1), 0, "D-1", "D-1", "", d.dora, 1, d.bank),
                  "Data Validation", "Enter a Valid Amount.");
        failsWith(e.Update_Cheque(at(2024, 3, 1), 3e6, at(2024, 3, 1), 10, "D-1", "D-1", "", d.dora, 1, d.bank),
                  "Data Validation", "Enter a valid Date.");
        failsWith(e.Update_Cheque(at(2024, 3, 1), at(2024, 3, 1), at(2024, 3, 1), 10, "D-1", "C-1", "", d.dora, 1, d.bank),
                  "Already Exist", "This New Cheque ID is already in use.");
        failsWith(e.Update_Cheque(at(2024, 3, 1), at(2024, 3, 1), at(2024, 3, 1), 10, "X-9", "X-9", "", d.dora, 1, d.bank),
                  "Not Found", "This cheque ID not found.");
        failsWith(e.Update_Cheque(at(2024, 3, 1), at(2024, 3, 1), -657434.0, 10, "D-1", "D-1", "", d.dora, 2, d.bank),
                  "Data Validation", "Enter a valid Date.");
        QCOMPARE(b.snapshot(), before);
        b.events.flush();
        QCOMPARE(b.events.dataChanged, 0);
        QCOMPARE(b.events.statusText, 12);
    }

    void updateWithTheSameBalanceOnlyStoresTheDetails()
    {
        EngineBook b;
        DebtBook d(b);
        TAccounting &e = b.e();
        const int journals = b.count("JOURNAL");
        QVERIFY(e.Update_Debtor_or_Creditor("Dora", at(2024, 2, 1), at(2024, 12, 1), at(2024, 11, 1), 500, 7, CashBookAccID,
                                            true));
        QCOMPARE(b.count("JOURNAL"), journals);
        Query &q = b.run("select * from DEBTORS_AND_CREDITORS where NAME = 'Dora'");
        QCOMPARE(q.value("START_DATE").toDate(), QDate(2024, 2, 1));
        QCOMPARE(q.value("END_DATE").toDate(), QDate(2024, 12, 1));
        QCOMPARE(q.value("REM_DATE").toDate(), QDate(2024, 11, 1));
        QCOMPARE(q.value("CATEGORY_ID").toInt(), 7);
        QCOMPARE(q.value("ACC_ID").toInt(), CashBookAccID);
        QCOMPARE(q.value("AMOUNT").toDouble(), 500.0);
        b.events.flush();
        QCOMPARE(b.events.dataChanged, 1);
    }

    void chequeLife()
    {
        EngineBook b;
        DebtBook d(b);
        TAccounting &e = b.e();

        // Recording a cheque moves no money.
        const QString balances = b.snapshot().section("--", 0, 0);
        QVERIFY(e.Add_Pending_Cheque(at(2024, 3, 10), at(2024, 3, 1), 120, "C-2", "first", d.carl));
        QCOMPARE(b.snapshot().section("--", 0, 0), balances);
        QCOMPARE(b.scalar("select STATUS from CHEQUES where CHEQUE_ID = 'C-2'").toInt(), 0);

        // Its own number may be kept; realizing books it once, on the realized date.
        auto update = [&](int status, const QString &number = "C-2", const QString &newNumber = "C-2") {
            return e.Update_Cheque(at(2024, 3, 10), at(2024, 3, 1), at(2024, 3, 20), 120, number, newNumber, "note",
                                   d.carl, status, d.bank);
        };
        const int journals = b.count("JOURNAL");
        QVERIFY(update(1));
        QCOMPARE(b.count("JOURNAL"), journals);
        QVERIFY(update(2));
        QCOMPARE(b.count("JOURNAL"), journals + 1);
        QCOMPARE(b.scalar("select JOURNAL_DATE from JOURNAL where JOURNAL_ID = :J", {{"J", b.lastJournalId()}}).toDate(),
                 QDate(2024, 3, 20));
        QVERIFY(update(2));
        QVERIFY(update(1));
        QCOMPARE(b.count("JOURNAL"), journals + 1);
        QCOMPARE(b.scalar("select BALANCE from DEBTORS_AND_CREDITORS where NAME = 'Carl'").toDouble(), 380.0);

        QVERIFY(update(1, "C-2", "C-2b"));
        Query &q = b.run("select STATUS, REMARKS, AMOUNT from CHEQUES where CHEQUE_ID = 'C-2b'");
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.value("STATUS").toInt(), 1);
        QCOMPARE(q.text("REMARKS"), QStringLiteral("note"));
        b.events.flush();
        QCOMPARE(b.events.dataChanged, 6);
    }
};

QUORBEL_TEST_MAIN(TestDebtors)
#include "tst_debtors.moc"
