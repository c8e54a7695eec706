/*
 * Tests the new transaction dialog on a book holding one account of each kind, two out-of-use
 * accounts and one category. A Dialog shows the window at once, so the dialog's first state comes
 * from the book and from the remembered settings under Section. Tests then change the kind, the
 * account lists, the category tree and the fields. They press Add and compare the messages, the
 * JOURNAL, POSTINGS and VAT_PAID rows and the account balances. Closing the dialog writes its
 * choices to SettingsFile, and the next showing reads them back, so a test that checks the
 * settings closes the dialog before reading them.
 */
#include "BookFixture.h"
#include "Globals.h"
#include "ModalDriver.h"
#include "NewTransaction.h"
#include "SettingsFile.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// The settings section the dialog reads and writes its choices under.
const QString Section = QStringLiteral("UfrmNewTransaction");

// A book with one account of each kind besides the mandatory ones, two
// accounts that are out of use, and a category under the root.
struct Book : OpenBook
{
    // Main Bank starts with a balance of 1000, and the tax account carries a percentage of 15.
    Book()
    {
        bank = addAccount(QStringLiteral("Main Bank"), 2, 0, 1000);
        sales = addAccount(QStringLiteral("Sales"), 0);
        rent = addAccount(QStringLiteral("Rent"), 1);
        vat = addAccount(QStringLiteral("VAT 15"), 4, 0, 0, 15);
        // Old Bank is stored with flags 2 and Old Sales with flags 1; the manager tests read these
        // as hidden and deactivated.
        addAccount(QStringLiteral("Old Bank"), 2, 2);
        addAccount(QStringLiteral("Old Sales"), 0, 1);
        // The category type of the root category, with id 1, is reused for Shop.
        const int rootType = scalar(QStringLiteral("select CATEGORY_TYPE_ID from CATEGORIES where CATEGORY_ID = 1"))
                                 .toInt();
        // Shop is added with 1 as its second argument, and the tests expect it under Uncategorized
        // in the tree. A refused add aborts the run.
        if (!Accounting->AddCategory(QStringLiteral("Shop"), 1, rootType))
            qFatal("cannot add the category");
        shop = scalar(QStringLiteral("select CATEGORY_ID from CATEGORIES where CATEGORY_TEXT = 'Shop'")).toInt();
    }
    int bank, sales, rent, vat, shop;
};

struct Dialog
{
    // Showing the window runs the dialog's loading, and it is rejected at destruction if still
    // open.
    Dialog() { d.show(); }
    ~Dialog()
    {
        if (d.isVisible())
            d.reject();
    }
    TfrmNewTransaction d;

    template <typename T>
    T *c(const char *name)
    {
        return Child<T>(&d, name);
    }
    QComboBox *kind() { return c<QComboBox>("CoTranType"); }
    QComboBox *acc1() { return c<QComboBox>("coAcc1"); }
    QComboBox *acc2() { return c<QComboBox>("coAcc2"); }
    QComboBox *vatAcc() { return c<QComboBox>("coVATAcc"); }
    QTreeWidget *tree() { return c<QTreeWidget>("treeCategories"); }
    QLineEdit *invoice() { return c<QLineEdit>("edInvNumber"); }
    QDoubleSpinBox *amount() { return c<QDoubleSpinBox>("edAmount"); }
    QPushButton *add() { return c<QPushButton>("btnAdd"); }

    // Selects the tree node of a category id, found by FindCategoryItem.
    void selectCategory(int id) { tree()->setCurrentItem(FindCategoryItem(tree(), id)); }
    // A missing name fails the check and leaves this helper only, so the list keeps its previous
    // choice.
    void chooseAccount(QComboBox *list, const QString &name)
    {
        const int i = list->findText(name);
        QVERIFY2(i >= 0, qPrintable(name));
        list->setCurrentIndex(i);
    }
};

} // namespace

