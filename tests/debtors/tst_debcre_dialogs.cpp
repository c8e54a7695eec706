/*
 * Drives the debtor and creditor entry dialog and the payment dialog on a DebtorsBook. It checks
 * their lists, defaults and validation messages, and what lands in DEBTORS_AND_CREDITORS,
 * DEB_CRE_TRANSACTIONS, the account balances and the settings file. The mode comes from
 * DebCreGridFilters.IsDebtor, read when a dialog is shown, and each show reloads lists and inputs.
 * The payment dialog reads and saves the InvoiceNo key of UfrmNewTransaction through SettingsFile.
 * WhenModalShown runs its callback once exec has put a dialog up.
 */
#include "DebCreTransaction.h"
#include "DebtorsFixture.h"
#include "ModalDriver.h"
#include "NewDebCre.h"
#include "SettingsFile.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

class TestDebCreDialogs : public QObject
{
    Q_OBJECT

    static void selectCategory(TfrmNewDebCre &dlg, int categoryId)
    {
        // If no tree node has the id, QVERIFY returns from this helper before setCurrentItem is
        // reached.
        QTreeWidgetItem *node = FindCategoryItem(dlg.treeCategories, categoryId);
        QVERIFY(node);
        dlg.treeCategories->setCurrentItem(node);
    }

private slots:
    // In creditor mode the dialog lists only creditors, adds a new one into the chosen account,
    // then resets for the next entry.
    void creditorModeListsAndAddsCreditors()
    {
        DebtorsBook book;
        MessageRecorder rec;
        book.addDebCre(QStringLiteral("Dan"), 500, true);
        book.addDebCre(QStringLiteral("Cora"), 300, false);
        const int bank = book.addAccount(QStringLiteral("Bank"), 2);
        book.addAccount(QStringLiteral("Closed Bank"), 2, 1);
        book.addAccount(QStringLiteral("Hidden Cash"), 3, 2);
        book.addAccount(QStringLiteral("Sales"), 0);
        book.addAccount(QStringLiteral("VAT"), 4);
        DebCreGridFilters.IsDebtor = false;

        TfrmNewDebCre dlg;
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Update or Add Creditors"));
        QCOMPARE(dlg.lblAccDisc->text(), QStringLiteral("(Creditor's money goes to)"));
        QCOMPARE(ComboTexts(dlg.coName), QStringList{QStringLiteral("Cora")});
        QCOMPARE(dlg.coName->currentText(), QString());
        // Only Cash Book, Petty Cash and Bank are offered. The accounts added with other argument
        // values (Closed Bank, Hidden Cash, Sales, VAT) are left out.
        QCOMPARE(ComboTexts(dlg.coAccount),
                 (QStringList{QStringLiteral("Cash Book"), QStringLiteral("Petty Cash"), QStringLiteral("Bank")}));
        QCOMPARE(dlg.coAccount->currentIndex(), 0);
        QCOMPARE(dlg.dateEnd->date(), QDate::currentDate().addDays(30));
        QCOMPARE(dlg.dateRem->date(), QDate::currentDate().addDays(15));
        QVERIFY(!dlg.CategoryIcons.CatTypeIndex.isEmpty());
        QVERIFY(!FindCategoryItem(dlg.treeCategories, DebtorsBook::Uncategorized)->icon(0).isNull());

        // The blanks around the name are trimmed; the stored row is found as 'Carl'.
        dlg.coName->setEditText(QStringLiteral("  Carl  "));
        dlg.edBalance->setValue(250);
        dlg.coAccount->setCurrentIndex(2);
        selectCategory(dlg, DebtorsBook::Uncategorized);
        dlg.btnAdd->click();

        QCOMPARE(rec.texts(), QStringList{QStringLiteral("New Creditor is Added.")});
        QCOMPARE(book.scalar(QStringLiteral("select IS_DEBTOR from DEBTORS_AND_CREDITORS where NAME = 'Carl'")).toInt(),
                 0);
        QCOMPARE(book.scalar(QStringLiteral("select ACC_ID from DEBTORS_AND_CREDITORS where NAME = 'Carl'")).toInt(),
                 bank);
        // A creditor's money goes into the chosen account, so Bank rises by 250.
        QCOMPARE(book.balance(bank), 250.0);
        // The show step ran again, ready for the next entry.
        QCOMPARE(ComboTexts(dlg.coName), (QStringList{QStringLiteral("Cora"), QStringLiteral("Carl")}));
        QCOMPARE(dlg.coName->currentText(), QString());
        QCOMPARE(dlg.edBalance->value(), 0.0);
        QVERIFY(dlg.treeCategories->selectedItems().isEmpty());
        QVERIFY(dlg.isVisible());
    }

