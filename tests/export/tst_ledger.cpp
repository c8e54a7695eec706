/*
 * Checks that the ledger export writes a journal which the hledger tool reads back with the same
 * balances the program keeps. hledgerBalances runs hledger's balance report as CSV and turns it
 * into cents per account name, disagreements compares that with each account's ACC_BALANCE put
 * into the journal's sign, and writeJournal exports a date range into the test book's folder. Each
 * test builds a book (the demo book, a seeded random book, a book of awkward account names, or one
 * driven through the export dialog), posts entries through Accounting, exports it and checks
 * hledger's figures. initTestCase calls UseMessageBoxes before any test runs.
 */
#include "BookFixture.h"
#include "Globals.h"
#include "Ledger.h"
#include "LedgerExport.h"
#include "MessageBoxes.h"
#include "ModalDriver.h"

#include <QDateEdit>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cmath>

namespace {

// hledger's balance of every account with a posting in the journal (or
// matching the query), in cents, by account name.
QHash<QString, qint64> hledgerBalances(const QString &journal, const QStringList &query = {})
{
    // A missing tool stops the whole run through qFatal rather than skipping the tests.
    const QString hledger = QStandardPaths::findExecutable(QStringLiteral("hledger"));
    if (hledger.isEmpty())
        qFatal("hledger is not installed; scripts/deps.sh installs it");
    QProcess p;
    // --flat gives one row per full account name, --empty keeps accounts whose balance is zero,
    // and --no-total drops the total row; the optional query is appended last to narrow which
    // postings count.
    p.start(hledger,
            QStringList{QStringLiteral("-f"), journal, QStringLiteral("balance"), QStringLiteral("--flat"),
                        QStringLiteral("--empty"), QStringLiteral("--no-total"), QStringLiteral("-O"),
                        QStringLiteral("csv")}
                + query);
    // Output is read only after the process ends or the 60 second wait runs out.
    p.waitForFinished(60000);
    if (p.exitCode() != 0)
        qFatal("hledger refused the journal: %s", p.readAllStandardError().constData());
    QHash<QString, qint64> balances;
    // SkipEmptyParts drops the empty piece after the final newline.
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // mid(1) skips the CSV header row.
    for (const QString &line : lines.mid(1)) {
        // "account","balance" with quotes doubled inside.
        const qsizetype split = line.lastIndexOf(QStringLiteral("\",\""));
        // The name runs from after the first quote to the last separator; the amount holds no
        // quotes, so the last separator is the right one. For the row "Assets:Bank:A,B","11.5" the
        // name is Assets:Bank:A,B and the amount is 11.5 once the closing quote is chopped.
        const QString name = line.mid(1, split - 1).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        const QString amount = line.mid(split + 3).chopped(1);
        // Rounding rather than truncating keeps values such as 0.29 * 100 = 28.999… at 29 cents.
        balances.insert(name, std::llround(amount.toDouble() * 100));
    }
    return balances;
}

// Every account's balance as hledger reads the journal, against the
// program's ACC_BALANCE in the journal's sign; empty when all agree.
QStringList disagreements(OpenBook &book, const QString &journal)
{
    // Journal names by ACC_ID are what link each program account to hledger's row.
    const QHash<int, QString> names = LedgerAccountNames(book.data->SQLConnection);
    const QHash<QString, qint64> hledger = hledgerBalances(journal);
    QStringList wrong;
    auto q = book.query(QStringLiteral("select ACC_ID, ACC_TYPE, ACC_BALANCE from ACCOUNTS"));
    q->open();
    for (q->first(); !q->eof(); q->next()) {
        const int id = q->value(QStringLiteral("ACC_ID")).toInt();
        // LedgerSign turns the stored balance into the journal's sign for the account's type,
        // scaled to cents like hledger's figures.
        const qint64 expected = std::llround(LedgerSign(q->value(QStringLiteral("ACC_TYPE")).toInt())
                                             * q->value(QStringLiteral("ACC_BALANCE")).toDouble() * 100);
        // value() gives 0 for a name hledger did not print, so such an account counts as wrong
        // only when the program's balance is not zero.
        if (hledger.value(names[id]) != expected)
            wrong << QStringLiteral("%1: hledger %2, the program %3")
                         .arg(names[id])
                         .arg(hledger.value(names[id]))
                         .arg(expected);
    }
    return wrong;
}

QString writeJournal(OpenBook &book, const QDate &from, const QDate &to)
{
    // Every call writes the same file, so each export replaces the one before.
    const QString file = book.book.path(QStringLiteral("export.journal"));
    QString error;
    // An export failure stops the run and shows WriteLedger's error text.
    if (!WriteLedger(book.data->SQLConnection, from, to, file, error))
        qFatal("%s", qPrintable(error));
    return file;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase first.
class TestLedger : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { UseMessageBoxes(); }
    void demoBookAgreesWithHledger();
    void randomBookAgreesWithHledger();
    void accountNamesTheToolsWouldMisreadAreMadeSafe();
    void theDialogWritesTheWholeBookOrAPeriod();
};

void TestLedger::demoBookAgreesWithHledger()
{
    // The setup callback points the globals at the demo database and its settings file.
    OpenBook book([](TestBook &files) {
        DatabaseFileName = DemoDatabaseFileName;
        SettingsFilePath = files.path(QStringLiteral("Demo/Settings.ini"));
        IsDemoDatabase = true;
    });
    // These two guards make sure the demo book has enough entries, VAT ones included, for the
    // comparison to mean something.
    QVERIFY(book.count(QStringLiteral("JOURNAL")) > 100);
    QVERIFY(book.count(QStringLiteral("JOURNAL"), QStringLiteral("VAT_ACC_ID is not null")) > 10);
    // The export covers the book's own first to last day.
    const TLedgerPeriod whole = LedgerBookPeriod(book.data->SQLConnection);
    const QStringList wrong = disagreements(book, writeJournal(book, whole.from, whole.to));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
}

// A book of every kind of entry over three months, through the engine,
// with the test's own account of each balance day by day: the whole book
// agrees with the program, its opening entry holds the opening balances,
// and a period that ends early ends at the balances of its last day.
void TestLedger::randomBookAgreesWithHledger()
{
    OpenBook book;
    // A fixed seed builds the same book on every run, so a failure can be repeated.
    QRandomGenerator random(20240517);
    // Day offsets from bounded(91) run from 0 to 90, so entries fall between 90 days ago and
    // today.
    const QDate first = QDate::currentDate().addDays(-90);
    QHash<int, double> opening;
    QHash<int, int> typeOf;
    QMap<QDate, QHash<int, double>> moves; // the program's balance movements, by day
    // Each new account's opening balance and type are recorded for the expected figures later on.
    const auto account = [&](const QString &name, int type, double balance, double rate = 0) {
        const int id = book.addAccount(name, type, 0, balance, rate);
        opening[id] = balance;
        typeOf[id] = type;
        return id;
    };
    // bounded returns whole cents in [from*100, to*100), so cents(1, 2000) gives 1.00 up to
    // 1999.99.
    const auto cents = [&](int from, int to) { return random.bounded(from * 100, to * 100) / 100.0; };

    // The colon and the semicolon in these names go through the export's renaming. Bank;Savings
    // opens below zero.
    const QList<int> money{CashBookAccID, PettyCashAccID, account(QStringLiteral("Bank: Main"), 2, 2500.75),
                           account(QStringLiteral("Bank;Savings"), 2, -120.1)};
    const QList<int> incomes{account(QStringLiteral("Sales"), 0, 0),
                             account(QStringLiteral("Fees  and  Charges"), 0, 10)};
    const QList<int> expenses{account(QStringLiteral("Rent"), 1, 0), account(QStringLiteral(" Wages "), 1, 0)};
    const QList<int> taxes{account(QStringLiteral("VAT 15%"), 4, 33.3, 15),
                           account(QStringLiteral("Tax 8.25%"), 4, 0, 8.25)};
    // The built-in accounts' openings are read from the book, and their types are set here so that
    // LedgerSign gives their journal sign.
    for (int id : {CashBookAccID, PettyCashAccID, DebtorsAccID, CreditorsAccID}) {
        opening[id] = book.balance(id);
        typeOf[id] = id == DebtorsAccID ? 0 : id == CreditorsAccID ? 1 : 3;
    }
    const auto pick = [&](const QList<int> &list) { return list[random.bounded(static_cast<int>(list.size()))]; };

    QList<int> debtors;
    for (int i = 0; i < 300; ++i) {
        const QDate day = first.addDays(random.bounded(91));
        const TDateTime date = DateTimeFromQDate(day);
        const double amount = cents(1, 2000);
        QHash<int, double> &m = moves[day];
        // Seven outcomes: income and expense each take two, so they come up twice as often as the
        // others.
        switch (random.bounded(7)) {
        case 0:
        case 1: {
            const int cash = pick(money), income = pick(incomes), tax = pick(taxes);
            const bool taxed = random.bounded(2);
            QVERIFY(
                Accounting->PostIncome(cash, income, 1, 0, tax, amount, date, QStringLiteral("I-%1").arg(i), taxed));
            // Taxed income also moves the tax account by its rate, chosen as 15 for the first tax
            // account and 8.25 otherwise; for example 200.00 at 15% adds 30.00.
            m[income] += amount;
            m[cash] += amount;
            if (taxed)
                m[tax] += amount * (tax == taxes[0] ? 15 : 8.25) / 100;
            break;
        }
        case 2:
        case 3: {
            const int cash = pick(money), expense = pick(expenses), tax = pick(taxes);
            const bool taxed = random.bounded(2);
            QVERIFY(
                Accounting->PostExpense(cash, expense, 1, 1, tax, amount, date, QStringLiteral("E-%1").arg(i), taxed));
            m[expense] += amount;
            m[cash] -= amount;
            if (taxed)
                m[tax] -= amount * (tax == taxes[0] ? 15 : 8.25) / 100;
            break;
        }
        case 4: {
            const int from = pick(money), to = pick(money);
            QVERIFY(Accounting->PostInternalTransfer(from, to, 1, 2, amount, date, QString()));
            m[from] -= amount;
            m[to] += amount;
            break;
        }
        case 5: {
            const int cash = pick(money), tax = pick(taxes);
            // The VAT period runs from 30 days to 1 day before the payment date, and a tenth of
            // the amount comes off both cash and tax.
            QVERIFY(Accounting->PostVatPayment(cash, tax, 1, 3, date - 30, date - 1, date, amount / 10, QString()));
            m[cash] -= amount / 10;
            m[tax] -= amount / 10;
            break;
        }
        case 6: {
            // Lent to a debtor, later repaid in part; borrowed from a creditor.
            const bool debtor = random.bounded(2);
            const int cash = pick(money);
            const QString name = QStringLiteral("Party %1").arg(i);
            QVERIFY(Accounting->Add_Debtor_or_Creditor(name, date, date + 30, date + 10, amount, 1, cash, debtor));
            // The test expects the debtor or creditor account to fall by the amount; cash falls
            // when lending and rises when borrowing.
            m[debtor ? DebtorsAccID : CreditorsAccID] -= amount;
            m[cash] += debtor ? -amount : amount;
            if (debtor) {
                // The party's id is looked up by its name, which the loop index makes unique.
                const int id = book.scalar(
                                       QStringLiteral("select DEB_CRE_ID from DEBTORS_AND_CREDITORS where NAME = :N"),
                                       {{"N", name}})
                                   .toInt();
                // A quarter of the loan is repaid on the same day.
                QVERIFY(Accounting->Cre_Deb_Transaction(id, cash, date, amount / 4, QStringLiteral("P-%1").arg(i)));
                m[DebtorsAccID] += amount / 4;
                m[cash] += amount / 4;
            }
            break;
        }
        }
    }
    // QMap keeps days in order, so lastKey is the latest day with an entry.
    const QDate last = moves.lastKey();

    const QStringList wrong = disagreements(book, writeJournal(book, first, last));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));

    // The whole book's opening entry holds the balances the accounts were made with.
    const QString whole = writeJournal(book, first, last);
    const QHash<int, QString> names = LedgerAccountNames(book.data->SQLConnection);
    // The query keeps only the entry described exactly as Opening balances and leaves out Equity
    // accounts, so what remains is what that entry puts on each account.
    const QHash<QString, qint64> openingEntry = hledgerBalances(
        whole, {QStringLiteral("desc:^Opening balances$"), QStringLiteral("not:acct:^Equity")});
    for (auto it = opening.cbegin(); it != opening.cend(); ++it)
        QCOMPARE(openingEntry.value(names[it.key()]), std::llround(LedgerSign(typeOf[it.key()]) * it.value() * 100));

    // A period that ends a month early ends at the balances of that day.
    const QDate end = last.addDays(-30);
    // The period starts 20 days in, yet the expected balance sums every move from the book's first
    // day, so the export must carry earlier movements into the period's opening.
    const QHash<QString, qint64> early = hledgerBalances(writeJournal(book, first.addDays(20), end));
    for (auto it = opening.cbegin(); it != opening.cend(); ++it) {
        double balance = it.value();
        // The walk stops at the first day after end, because days come in date order.
        for (auto day = moves.cbegin(); day != moves.cend() && day.key() <= end; ++day)
            balance += day->value(it.key());
        QCOMPARE(early.value(names[it.key()]), std::llround(LedgerSign(typeOf[it.key()]) * balance * 100));
    }
}