class TestNewTransaction : public QObject
{
    Q_OBJECT

private slots:
    void firstUseStartsWithNothingChosen()
    {
        Book book;
        Dialog dlg;
        QCOMPARE(dlg.d.windowTitle(), QStringLiteral("New Transaction"));
        // With no remembered choices, the kind is Income and neither account list has an entry
        // chosen.
        QCOMPARE(dlg.kind()->currentText(), QStringLiteral("Income"));
        QCOMPARE(dlg.acc1()->currentIndex(), -1);
        QCOMPARE(dlg.acc2()->currentIndex(), -1);
        QCOMPARE(dlg.c<QLabel>("lblBalance")->text(), QString());
        // The tax list starts with a "[NO Tax]" entry, followed by the tax accounts.
        QCOMPARE(ComboTexts(dlg.vatAcc()), (QStringList{"[NO Tax]", "VAT 15"}));
        QCOMPARE(dlg.vatAcc()->currentIndex(), 0);
        QVERIFY(dlg.tree()->selectedItems().isEmpty());
        // The invoice field starts at "Invoice_001" and the amount at "0.00".
        QCOMPARE(dlg.invoice()->text(), QStringLiteral("Invoice_001"));
        QCOMPARE(dlg.amount()->text(), QStringLiteral("0.00"));
        const QDate today = QDate::currentDate();
        QCOMPARE(dlg.c<QDateEdit>("clnDate")->date(), today);
        QCOMPARE(dlg.c<QDateEdit>("dateVATPayForFrom")->date(), today);
        // The tax period runs from today to 30 days later.
        QCOMPARE(dlg.c<QDateEdit>("dateVATPayForTo")->date(), today.addDays(30));

        // Every category type of the template book has an icon, and so has every node.
        QCOMPARE(dlg.d.CategoryIcons.CatTypeIndex.size(), book.count(QStringLiteral("CATEGORY_TYPES")));
        // Shop sits under Uncategorized and shows an icon.
        QTreeWidgetItem *shop = FindCategoryItem(dlg.tree(), book.shop);
        QVERIFY(shop);
        QCOMPARE(shop->parent()->text(0), QStringLiteral("Uncategorized"));
        QVERIFY(!shop->icon(0).isNull());

        // Choosing an account fills the balance label, for example "Balance: 1,000.00" for Main
        // Bank.
        dlg.acc1()->setCurrentIndex(dlg.acc1()->findText(QStringLiteral("Main Bank")));
        QCOMPARE(dlg.c<QLabel>("lblBalance")->text(), QStringLiteral("Balance: 1,000.00"));
    }

    // A new book has no income or expense account: the empty list says
    // what to create and leads to the accounts manager; back from it, the
    // new account is there to choose.
    void anEmptyBookShowsWhichAccountToCreate()
    {
        OpenBook book;
        Dialog dlg;
        auto *manager = dlg.c<QPushButton>("btnAccountsManager");
        QVERIFY(manager->isVisible());
        QCOMPARE(dlg.acc2()->count(), 0);
        QCOMPARE(dlg.acc2()->placeholderText(), QStringLiteral("No income account yet"));
        // The first list already holds Cash Book and Petty Cash, so it needs no placeholder.
        QCOMPARE(dlg.acc1()->placeholderText(), QString()); // Cash Book and Petty Cash are there
        // Kind 1 is Expense, whose second list is just as empty.
        dlg.kind()->setCurrentIndex(1);
        QCOMPARE(dlg.acc2()->placeholderText(), QStringLiteral("No expense account yet"));
        // For a transfer both lists hold accounts, so the accounts manager button is hidden.
        dlg.kind()->setCurrentIndex(2); // Cash Book and Petty Cash are there to transfer between
        QVERIFY(!manager->isVisible());
        dlg.kind()->setCurrentIndex(0);

        // The slot adds an income account while the request is handled, so the list shown after
        // the click already holds it.
        QObject::connect(&dlg.d, &TfrmNewTransaction::accountsManagerRequested, &dlg.d,
                         [&] { book.addAccount(QStringLiteral("Sales"), 0); });
        manager->click();
        QCOMPARE(ComboTexts(dlg.acc2()), QStringList{"Sales"});
        QVERIFY(!manager->isVisible());
    }

