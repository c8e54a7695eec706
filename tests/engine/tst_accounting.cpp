/*
 * Exercises the accounting engine on a real test book. It covers lookup of the mandatory accounts
 * at construction, amount and date checks on postings, and the journal and postings each kind of
 * entry writes. It also covers corrections and their audit rows, refusal of corrections to entries
 * that changed, error recording, and creation and deletion of accounts, categories and category
 * types. Most tests open an EngineBook, build a Chart, act through b.e(), and then compare
 * balances, snapshots and the counts of flushed events. They end by checking the book's invariants
 * against the chart's opening balance.
 */
#include "EngineFixture.h"

#include "AuditTrail.h"
#include "BookInvariants.h"
#include "Deployment.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace {

// Error title expected on every refusal of input in these tests.
const QString kValidation = QStringLiteral("Data Validation");

// Builds an engine date from parts through QDateTime; the time defaults to midnight.
TDateTime at(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0, int ms = 0)
{
    return DateTimeFromQDateTime(QDateTime(QDate(y, m, d), QTime(hh, mm, ss, ms)));
}

// A small chart of accounts on top of the mandatory ones.
struct Chart
{
    // Ids are found by name after the accounts are added, so they follow whatever ids the book
    // hands out.
    int bank = 0, bank2 = 0, sales = 0, rent = 0, vat15 = 0;
    // Tells the invariant check that the bank starts at 1000 without a posting behind it.
    BookInvariants::Options book; // the bank's opening balance

    // Adds two bank-type accounts (type 2), a sales (0) and a rent (1) account, and a tax account
    // (4) whose rate is 15. A failed QVERIFY returns from the constructor early and leaves later
    // ids at 0.
    explicit Chart(EngineBook &b)
    {
        TAccounting &e = b.e();
        QVERIFY(e.AddAccount("Bank", 2, 0, 1000, 0));
        QVERIFY(e.AddAccount("Savings", 2, 0, 0, 0));
        QVERIFY(e.AddAccount("Sales", 0, 0, 0, 0));
        QVERIFY(e.AddAccount("Rent", 1, 0, 0, 0));
        QVERIFY(e.AddAccount("VAT 15", 4, 0, 0, 15));
        bank = b.accountId("Bank");
        bank2 = b.accountId("Savings");
        sales = b.accountId("Sales");
        rent = b.accountId("Rent");
        vat15 = b.accountId("VAT 15");
        book.openings = {{bank, 1000}};
        // Drops the notifications the setup raised, so tests count only their own.
        b.events.reset();
    }
};

} // namespace

class TestAccounting : public QObject
{
    Q_OBJECT

private slots:
    // Each row edits the shipped book's accounts before the engine starts and gives the expected
    // debtors and cash book ids, with -1 for not found. Names match regardless of surrounding
    // blanks, letter case and control characters.
    void createFindsTheMandatoryAccounts_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("debtors");
        QTest::addColumn<int>("cashBook");

