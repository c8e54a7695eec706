/*
 * Tests the debtor, creditor and cheque operations of TAccounting, each on a fresh EngineBook.
 * DebtBook first builds a shared starting book: a bank account, debtor Dora and creditor Carl of
 * 500 each, and one pending cheque for each. Each test then calls one engine method and checks
 * what it wrote: the journal row, its postings, the account and debt balances, the
 * DEB_CRE_TRANSACTIONS links, and the book invariants through QUORBEL_VERIFY_BOOK. Refused calls
 * must leave the error title and message set, the snapshot unchanged and no dataChanged event.
 * Every call, accepted or refused, must leave UpdatingDebCreBalance cleared.
 */
#include "EngineFixture.h"

#include "BookInvariants.h"
#include "Deployment.h"

#include <limits>

namespace {

TDateTime at(int y, int m, int d)
{
    // Every date the tests pass to the engine is built here from a calendar day, so the stored
    // dates read back as the same QDate.
    return DateTimeFromQDate(QDate(y, m, d));
}

// A bank account, one debtor "Dora" and one creditor "Carl" of 500 each,
// each with a cheque on hand of 200.
struct DebtBook
{
    int bank = 0;
    int dora = 0;
    int carl = 0;

    // The steps run in order of dependency: the debtors need the bank's id, and the cheques need
    // the debtor and creditor ids. The events are reset last, so the counts a test checks cover
    // only its own calls.
    explicit DebtBook(EngineBook &b)
    {
        TAccounting &e = b.e();
        QVERIFY(e.AddAccount("Bank", 2, 0, 0, 0));
        bank = b.accountId("Bank");
        // The arguments are the name, start date, end date, reminder date, amount, category,
        // account, and whether the entry is a debtor. newDebtorRow and
        // updateWithTheSameBalanceOnlyStoresTheDetails read these back column by column.
        QVERIFY(e.Add_Debtor_or_Creditor("Dora", at(2024, 1, 10), at(2024, 6, 10), at(2024, 5, 1), 500, 1, bank, true));
        QVERIFY(
            e.Add_Debtor_or_Creditor("Carl", at(2024, 1, 11), at(2024, 6, 11), at(2024, 5, 2), 500, 1, bank, false));
        // Both names are unique, because a second Add_Debtor_or_Creditor with an existing name is
        // refused, as debtorAndCreditorRules shows.
        dora = debCre(b, "Dora");
        carl = debCre(b, "Carl");
        // The cheque numbers D-1 and C-1 are used again later as existing numbers, both to realize
        // a cheque and to test duplicate refusals.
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
        // The columns are the operation and the name, the amount, the expected change in the
        // debtors or creditors account balance, the expected change in the bank balance, the
        // person's BALANCE after the call, the journal TRANSACTION_TYPE, and whether a
        // DEB_CRE_TRANSACTIONS row is added.
        QTest::addColumn<QString>("movement");
        QTest::addColumn<QString>("who");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("mandatoryDelta");
        QTest::addColumn<double>("bankDelta");
        QTest::addColumn<double>("balanceAfter");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("link");

        QTest::newRow("new debtor") << "new"
                                    << "Nina" << 300.0 << -300.0 << -300.0 << 300.0 << 1 << false;
        QTest::newRow("new creditor") << "new"
                                      << "Carla" << 300.0 << -300.0 << 300.0 << 300.0 << 0 << false;
        // A raise passes the new total, so Dora's 500 plus 200 is stored as 700.
        QTest::newRow("debtor raised") << "raise"
                                       << "Dora" << 200.0 << -200.0 << -200.0 << 700.0 << 1 << false;
        QTest::newRow("creditor raised") << "raise"
                                         << "Carl" << 200.0 << -200.0 << 200.0 << 700.0 << 0 << false;
        QTest::newRow("debtor pays") << "pay"
                                     << "Dora" << 300.0 << 300.0 << 300.0 << 200.0 << 0 << true;
        QTest::newRow("creditor paid") << "pay"
                                       << "Carl" << 300.0 << 300.0 << -300.0 << 200.0 << 1 << true;
        // An overpayment is not refused: Dora's 500 minus a payment of 550 leaves a BALANCE of
        // -50.
        QTest::newRow("debtor overpays") << "pay"
                                         << "Dora" << 550.0 << 550.0 << 550.0 << -50.0 << 0 << true;
        // Realizing the fixture's 200 cheque lowers the balance from 500 to 300, just as a payment
        // of 200 would.
        QTest::newRow("debtor's cheque realized") << "cheque"
                                                  << "Dora" << 200.0 << 200.0 << 200.0 << 300.0 << 0 << true;
        QTest::newRow("creditor's cheque realized") << "cheque"
                                                    << "Carl" << 200.0 << 200.0 << -200.0 << 300.0 << 1 << true;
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
        // The test tells debtors from creditors by name. Dora and Nina are debtors, and Carl and
        // Carla are creditors, so any new row must follow this naming.
        const bool debtor = who.startsWith('D') || who == "Nina";
        const int mandatory = debtor ? DebtorsAccID : CreditorsAccID;
        const double mandatory0 = b.balance(mandatory);
        const double bank0 = b.balance(d.bank);
        // The link count is taken after the fixture has run, so only links made by this movement
        // are counted.
        const int links0 = b.count("DEB_CRE_TRANSACTIONS");
        const TDateTime date = at(2024, 3, 5);

        bool ok = false;
        // A raise passes 500 plus the amount, because Update_Debtor_or_Creditor takes the new
        // total. A realized cheque reuses the fixture cheque's two dates and keeps its number,
        // with status 2, the status that books it.
        if (movement == "new")
            ok = e.Add_Debtor_or_Creditor(who, date, at(2024, 9, 1), at(2024, 8, 1), amount, 1, d.bank, debtor);
        else if (movement == "raise")
            ok = e.Update_Debtor_or_Creditor(who, date, at(2024, 9, 1), at(2024, 8, 1), 500 + amount, 1, d.bank,
                                             debtor);
        else if (movement == "pay")
            ok = e.Cre_Deb_Transaction(DebtBook::debCre(b, who), d.bank, date, amount, "INV-7");
        else
            ok = e.Update_Cheque(at(2024, 2, 1), at(2024, 1, 20), date, amount, debtor ? "D-1" : "C-1",
                                 debtor ? "D-1" : "C-1", "cleared", DebtBook::debCre(b, who), 2, d.bank);
        QVERIFY2(ok, qPrintable(e.LastAccountingError.ErrorMessage));
        // The flag must be cleared once the call returns, whatever the outcome.
        QVERIFY(!e.UpdatingDebCreBalance);

        // This check takes the newest journal entry to be the one this movement posted.
        const int J = b.lastJournalId();
        Query &q = b.run(
            "select TRANSACTION_TYPE, JOURNAL_DATE, INVOICE_NO, VAT_ACC_ID from JOURNAL where JOURNAL_ID = :J",
            {{"J", J}});
        QCOMPARE(q.value("TRANSACTION_TYPE").toInt(), type);
        QCOMPARE(q.value("JOURNAL_DATE").toDate(), QDate(2024, 3, 5));
        // Only a payment carries an invoice number. Every other movement stores an empty one.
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
        // The debt's own running BALANCE, not the account, as set out in the data rows.
        QCOMPARE(b.scalar("select BALANCE from DEBTORS_AND_CREDITORS where NAME = :N", {{"N", who}}).toDouble(),
                 balanceAfter);
        // Payments and realized cheques each add exactly one link, and it points to this journal
        // entry. New or raised debts add none.
        QCOMPARE(b.count("DEB_CRE_TRANSACTIONS"), links0 + (link ? 1 : 0));
        if (link)
            QCOMPARE(b.count("DEB_CRE_TRANSACTIONS", "JOURNAL_ID = :J", {{"J", J}}), 1);
        QUORBEL_VERIFY_BOOK(AppData->SQLConnection);
        b.events.flush();
        // Each successful movement raises exactly one dataChanged event and no status text.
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
        // Creating a debtor or creditor writes no DEB_CRE_TRANSACTIONS row.
        QCOMPARE(b.count("DEB_CRE_TRANSACTIONS"), 0);
        // Each of the two mandatory accounts carries minus what is outstanding.
        QCOMPARE(b.balance(DebtorsAccID), -500.0);
        QCOMPARE(b.balance(CreditorsAccID), -500.0);
        // The bank ends at 0 because the new debtor took 500 from it (-500) and the new creditor
        // brought 500 in (+500), as the movement rows show with 300.
        QCOMPARE(b.balance(d.bank), 0.0);
        QUORBEL_VERIFY_BOOK(AppData->SQLConnection);
    }

