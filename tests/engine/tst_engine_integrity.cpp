/*
 * Checks that the accounting engine keeps its book consistent. One data-driven test injects a
 * database failure into the middle of each posting, tax-account and debtor or creditor operation.
 * It expects the book snapshot, the open transaction and the emitted events to be as before, and
 * the same call to succeed once the failure triggers are switched off. A second test drives 300
 * seeded random operations, some with amounts or dates the engine must refuse. It checks
 * BookInvariants and the per-category month counts every 25 steps and at the end, and matches the
 * event counts against the successes and failures.
 */
#include "EngineFixture.h"

#include "BookInvariants.h"
#include "DayTotals.h"

#include <QRandomGenerator>

namespace {

// Turns a calendar day into the engine's TDateTime through DateTimeFromQDate, so the tests can
// write days as year, month and day.
TDateTime at(int y, int m, int d)
{
    return DateTimeFromQDate(QDate(y, m, d));
}

} // namespace

// A Qt Test case: each private slot is a test, and a slot ending in _data supplies the rows for
// the slot of the same name without that suffix.
class TestEngineIntegrity : public QObject
{
    Q_OBJECT

private slots:
    // A failure injected into the middle of each operation leaves nothing
    // of it behind, and the same operation succeeds once the fault is gone.
    void failureLeavesNothing_data()
    {
        // Each row names an operation that the perform lambda below picks by string; a name
        // matching none of its branches falls through to the Update_Cheque call.
        QTest::addColumn<QString>("operation");
        for (const char *op : {"income", "expense", "transfer", "vat payment", "add tax account", "new debtor",
                               "raise creditor", "debtor pays", "cheque realized"})
            QTest::newRow(op) << QString::fromLatin1(op);
    }