        // Untouched book: debtors is id 3 and cash book is id 1.
        QTest::newRow("shipped book") << QString() << false << 3 << 1;
        QTest::newRow("blanks and case") << "update ACCOUNTS set ACC_NAME = ' debtors ' where ACC_ID = 3" << false << 3
                                         << 1;
        QTest::newRow("control characters") << "update ACCOUNTS set ACC_NAME = ascii_char(9) || 'Debtors' || "
                                               "ascii_char(13) || ascii_char(10) where ACC_ID = 3"
                                            << false << 3 << 1;
        // A second account named "CASH BOOK", id 50, is picked over id 1.
        QTest::newRow("last match wins")
            << "insert into ACCOUNTS (ACC_ID, ACC_NAME, ACC_TYPE) values (50, 'CASH BOOK', 3)" << false << 3 << 50;
        QTest::newRow("debtors missing") << "update ACCOUNTS set ACC_NAME = 'Debtor' where ACC_ID = 3" << true << -1
                                         << 1;
        // Inner blanks are not collapsed, so "Cash  Book" with two blanks does not match.
        QTest::newRow("inner blank differs")
            << "update ACCOUNTS set ACC_NAME = 'Cash  Book' where ACC_ID = 1" << true << 3 << -1;
    }

    void createFindsTheMandatoryAccounts()
    {
        QFETCH(QString, sql);
        QFETCH(bool, fails);
        QFETCH(int, debtors);
        QFETCH(int, cashBook);

        // The SQL runs on a direct connection before any engine exists, so the lookup in the
        // constructor sees the edit.
        TestBook book;
        if (!sql.isEmpty()) {
            DbConnection db;
            db.setDatabase(book.path("Database.FDB"));
            db.setPassword(ReadDeployment(book.folder()).DatabasePassword);
            Query q(db);
            q.setSql(sql);
            q.exec();
        }
        // The engine reads AppData while it lives; the local data is reset to null once the
        // engine's scope ends, before data goes away.
        TAppData data;
        AppData = &data;
        MessageRecorder rec;
        {
            TAccounting engine;
            QCOMPARE(StartupFailed, fails);
            QCOMPARE(DebtorsAccID, debtors);
            QCOMPARE(CashBookAccID, cashBook);
            QCOMPARE(engine.CurrJournalID, 0);
            QVERIFY(!engine.UpdatingDebCreBalance);
            QVERIFY(engine.LastAccountingError.ErrorTitle.isEmpty());
            // A failed lookup shows one message ending with the support address; a successful one
            // shows none.
            if (fails)
                QCOMPARE(rec.texts(),
                         QStringList{"Mandatory accounts not found. Please try moving the Application to "
                                     "another Location or contact us.\r\n"
                                     + SupportEmail});
            else
                QVERIFY(rec.messages.isEmpty());
        }
        AppData = nullptr;
    }

    // Amounts must be above zero and at most 9,999,999,999,999.99. Dates run from the day the rows
    // name as 0100-01-02 through 9999-12-31 23:59:59, and a stored date keeps the day only. An
    // empty message means the posting is accepted.
    void postingChecksAmountAndDate_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("date");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::addColumn<QDate>("stored");

        const double today = Today();
        QTest::newRow("income 0") << "income" << 0.0 << today << "Enter a Valid Amount." << QDate();
        QTest::newRow("expense -5") << "expense" << -5.0 << today << "Enter a Valid Amount." << QDate();
        QTest::newRow("transfer 0") << "transfer" << 0.0 << today << "Enter a Valid Amount." << QDate();
        QTest::newRow("vat payment -1") << "vat" << -1.0 << today << "Enter a Valid Amount." << QDate();
        QTest::newRow("income 0.01") << "income" << 0.01 << today << QString() << QDate::currentDate();
        QTest::newRow("income 9,999,999,999,999.99")
            << "income" << 9999999999999.99 << today << QString() << QDate::currentDate();
        // 1e23 is refused along with anything past the upper bound.
        QTest::newRow("expense 1e23, beyond the cent") << "expense" << 1e23 << today << "Enter a Valid Amount." << QDate();
        QTest::newRow("transfer 10,000,000,000,000.01")
            << "transfer" << 10000000000000.01 << today << "Enter a Valid Amount." << QDate();
        // The first day named in the rows is refused; the next day, 0100-01-02, is the first one
        // accepted.
        QTest::newRow("income 0100-01-01 00:00") << "income" << 10.0 << -657434.0 << "Enter a valid Date." << QDate();
        QTest::newRow("income 0100-01-02") << "income" << 10.0 << at(100, 1, 2) << QString() << QDate(100, 1, 2);
        QTest::newRow("expense 9999-12-31 23:59:59.0")
            << "expense" << 10.0 << at(9999, 12, 31, 23, 59, 59) << QString() << QDate(9999, 12, 31);
        // Half a second past the last whole second of 9999-12-31 is already out of range.
        QTest::newRow("expense 9999-12-31 23:59:59.5")
            << "expense" << 10.0 << at(9999, 12, 31, 23, 59, 59, 500) << "Enter a valid Date." << QDate();
        QTest::newRow("transfer not a number")
            << "transfer" << 10.0 << std::numeric_limits<double>::quiet_NaN() << "Enter a valid Date." << QDate();
        // 18:30 on 2020-02-29 is stored as the bare day.
        QTest::newRow("transfer keeps the day only")
            << "transfer" << 10.0 << at(2020, 2, 29, 18, 30) << QString() << QDate(2020, 2, 29);
        QTest::newRow("vat payment 0100-01-01") << "vat" << 10.0 << -657434.0 << "Enter a valid Date." << QDate();
        QTest::newRow("vat payment 9999-12-31")
            << "vat" << 10.0 << at(9999, 12, 31, 12) << QString() << QDate(9999, 12, 31);
    }

    void postingChecksAmountAndDate()
    {
        QFETCH(QString, operation);
        QFETCH(double, amount);
        QFETCH(double, date);
        QFETCH(QString, message);
        QFETCH(QDate, stored);

        EngineBook b;
        Chart c(b);
        TAccounting &e = b.e();
        // The snapshot and journal count are taken first, so a refusal can be shown to write
        // nothing.
        const QString before = b.snapshot();
        const int journalsBefore = b.count("JOURNAL");

        bool ok = false;
        // The VAT branch passes the same date as period start, period end and payment date.
        if (operation == "income")
            ok = e.PostIncome(c.bank, c.sales, 1, 0, c.vat15, amount, date, "I-1", true);
        else if (operation == "expense")
            ok = e.PostExpense(c.bank, c.rent, 1, 1, c.vat15, amount, date, "I-1", true);
        else if (operation == "transfer")
            ok = e.PostInternalTransfer(c.bank, c.bank2, 1, 2, amount, date, "I-1");
        else
            ok = e.PostVatPayment(c.bank, c.vat15, 1, 3, date, date, date, amount, "I-1");
        // Notifications are counted only after flushing.
        b.events.flush();

        // Acceptance writes exactly one journal and raises one data change and no status text. A
        // refusal sets title, message and status bar text ("Data Validation:" followed by the
        // message), leaves every table as it was and raises one status text.
        if (message.isEmpty()) {
            QVERIFY(ok);
            QCOMPARE(b.count("JOURNAL"), journalsBefore + 1);
            QCOMPARE(
                b.scalar("select JOURNAL_DATE from JOURNAL where JOURNAL_ID = :J", {{"J", b.lastJournalId()}}).toDate(),
                stored);
            QCOMPARE(b.events.dataChanged, 1);
            QCOMPARE(b.events.statusText, 0);
        } else {
            QVERIFY(!ok);
            QCOMPARE(e.LastAccountingError.ErrorTitle, kValidation);
            QCOMPARE(e.LastAccountingError.ErrorMessage, message);
            QCOMPARE(StatusBarText, kValidation + ":" + message);
            QCOMPARE(b.snapshot(), before);
            QCOMPARE(b.events.dataChanged, 0);
            QCOMPARE(b.events.statusText, 1);
        }
        QUORBEL_VERIFY_BOOK(AppData->SQLConnection, c.book);
    }

    // With an amount of 100 and a 15 percent rate, the tax account moves by 15: up on income, down
    // on expense, and not at all without tax.
    void incomeAndExpenseWithAndWithoutTax_data()
    {
        QTest::addColumn<bool>("income");
        QTest::addColumn<bool>("payVat");
        QTest::addColumn<double>("bankDelta");
        QTest::addColumn<double>("taxDelta");

        QTest::newRow("income with tax") << true << true << 100.0 << 15.0;
        QTest::newRow("income without tax") << true << false << 100.0 << 0.0;
        QTest::newRow("expense with tax") << false << true << -100.0 << -15.0;
        QTest::newRow("expense without tax") << false << false << -100.0 << 0.0;
    }

    void incomeAndExpenseWithAndWithoutTax()
    {
        QFETCH(bool, income);
        QFETCH(bool, payVat);
        QFETCH(double, bankDelta);
        QFETCH(double, taxDelta);

        EngineBook b;
        Chart c(b);
        TAccounting &e = b.e();
        // The logged user name is what lands in the journal's USERNAME column.
        LoggedUserName = "clerk";
        const int account = income ? c.sales : c.rent;
        const double bank0 = b.balance(c.bank);

        const bool ok = income ? e.PostIncome(c.bank, account, 1, 0, c.vat15, 100, Today(), "INV-1", payVat)
                               : e.PostExpense(c.bank, account, 1, 1, c.vat15, 100, Today(), "INV-1", payVat);
        QVERIFY(ok);
        const int J = b.lastJournalId();
        // Income and expense postings make their journal the engine's current one.
        QCOMPARE(e.CurrJournalID, J);

        Query &q = b.run("select * from JOURNAL where JOURNAL_ID = :J", {{"J", J}});
        QCOMPARE(q.value("TRANSACTION_TYPE").toInt(), income ? 0 : 1);
        QCOMPARE(q.text("INVOICE_NO"), QStringLiteral("INV-1"));
        QCOMPARE(q.text("USERNAME"), QStringLiteral("clerk"));
        // VAT_ACC_ID is null when no tax is charged.
        QCOMPARE(q.value("VAT_ACC_ID"), payVat ? QVariant(c.vat15) : QVariant());

        // Only two postings are written, account side then bank side for income and the reverse
        // for expense, so the tax account moves without a posting of its own.
        const QList<QPair<int, double>> expected = income ? QList<QPair<int, double>>{{account, -100}, {c.bank, 100}}
                                                          : QList<QPair<int, double>>{{c.bank, -100}, {account, 100}};
        QCOMPARE(b.postings(J), expected);
        QCOMPARE(b.balance(account), 100.0);
        QCOMPARE(b.balance(c.bank), bank0 + bankDelta);
        QCOMPARE(b.balance(c.vat15), taxDelta);
        QUORBEL_VERIFY_BOOK(AppData->SQLConnection, c.book);
        b.events.flush();
        QCOMPARE(b.events.dataChanged, 1);
    }

    // The tax an income or expense booked leaves with it on undo and follows
    // a new amount; the book's rules hold after each.
    void correctionsCarryTheEntrysTax_data()
    {
        QTest::addColumn<bool>("income");
        QTest::addColumn<double>("newAmount"); // 0: undo
        QTest::addColumn<double>("tax");

        // 600 at 15 percent books 90 of tax. Undo removes it; 660 gives 99; an expense lowered to
        // 20 gives -3.
        QTest::newRow("income undone") << true << 0.0 << 0.0;
        QTest::newRow("expense undone") << false << 0.0 << 0.0;
        QTest::newRow("income raised") << true << 660.0 << 99.0;
        QTest::newRow("expense lowered") << false << 20.0 << -3.0;
    }

    void correctionsCarryTheEntrysTax()
    {
        QFETCH(bool, income);
        QFETCH(double, newAmount);
        QFETCH(double, tax);

        EngineBook b;
        Chart c(b);
        TAccounting &e = b.e();
        // Another taxed entry stays as it is.
        QVERIFY(e.PostIncome(c.bank, c.sales, 1, 0, c.vat15, 100, Today(), "", true));
        // Tax of the first entry (100 at 15 percent), which must survive the correction.
        const double other = 15;
        QVERIFY(income ? e.PostIncome(c.bank, c.sales, 1, 0, c.vat15, 600, Today(), "", true)
                       : e.PostExpense(c.bank, c.rent, 1, 1, c.vat15, 600, Today(), "", true));
        const int J = b.lastJournalId();
        QCOMPARE(b.balance(c.vat15), other + (income ? 90 : -90));

        // Remembers the last audit row so only rows written by the correction are read.
        const int lastRow = b.scalar("select max(AUDIT_ID) from AUDIT_LOG").toInt();
        // A new amount of 0 selects undo instead of a change.
        QVERIFY(newAmount == 0 ? e.UndoTransaction(J) : e.ChangeAmount(J, newAmount));
        QCOMPARE(b.balance(c.vat15), other + tax);
        QUORBEL_VERIFY_BOOK(AppData->SQLConnection, c.book);

        Query &q = b.run("select OPERATION, BEFORE_TEXT, AFTER_TEXT from AUDIT_LOG where AUDIT_ID > :Id", {{"Id", lastRow}});
        // The audit names the tax account as "VAT 15 (id N)".
        const QString named = QStringLiteral("VAT 15 (id %1)").arg(c.vat15);
        if (newAmount == 0) {
            // An undo's audit text ends with the tax it took away.
            QVERIFY2(q.text("BEFORE_TEXT").endsWith("; Tax: 90.00"), qPrintable(q.text("BEFORE_TEXT")));
        } else {
            // A change records before and after amounts with the tax and the account it sits on.
            // The tax is shown unsigned, so an expense lowered to 20 shows "tax 3.00", not -3.
            QCOMPARE(q.text("BEFORE_TEXT"), "600.00; tax 90.00 on " + named);
            QCOMPARE(q.text("AFTER_TEXT"), QStringLiteral("%1; tax %2 on ").arg(AuditTrail::Money(newAmount),
                                                                                AuditTrail::Money(std::fabs(tax)))
                         + named);
        }
    }

    // A correction acts on the entry the user chose only while it still
    // reads as they saw it.
    void correctionsRefuseAnEntryThatChanged_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("done");

        // Only an entry nobody touched in between may be corrected.
        QTest::newRow("nothing") << "" << true;
        QTest::newRow("amount changed") << "amount" << false;
        QTest::newRow("date changed") << "date" << false;
        QTest::newRow("category changed") << "category" << false;
        QTest::newRow("undone") << "undo" << false;
    }

    void correctionsRefuseAnEntryThatChanged()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, done);

        const QDate day(2025, 3, 4);
        // Every correction is tried against every kind of change made in between, each in a fresh
        // book.
        for (const QString &correction : {"amount", "date", "category", "undo"}) {
            EngineBook b;
            Chart c(b);
            TAccounting &e = b.e();
            // Food becomes a top-level category (-1) under the lowest category type id.
            QVERIFY(e.AddCategory("Food", -1, b.scalar("select min(CATEGORY_TYPE_ID) from CATEGORY_TYPES").toInt()));
            const int food = b.scalar("select CATEGORY_ID from CATEGORIES where CATEGORY_TEXT = 'Food'").toInt();
            // An untaxed income of 40.1 in category 1 on a fixed day.
            QVERIFY(e.PostIncome(c.bank, c.sales, 1, 0, 0, 40.1, DateTimeFromQDate(day), "", false));
            const int J = b.lastJournalId();
            // The entry as the user saw it: the day, 1 and 40.1 it was posted with.
            const TEntrySeen seen{day, 1, 40.1};
            // Even a one-cent change, 40.1 to 40.11, must make the guarded correction refuse.
            if (meanwhile == "amount")
                QVERIFY(e.ChangeAmount(J, 40.11));
            else if (meanwhile == "date")
                QVERIFY(e.ChangeDate(J, DateTimeFromQDate(day.addDays(1))));
            else if (meanwhile == "category")
                QVERIFY(e.ChangeCategory(J, food));
            else if (meanwhile == "undo")
                QVERIFY(e.UndoTransaction(J));

            const QString before = b.snapshot();
            const bool ok = correction == "amount" ? e.ChangeAmount(J, 50, seen)
                : correction == "date"             ? e.ChangeDate(J, DateTimeFromQDate(day.addDays(-1)), seen)
                : correction == "category"         ? e.ChangeCategory(J, food, seen)
                                                   : e.UndoTransaction(J, seen);
            QVERIFY2(ok == done, qPrintable(correction));
            // A refused correction writes nothing and names the journal id in its message.
            if (!done) {
                QCOMPARE(b.snapshot(), before);
                QCOMPARE(e.LastAccountingError.ErrorTitle, QStringLiteral("Not Allowed"));
                QCOMPARE(e.LastAccountingError.ErrorMessage,
                         QStringLiteral("Transaction %1 was changed or removed since it was chosen, so nothing was "
                                        "done.\r\nPlease look at it again.")
                             .arg(J));
            }
            QUORBEL_VERIFY_BOOK(AppData->SQLConnection, c.book);
        }
    }

    // The bank starts at 1000, gains 40 of income, loses 50 to the transfer and 30 to the tax
    // payment: 1040, 990, 960.
    void transfersAndTaxPayments()
    {
        EngineBook b;
        Chart c(b);
        TAccounting &e = b.e();
        QVERIFY(e.PostIncome(c.bank, c.sales, 1, 0, 0, 40, Today(), "A", false));
        // Transfers and tax payments below must not move the current journal away from this
        // income.
        const int incomeJournal = e.CurrJournalID;

        QVERIFY(e.PostInternalTransfer(c.bank, c.bank2, 1, 2, 50, Today(), "T-1"));
        QCOMPARE(e.CurrJournalID, incomeJournal);
        QCOMPARE(b.postings(b.lastJournalId()), (QList<QPair<int, double>>{{c.bank, -50}, {c.bank2, 50}}));
        QCOMPARE(b.balance(c.bank), 990.0);
        QCOMPARE(b.balance(c.bank2), 50.0);
        // Transfers carry no tax account.
        QVERIFY(b.scalar("select VAT_ACC_ID from JOURNAL where JOURNAL_ID = :J", {{"J", b.lastJournalId()}}).isNull());

        // The same account on both sides: two postings, no movement.
        QVERIFY(e.PostInternalTransfer(c.bank2, c.bank2, 1, 2, 20, Today(), ""));
        // Both postings land on one account, so Savings stays at 50.
        QCOMPARE(b.postings(b.lastJournalId()), (QList<QPair<int, double>>{{c.bank2, -20}, {c.bank2, 20}}));
        QCOMPARE(b.balance(c.bank2), 50.0);

        // A period whose start lies after its end is taken as given.
        QVERIFY(e.PostVatPayment(c.bank, c.vat15, 1, 3, at(2016, 4, 1), at(2016, 3, 1), at(2016, 4, 15, 9), 30, ""));
        const int J = b.lastJournalId();
        QCOMPARE(e.CurrJournalID, incomeJournal);
        Query &q = b.run(
            "select J.JOURNAL_DATE, J.INVOICE_NO, P.START_DATE, P.END_DATE, P.VAT_ACC_ID from JOURNAL J "
            "join VAT_PAID P on P.JOURNAL_ID = J.JOURNAL_ID where J.JOURNAL_ID = :J",
            {{"J", J}});
        QCOMPARE(q.recordCount(), 1);
        // The journal takes its date from the payment date, without the time of 9:00.
        QCOMPARE(q.value("JOURNAL_DATE").toDate(), QDate(2016, 4, 15));
        QCOMPARE(q.value("START_DATE").toDate(), QDate(2016, 4, 1));
        QCOMPARE(q.value("END_DATE").toDate(), QDate(2016, 3, 1));
        QCOMPARE(q.value("VAT_ACC_ID").toInt(), c.vat15);
        // An empty invoice number is stored as an empty string, not null.
        QCOMPARE(q.value("INVOICE_NO"), QVariant(QString()));
        QCOMPARE(b.postings(J), (QList<QPair<int, double>>{{c.bank, -30}, {c.vat15, 30}}));
        QCOMPARE(b.balance(c.bank), 960.0);
        // Paying tax takes the tax account down by 30 from zero.
        QCOMPARE(b.balance(c.vat15), -30.0);

        // A rejected posting leaves the id and the last error of a success alone.
        QVERIFY(!e.PostIncome(c.bank, c.sales, 1, 0, 0, 0, Today(), "", false));
        // A refused posting leaves the current journal id unchanged.
        QCOMPARE(e.CurrJournalID, incomeJournal);
        QVERIFY(e.PostInternalTransfer(c.bank, c.bank2, 1, 2, 1, Today(), ""));
        // A later successful transfer does not clear the refusal's message.
        QCOMPARE(e.LastAccountingError.ErrorMessage, QStringLiteral("Enter a Valid Amount."));
        QUORBEL_VERIFY_BOOK(AppData->SQLConnection, c.book);

        b.events.flush();
        // Five accepted postings (income, three transfers, one tax payment) raise five data
        // changes; the one refusal raises one status text.
        QCOMPARE(b.events.dataChanged, 5);
        QCOMPARE(b.events.statusText, 1);
    }

    // Ids of 70000 and 80000 lie above 65535, so they must not be truncated anywhere on their way
    // to the tables.
    void idsBeyondSixteenBits()
    {
        EngineBook b;
        b.run("insert into ACCOUNTS (ACC_ID, ACC_NAME, ACC_TYPE) values (70000, 'Far Bank', 2)");
        b.run("insert into ACCOUNTS (ACC_ID, ACC_NAME, ACC_TYPE) values (70001, 'Far Sales', 0)");
        b.run("insert into ACCOUNTS (ACC_ID, ACC_NAME, ACC_TYPE) values (70002, 'Far Tax', 4)");
        // At a 10 percent rate, an income of 50 books 5 of tax.
        b.run("insert into VAT_DATA (ACC_ID, VAT) values (70002, 10)");
        b.run("insert into CATEGORIES (CATEGORY_ID, CATEGORY_TEXT, CATEGORY_TYPE_ID) values (80000, 'Far', 1)");
        TAccounting &e = b.e();
        QVERIFY(e.PostIncome(70000, 70001, 80000, 0, 70002, 50, Today(), "", true));
        QCOMPARE(b.postings(e.CurrJournalID), (QList<QPair<int, double>>{{70001, -50}, {70000, 50}}));
        QCOMPARE(b.scalar("select CATEGORY_ID from JOURNAL where JOURNAL_ID = :J", {{"J", e.CurrJournalID}}).toInt(),
                 80000);
        QCOMPARE(b.balance(70002), 5.0);
        QUORBEL_VERIFY_BOOK(AppData->SQLConnection);
        // A category under parent 80000 must keep that parent.
        QVERIFY(e.AddCategory("Farther", 80000, 1));
        QCOMPARE(b.count("CATEGORIES", "PARENT_CATEGORY = 80000"), 1);
    }

    // A tax account whose VAT_DATA row is gone has no rate, so both income and expense are
    // refused. They raise two status texts and no data change, and leave every table unchanged.
    void taxAccountWithoutRateIsRefused()
    {
        EngineBook b;
        Chart c(b);
        TAccounting &e = b.e();
        b.run("delete from VAT_DATA where ACC_ID = :Id", {{"Id", c.vat15}});
        const QString before = b.snapshot();

        // Set beforehand to show that this failure clears the flag.
        e.UpdatingDebCreBalance = true;
        QVERIFY(!e.PostIncome(c.bank, c.sales, 1, 0, c.vat15, 100, Today(), "", true));
        QCOMPARE(e.LastAccountingError.ErrorTitle, QStringLiteral("Something Wrong"));
        QCOMPARE(e.LastAccountingError.ErrorMessage, QStringLiteral("We are unable to perform the last action."));
        QVERIFY(!e.UpdatingDebCreBalance);
        QVERIFY(!e.PostExpense(c.bank, c.rent, 1, 1, c.vat15, 100, Today(), "", true));
        QCOMPARE(b.snapshot(), before);
        // The tax account's balance keeps a value rather than turning null.
        QVERIFY(!b.scalar("select ACC_BALANCE from ACCOUNTS where ACC_ID = :Id", {{"Id", c.vat15}}).isNull());
        b.events.flush();
        QCOMPARE(b.events.dataChanged, 0);
        QCOMPARE(b.events.statusText, 2);
    }

    // An unexpected failure shows the plain message, while the record keeps
    // the database's own text; the next refusal of the input clears it.
    void unexpectedFailureKeepsTheDatabaseText()
    {
        // Without VAT_DATA, adding a tax account fails inside the database. The account insert
        // must not stay, and DatabaseMessage holds the database's text naming the table.
        EngineBook b;
        TAccounting &e = b.e();
        b.exec("drop table VAT_DATA");
        const int accounts = b.count("ACCOUNTS");
        QVERIFY(!e.AddAccount("Sales Tax", 4, 0, 0, 15));
        QCOMPARE(e.LastAccountingError.ErrorTitle, QStringLiteral("Something Wrong"));
        QCOMPARE(e.LastAccountingError.ErrorMessage, QStringLiteral("We are unable to perform the last action."));
        QVERIFY2(e.LastAccountingError.DatabaseMessage.contains("VAT_DATA"),
                 qPrintable(e.LastAccountingError.DatabaseMessage));
        QCOMPARE(b.count("ACCOUNTS"), accounts);

        // A duplicate name is a refusal of input, which empties DatabaseMessage.
        QVERIFY(!e.AddAccount("Cash Book", 3, 0, 0, 0));
        QCOMPARE(e.LastAccountingError.ErrorMessage, QStringLiteral("This Account is already Exist."));
        QVERIFY(e.LastAccountingError.DatabaseMessage.isEmpty());
    }

    // A refusal of input keeps UpdatingDebCreBalance set; the next accepted expense clears it.
    void rejectedInputKeepsTheDebtorFlag()
    {
        EngineBook b;
        Chart c(b);
        TAccounting &e = b.e();
        e.UpdatingDebCreBalance = true;
        QVERIFY(!e.PostExpense(c.bank, c.rent, 1, 1, 0, -1, Today(), "", false));
        QVERIFY(e.UpdatingDebCreBalance);
        // While set, the amount comes off the account instead of adding to it.
        QVERIFY(e.PostExpense(c.bank, c.rent, 1, 1, 0, 10, Today(), "", false));
        QVERIFY(!e.UpdatingDebCreBalance);
        // The 10 is taken off rent, so its balance is -10 rather than 10.
        QCOMPARE(b.balance(c.rent), -10.0);
    }

    void addAccount_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("balance");
        QTest::addColumn<double>("vat");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QVariant>("vatRow");

        // Only tax accounts (type 4) get a VAT_DATA row; other types ignore the rate given.
        QTest::newRow("tax 17.5") << "Sales Tax" << 4 << 0.0 << 17.5 << true << QVariant(17.5);
        QTest::newRow("bank ignores the rate") << "Main Bank" << 2 << 0.0 << 17.5 << true << QVariant();
        QTest::newRow("initial balance 250") << "Till" << 3 << 250.0 << 0.0 << true << QVariant();
        // A negative opening balance and a 150 percent rate are both taken.
        QTest::newRow("no range checks") << "Odd Tax" << 4 << -80.0 << 150.0 << true << QVariant(150.0);
        QTest::newRow("existing name") << "Cash Book" << 3 << 0.0 << 0.0 << false << QVariant();
        // The database compares names with its own collation, which is case sensitive.
        QTest::newRow("other letter case") << "CASH BOOK" << 3 << 0.0 << 0.0 << true << QVariant();
    }

    void addAccount()
    {
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(double, balance);
        QFETCH(double, vat);
        QFETCH(bool, ok);
        QFETCH(QVariant, vatRow);

        EngineBook b;
        const int accountsBefore = b.count("ACCOUNTS");
        // Set so that a success can be seen clearing it while a refusal leaves it.
        TransSmryFiltersLoaded = true;
        QCOMPARE(b.e().AddAccount(name, type, 0, balance, vat), ok);
        b.events.flush();
        QCOMPARE(b.count("ACCOUNTS"), accountsBefore + (ok ? 1 : 0));
        QCOMPARE(TransSmryFiltersLoaded, !ok);
        QCOMPARE(b.events.dataChanged, ok ? 1 : 0);
        QCOMPARE(b.events.statusText, ok ? 0 : 1);
        if (!ok) {
            QCOMPARE(b.e().LastAccountingError.ErrorTitle, QStringLiteral("Already Exist"));
            QCOMPARE(b.e().LastAccountingError.ErrorMessage, QStringLiteral("This Account is already Exist."));
            return;
        }
        // The new account is taken to be the highest id.
        const int id = b.scalar("select max(ACC_ID) from ACCOUNTS").toInt();
        Query &q = b.run("select ACC_NAME, ACC_TYPE, ACC_BALANCE, FLAGS from ACCOUNTS where ACC_ID = :Id",
                         {{"Id", id}});
        QCOMPARE(q.text("ACC_NAME"), name);
        QCOMPARE(q.value("ACC_TYPE").toInt(), type);
        QCOMPARE(q.value("ACC_BALANCE").toDouble(), balance);
        QCOMPARE(b.scalar("select VAT from VAT_DATA where ACC_ID = :Id", {{"Id", id}}), vatRow);
        // An opening balance is written to the account itself, with no postings.
        QCOMPARE(b.count("POSTINGS"), 0);
    }

    // A name is refused only when its parent already has it; -1 stands for top level. The error
    // text is the engine's own, spelling included. Three refusals give three status texts, and no
    // step, success included, raises a data change.
    void categoriesAreUniqueAmongSiblings()
    {
        EngineBook b;
        TAccounting &e = b.e();
        const struct
        {
            const char *text;
            int parent;
            bool ok;
        } steps[] = {
            {"Office", -1, true}, {"Office", -1, false},        {"Office", 1, true},
            {"Office", 1, false}, {"Uncategorized", -1, false}, {"Uncategorized", 1, true},
        };
        for (const auto &s : steps) {
            const int before = b.count("CATEGORIES");
            QCOMPARE(e.AddCategory(s.text, s.parent, 2), s.ok);
            QCOMPARE(b.count("CATEGORIES"), before + (s.ok ? 1 : 0));
            if (!s.ok)
                QCOMPARE(e.LastAccountingError.ErrorMessage, QStringLiteral("Thsi category is alredy Exist."));
        }
        // A top-level category is stored with a null parent.
        QCOMPARE(b.count("CATEGORIES", "CATEGORY_TEXT = 'Office' and PARENT_CATEGORY is null and CATEGORY_TYPE_ID = 2"),
                 1);
        b.events.flush();
        QCOMPARE(b.events.dataChanged, 0);
        QCOMPARE(b.events.statusText, 3);
    }

    void categoryTypeIcons_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("icon"); // none, missing, text, png, bmp
        QTest::addColumn<QString>("message");

        QTest::newRow("no icon") << "Travel"
                                 << "none" << QString();
        QTest::newRow("missing file") << "Travel"
                                      << "missing"
                                      << "Icon file is not Exist.";
        QTest::newRow("text file") << "Travel"
                                   << "text"
                                   << "Failed to load the Icon file.";
        // A PNG under a .bmp name is refused, so the content decides, not the extension.
        QTest::newRow("not a bitmap") << "Travel"
                                      << "png"
                                      << "Failed to load the Icon file.";
        QTest::newRow("bitmap") << "Travel"
                                << "bmp" << QString();
        // An existing type name is refused even with a valid bitmap.
        QTest::newRow("existing type") << "Sales"
                                       << "bmp"
                                       << "This category type already Exist.";
    }

    void categoryTypeIcons()
    {
        QFETCH(QString, text);
        QFETCH(QString, icon);
        QFETCH(QString, message);

        EngineBook b;
        QTemporaryDir dir;
        // 20 by 12, all dark cyan, so the stored icon can be recognised by size and colour.
        QImage picture(20, 12, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        // "none" leaves the path empty, meaning no icon.
        QString path;
        if (icon == "missing") {
            path = dir.filePath("nothing.bmp");
        } else if (icon == "text") {
            path = dir.filePath("notes.bmp");
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("just some words\n");
        } else if (icon == "png") {
            path = dir.filePath("picture.bmp");
            QVERIFY(picture.save(path, "PNG"));
        } else if (icon == "bmp") {
            path = dir.filePath("picture.bmp");
            QVERIFY(picture.save(path, "BMP"));
        }

        const int before = b.count("CATEGORY_TYPES");
        const bool ok = b.e().AddNewCategoryType(text, path);
        b.events.flush();
        // Adding or refusing a category type raises no data change.
        QCOMPARE(b.events.dataChanged, 0);
        if (!message.isEmpty()) {
            QVERIFY(!ok);
            QCOMPARE(b.e().LastAccountingError.ErrorMessage, message);
            QCOMPARE(b.count("CATEGORY_TYPES"), before);
            return;
        }
        QVERIFY(ok);
        QCOMPARE(b.count("CATEGORY_TYPES"), before + 1);
        // ICON is null without an icon; otherwise it holds BMP bytes that decode back to the same
        // picture.
        const QVariant stored = b.scalar("select ICON from CATEGORY_TYPES where TEXT = :T", {{"T", text}});
        if (icon == "none") {
            QVERIFY(stored.isNull());
        } else {
            QImage back;
            QVERIFY(back.loadFromData(stored.toByteArray(), "BMP"));
            QCOMPARE(back.size(), QSize(20, 12));
            QCOMPARE(back.pixelColor(3, 3), QColor(Qt::darkCyan));
        }
    }

    void deleteCategoryType_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");

        // "General" is in use by a category and cannot go; "Rent" is unused; "Nope" does not
        // exist.
        QTest::newRow("used by a category") << "General" << false;
        QTest::newRow("unused") << "Rent" << true;
        QTest::newRow("unknown") << "Nope" << false;
    }

    void deleteCategoryType()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);

        EngineBook b;
        TAccounting &e = b.e();
        // A deletion, refused or done, leaves this earlier error in place and raises no events.
        e.LastAccountingError = {"Earlier", "Earlier failure.", {}};
        const int before = b.count("CATEGORY_TYPES");
        QCOMPARE(e.DeleteCategoryType(text), ok);
        QCOMPARE(b.count("CATEGORY_TYPES"), before - (ok ? 1 : 0));
        QCOMPARE(e.LastAccountingError.ErrorMessage, QStringLiteral("Earlier failure."));
        b.events.flush();
        QCOMPARE(b.events.dataChanged + b.events.statusText, 0);
    }
};

QUORBEL_TEST_MAIN(TestAccounting)
#include "tst_accounting.moc"