// Names with a colon, a semicolon, runs of blanks, blanks at the ends and
// control characters become names hledger reads as one account each; two
// that would read alike stay apart.
void TestLedger::accountNamesTheToolsWouldMisreadAreMadeSafe()
{
    OpenBook book;
    const QStringList names{QStringLiteral("Sales: EU"),        QStringLiteral("Sales- EU"), QStringLiteral("A;B"),
                            QStringLiteral("Two  Spaces"),      QStringLiteral("Tab\tName"), QStringLiteral("(Old)"),
                            QStringLiteral("=HYPERLINK(\"x\")")};
    QList<int> ids;
    for (const QString &name : names) {
        // Each is a type 2 account opened at 10, which appears under Assets:Bank in the journal.
        ids << book.addAccount(name, 2, 0, 10);
        QVERIFY(
            Accounting->PostInternalTransfer(CashBookAccID, ids.last(), 1, 2, 1.5, Today(), QStringLiteral("a,b;c)")));
    }
    const QHash<int, QString> ledgerNames = LedgerAccountNames(book.data->SQLConnection);
    // The colon becomes a hyphen, so Sales: EU takes the name the next account also wants; the
    // later account, ids[1], is kept apart with a suffix of its id.
    QCOMPARE(ledgerNames[ids[0]], QStringLiteral("Assets:Bank:Sales- EU"));
    QCOMPARE(ledgerNames[ids[1]], QStringLiteral("Assets:Bank:Sales- EU #%1").arg(ids[1]));
    // The semicolon becomes a comma, runs of blanks collapse to one space, a tab becomes a space,
    // and parentheses stay.
    QCOMPARE(ledgerNames[ids[2]], QStringLiteral("Assets:Bank:A,B"));
    QCOMPARE(ledgerNames[ids[3]], QStringLiteral("Assets:Bank:Two Spaces"));
    QCOMPARE(ledgerNames[ids[4]], QStringLiteral("Assets:Bank:Tab Name"));
    QCOMPARE(ledgerNames[ids[5]], QStringLiteral("Assets:Bank:(Old)"));
    QCOMPARE(ledgerNames[DebtorsAccID], QStringLiteral("Assets:Debtors"));
    QCOMPARE(ledgerNames[CreditorsAccID], QStringLiteral("Liabilities:Creditors"));

    // A period of just today holds every transfer made above.
    const QString journal = writeJournal(book, QDate::currentDate(), QDate::currentDate());
    const QHash<QString, qint64> balances = hledgerBalances(journal);
    for (int id : ids)
        QCOMPARE(balances.value(ledgerNames[id]), qint64(1150));
    QVERIFY(disagreements(book, journal).isEmpty());
}