    void failureLeavesNothing()
    {
        QFETCH(QString, operation);

        // Every row starts from a fresh EngineBook, so one row's writes cannot reach the next
        // row's snapshot.
        EngineBook b;
        TAccounting &e = b.e();
        // Bank has type 2 and an opening balance of 100; the same 100 goes into book.openings
        // below so the invariant check can account for it.
        QVERIFY(e.AddAccount("Bank", 2, 0, 100, 0));
        QVERIFY(e.AddAccount("Sales", 0, 0, 0, 0));
        QVERIFY(e.AddAccount("VAT", 4, 0, 0, 15));
        const int bank = b.accountId("Bank");
        const int sales = b.accountId("Sales");
        const int vat = b.accountId("VAT");
        // Dora is added as a debtor (last argument true) and Carl as a creditor (false), so the
        // "debtor pays" and "raise creditor" rows have someone to act on.
        QVERIFY(e.Add_Debtor_or_Creditor("Dora", at(2024, 1, 1), at(2024, 6, 1), at(2024, 5, 1), 500, 1, bank, true));
        QVERIFY(e.Add_Debtor_or_Creditor("Carl", at(2024, 1, 1), at(2024, 6, 1), at(2024, 5, 1), 500, 1, bank, false));
        const int dora = b.scalar("select DEB_CRE_ID from DEBTORS_AND_CREDITORS where NAME = 'Dora'").toInt();
        // Dora's pending cheque D-1 is what the fall-through row passes to Update_Cheque, with 2
        // and the bank account.
        QVERIFY(e.Add_Pending_Cheque(at(2024, 2, 1), at(2024, 1, 20), 200, "D-1", "", dora));
        // Counted months, so a rollback must leave their totals as they were too.
        DayTotals::ValidateCategoryMonths(AppData->SQLConnection, QDate(2024, 1, 1), QDate(2024, 6, 1));
        BookInvariants::Options book;
        book.openings = {{bank, 100}};

        // The exception gives both triggers a named error to raise, so the engine sees an ordinary
        // failed statement.
        b.run("create exception E_INJECTED 'injected failure'");
        // This fires only when the same journal already has a posting. The first posting of an
        // operation is written and the second fails, so the failure lands after some rows already
        // exist, which is what proves the rollback.
        b.run(
            "create trigger T_INJECTED_POSTING for POSTINGS active before insert position 0 as begin "
            "if (exists(select 1 from POSTINGS where JOURNAL_ID = new.JOURNAL_ID)) then exception E_INJECTED; end");
        // Every insert into VAT_DATA fails, which reaches operations that write VAT rows rather
        // than a second posting.
        b.run(
            "create trigger T_INJECTED_VAT for VAT_DATA active before insert position 0 as begin "
            "exception E_INJECTED; end");
        // Events from the setup above are cleared so that only the operation under test is
        // counted.
        b.events.reset();

        // Returns the engine call's own success flag for the row's operation; it is called twice,
        // first against the triggers and then without them.
        auto perform = [&] {
            if (operation == "income")
                return e.PostIncome(bank, sales, 1, 0, vat, 100, at(2024, 3, 1), "I-1", true);
            if (operation == "expense")
                return e.PostExpense(bank, sales, 1, 1, vat, 100, at(2024, 3, 1), "I-1", true);
            if (operation == "transfer")
                return e.PostInternalTransfer(bank, CashBookAccID, 1, 2, 50, at(2024, 3, 1), "");
            if (operation == "vat payment")
                return e.PostVatPayment(bank, vat, 1, 3, at(2024, 1, 1), at(2024, 3, 31), at(2024, 4, 2), 20, "");
            if (operation == "add tax account")
                return e.AddAccount("Sales Tax", 4, 0, 0, 8);
            if (operation == "new debtor")
                return e.Add_Debtor_or_Creditor("Nina", at(2024, 3, 1), at(2024, 6, 1), at(2024, 5, 1), 300, 1, bank,
                                                true);
            if (operation == "raise creditor")
                return e.Update_Debtor_or_Creditor("Carl", at(2024, 3, 1), at(2024, 6, 1), at(2024, 5, 1), 800, 1, bank,
                                                   false);
            if (operation == "debtor pays")
                return e.Cre_Deb_Transaction(dora, bank, at(2024, 3, 1), 100, "R-1");
            return e.Update_Cheque(at(2024, 2, 1), at(2024, 1, 20), at(2024, 3, 1), 200, "D-1", "D-1", "", dora, 2,
                                   bank);
        };

        // The snapshot is taken after the triggers exist, so trigger creation does not count as a
        // change.
        const QString before = b.snapshot();
        // Set to true here and checked below: a failed operation must leave this global flag
        // alone.
        TransSmryFiltersLoaded = true;
        // The injected exception must surface as the engine's generic failure message, not as the
        // database's own text.
        QVERIFY(!perform());
        QCOMPARE(e.LastAccountingError.ErrorTitle, QStringLiteral("Something Wrong"));
        QCOMPARE(e.LastAccountingError.ErrorMessage, QStringLiteral("We are unable to perform the last action."));
        // The debtor and creditor balance flag must be cleared again, and no database transaction
        // may stay open after the failure.
        QVERIFY(!e.UpdatingDebCreBalance);
        QVERIFY(!AppData->SQLConnection.inTransaction());
        QVERIFY(TransSmryFiltersLoaded);
        QCOMPARE(b.snapshot(), before);
        QUORBEL_VERIFY_BOOK(AppData->SQLConnection, book);
        // A failure must announce itself by exactly one status text and no data-changed event.
        b.events.flush();
        QCOMPARE(b.events.dataChanged, 0);
        QCOMPARE(b.events.statusText, 1);

        // With both triggers inactive, the very same lambda must now succeed on the same book.
        b.run("alter trigger T_INJECTED_POSTING inactive");
        b.run("alter trigger T_INJECTED_VAT inactive");
        QVERIFY2(perform(), qPrintable(e.LastAccountingError.ErrorMessage));
        QVERIFY(b.snapshot() != before);
        QUORBEL_VERIFY_BOOK(AppData->SQLConnection, book);
        b.events.flush();
        // One successful operation raises exactly one data-changed event.
        QCOMPARE(b.events.dataChanged, 1);
    }