    void debtorAndCreditorRules()
    {
        EngineBook b;
        DebtBook d(b);
        TAccounting &e = b.e();
        // Each refusal must report the exact title and message, including their spelling, and must
        // still clear the balance flag.
        auto failsWith = [&](bool ok, const char *title, const char *message) {
            QVERIFY(!ok);
            QCOMPARE(e.LastAccountingError.ErrorTitle, QString(title));
            QCOMPARE(e.LastAccountingError.ErrorMessage, QString(message));
            QVERIFY(!e.UpdatingDebCreBalance);
        };

        const QString before = b.snapshot();
        // A name already in use is refused even when the new entry is of the other kind.
        failsWith(
            e.Add_Debtor_or_Creditor("Dora", at(2024, 3, 1), at(2024, 4, 1), at(2024, 4, 1), 10, 1, d.bank, false),
            "Alredy Exist", "This debtor or Creditor is alredy Exist.");
        // Dora's amount is 500, so an update to 400 is refused. Only an equal or higher amount
        // goes through.
        failsWith(
            e.Update_Debtor_or_Creditor("Dora", at(2024, 3, 1), at(2024, 4, 1), at(2024, 4, 1), 400, 1, d.bank, true),
            "Incorrect Data", "Incorrect Balance.");
        // Dora exists only as a debtor, so looking her up as a creditor finds nothing.
        failsWith(
            e.Update_Debtor_or_Creditor("Dora", at(2024, 3, 1), at(2024, 4, 1), at(2024, 4, 1), 900, 1, d.bank, false),
            "Not Found", "This Debtor or Creditor not found.");
        failsWith(e.Cre_Deb_Transaction(9999, d.bank, at(2024, 3, 1), 10, ""), "Debtor or Creditor not Found",
                  "Debtor or Creditor not Found in the Database.");
        failsWith(e.Add_Debtor_or_Creditor("Zed", at(2024, 3, 1), at(2024, 4, 1), at(2024, 4, 1), 0, 1, d.bank, true),
                  "Data Validation", "Enter a Valid Amount.");
        // The engine refuses this raw TDateTime value as a date.
        failsWith(e.Add_Debtor_or_Creditor("Zed", -657434.0, at(2024, 4, 1), at(2024, 4, 1), 10, 1, d.bank, true),
                  "Data Validation", "Enter a valid Date.");
        failsWith(e.Add_Pending_Cheque(at(2024, 3, 1), at(2024, 3, 1), 10, "D-1", "", d.dora), "Already Exist",
                  "This cheque ID is already Exist.");
        failsWith(
            e.Update_Cheque(at(2024, 3, 1), at(2024, 3, 1), at(2024, 3, 1), 0, "D-1", "D-1", "", d.dora, 1, d.bank),
            "Data Validation", "Enter a Valid Amount.");
        // Here the second date is the one refused.
        failsWith(e.Update_Cheque(at(2024, 3, 1), 3e6, at(2024, 3, 1), 10, "D-1", "D-1", "", d.dora, 1, d.bank),
                  "Data Validation", "Enter a valid Date.");
        // The cheque cannot be renamed to C-1, because Carl's cheque already holds that number.
        failsWith(
            e.Update_Cheque(at(2024, 3, 1), at(2024, 3, 1), at(2024, 3, 1), 10, "D-1", "C-1", "", d.dora, 1, d.bank),
            "Already Exist", "This New Cheque ID is already in use.");
        failsWith(
            e.Update_Cheque(at(2024, 3, 1), at(2024, 3, 1), at(2024, 3, 1), 10, "X-9", "X-9", "", d.dora, 1, d.bank),
            "Not Found", "This cheque ID not found.");
        // With status 2 the third date, the realized date, is checked and refused.
        failsWith(e.Update_Cheque(at(2024, 3, 1), at(2024, 3, 1), -657434.0, 10, "D-1", "D-1", "", d.dora, 2, d.bank),
                  "Data Validation", "Enter a valid Date.");
        QCOMPARE(b.snapshot(), before);
        b.events.flush();
        QCOMPARE(b.events.dataChanged, 0);
        // Each of the twelve refusals above raises one status text, and none of them raises
        // dataChanged.
        QCOMPARE(b.events.statusText, 12);
    }