    // start, end and reminder are day offsets from today. The rows cover the order of checks:
    // name, amount, account, dates, category.
    void addChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("amount");
        QTest::addColumn<bool>("account");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("reminder");
        QTest::addColumn<bool>("category");
        QTest::addColumn<QString>("message");
        const QString ok = QStringLiteral("New Debtor is Added.");
        const QString badDate = QStringLiteral("Please Select a Valid Date.");
        QTest::newRow("all wrong: name first")
            << "  " << 0.0 << false << 5 << 0 << 9 << false << "Please Enter a Name.";
        QTest::newRow("zero amount") << "Dan" << 0.0 << false << 5 << 0 << 9 << false << "Please Enter the Amount.";
        QTest::newRow("no account") << "Dan" << 10.0 << false << 5 << 0 << 9 << false << "Please Select an Account.";
        // End 0 before start 1 is refused.
        QTest::newRow("end before start") << "Dan" << 10.0 << true << 1 << 0 << 0 << false << badDate;
        // End 5 before reminder 6 is refused, though both follow start 0.
        QTest::newRow("end a day before reminder") << "Dan" << 10.0 << true << 0 << 5 << 6 << false << badDate;
        QTest::newRow("no category") << "Dan" << 10.0 << true << 0 << 0 << 0 << false << "Please Select a Category.";
        // An end equal to the start and the reminder is accepted.
        QTest::newRow("end equal to start and reminder") << "Dan" << 10.0 << true << 0 << 0 << 0 << true << ok;
        // Reminder 1 before start 3 is accepted, so only the end is compared with the reminder.
        QTest::newRow("reminder before start") << "Dan" << 10.0 << true << 3 << 9 << 1 << true << ok;
    }
    void addChecks()
    {
        QFETCH(QString, name);
        QFETCH(double, amount);
        QFETCH(bool, account);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, reminder);
        QFETCH(bool, category);
        QFETCH(QString, message);
        DebtorsBook book;
        MessageRecorder rec;
        TfrmNewDebCre dlg;
        dlg.show();

        const QDate base = QDate::currentDate();
        dlg.coName->setEditText(name);
        dlg.edBalance->setValue(amount);
        if (!account)
            dlg.coAccount->setCurrentIndex(-1);
        dlg.dateStart->setDate(base.addDays(start));
        dlg.dateEnd->setDate(base.addDays(end));
        dlg.dateRem->setDate(base.addDays(reminder));
        if (category)
            selectCategory(dlg, DebtorsBook::Uncategorized);
        dlg.btnAdd->click();

        QCOMPARE(rec.texts(), QStringList{message});
        const bool added = rec.messages.first().kind == MessageKind::Information;
        QCOMPARE(book.count(QStringLiteral("DEBTORS_AND_CREDITORS")), added ? 1 : 0);
        // A refused add shows an Error message and keeps the typed name and amount.
        if (!added) {
            QCOMPARE(rec.messages.first().kind, MessageKind::Error);
            QCOMPARE(dlg.coName->currentText(), name);
            QCOMPARE(dlg.edBalance->value(), amount);
        }
    }

    // Choosing a debtor fills the fields from the stored record, and Update then checks the
    // balance and saves it through the engine.
    void fillStepAndUpdate()
    {
        DebtorsBook book;
        MessageRecorder rec;
        const int bank = book.addAccount(QStringLiteral("Bank"), 2);
        const QDate start(2024, 3, 1);
        book.addDebCre(QStringLiteral("Anna"), 100, true);
        book.addDebCre(QStringLiteral("Dan"), 500, true, bank, start);
        book.addDebCre(QStringLiteral("Cora"), 300, false);

        TfrmNewDebCre dlg;
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Update or Add Debtors"));
        QCOMPARE(dlg.lblAccDisc->text(), QStringLiteral("(Debtor took Money from)"));
        QCOMPARE(ComboTexts(dlg.coName), (QStringList{QStringLiteral("Anna"), QStringLiteral("Dan")}));

        dlg.coName->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
        // test emits it to run the fill step.
        emit dlg.coName->activated(1);
        QCOMPARE(dlg.edBalance->value(), 500.0);
        QCOMPARE(dlg.coAccount->currentText(), QStringLiteral("Bank"));
        QCOMPARE(dlg.dateStart->date(), start);
        // End and reminder follow the fixture's 30 and 15 days after Dan's start.
        QCOMPARE(dlg.dateEnd->date(), start.addDays(30));
        QCOMPARE(dlg.dateRem->date(), start.addDays(15));
        QCOMPARE(dlg.treeCategories->selectedItems().size(), 1);
        QCOMPARE(dlg.treeCategories->selectedItems().first()->data(0, CategoryIdRole).toInt(),
                 DebtorsBook::Uncategorized);

        dlg.edBalance->setValue(0);
        dlg.btnUpdate->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Please Enter the Balance.")});

        rec.clear();
        dlg.edBalance->setValue(700);
        dlg.btnUpdate->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Debtor is Updated.")});
        QCOMPARE(book.scalar(QStringLiteral("select BALANCE from DEBTORS_AND_CREDITORS where NAME = 'Dan'")).toDouble(),
                 700.0);
        // A debtor takes money from the account, so raising Dan to 700 leaves Bank at -700.
        QCOMPARE(book.balance(bank), -700.0);
        QCOMPARE(dlg.coName->currentText(), QString());

        // The engine refuses a lower balance; its message is shown and the input stays.
        rec.clear();
        dlg.coName->setCurrentIndex(1);
        emit dlg.coName->activated(1);
        QCOMPARE(dlg.edBalance->value(), 700.0);
        dlg.edBalance->setValue(600);
        dlg.btnUpdate->click();
        // The engine refuses the lower balance, and its message is shown as an Error.
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Incorrect Balance.")});
        QCOMPARE(rec.messages.first().kind, MessageKind::Error);
        QCOMPARE(dlg.edBalance->value(), 600.0);
        QCOMPARE(dlg.coName->currentText(), QStringLiteral("Dan"));
    }

    // The entry dialog lists every debtor, even Zed at zero balance, but the payment dialog lists
    // only those who still owe.
    void paymentListsOnlyPositiveBalances()
    {
        DebtorsBook book;
        MessageRecorder rec;
        const int bank = book.addAccount(QStringLiteral("Bank"), 2);
        const int zed = book.addDebCre(QStringLiteral("Zed"), 300, true);
        book.pay(zed, 300);
        book.addDebCre(QStringLiteral("Dan"), 500, true, bank);
        book.addDebCre(QStringLiteral("Eve"), 90, true);
        book.addDebCre(QStringLiteral("Cora"), 200, false);

        TfrmNewDebCre update;
        update.show();
        QCOMPARE(ComboTexts(update.coName),
                 (QStringList{QStringLiteral("Zed"), QStringLiteral("Dan"), QStringLiteral("Eve")}));

        TfrmDebCreTransaction pay;
        pay.show();
        QCOMPARE(pay.windowTitle(), QStringLiteral("Payment from a Debtor"));
        QCOMPARE(pay.lblAccDisc->text(), QStringLiteral("(Deposit money to)"));
        QCOMPARE(ComboTexts(pay.coName), (QStringList{QStringLiteral("Dan"), QStringLiteral("Eve")}));
        QCOMPARE(pay.coName->currentIndex(), 0);
        // The amount defaults to the person's balance and the account to the person's own account:
        // Dan 500 in Bank, Eve 90 in Cash Book.
        QCOMPARE(pay.edAmount->value(), 500.0);
        QCOMPARE(pay.coAccount->currentText(), QStringLiteral("Bank"));
        QCOMPARE(pay.dateTrans->date(), QDate::currentDate());
        pay.coName->setCurrentIndex(1);
        QCOMPARE(pay.edAmount->value(), 90.0);
        QCOMPARE(pay.coAccount->currentText(), QStringLiteral("Cash Book"));
        pay.close();

        DebCreGridFilters.IsDebtor = false;
        pay.show();
        QCOMPARE(pay.windowTitle(), QStringLiteral("Pay for Creditors"));
        QCOMPARE(pay.lblAccDisc->text(), QStringLiteral("(Deduct money from)"));
        QCOMPARE(ComboTexts(pay.coName), QStringList{QStringLiteral("Cora")});
        QCOMPARE(pay.edAmount->value(), 200.0);
        QCOMPARE(pay.coAccount->currentText(), QStringLiteral("Cash Book"));
        pay.close();
        QVERIFY(rec.messages.isEmpty());
    }

    // With nobody listed, Pay asks for a name even though the amount is also zero. Once a debtor
    // exists, the amount is checked before the account.
    void paymentChecks()
    {
        DebtorsBook book;
        MessageRecorder rec;
        TfrmDebCreTransaction pay;
        pay.show();
        QCOMPARE(pay.coName->count(), 0);
        pay.edAmount->setValue(0);
        pay.btnDone->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Please Select a Name.")});
        pay.close();

        book.addDebCre(QStringLiteral("Dan"), 500, true);
        rec.clear();
        pay.show();
        pay.edAmount->setValue(0);
        pay.btnDone->click();
        pay.edAmount->setValue(20);
        pay.coAccount->setCurrentIndex(-1);
        pay.btnDone->click();
        QCOMPARE(
            rec.texts(),
            (QStringList{QStringLiteral("Please Enter the Amount."), QStringLiteral("Please Select an Account.")}));
        QVERIFY(pay.isVisible());
        QCOMPARE(book.count(QStringLiteral("DEB_CRE_TRANSACTIONS")), 0);
        pay.close();
    }

    // The stored invoice number fills the field. After a successful payment the stored number runs
    // on to Invoice_010, and the journal keeps Invoice_009.
    void invoiceNumberIsSharedAndRunsOn()
    {
        DebtorsBook book;
        MessageRecorder rec;
        const int second = book.addAccount(QStringLiteral("Second Bank"), 2);
        const int dan = book.addDebCre(QStringLiteral("Dan"), 500, true);
        SettingsFile->writeString(QStringLiteral("UfrmNewTransaction"), QStringLiteral("InvoiceNo"),
                                  QStringLiteral("Invoice_009"));

        TfrmDebCreTransaction pay;
        pay.show();
        QCOMPARE(pay.edInvNumber->text(), QStringLiteral("Invoice_009"));
        pay.edAmount->setValue(120);
        pay.coAccount->setCurrentIndex(pay.coAccount->findText(QStringLiteral("Second Bank")));
        pay.dateTrans->setDate(QDate(2024, 5, 6));
        pay.btnDone->click();

        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Transaction Added.")});
        QVERIFY(!pay.isVisible());
        QCOMPARE(pay.result(), int(QDialog::Accepted));
        QCOMPARE(SettingsFile->readString(QStringLiteral("UfrmNewTransaction"), QStringLiteral("InvoiceNo"), QString()),
                 QStringLiteral("Invoice_010"));
        // The payment deposits 120 into Second Bank and lowers Dan's balance from 500 to 380.
        QCOMPARE(book.balance(second), 120.0);
        QCOMPARE(book.scalar(QStringLiteral("select BALANCE from DEBTORS_AND_CREDITORS where DEB_CRE_ID = :Id"),
                             {{"Id", dan}})
                     .toDouble(),
                 380.0);
        QCOMPARE(book.scalar(QStringLiteral("select J.INVOICE_NO from JOURNAL J join DEB_CRE_TRANSACTIONS T "
                                            "on T.JOURNAL_ID = J.JOURNAL_ID"))
                     .toString(),
                 QStringLiteral("Invoice_009"));
        QCOMPARE(book.scalar(QStringLiteral("select J.JOURNAL_DATE from JOURNAL J join DEB_CRE_TRANSACTIONS T "
                                            "on T.JOURNAL_ID = J.JOURNAL_ID"))
                     .toDate(),
                 QDate(2024, 5, 6));

        // A number typed and then cancelled is kept too.
        pay.show();
        // The next show offers the advanced number, and a number typed before Cancel is saved as
        // well.
        QCOMPARE(pay.edInvNumber->text(), QStringLiteral("Invoice_010"));
        pay.edInvNumber->setText(QStringLiteral("X-5"));
        pay.btnCancel->click();
        QVERIFY(!pay.isVisible());
        QCOMPARE(SettingsFile->readString(QStringLiteral("UfrmNewTransaction"), QStringLiteral("InvoiceNo"), QString()),
                 QStringLiteral("X-5"));
        QCOMPARE(book.count(QStringLiteral("DEB_CRE_TRANSACTIONS")), 1);
    }

    void opensModallyAndClosesWithEscape()
    {
        DebtorsBook book;
        MessageRecorder rec;
        TfrmDebCreTransaction pay;
        WhenModalShown([](QWidget *w) {
            QCOMPARE(w->objectName(), QStringLiteral("frmDebCreTransaction"));
            Child<QLineEdit>(w, "edInvNumber")->setText(QStringLiteral("INV-41"));
            QTest::keyClick(w, Qt::Key_Escape);
        });
        // exec runs the modal loop. The callback types a number and presses Escape, which rejects
        // the dialog, and the typed number is still saved.
        QCOMPARE(pay.exec(), int(QDialog::Rejected));
        QCOMPARE(SettingsFile->readString(QStringLiteral("UfrmNewTransaction"), QStringLiteral("InvoiceNo"), QString()),
                 QStringLiteral("INV-41"));
    }
};

QUORBEL_TEST_MAIN(TestDebCreDialogs)
#include "tst_debcre_dialogs.moc"