    void invariantsHoldAfterRandomOperations()
    {
        EngineBook b;
        TAccounting &e = b.e();
        // A fixed seed makes every run draw the same sequence, so a failing run can be repeated.
        QRandomGenerator rng(20240611);

        BookInvariants::Options book;
        // Money accounts start with the cash book and petty cash, which are not added by this test
        // and get no entry in book.openings.
        QList<int> money = {CashBookAccID, PettyCashAccID};
        QList<int> incomes, expenses, taxes;
        const struct
        {
            const char *name;
            int type;
            double balance;
            double vat;
        } chart[] = {{"Bank A", 2, 5000, 0}, {"Bank B", 2, 0, 0},  {"Till", 3, 120.5, 0},
                     {"Sales", 0, 0, 0},     {"Fees", 0, 0, 0},    {"Rent", 1, 0, 0},
                     {"Wages", 1, 0, 0},     {"VAT 15", 4, 0, 15}, {"VAT 8", 4, 0, 8}};
        // Each added account's opening balance is recorded for the invariant check. The account is
        // then routed by type: 0 to incomes, 1 to expenses, 4 to taxes, and 2 and 3 to money.
        for (const auto &a : chart) {
            QVERIFY(e.AddAccount(a.name, a.type, 0, a.balance, a.vat));
            const int id = b.accountId(a.name);
            book.openings[id] = a.balance;
            (a.type == 0 ? incomes : a.type == 1 ? expenses : a.type == 4 ? taxes : money).append(id);
        }
        b.events.reset();

        // Picks a uniformly random element; callers only pass lists that cannot be empty here.
        auto pick = [&](const QList<int> &list) { return list[rng.bounded(static_cast<int>(list.size()))]; };
        // Mostly a whole number of cents: bounded(200000) gives 0 to 199999, so the result runs
        // from 0.01 to 2000.00. About one call in 25 returns 0, -1 or -2 instead.
        auto amount = [&] {
            // Now and then an amount the engine must refuse.
            if (rng.bounded(25) == 0)
                return -static_cast<double>(rng.bounded(3));
            return (1 + rng.bounded(200000)) / 100.0;
        };
        auto date = [&] {
            // About one call in 40 returns this fixed value instead of a day within the year.
            if (rng.bounded(40) == 0)
                return -657434.0;
            // A random day in the 365 days from the start of the year, plus a time of day in
            // thousandths of a day.
            return at(2024, 1, 1) + rng.bounded(365) + rng.bounded(1000) / 1000.0;
        };

        // These lists hold only what the engine accepted, so later operations refer to existing
        // people and cheques. Names are drawn from 40 and cheque numbers from 60, so repeats are
        // offered, and the engine decides whether to accept them.
        QStringList people;
        QStringList cheques;
        QHash<QString, bool> isDebtor;
        int successes = 0;
        int failures = 0;
        for (int i = 0; i < 300; ++i) {
            // Now and then the year is counted per category; the months the
            // next operations change must leave the list.
            if (i % 25 == 0) {
                // Also runs before the first operation, when i is 0.
                QUORBEL_VERIFY_BOOK(AppData->SQLConnection, book);
                DayTotals::ValidateCategoryMonths(AppData->SQLConnection, QDate(2024, 1, 1), QDate(2024, 12, 1));
            }
            bool ok = false;
            // Until a person exists only cases 0 to 4 are drawn, because cases 5 to 8 and the
            // default index into people.
            switch (rng.bounded(people.isEmpty() ? 5 : 10)) {
            case 0:
                // The last argument is a random 0 or 1, so both settings of the engine's final
                // flag are exercised.
                ok = e.PostIncome(pick(money), pick(incomes), 1, 0, pick(taxes), amount(), date(), "I", rng.bounded(2));
                break;
            case 1:
                ok = e.PostExpense(pick(money), pick(expenses), 1, 1, pick(taxes), amount(), date(), "E",
                                   rng.bounded(2));
                break;
            case 2:
                // Both sides are drawn independently and may be the same account; the engine
                // decides whether that is accepted.
                ok = e.PostInternalTransfer(pick(money), pick(money), 1, 2, amount(), date(), "");
                break;
            case 3:
                // All three dates are random and may come in any order.
                ok = e.PostVatPayment(pick(money), pick(taxes), 1, 3, date(), date(), date(), amount(), "");
                break;
            case 4: {
                const QString name = QStringLiteral("P%1").arg(rng.bounded(40));
                const bool debtor = rng.bounded(2);
                ok = e.Add_Debtor_or_Creditor(name, date(), date(), date(), amount(), 1, pick(money), debtor);
                if (ok) {
                    people << name;
                    isDebtor[name] = debtor;
                }
                break;
            }
            case 5:
            case 6: {
                const QString name = people[rng.bounded(static_cast<int>(people.size()))];
                ok = e.Cre_Deb_Transaction(
                    b.scalar("select DEB_CRE_ID from DEBTORS_AND_CREDITORS where NAME = :N", {{"N", name}}).toInt(),
                    pick(money), date(), amount(), "R");
                break;
            }
            case 7: {
                const QString name = people[rng.bounded(static_cast<int>(people.size()))];
                // The current balance is read back, and the new balance adds 0, 25 or 50. The kind
                // stays what was recorded at creation.
                const double balance =
                    b.scalar("select BALANCE from DEBTORS_AND_CREDITORS where NAME = :N", {{"N", name}}).toDouble();
                ok = e.Update_Debtor_or_Creditor(name, date(), at(2025, 1, 1), at(2024, 12, 1),
                                                 balance + rng.bounded(3) * 25.0, 1, pick(money), isDebtor[name]);
                break;
            }
            case 8: {
                const QString number = QStringLiteral("Q%1").arg(rng.bounded(60));
                const QString name = people[rng.bounded(static_cast<int>(people.size()))];
                ok = e.Add_Pending_Cheque(
                    at(2024, 6, 1), at(2024, 5, 1), amount(), number, "",
                    b.scalar("select DEB_CRE_ID from DEBTORS_AND_CREDITORS where NAME = :N", {{"N", name}}).toInt());
                if (ok)
                    cheques << number;
                break;
            }
            default: {
                // Skipping here bypasses the counters below, so an iteration with no cheque counts
                // neither as a success nor as a failure and the event totals still match.
                if (cheques.isEmpty())
                    continue;
                const QString number = cheques[rng.bounded(static_cast<int>(cheques.size()))];
                // The cheque's own owner and amount are passed back, so only the realized date,
                // the state (0 to 5) and the account are random.
                Query &q = b.run("select DEB_CRE_ID, AMOUNT from CHEQUES where CHEQUE_ID = :C", {{"C", number}});
                const int owner = q.value("DEB_CRE_ID").toInt();
                const double chequeAmount = q.value("AMOUNT").toDouble();
                ok = e.Update_Cheque(at(2024, 6, 1), at(2024, 5, 1), date(), chequeAmount, number, number, "", owner,
                                     rng.bounded(6), pick(money));
                break;
            }
            }
            // Every attempted call counts once, either as a success or as a failure.
            ++(ok ? successes : failures);
        }
        // Both thresholds make sure the seed really exercises the accepting and the refusing
        // paths.
        QVERIFY(successes > 100);
        QVERIFY(failures > 5);
        // "R" is the invoice number that cases 5 and 6 pass to Cre_Deb_Transaction.
        QVERIFY(b.count("DEB_CRE_TRANSACTIONS T join JOURNAL J on J.JOURNAL_ID = T.JOURNAL_ID", "J.INVOICE_NO = 'R'")
                > 5);
        // Realized cheques are the payments without an invoice number.
        QVERIFY(b.count("DEB_CRE_TRANSACTIONS T join JOURNAL J on J.JOURNAL_ID = T.JOURNAL_ID", "J.INVOICE_NO = ''")
                > 0);
        b.events.flush();
        // Each success raised one data-changed event and each failure one status text, refused
        // inputs included.
        QCOMPARE(b.events.dataChanged, successes);
        QCOMPARE(b.events.statusText, failures);
        QUORBEL_VERIFY_BOOK(AppData->SQLConnection, book);
        // Some counted category months must still be marked valid after all the changes.
        QVERIFY(b.count("CATEGORY_MONTHS_VALID") > 0);
    }
};

QUORBEL_TEST_MAIN(TestEngineIntegrity)
#include "tst_engine_integrity.moc"