    void typeChangeSetsLabelsListsAndPanels_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("label1");
        QTest::addColumn<QString>("label2");
        QTest::addColumn<bool>("taxShown");
        QTest::addColumn<bool>("durationShown");
        QTest::addColumn<QStringList>("second");
        // Debtors (an income account) and Creditors (an expense account) never
        // appear; neither do the hidden and the deactivated account.
        QTest::newRow("income") << 0 << "Bank or cash Account:"
                                << "Income Account:" << true << false << QStringList{"Sales"};
        QTest::newRow("expense") << 1 << "Bank or cash Account:"
                                 << "Expense Account:" << true << false << QStringList{"Rent"};
        // A transfer offers the same three bank and cash accounts in both lists.
        QTest::newRow("transfer") << 2 << "From Account:"
                                  << "To Account:" << false << false
                                  << QStringList{"Cash Book", "Petty Cash", "Main Bank"};
        // A tax payment offers only the tax accounts as the second account, and it shows the
        // period panel in place of the tax details.
        QTest::newRow("tax payment") << 3 << "Bank or cash Account:"
                                     << "VAT Account:" << false << true << QStringList{"VAT 15"};
    }

    void typeChangeSetsLabelsListsAndPanels()
    {
        QFETCH(int, kind);
        QFETCH(QString, label1);
        QFETCH(QString, label2);
        QFETCH(bool, taxShown);
        QFETCH(bool, durationShown);
        QFETCH(QStringList, second);
        Book book;
        Dialog dlg;
        // Passing through another kind first makes the change to the kind under test a real
        // change, even for kind 0, which is already current.
        dlg.kind()->setCurrentIndex((kind + 1) % 4);
        dlg.kind()->setCurrentIndex(kind);
        QCOMPARE(dlg.c<QLabel>("lblAcc1")->text(), label1);
        QCOMPARE(dlg.c<QLabel>("lblAcc2")->text(), label2);
        QCOMPARE(dlg.c<QFrame>("pnlTaxDetails")->isVisible(), taxShown);
        QCOMPARE(dlg.c<QFrame>("pnlTaxPaymentDuration")->isVisible(), durationShown);
        QCOMPARE(ComboTexts(dlg.acc1()), (QStringList{"Cash Book", "Petty Cash", "Main Bank"}));
        QCOMPARE(ComboTexts(dlg.acc2()), second);
        // After a kind change, both lists choose their first entry. That entry is Cash Book, with
        // a balance of 0.00.
        QCOMPARE(dlg.acc1()->currentIndex(), 0);
        QCOMPARE(dlg.acc2()->currentIndex(), 0);
        QCOMPARE(dlg.c<QLabel>("lblBalance")->text(), QStringLiteral("Balance: 0.00"));

        // The window's height is the sum of the heights of its visible panels, for example general
        // plus action plus tax details for Income.
        int expected = dlg.c<QFrame>("pnlGeneral")->height() + dlg.c<QFrame>("pnlAction")->height();
        if (taxShown)
            expected += dlg.c<QFrame>("pnlTaxDetails")->height();
        if (durationShown)
            expected += dlg.c<QFrame>("pnlTaxPaymentDuration")->height();
        QCOMPARE(dlg.d.height(), expected);
    }

    void dialogHeightFollowsTheTaxPanels()
    {
        Book book;
        Dialog dlg;
        QList<int> heights;
        for (int kind : {0, 1, 2, 3}) {
            dlg.kind()->setCurrentIndex(kind);
            heights << dlg.d.height();
        }
        // Income, Expense and tax payment give the same height. The transfer is shorter by exactly
        // the height of the tax details panel.
        QCOMPARE(heights[0], heights[1]);
        QCOMPARE(heights[0], heights[3]);
        QCOMPARE(heights[2], heights[0] - dlg.c<QFrame>("pnlTaxDetails")->height());
        QVERIFY(heights[2] < heights[0]);
    }

    void postingChecksRunInOrder()
    {
        Book book;
        MessageRecorder rec;
        Dialog dlg;
        // Each press clears the recorder first. If Add is left disabled, the press appends an
        // extra entry, so that state would show up in the comparison.
        auto press = [&]() {
            rec.clear();
            dlg.add()->click();
            if (!dlg.add()->isEnabled())
                rec.messages.append({MessageKind::Error, QStringLiteral("btnAdd left disabled")});
            return rec.texts();
        };

        // The checks are met one at a time: kind, then each account, then a zero amount, then the
        // category, then a negative amount, then the date. Each press shows only the first check
        // that fails.
        dlg.kind()->setCurrentIndex(-1);
        dlg.amount()->setValue(0);
        QCOMPARE(press(), QStringList{"Please the Transaction Type."});
        dlg.kind()->setCurrentIndex(0);
        // An empty second account and an empty first account give the same message.
        dlg.acc2()->setCurrentIndex(-1);
        QCOMPARE(press(), QStringList{"Please select Accounts to do the Transaction."});
        dlg.acc2()->setCurrentIndex(0);
        dlg.acc1()->setCurrentIndex(-1);
        QCOMPARE(press(), QStringList{"Please select Accounts to do the Transaction."});
        dlg.acc1()->setCurrentIndex(0);
        QCOMPARE(press(), QStringList{"Please enter the Transaction Amount."});
        dlg.amount()->setValue(10);
        QCOMPARE(press(), QStringList{"Please Select a Category."});
        dlg.selectCategory(book.shop);
        // A negative amount is caught only after a category has been chosen, while a zero amount
        // is caught before the category.
        dlg.amount()->setValue(-5);
        QCOMPARE(press(), QStringList{"Enter a Valid Amount."});
        dlg.amount()->setValue(5);
        // The date is moved far into the past, which gives the date message.
        dlg.c<QDateEdit>("clnDate")->setDate(QDate(100, 1, 1));
        QCOMPARE(press(), QStringList{"Enter a valid Date."});
        // No refused press writes to JOURNAL or clears the amount or the invoice number.
        QCOMPARE(book.count(QStringLiteral("JOURNAL")), 0);
        QCOMPARE(dlg.amount()->value(), 5.0);
        QCOMPARE(dlg.invoice()->text(), QStringLiteral("Invoice_001"));
    }

    void noCategoriesIsReportedAfterTheAmount()
    {
        Book book;
        // Child categories are deleted first, then all the rest, leaving the tree empty.
        book.exec(QStringLiteral("delete from CATEGORIES where PARENT_CATEGORY is not null"));
        book.exec(QStringLiteral("delete from CATEGORIES"));
        MessageRecorder rec;
        Dialog dlg;
        dlg.acc1()->setCurrentIndex(0);
        dlg.acc2()->setCurrentIndex(0);
        dlg.add()->click();
        // Even with no categories, the zero amount is reported first.
        QCOMPARE(rec.texts(), QStringList{"Please enter the Transaction Amount."});
        rec.clear();
        dlg.amount()->setValue(10);
        dlg.add()->click();
        // The message text holds a CR LF between its two sentences.
        QCOMPARE(rec.texts(),
                 QStringList{"You have no Categories to do a Transaction.\r\nGoto Main form and add some categories."});
    }

    void incomeBooksTaxOnlyWithATaxAccount()
    {
        Book book;
        MessageRecorder rec;
        Dialog dlg;
        dlg.chooseAccount(dlg.acc1(), QStringLiteral("Main Bank"));
        dlg.chooseAccount(dlg.acc2(), QStringLiteral("Sales"));
        dlg.amount()->setValue(100);
        dlg.selectCategory(book.shop);
        dlg.add()->click();
        QCOMPARE(rec.texts(), QStringList{"New Transaction Added."});
        // With "[NO Tax]" chosen, the journal row has no tax account and the tax balance stays 0.
        QVERIFY(book.scalar(QStringLiteral("select VAT_ACC_ID from JOURNAL")).isNull());
        QCOMPARE(book.balance(book.vat), 0.0);
        QCOMPARE(book.balance(book.sales), 100.0);
        // Main Bank goes from 1000 to 1100.
        QCOMPARE(book.balance(book.bank), 1100.0);

        // The lists were reloaded with the same accounts chosen and the new balance shown.
        QCOMPARE(dlg.acc1()->currentText(), QStringLiteral("Main Bank"));
        QCOMPARE(dlg.acc2()->currentText(), QStringLiteral("Sales"));
        QCOMPARE(dlg.c<QLabel>("lblBalance")->text(), QStringLiteral("Balance: 1,100.00"));
        QCOMPARE(dlg.amount()->value(), 100.0);
        // After posting, the amount and the category stay chosen, so the next press repeats the
        // same posting.
        QCOMPARE(dlg.tree()->selectedItems().value(0), FindCategoryItem(dlg.tree(), book.shop));

        // With the 15 percent account, the 100 posted again adds 15 to the tax balance. The bank
        // still gets the full 100, so it goes from 1100 to 1200.
        dlg.chooseAccount(dlg.vatAcc(), QStringLiteral("VAT 15"));
        dlg.add()->click();
        QCOMPARE(
            book.scalar(QStringLiteral(
                            "select VAT_ACC_ID from JOURNAL where JOURNAL_ID = (select max(JOURNAL_ID) from JOURNAL)"))
                .toInt(),
            book.vat);
        QCOMPARE(book.balance(book.vat), 15.0);
        QCOMPARE(book.balance(book.bank), 1200.0);
        QCOMPARE(book.scalar(QStringLiteral("select CATEGORY_ID from JOURNAL where JOURNAL_ID = 1")).toInt(),
                 book.shop);

        // An expense with tax lowers the tax owed.
        dlg.kind()->setCurrentIndex(1);
        // The kind change reset the first list to Cash Book, which therefore pays the rent.
        dlg.chooseAccount(dlg.acc2(), QStringLiteral("Rent"));
        dlg.chooseAccount(dlg.vatAcc(), QStringLiteral("VAT 15"));
        dlg.add()->click();
        // Again 15 of the 100 goes to the tax account, this time as a reduction, bringing its
        // balance from 15 back to 0.
        QCOMPARE(book.balance(book.vat), 0.0);
        QCOMPARE(book.balance(book.rent), 100.0);
        QCOMPARE(book.balance(book.accountId(QStringLiteral("Cash Book"))), -100.0);
    }

    void transferAndTaxPaymentReachTheEngine()
    {
        Book book;
        MessageRecorder rec;
        Dialog dlg;
        dlg.selectCategory(book.shop);
        dlg.amount()->setValue(40);

        // Category and amount are set once, before the kind changes, and they are kept for both
        // postings.
        dlg.kind()->setCurrentIndex(2);
        dlg.chooseAccount(dlg.acc1(), QStringLiteral("Main Bank"));
        // A transfer from an account to itself is accepted. It leaves the balance as it was but
        // still writes two postings.
        dlg.chooseAccount(dlg.acc2(), QStringLiteral("Main Bank"));
        dlg.add()->click();
        QCOMPARE(rec.texts(), QStringList{"New Transaction Added."});
        QCOMPARE(book.balance(book.bank), 1000.0);
        QCOMPARE(book.count(QStringLiteral("POSTINGS")), 2);

        // The second list of a tax payment holds only VAT 15, which is chosen at index 0.
        dlg.kind()->setCurrentIndex(3);
        dlg.chooseAccount(dlg.acc1(), QStringLiteral("Main Bank"));
        dlg.c<QDateEdit>("clnDate")->setDate(QDate(2016, 5, 2));
        dlg.c<QDateEdit>("dateVATPayForFrom")->setDate(QDate(2016, 4, 1));
        // The end of the tax period lies before its start, and the pair is stored as given.
        dlg.c<QDateEdit>("dateVATPayForTo")->setDate(QDate(2016, 3, 1));
        dlg.add()->click();
        QCOMPARE(book.balance(book.bank), 960.0);
        // The payment of 40 moves from the bank to the tax account, so 1000 becomes 960 and the
        // tax balance becomes -40.
        QCOMPARE(book.balance(book.vat), -40.0);
        QCOMPARE(book.scalar(QStringLiteral("select JOURNAL_DATE from JOURNAL where TRANSACTION_TYPE = 3")).toDate(),
                 QDate(2016, 5, 2));
        QCOMPARE(book.scalar(QStringLiteral("select START_DATE from VAT_PAID")).toDate(), QDate(2016, 4, 1));
        QCOMPARE(book.scalar(QStringLiteral("select END_DATE from VAT_PAID")).toDate(), QDate(2016, 3, 1));
    }

    void successProposesTheNextInvoiceNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("next");
        // The trailing digits grow by one and keep their width, so 009 becomes 010.
        QTest::newRow("carry") << "Invoice_009"
                               << "Invoice_010";
        // A number with no digits gets "001" appended, and an empty number stays empty.
        QTest::newRow("no digits") << "INV"
                                   << "INV001";
        QTest::newRow("empty") << ""
                               << "";
    }

    void successProposesTheNextInvoiceNumber()
    {
        QFETCH(QString, typed);
        QFETCH(QString, next);
        Book book;
        MessageRecorder rec;
        Dialog dlg;
        dlg.acc1()->setCurrentIndex(0);
        dlg.acc2()->setCurrentIndex(0);
        dlg.amount()->setValue(1);
        dlg.selectCategory(book.shop);
        // The typed number is stored with the transaction, and then the field shows the proposal
        // for the next one.
        dlg.invoice()->setText(typed);
        dlg.add()->click();
        QCOMPARE(rec.texts(), QStringList{"New Transaction Added."});
        QCOMPARE(book.scalar(QStringLiteral("select INVOICE_NO from JOURNAL")).toString(), typed);
        QCOMPARE(dlg.invoice()->text(), next);
        dlg.d.reject();
        // Rejecting the dialog writes the proposal to the settings. The "?" default would show if
        // nothing was written.
        QCOMPARE(SettingsFile->readString(Section, QStringLiteral("InvoiceNo"), QStringLiteral("?")), next);
    }

    // A database failure after the posting is reported with the database's
    // own text under the dialog's message.
    void failureAfterThePostingKeepsTheDatabaseText()
    {
        Book book;
        MessageRecorder rec;
        Dialog dlg;
        dlg.acc1()->setCurrentIndex(0);
        dlg.acc2()->setCurrentIndex(0);
        dlg.amount()->setValue(1);
        dlg.selectCategory(book.shop);
        // The posting does not read FLAGS; refilling the lists afterwards does.
        book.exec(QStringLiteral("alter table ACCOUNTS alter column FLAGS to FLAGS_GONE"));
        // Renaming FLAGS lets the posting succeed and makes the refill after it fail.
        dlg.add()->click();
        QCOMPARE(book.count(QStringLiteral("JOURNAL")), 1);
        // The posting is reported first, and then the failure text, which contains the database
        // message naming the column.
        QCOMPARE(rec.messages.size(), 2);
        QCOMPARE(rec.messages.first().text, QStringLiteral("New Transaction Added."));
        const QString text = rec.messages.last().text;
        QVERIFY2(text.startsWith(QStringLiteral("Unknown Error during adding the Transaction.\r\n")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("FLAGS")), qPrintable(text));
    }

    void closingRemembersTheChoices()
    {
        Book book;
        {
            Dialog dlg;
            // Kind 1 is Expense, whose first list holds Cash Book, Petty Cash and Main Bank, so
            // index 2 is Main Bank.
            dlg.kind()->setCurrentIndex(1);
            dlg.acc1()->setCurrentIndex(2);
            dlg.vatAcc()->setCurrentIndex(1);
            dlg.selectCategory(book.shop);
            dlg.invoice()->setText(QStringLiteral("B-7"));
            dlg.c<QPushButton>("btnClose")->click();
        }
        // The default of -9 tells a missing key apart from any stored index.
        QCOMPARE(SettingsFile->readInteger(Section, QStringLiteral("TransTypeItmIndex"), -9), 1);
        QCOMPARE(SettingsFile->readInteger(Section, QStringLiteral("acc1ItmIndex"), -9), 2);
        // The second list was left at the first entry that the kind change chose.
        QCOMPARE(SettingsFile->readInteger(Section, QStringLiteral("acc2ItmIndex"), -9), 0);
        QCOMPARE(SettingsFile->readInteger(Section, QStringLiteral("VATAccItmIndex"), -9), 1);
        // The category is stored by its id, not by its row in the tree, under the key spelled
        // "SelCategogy".
        QCOMPARE(SettingsFile->readInteger(Section, QStringLiteral("SelCategogy"), -9), book.shop);

        // The next dialog picks up the choices; closing with no category
        // selected keeps the remembered one.
        Dialog dlg;
        // Each remembered index chooses its entry again, and the balance label follows the
        // restored first account.
        QCOMPARE(dlg.kind()->currentText(), QStringLiteral("Expense"));
        QCOMPARE(dlg.acc1()->currentText(), QStringLiteral("Main Bank"));
        QCOMPARE(dlg.c<QLabel>("lblBalance")->text(), QStringLiteral("Balance: 1,000.00"));
        QCOMPARE(dlg.acc2()->currentText(), QStringLiteral("Rent"));
        QCOMPARE(dlg.vatAcc()->currentText(), QStringLiteral("VAT 15"));
        QCOMPARE(dlg.tree()->selectedItems().value(0), FindCategoryItem(dlg.tree(), book.shop));
        QCOMPARE(dlg.invoice()->text(), QStringLiteral("B-7"));
        // With no category selected at closing, the remembered id is not overwritten.
        dlg.tree()->clearSelection();
        dlg.d.close();
        QCOMPARE(SettingsFile->readInteger(Section, QStringLiteral("SelCategogy"), -9), book.shop);
    }

    void rememberedPositionsBeyondTheListsAreIgnored()
    {
        Book book;
        // Kind 2 is a valid position. The account indices 3 and 9 and tax index 2 lie past their
        // lists, and no category has id 999.
        SettingsFile->writeInteger(Section, QStringLiteral("TransTypeItmIndex"), 2);
        SettingsFile->writeInteger(Section, QStringLiteral("acc1ItmIndex"), 3);
        SettingsFile->writeInteger(Section, QStringLiteral("acc2ItmIndex"), 9);
        SettingsFile->writeInteger(Section, QStringLiteral("VATAccItmIndex"), 2);
        SettingsFile->writeInteger(Section, QStringLiteral("SelCategogy"), 999);
        Dialog dlg;
        QCOMPARE(dlg.kind()->currentText(), QStringLiteral("Internal Transfer"));
        QCOMPARE(dlg.acc1()->currentIndex(), 0);
        QCOMPARE(dlg.acc2()->currentIndex(), 0);
        // Every list whose remembered position is out of range falls back to its first entry, and
        // the tree is left with nothing selected.
        QCOMPARE(dlg.vatAcc()->currentIndex(), 0);
        QVERIFY(dlg.tree()->selectedItems().isEmpty());
        dlg.d.reject();

        // Kind 4 lies past the four kinds and is ignored, while first account 2 is in range.
        SettingsFile->writeInteger(Section, QStringLiteral("TransTypeItmIndex"), 4);
        SettingsFile->writeInteger(Section, QStringLiteral("acc1ItmIndex"), 2);
        // Showing the same dialog again reads the settings once more.
        dlg.d.show();
        QCOMPARE(dlg.kind()->currentText(), QStringLiteral("Internal Transfer"));
        // The kind stays Internal Transfer, and index 2 of its first list is Main Bank.
        QCOMPARE(dlg.acc1()->currentText(), QStringLiteral("Main Bank"));
    }
};

QUORBEL_TEST_MAIN(TestNewTransaction)
#include "tst_newtransaction.moc"