    void updateWithTheSameBalanceOnlyStoresTheDetails()
    {
        EngineBook b;
        DebtBook d(b);
        TAccounting &e = b.e();
        const int journals = b.count("JOURNAL");
        // The amount stays at 500, so only the dates, category and account change. No journal
        // entry is written, yet one dataChanged event is still raised.
        QVERIFY(e.Update_Debtor_or_Creditor("Dora", at(2024, 2, 1), at(2024, 12, 1), at(2024, 11, 1), 500, 7,
                                            CashBookAccID, true));
        QCOMPARE(b.count("JOURNAL"), journals);
        Query &q = b.run("select * from DEBTORS_AND_CREDITORS where NAME = 'Dora'");
        QCOMPARE(q.value("START_DATE").toDate(), QDate(2024, 2, 1));
        QCOMPARE(q.value("END_DATE").toDate(), QDate(2024, 12, 1));
        QCOMPARE(q.value("REM_DATE").toDate(), QDate(2024, 11, 1));
        QCOMPARE(q.value("CATEGORY_ID").toInt(), 7);
        QCOMPARE(q.value("ACC_ID").toInt(), CashBookAccID);
        QCOMPARE(q.value("AMOUNT").toDouble(), 500.0);
        QUORBEL_VERIFY_BOOK(AppData->SQLConnection);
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
        // A newly added cheque has status 0.
        QCOMPARE(b.scalar("select STATUS from CHEQUES where CHEQUE_ID = 'C-2'").toInt(), 0);

        // Its own number may be kept; realizing books it once, on the realized date.
        auto update = [&](int status, const QString &number = "C-2", const QString &newNumber = "C-2") {
            return e.Update_Cheque(at(2024, 3, 10), at(2024, 3, 1), at(2024, 3, 20), 120, number, newNumber, "note",
                                   d.carl, status, d.bank);
        };
        const int journals = b.count("JOURNAL");
        // Status 1 writes no journal entry.
        QVERIFY(update(1));
        QCOMPARE(b.count("JOURNAL"), journals);
        QVERIFY(update(2));
        QCOMPARE(b.count("JOURNAL"), journals + 1);
        QCOMPARE(
            b.scalar("select JOURNAL_DATE from JOURNAL where JOURNAL_ID = :J", {{"J", b.lastJournalId()}}).toDate(),
            QDate(2024, 3, 20));
        // Realizing the cheque again, and then setting it back to status 1, neither adds nor
        // reverses a journal entry.
        QVERIFY(update(2));
        QVERIFY(update(1));
        QCOMPARE(b.count("JOURNAL"), journals + 1);
        // Carl's balance is 500 minus the 120 booked once, which is 380.
        QCOMPARE(b.scalar("select BALANCE from DEBTORS_AND_CREDITORS where NAME = 'Carl'").toDouble(), 380.0);

        // Renaming keeps the cheque's status and stores the new remarks, and the old number no
        // longer exists.
        QVERIFY(update(1, "C-2", "C-2b"));
        Query &q = b.run("select STATUS, REMARKS, AMOUNT from CHEQUES where CHEQUE_ID = 'C-2b'");
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.value("STATUS").toInt(), 1);
        QCOMPARE(q.text("REMARKS"), QStringLiteral("note"));
        QUORBEL_VERIFY_BOOK(AppData->SQLConnection);
        b.events.flush();
        // Six dataChanged events: one for the added cheque and one for each of the five updates.
        QCOMPARE(b.events.dataChanged, 6);
    }