// The dialog of the Reports page opens on the whole book, refuses a period
// that ends before it starts, and writes where the user says.
void TestLedger::theDialogWritesTheWholeBookOrAPeriod()
{
    OpenBook book;
    const int sales = book.addAccount(QStringLiteral("Sales"), 0);
    // Incomes 40 and 3 days ago set the book's first and last days, which the dialog should open
    // on.
    QVERIFY(Accounting->PostIncome(CashBookAccID, sales, 1, 0, 0, 12.5, Today() - 40, QStringLiteral("A"), false));
    QVERIFY(Accounting->PostIncome(CashBookAccID, sales, 1, 0, 0, 7.25, Today() - 3, QStringLiteral("B"), false));
    // The recorder collects the text of each message box shown from here on.
    MessageRecorder recorder;
    TfrmLedgerExport dialog;
    dialog.show();
    QCOMPARE(dialog.dateFrom->date(), QDate::currentDate().addDays(-40));
    QCOMPARE(dialog.dateTo->date(), QDate::currentDate().addDays(-3));

    // A start after the end must be refused with a message, not exported.
    dialog.dateFrom->setDate(QDate::currentDate());
    dialog.btnExport->click();
    QCOMPARE(recorder.texts(), QStringList{QStringLiteral("The first day must not be after the last day.")});
    dialog.btnWholeBook->click();
    QCOMPARE(dialog.dateFrom->date(), QDate::currentDate().addDays(-40));

    const QString file = book.book.path(QStringLiteral("books.journal"));
    QString done;
    // The handler has to be registered before the click, because the click blocks inside the modal
    // save dialog. The inner handler answers the confirmation box shown over that dialog.
    WhenModalShown([&](QWidget *window) {
        auto *save = qobject_cast<QFileDialog *>(window);
        QVERIFY(save);
        WhenModalShown(
            [&](QWidget *box) {
                done = qobject_cast<QMessageBox *>(box)->text();
                qobject_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
            },
            save);
        save->selectFile(file);
        static_cast<QDialog *>(save)->accept();
    });
    dialog.btnExport->click();
    // The confirmation text must name the file that was written.
    QVERIFY2(done.contains(file), qPrintable(done));
    // 12.50 + 7.25 on the cash book is 1975 cents.
    QCOMPARE(hledgerBalances(file).value(QStringLiteral("Assets:Cash:Cash Book")), qint64(1975));
}

// QTEST_MAIN supplies main. The moc include is needed because a Q_OBJECT class is declared in this
// .cpp file.
QTEST_MAIN(TestLedger)
#include "tst_ledger.moc"