    // Realized, set back to pending and realized again, a cheque is still
    // booked once. A book made before cheques remembered their booking gets
    // the column when the engine opens it; a cheque realized in it is known
    // by its status until that changes.
    void chequeIsBookedOnce_data()
    {
        QTest::addColumn<bool>("olderBook");
        QTest::addColumn<bool>("realizedInOlderBook");
        QTest::newRow("realized, pending, realized") << false << false;
        QTest::newRow("book made before, walked from on hand") << true << false;
        QTest::newRow("book made before, cheque realized in it") << true << true;
    }

    void chequeIsBookedOnce()
    {
        QFETCH(bool, olderBook);
        QFETCH(bool, realizedInOlderBook);
        // The hook runs on the book's files before the engine opens them. For olderBook, it
        // connects straight to the database file with the deployment's password and drops
        // CHEQUES.BOOKED, so the book looks like one made before that column existed.
        EngineBook b(false, [&](TestBook &files) {
            if (!olderBook)
                return;
            DbConnection db;
            db.setDatabase(files.path("Database.FDB"));
            db.setPassword(ReadDeployment(files.folder()).DatabasePassword);
            Query q(db);
            q.setSql("alter table CHEQUES drop BOOKED");
            q.exec();
        });
        // The column is present again whichever way the book was made, so the engine adds it when
        // it opens the book.
        QCOMPARE(b.count("RDB$RELATION_FIELDS", "RDB$RELATION_NAME = 'CHEQUES' and RDB$FIELD_NAME = 'BOOKED'"), 1);
        DebtBook d(b);
        TAccounting &e = b.e();
        auto update = [&](int status) {
            return e.Update_Cheque(at(2024, 2, 1), at(2024, 1, 20), at(2024, 3, 20), 200, "D-1", "D-1", "", d.dora,
                                   status, d.bank);
        };
        const int journals = b.count("JOURNAL");
        const double debtors = b.balance(DebtorsAccID);

        QVERIFY(update(2));
        // Clearing BOOKED on a cheque that is already realized matches a book made before the
        // column existed. The engine must then rely on the status until the status changes.
        if (realizedInOlderBook)
            b.exec("update CHEQUES set BOOKED = 0 where CHEQUE_ID = 'D-1'");
        // The cheque moves through status 4, back to 2, then to pending, then to 2 again. Each of
        // these steps must add no second booking.
        QVERIFY(update(4));
        QVERIFY2(update(2), qPrintable(e.LastAccountingError.ErrorMessage));
        QVERIFY(update(1));
        QVERIFY(update(2));

        // The bank started at 0 in DebtBook, so a single booking of 200 gives every figure here.
        // That means one journal entry, one link, the debtors account up by 200, and Dora's 500
        // down to 300.
        QCOMPARE(b.count("JOURNAL"), journals + 1);
        QCOMPARE(b.count("DEB_CRE_TRANSACTIONS"), 1);
        QCOMPARE(b.balance(DebtorsAccID), debtors + 200);
        QCOMPARE(b.balance(d.bank), 200.0);
        QCOMPARE(b.scalar("select BALANCE from DEBTORS_AND_CREDITORS where NAME = 'Dora'").toDouble(), 300.0);
        QCOMPARE(b.scalar("select STATUS from CHEQUES where CHEQUE_ID = 'D-1'").toInt(), 2);
        QUORBEL_VERIFY_BOOK(AppData->SQLConnection);
    }

    // Amounts and balances that are not numbers are refused with the texts
    // of bad amounts, and nothing is written.
    void numbersThatAreNotNumbersAreRefused_data()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // NaN and both infinities cannot be stored as amounts. The cheque rows also add zero and a
        // negative value.
        const double inf = std::numeric_limits<double>::infinity();
        QTest::addColumn<QString>("operation");
        QTest::addColumn<double>("value");
        QTest::newRow("account balance NaN") << "account balance" << nan;
        QTest::newRow("account balance infinite") << "account balance" << inf;
        QTest::newRow("account balance minus infinite") << "account balance" << -inf;
        QTest::newRow("tax rate NaN") << "tax rate" << nan;
        QTest::newRow("tax rate infinite") << "tax rate" << inf;
        QTest::newRow("cheque of 0") << "cheque" << 0.0;
        QTest::newRow("cheque of -5") << "cheque" << -5.0;
        QTest::newRow("cheque NaN") << "cheque" << nan;
        QTest::newRow("cheque infinite") << "cheque" << inf;
        QTest::newRow("income infinite") << "income" << inf;
        QTest::newRow("debtor raised to infinity") << "raise" << inf;
    }

    void numbersThatAreNotNumbersAreRefused()
    {
        QFETCH(QString, operation);
        QFETCH(double, value);
        EngineBook b;
        DebtBook d(b);
        TAccounting &e = b.e();
        const QString before = b.snapshot();

        bool ok = true;
        if (operation == "account balance")
            ok = e.AddAccount("Till", 3, 0, value, 0);
        else if (operation == "tax rate")
            ok = e.AddAccount("Odd Tax", 4, 0, 0, value);
        else if (operation == "cheque")
            ok = e.Add_Pending_Cheque(at(2024, 3, 1), at(2024, 3, 1), value, "D-9", "", d.dora);
        else if (operation == "income")
            ok = e.PostIncome(d.bank, 1, 1, 0, 0, value, at(2024, 3, 1), "", false);
        else
            ok = e.Update_Debtor_or_Creditor("Dora", at(2024, 3, 1), at(2024, 4, 1), at(2024, 4, 1), value, 1, d.bank,
                                             true);
        // Every row, including the tax-rate rows, must give the same amount message.
        QVERIFY(!ok);
        QCOMPARE(e.LastAccountingError.ErrorTitle, QStringLiteral("Data Validation"));
        QCOMPARE(e.LastAccountingError.ErrorMessage, QStringLiteral("Enter a Valid Amount."));
        QVERIFY(!e.UpdatingDebCreBalance);
        // Nothing is written, and no dataChanged event is raised.
        QCOMPARE(b.snapshot(), before);
        b.events.flush();
        QCOMPARE(b.events.dataChanged, 0);
    }

    // Text longer than its column is refused with a message that names the
    // limit; text at the limit is stored whole, counted in characters.
    void textsLongerThanTheirColumnAreRefused_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message"); // empty: stored
        // This is a single character outside the 16-bit range. Repeated 100 times it is 200 UTF-16
        // units but 100 characters, and it must be accepted, so the limits count characters, not
        // QChar units.
        const QString clef = QString::fromUcs4(U"\U0001D11E");
        QTest::newRow("account name of 101")
            << "account" << QString(101, 'a') << "The account name can be at most 100 characters long.";
        QTest::newRow("account name of 100 characters beyond 16 bits") << "account" << clef.repeated(100) << "";
        QTest::newRow("category name of 101")
            << "category" << QString(101, 'c') << "The category name can be at most 100 characters long.";
        QTest::newRow("category type of 101")
            << "category type" << QString(101, 't') << "The category type name can be at most 100 characters long.";
        QTest::newRow("invoice number of 101")
            << "income" << QString(101, 'i') << "The invoice number can be at most 100 characters long.";
        QTest::newRow("debtor name of 201")
            << "debtor" << QString(201, 'd') << "The name can be at most 200 characters long.";
        // The rows at 200 and 2000 are exactly at their limits and must be stored whole.
        QTest::newRow("debtor name of 200") << "debtor" << QString(200, 'd') << "";
        QTest::newRow("cheque number of 101")
            << "cheque" << QString(101, 'n') << "The cheque number can be at most 100 characters long.";
        QTest::newRow("remarks of 2001") << "remarks" << QString(2001, 'r')
                                         << "The remarks can be at most 2000 characters long.";
        QTest::newRow("remarks of 2000") << "remarks" << QString(2000, 'r') << "";
        // The new number in Update_Cheque is checked against the same limit as a new cheque's
        // number.
        QTest::newRow("new cheque number of 101")
            << "new cheque number" << QString(101, 'n') << "The cheque number can be at most 100 characters long.";
    }

    void textsLongerThanTheirColumnAreRefused()
    {
        QFETCH(QString, operation);
        QFETCH(QString, text);
        QFETCH(QString, message);
        EngineBook b;
        DebtBook d(b);
        TAccounting &e = b.e();
        const QString before = b.snapshot();

        bool ok = false;
        QString stored;
        if (operation == "account") {
            ok = e.AddAccount(text, 2, 0, 0, 0);
            stored = "select ACC_NAME from ACCOUNTS where ACC_NAME = :T";
        } else if (operation == "category") {
            ok = e.AddCategory(text, 1, 1);
            stored = "select CATEGORY_TEXT from CATEGORIES where CATEGORY_TEXT = :T";
        } else if (operation == "category type") {
            ok = e.AddNewCategoryType(text, "");
            stored = "select TEXT from CATEGORY_TYPES where TEXT = :T";
        } else if (operation == "income") {
            ok = e.PostIncome(d.bank, 1, 1, 0, 0, 10, at(2024, 3, 1), text, false);
            stored = "select INVOICE_NO from JOURNAL where INVOICE_NO = :T";
        } else if (operation == "debtor") {
            ok = e.Add_Debtor_or_Creditor(text, at(2024, 3, 1), at(2024, 4, 1), at(2024, 4, 1), 10, 1, d.bank, true);
            stored = "select NAME from DEBTORS_AND_CREDITORS where NAME = :T";
        } else if (operation == "cheque") {
            ok = e.Add_Pending_Cheque(at(2024, 3, 1), at(2024, 3, 1), 10, text, "", d.dora);
            stored = "select CHEQUE_ID from CHEQUES where CHEQUE_ID = :T";
        } else if (operation == "remarks") {
            ok = e.Add_Pending_Cheque(at(2024, 3, 1), at(2024, 3, 1), 10, "D-9", text, d.dora);
            stored = "select REMARKS from CHEQUES where REMARKS = :T";
        } else {
            // This branch sets no query to read the stored text back, so the new cheque number
            // only has a refused row.
            ok = e.Update_Cheque(at(2024, 2, 1), at(2024, 1, 20), at(2024, 3, 1), 200, "D-1", text, "", d.dora, 1,
                                 d.bank);
        }

        if (message.isEmpty()) {
            QVERIFY2(ok, qPrintable(e.LastAccountingError.ErrorMessage));
            // The stored text is read back by an exact match, which proves it was not cut short.
            QCOMPARE(b.scalar(stored, {{"T", text}}).toString(), text);
            return;
        }
        QVERIFY(!ok);
        QCOMPARE(e.LastAccountingError.ErrorTitle, QStringLiteral("Data Validation"));
        QCOMPARE(e.LastAccountingError.ErrorMessage, message);
        // A refused text leaves the book exactly as it was.
        QCOMPARE(b.snapshot(), before);
    }
};

QUORBEL_TEST_MAIN(TestDebtors)
#include "tst_debtors.moc"
