/*
 * Exercises the transaction summary frame against a fresh book in every test. Entries are posted
 * through Accounting. openView writes the account, page size and date preset into the settings
 * file before OnFrameShow reads them. The test then drives the frame's widgets and handlers.
 * MessageRecorder records each question and message, answers the questions, and through
 * whileAsking can change the books while a question is open. WhenModalShown answers the category
 * pickers. Tests that open pickers point the global selector pointers at local dialogs and reset
 * them to nullptr at the end, because the dialogs die with the test. ViewsBook's events count
 * data-changed notifications after a reset.
 */
#include "Formats.h"
#include "FrameTransSmry.h"
#include "GridColumns.h"
#include "ModalDriver.h"
#include "ReportQueries.h"
#include "Selectors.h"
#include "SettingsFile.h"
#include "TransSmryFilterBar.h"
#include "UserStore.h"
#include "ViewsBook.h"
#include "WidgetsGrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// The settings section where the frame reads and writes its choices.
const QString kSection = QStringLiteral("UMainForm");

// Journal ids of the grid's rows, top to bottom.
QList<int> shownIds(TframeTransSmry &view)
{
    QList<int> ids;
    QAbstractItemModel *m = view.tbTransSmryGrid->model();
    // The raw-value role gives the journal id itself, not the text shown in the cell.
    for (int r = 0; r < m->rowCount(); ++r)
        ids << m->index(r, 0).data(WidgetsRawValueRole).toInt();
    return ids;
}

// Answers the next picker: only the rows whose text is listed are chosen, then "&Done".
void chooseInPicker(const QString &listName, const QStringList &texts)
{
    // Queued for the next modal dialog. Clearing first drops the rows the picker preselected, and
    // every row whose text is not listed ends unselected, so an empty list confirms an empty
    // choice.
    WhenModalShown([=](QWidget *dialog) {
        auto *list = dialog->findChild<QTreeWidget *>(listName);
        list->clearSelection();
        for (QTreeWidgetItemIterator it(list); *it; ++it)
            (*it)->setSelected(texts.contains((*it)->text(0)));
        Child<QPushButton>(dialog, "btnDone")->click();
    });
}

// A question about an entry as the view asks it: the question, then the entry.
QString about(const QString &question, int journalId, double amount, const QString &account,
              const QDate &date = QDate::currentDate())
{
    // For example, about(kUndo, 2, -50, "Rent") is the undo question, an empty line, then
    // "Transaction 2:" with today's date, -50 and Rent, formatted by FormatDate and FormatMoney.
    return question
        + QStringLiteral("\r\n\r\nTransaction %1: %2, %3, %4")
              .arg(journalId)
              .arg(FormatDate(date), FormatMoney(amount), account);
}

const QString kUndo = QStringLiteral("Are you sure you want to Undo this transaction?");
const QString kChange = QStringLiteral("Are you sure you want to Change this transaction?");
const QString kChangeCategory = QStringLiteral("Are you sure you want to Change the category of this transaction?");
const QString kChangeDate = QStringLiteral("Are you sure you want to change the Date of this transaction?");

// Inclusive at both ends: range(5, 7) is 5, 6, 7, and a start above the end gives an empty list.
QList<int> range(int from, int to)
{
    QList<int> ids;
    for (int i = from; i <= to; ++i)
        ids << i;
    return ids;
}

} // namespace

class TestTransSmry : public QObject
{
    Q_OBJECT

    // A view on the given account, today's entries, the given page size.
    static std::unique_ptr<TframeTransSmry> openView(int accId, int rowCount = 25)
    {
        SettingsFile->writeInteger(kSection, QStringLiteral("TransSmrySelAcc"), accId);
        SettingsFile->writeInteger(kSection, QStringLiteral("TransSmryRowCount"), rowCount);
        SettingsFile->writeInteger(kSection, QStringLiteral("TransSmryDatePre"), 0);
        auto view = std::make_unique<TframeTransSmry>();
        // OnFrameShow loads the settings just written and fills the grid; the frame is not on
        // screen unless a test shows it.
        view->OnFrameShow();
        return view;
    }

private slots:
    void pagesShowNewestFirstPageOldestFirst()
    {
        ViewsBook b;
        const int sales = b.addAccount("Sales", 0);
        // Entries 1 to 7 carry 10 to 70, 280 in all, and are all dated today.
        for (int i = 1; i <= 7; ++i)
            QVERIFY(Accounting->PostIncome(CashBookAccID, sales, b.uncategorized(), 0, 0, i * 10, ViewsBook::day(0),
                                           QStringLiteral("INV-%1").arg(i), false));
        auto view = openView(CashBookAccID, 3);

        // With three rows a page, page one holds the newest three, 5 to 7, listed oldest first,
        // and Newer is off.
        QCOMPARE(shownIds(*view), range(5, 7));
        QVERIFY(view->tbTransSmryLblOlder->isEnabled());
        QVERIFY(!view->tbTransSmryLblNewer->isEnabled());
        QCOMPARE(view->tbTransSmryLblAccDetails->text(),
                 QStringLiteral("Account name: Cash Book    Account Balance: 280.00    Account Status: Active"));
        // The first row is the selected entry.
        QCOMPARE(view->tbTransSmrySelectedJID, 5);
        QCOMPARE(view->tbTransSmryEdTransAmount->text(), QStringLiteral("50.00"));

        view->tbTransSmryLblOlder->click();
        QCOMPARE(shownIds(*view), range(2, 4));
        QVERIFY(view->tbTransSmryLblNewer->isEnabled());
        view->tbTransSmryLblOlder->click();
        // The last page holds only entry 1 and turns Older off.
        QCOMPARE(shownIds(*view), QList<int>{1});
        QVERIFY(!view->tbTransSmryLblOlder->isEnabled());

        view->tbTransSmryLblNewer->click();
        QCOMPARE(shownIds(*view), range(2, 4));
        QVERIFY(view->tbTransSmryLblNewer->isEnabled());
        view->tbTransSmryLblNewer->click();
        QCOMPARE(shownIds(*view), range(5, 7));
        QVERIFY(!view->tbTransSmryLblNewer->isEnabled());

        // A new page size goes back to page 1 and is remembered.
        view->tbTransSmryLblOlder->click();
        // Set while on page two; the reload goes back to page one with five rows, 3 to 7, and
        // stores the size.
        view->tbTransSmrySpRowCount->setValue(5);
        QCOMPARE(shownIds(*view), range(3, 7));
        QVERIFY(!view->tbTransSmryLblNewer->isEnabled());
        QCOMPARE(SettingsFile->readInteger(kSection, "TransSmryRowCount", 0), 5);
    }

    void hiddenAccountsAndEmptyListsShowNothing()
    {
        ViewsBook b;
        const int sales = b.addAccount("Sales", 0);
        // Secret must be absent from the account list checked below, which holds the template's
        // accounts and Sales.
        QVERIFY(Accounting->AddAccount("Secret", 2, 2, 0, 0));
        QVERIFY(
            Accounting->PostIncome(CashBookAccID, sales, b.uncategorized(), 0, 0, 10, ViewsBook::day(0), "", false));
        auto view = openView(CashBookAccID);
        QStringList names;
        for (int i = 0; i < view->tbTransSmryCoAcc->count(); ++i)
            names << view->tbTransSmryCoAcc->itemText(i);
        QCOMPARE(names, QStringList({"Cash Book", "Petty Cash", "Debtors", "Creditors", "Sales"}));

        QCOMPARE(shownIds(*view).size(), 1);
        // An empty type list matches no entry, so the grid, the account line and the selection all
        // empty and the amount button is disabled.
        view->TransSmrySelCatTypeList.clear();
        view->LoadTransSmryGrid();
        QVERIFY(shownIds(*view).isEmpty());
        QVERIFY(view->tbTransSmryLblAccDetails->text().isEmpty());
        QCOMPARE(view->tbTransSmrySelectedJID, -1);
        QVERIFY(!view->tbTransSmryBtnChAmt->isEnabled());
        QCOMPARE(view->tbTransSmryEdTransAmount->text(), QStringLiteral("0.00"));
    }

    void categoryAndTypeFilters_data()
    {
        QTest::addColumn<QStringList>("categories"); // names
        QTest::addColumn<QList<int>>("types");       // indexes of the template's types; 0 is the root's
        QTest::addColumn<QStringList>("shown");      // invoice numbers

        // An entry is shown only when its category is in the category list and that category's
        // type is in the type list.
        QTest::newRow("all") << QStringList{"Food", "Rent", "Uncategorized"} << QList<int>{0, 1, 2}
                             << QStringList{"F", "R", "U"};
        QTest::newRow("one category") << QStringList{"Rent"} << QList<int>{0, 1, 2} << QStringList{"R"};
        QTest::newRow("one type") << QStringList{"Food", "Rent", "Uncategorized"} << QList<int>{1} << QStringList{"F"};
        QTest::newRow("category of another type") << QStringList{"Rent"} << QList<int>{1} << QStringList{};
    }

    void categoryAndTypeFilters()
    {
        QFETCH(QStringList, categories);
        QFETCH(QList<int>, types);
        QFETCH(QStringList, shown);

        ViewsBook b;
        const int sales = b.addAccount("Sales", 0);
        // Food gets the template's second type and Rent the third; Uncategorized keeps the first,
        // the root's.
        QHash<QString, int> ids{{"Food", b.addCategory("Food", b.categoryType(1))},
                                {"Rent", b.addCategory("Rent", b.categoryType(2))},
                                {"Uncategorized", b.uncategorized()}};
        QVERIFY(Accounting->PostIncome(CashBookAccID, sales, ids["Food"], 0, 0, 1, ViewsBook::day(0), "F", false));
        QVERIFY(Accounting->PostIncome(CashBookAccID, sales, ids["Rent"], 0, 0, 2, ViewsBook::day(0), "R", false));
        QVERIFY(
            Accounting->PostIncome(CashBookAccID, sales, ids["Uncategorized"], 0, 0, 3, ViewsBook::day(0), "U", false));
        auto view = openView(CashBookAccID);
        // The lists hold ids as strings, are set directly and take effect on LoadTransSmryGrid.
        view->TransSmrySelCatList.clear();
        for (const QString &name : categories)
            view->TransSmrySelCatList << QString::number(ids[name]);
        view->TransSmrySelCatTypeList.clear();
        for (int t : types)
            view->TransSmrySelCatTypeList << QString::number(b.categoryType(t));
        view->LoadTransSmryGrid();

        QStringList invoices;
        // The invoice number tells which entry each row is.
        for (int r = 0; r < view->tbTransSmryGridDBTableView->rowCount(); ++r)
            invoices << view->tbTransSmryGridDBTableView->value(r, "INVOICE_NO").toString();
        QCOMPARE(invoices, shown);
    }

    void longIdListsAreSplitForTheEngine()
    {
        ViewsBook b;
        const int sales = b.addAccount("Sales", 0);
        QVERIFY(Accounting->PostIncome(CashBookAccID, sales, b.uncategorized(), 0, 0, 5, ViewsBook::day(0), "", false));
        auto view = openView(CashBookAccID);
        // More ids than one IN list takes; the one that matches is in the third list.
        view->TransSmrySelCatList.clear();
        // 2000 ids from 1000 to 2999 that match no category, then the real one as the 2001st.
        for (int id = 1000; id < 3000; ++id)
            view->TransSmrySelCatList << QString::number(id);
        view->TransSmrySelCatList << QString::number(b.uncategorized());
        view->LoadTransSmryGrid();
        QCOMPARE(shownIds(*view), QList<int>{1});
    }

    void pickersChooseTheFilters()
    {
        ViewsBook b;
        TfrmCategorySelector categories;
        TfrmCategoryTypeSelector types;
        // Pointed at local pickers before any button opens one, and set back to nullptr at the
        // end.
        frmCategorySelector = &categories;
        frmCategoryTypeSelector = &types;
        const int sales = b.addAccount("Sales", 0);
        const int food = b.addCategory("Food", b.categoryType(1));
        const int rent = b.addCategory("Rent", b.categoryType(2));
        QVERIFY(Accounting->PostIncome(CashBookAccID, sales, food, 0, 0, 1, ViewsBook::day(0), "F", false));
        QVERIFY(Accounting->PostIncome(CashBookAccID, sales, rent, 0, 0, 2, ViewsBook::day(0), "R", false));
        auto view = openView(CashBookAccID);
        auto invoices = [&] {
            QStringList list;
            for (int r = 0; r < view->tbTransSmryGridDBTableView->rowCount(); ++r)
                list << view->tbTransSmryGridDBTableView->value(r, "INVOICE_NO").toString();
            return list;
        };

        chooseInPicker("treeCategories", {"Food", "Rent"});
        view->tbTransSmryBtnCat->click();
        QCOMPARE(invoices(), QStringList({"F", "R"}));
        // The confirmed choice is saved as an id list under TransSmrySelectedCat.
        QCOMPARE(SettingsFile->readIdList(kSection, "TransSmrySelectedCat"), QList<int>({food, rent}));

        const QString rentType = b.categoryTypeText(2);
        chooseInPicker("treeCatTypes", {rentType});
        view->tbTransSmryBtnCatTypes->click();
        QCOMPARE(invoices(), QStringList{"R"});
        // Choosing only Rent's type leaves R, and saves that one type id.
        QCOMPARE(SettingsFile->readIdList(kSection, "TransSmrySelectedCatTypes"), QList<int>{b.categoryType(2)});

        // Cancelling keeps the lists.
        WhenModalShown([](QWidget *dialog) { Child<QPushButton>(dialog, "btnCancel")->click(); });
        view->tbTransSmryBtnCat->click();
        QCOMPARE(view->TransSmrySelCatList, QStringList({QString::number(food), QString::number(rent)}));

        // Confirming an empty choice empties the grid and the account line.
        chooseInPicker("treeCategories", {});
        view->tbTransSmryBtnCat->click();
        QVERIFY(invoices().isEmpty());
        QVERIFY(view->tbTransSmryLblAccDetails->text().isEmpty());
        frmCategorySelector = nullptr;
        frmCategoryTypeSelector = nullptr;
    }

    void changeCategoryEvenOfATaxPayment()
    {
        ViewsBook b;
        TfrmCategorySelector categories;
        frmCategorySelector = &categories;
        const int vat = b.addAccount("VAT", 4, 0, 0, 15);
        const int food = b.addCategory("Food", b.categoryType(1));
        const TDateTime today = ViewsBook::day(0);
        // A tax payment of 40 from the cash book to VAT, which the question shows as -40.
        QVERIFY(Accounting->PostVatPayment(CashBookAccID, vat, b.uncategorized(), 3, today - 30, today, today, 40, ""));
        auto view = openView(CashBookAccID);
        // Food joins the shown categories, so the entry still matches the filter once its category
        // becomes Food.
        view->TransSmrySelCatList << QString::number(food);
        // Reset so only the change below is counted.
        b.events.reset();

        MessageRecorder rec;
        QStringList preselected;
        WhenModalShown([&](QWidget *dialog) {
            auto *list = dialog->findChild<QTreeWidget *>("treeCategories");
            for (QTreeWidgetItemIterator it(list); *it; ++it)
                if ((*it)->isSelected())
                    preselected << (*it)->text(0);
            list->clearSelection();
            for (QTreeWidgetItemIterator it(list); *it; ++it)
                (*it)->setSelected((*it)->text(0) == "Food");
            Child<QPushButton>(dialog, "btnDone")->click();
        });
        view->tbTransSmryBtnChCat->click();
        // The picker opens with the entry's present category already selected.
        QCOMPARE(preselected, QStringList{"Uncategorized"});
        QCOMPARE(rec.texts(), QStringList({about(kChangeCategory, 1, -40, "VAT"), "Category is Changed."}));
        auto q = AppData->CreateQuery();
        q->setSql("select CATEGORY_ID from JOURNAL");
        q->open();
        QCOMPARE(q->value("CATEGORY_ID").toInt(), food);
        // One notification for the one change.
        QCOMPARE(b.events.takeDataChanged(), 1);
        frmCategorySelector = nullptr;
    }

    void dateRangeByHandAndPresets()
    {
        ViewsBook b;
        const int sales = b.addAccount("Sales", 0);
        // Entries 1, 2 and 3 are dated two days back, yesterday and today; the preset opened with
        // shows only entry 3.
        for (int d : {-2, -1, 0})
            QVERIFY(Accounting->PostIncome(CashBookAccID, sales, b.uncategorized(), 0, 0, 5, ViewsBook::day(d),
                                           QString::number(d), false));
        auto view = openView(CashBookAccID);
        QCOMPARE(shownIds(*view), QList<int>{3});

        const QDate today = QDate::currentDate();
        view->tbTransSmryFromDate->setDate(today.addDays(-1));
        // A date set by hand clears the preset, which is then stored as -1 together with both
        // dates.
        QCOMPARE(view->tbTransSmryCoDatePresets->currentIndex(), -1);
        QCOMPARE(shownIds(*view), QList<int>({2, 3}));
        view->tbTransSmryToDate->setDate(today.addDays(-1));
        QCOMPARE(shownIds(*view), QList<int>{2});
        QCOMPARE(SettingsFile->readInteger(kSection, "TransSmryDatePre", 0), -1);
        QCOMPARE(SettingsFile->readDate(kSection, "TransSmryFromDate", {}), today.addDays(-1));
        QCOMPARE(SettingsFile->readDate(kSection, "TransSmryToDate", {}), today.addDays(-1));

        view->tbTransSmryFromDate->setDate(today);
        // From after To selects nothing.
        QVERIFY(shownIds(*view).isEmpty());

        // Preset 2 sets the last seven days with today included and is stored.
        view->tbTransSmryCoDatePresets->setCurrentIndex(2);
        QCOMPARE(view->tbTransSmryFromDate->date(), today.addDays(-7));
        QCOMPARE(view->tbTransSmryToDate->date(), today);
        QCOMPARE(shownIds(*view), QList<int>({1, 2, 3}));
        QCOMPARE(SettingsFile->readInteger(kSection, "TransSmryDatePre", -1), 2);

        // A hand-set range comes back after a restart.
        view->tbTransSmryFromDate->setDate(today.addDays(-2));
        // Cleared so the new frame's OnFrameShow loads the filters from the settings again.
        TransSmryFiltersLoaded = false;
        TframeTransSmry again;
        again.OnFrameShow();
        QCOMPARE(again.tbTransSmryCoDatePresets->currentIndex(), -1);
        QCOMPARE(again.tbTransSmryFromDate->date(), today.addDays(-2));
        // Only the edited date was written; the To date is the one set by hand before.
        QCOMPARE(again.tbTransSmryToDate->date(), today.addDays(-1));
    }

    void changeAmount_data()
    {
        QTest::addColumn<bool>("income");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("bankOrCash");
        QTest::addColumn<double>("other");

        // Income of 100 into the cash book; expense of 50 from a bank.
        QTest::newRow("income up") << true << "120" << 120.0 << 120.0;
        // The sign of a typed amount is dropped: -250 becomes 250 on both sides.
        QTest::newRow("income negative typed") << true << "-250" << 250.0 << 250.0;
        // The bank's -50 becomes -30 and Rent's 50 becomes 30.
        QTest::newRow("expense down") << false << "30" << -30.0 << 30.0;
    }

    void changeAmount()
    {
        QFETCH(bool, income);
        QFETCH(QString, typed);
        QFETCH(double, bankOrCash);
        QFETCH(double, other);

        ViewsBook b;
        const int bank = b.addAccount("Bank", 2);
        const int account = income ? b.addAccount("Sales", 0) : b.addAccount("Rent", 1);
        const int money = income ? CashBookAccID : bank;
        if (income)
            QVERIFY(Accounting->PostIncome(money, account, b.uncategorized(), 0, 0, 100, ViewsBook::day(0), "", false));
        else
            QVERIFY(Accounting->PostExpense(money, account, b.uncategorized(), 1, 0, 50, ViewsBook::day(0), "", false));
        const int journal = b.lastJournalId();
        auto view = openView(money);
        QCOMPARE(view->tbTransSmrySelectedJID, journal);
        b.events.reset();

        MessageRecorder rec;
        view->tbTransSmryEdTransAmount->setText(typed);
        view->tbTransSmryBtnChAmt->click();
        // The question shows the entry as the money account sees it: 100 for the income, -50 for
        // the expense.
        QCOMPARE(rec.texts(),
                 QStringList(
                     {about(kChange, journal, income ? 100 : -50, income ? "Sales" : "Rent"), "Transaction Changed."}));
        QCOMPARE(b.balance(money), bankOrCash);
        QCOMPARE(b.balance(account), other);
        // The postings keep their pattern with the new amount: for income the other account is
        // negative and the money account positive, and the reverse for the expense.
        const double amount = std::abs(other);
        const QStringList expected = income ? QStringList{QStringLiteral("%1:%2").arg(account).arg(-amount),
                                                          QStringLiteral("%1:%2").arg(money).arg(amount)}
                                            : QStringList{QStringLiteral("%1:%2").arg(money).arg(-amount),
                                                          QStringLiteral("%1:%2").arg(account).arg(amount)};
        QCOMPARE(b.postings(journal), expected);
        QCOMPARE(b.events.takeDataChanged(), 1);
    }

    void changeAmountRefusesEmptyOrZeroAndNo()
    {
        ViewsBook b;
        const int sales = b.addAccount("Sales", 0);
        QVERIFY(
            Accounting->PostIncome(CashBookAccID, sales, b.uncategorized(), 0, 0, 100, ViewsBook::day(0), "", false));
        auto view = openView(CashBookAccID);
        MessageRecorder rec;
        // An empty text, 0 and 0.00 each get the same prompt and no question.
        for (const QString &typed : {QString(), QStringLiteral("0"), QStringLiteral("0.00")}) {
            view->tbTransSmryEdTransAmount->setText(typed);
            view->tbTransSmryBtnChAmt->click();
        }
        QCOMPARE(rec.texts(), QStringList(3, "Please enter the New amount."));

        rec.clear();
        // The question is answered No, so no result message follows and the balance stays 100.
        rec.answers = {false};
        view->tbTransSmryEdTransAmount->setText("70");
        view->tbTransSmryBtnChAmt->click();
        QCOMPARE(rec.texts(), QStringList{about(kChange, 1, 100, "Sales")});
        QCOMPARE(b.balance(CashBookAccID), 100.0);
    }

    void commandsNeedASelectedEntry()
    {
        ViewsBook b;
        auto view = openView(CashBookAccID);
        QCOMPARE(view->tbTransSmrySelectedJID, -1);
        MessageRecorder rec;
        // The handlers are called directly, because with no entry the buttons are disabled and
        // click() on a disabled button does nothing.
        view->tbTransSmryBtnChAmtClick();
        view->tbTransSmryBtnChCatClick();
        view->tbTransSmryBtnChDateClick();
        view->tbTransSmryBtnUndoClick();
        QCOMPARE(
            rec.texts(),
            QStringList({"Please select a Transaction to change the amount.",
                         "Please select a Transaction to change the Category.",
                         "Please select a Transaction to change the Date.", "Please select a Transaction to undo."}));
    }

    void changeDate()
    {
        ViewsBook b;
        const int sales = b.addAccount("Sales", 0);
        QVERIFY(
            Accounting->PostIncome(CashBookAccID, sales, b.uncategorized(), 0, 0, 100, ViewsBook::day(0), "", false));
        auto view = openView(CashBookAccID);
        b.events.reset();
        MessageRecorder rec;
        // Three days back; only the date moves, and the cash balance stays 100.
        view->tbTransSmryTransDate->setDate(QDate::currentDate().addDays(-3));
        view->tbTransSmryBtnChDate->click();
        QCOMPARE(rec.texts(), QStringList({about(kChangeDate, 1, 100, "Sales"), "Date is Changed."}));
        auto q = AppData->CreateQuery();
        q->setSql("select JOURNAL_DATE from JOURNAL");
        q->open();
        QCOMPARE(q->value("JOURNAL_DATE").toDate(), QDate::currentDate().addDays(-3));
        QCOMPARE(b.balance(CashBookAccID), 100.0);
        QCOMPARE(b.events.takeDataChanged(), 1);
    }

    void undoRestoresBalancesAndDeletesTheEntry()
    {
        ViewsBook b;
        const int bank = b.addAccount("Bank", 2);
        const int rent = b.addAccount("Rent", 1);
        const int sales = b.addAccount("Sales", 0);
        // Entry 1 brings 200 into the bank and entry 2 pays 50 rent from it; the grid lists them
        // in id order.
        QVERIFY(Accounting->PostIncome(bank, sales, b.uncategorized(), 0, 0, 200, ViewsBook::day(0), "", false));
        QVERIFY(Accounting->PostExpense(bank, rent, b.uncategorized(), 1, 0, 50, ViewsBook::day(0), "", false));
        auto view = openView(bank);
        QCOMPARE(shownIds(*view), QList<int>({1, 2}));
        b.events.reset();

        MessageRecorder rec;
        // Row 1 is entry 2.
        view->tbTransSmryGrid->selectRow(1);
        QCOMPARE(view->tbTransSmrySelectedJID, 2);
        view->tbTransSmryBtnUndo->click();
        QCOMPARE(rec.texts(), QStringList({about(kUndo, 2, -50, "Rent"), "Transaction Undone."}));
        // The bank is back to 200 and Rent to 0, and the journal row is gone, so the highest id is
        // 1 again.
        QCOMPARE(b.balance(bank), 200.0);
        QCOMPARE(b.balance(rent), 0.0);
        QVERIFY(b.postings(2).isEmpty());
        QCOMPARE(b.lastJournalId(), 1);

        // The undone entry leaves no entry selected in its place.
        view->LoadTransSmryGrid();
        QCOMPARE(view->tbTransSmrySelectedJID, -1);
        QVERIFY(!view->tbTransSmryBtnUndo->isEnabled());

        // The income account moves against its postings.
        view->tbTransSmryGrid->selectRow(0);
        rec.clear();
        view->tbTransSmryBtnUndo->click();
        QCOMPARE(rec.texts().last(), QStringLiteral("Transaction Undone."));
        QCOMPARE(b.balance(bank), 0.0);
        // Undoing the income takes both the bank and Sales back to 0.
        QCOMPARE(b.balance(sales), 0.0);
        // One notification for each of the two undos.
        QCOMPARE(b.events.takeDataChanged(), 2);
    }

    void taxAndDebtEntriesAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("shown"); // the cash book's side
        QTest::addColumn<QString>("other");
        // The question shows -40 for the tax payment and the debtor entry, and 40 for the creditor
        // entry.
        QTest::newRow("tax payment") << "tax" << -40.0 << "VAT";
        QTest::newRow("debtor") << "debtor" << -40.0 << "Debtors";
        QTest::newRow("creditor") << "creditor" << 40.0 << "Creditors";
    }

    void taxAndDebtEntriesAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(double, shown);
        QFETCH(QString, other);
        ViewsBook b;
        const int vat = b.addAccount("VAT", 4, 0, 0, 15);
        const TDateTime today = ViewsBook::day(0);
        if (kind == "tax")
            QVERIFY(Accounting->PostVatPayment(CashBookAccID, vat, b.uncategorized(), 3, today - 30, today, today, 40,
                                               "V1"));
        else
            QVERIFY(Accounting->Add_Debtor_or_Creditor("Joe", today, today + 30, today + 10, 40, b.uncategorized(),
                                                       CashBookAccID, kind == "debtor"));
        // Balance and postings are taken before the commands, to show that none of the three
        // changes them.
        const double cash = b.balance(CashBookAccID);
        const int journal = b.lastJournalId();
        const QStringList postings = b.postings(journal);
        auto view = openView(CashBookAccID);
        QCOMPARE(view->tbTransSmrySelectedJID, journal);

        MessageRecorder rec;
        view->tbTransSmryEdTransAmount->setText("10");
        view->tbTransSmryBtnChAmt->click();
        view->tbTransSmryTransDate->setDate(QDate::currentDate().addDays(-5));
        view->tbTransSmryBtnChDate->click();
        view->tbTransSmryBtnUndo->click();
        // Each command still asks first and then refuses; the amount and date refusals share one
        // text, and undo has its own.
        QCOMPARE(rec.texts(),
                 QStringList({about(kChange, journal, shown, other), "Cannot Change this Transaction.",
                              about(kChangeDate, journal, shown, other), "Cannot Change this Transaction.",
                              about(kUndo, journal, shown, other), "Cannot Delete this Transaction."}));
        QCOMPARE(b.balance(CashBookAccID), cash);
        QCOMPARE(b.postings(journal), postings);
        auto q = AppData->CreateQuery();
        q->setSql("select JOURNAL_DATE from JOURNAL where JOURNAL_ID = :Id");
        q->bind("Id", journal);
        q->open();
        QCOMPARE(q->value("JOURNAL_DATE").toDate(), QDate::currentDate());
    }

    void failedUndoLeavesEverything()
    {
        ViewsBook b;
        const int sales = b.addAccount("Sales", 0);
        const TDateTime today = ViewsBook::day(0);
        // The debtor entry on petty cash creates the single DEBTORS_AND_CREDITORS row that the
        // insert below links to the income entry.
        QVERIFY(
            Accounting->Add_Debtor_or_Creditor("Joe", today, today, today, 5, b.uncategorized(), PettyCashAccID, true));
        QVERIFY(Accounting->PostIncome(CashBookAccID, sales, b.uncategorized(), 0, 0, 100, today, "", false));
        const int journal = b.lastJournalId();
        // A payment link the entry cannot be deleted under.
        b.exec(QStringLiteral("insert into DEB_CRE_TRANSACTIONS (DEB_CRE_ID, JOURNAL_ID) "
                              "select DEB_CRE_ID, %1 from DEBTORS_AND_CREDITORS")
                   .arg(journal));
        b.events.reset();

        auto view = openView(CashBookAccID);
        MessageRecorder rec;
        view->tbTransSmryBtnUndo->click();
        // The question, then one error whose text is not the success message; balances, postings
        // and events show that nothing moved.
        QCOMPARE(rec.messages.size(), 2);
        QCOMPARE(rec.messages[1].kind, MessageKind::Error);
        QVERIFY(rec.messages[1].text != "Transaction Undone.");
        QCOMPARE(b.balance(CashBookAccID), 100.0);
        QCOMPARE(b.balance(sales), 100.0);
        QCOMPARE(b.postings(journal).size(), 2);
        QCOMPARE(b.events.takeDataChanged(), 0);
    }

    // The entry is fixed when the command is clicked: a reload while the
    // question is open (another desk posted, and the main window reloaded the
    // view) moves the selection, never the correction.
    void correctionActsOnTheEntryChosenWhileTheViewReloads_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("undo") << "undo";
        QTest::newRow("amount") << "amount";
        QTest::newRow("date") << "date";
        QTest::newRow("category") << "category";
    }

    void correctionActsOnTheEntryChosenWhileTheViewReloads()
    {
        QFETCH(QString, command);
        ViewsBook b;
        TfrmCategorySelector categories;
        frmCategorySelector = &categories;
        const int sales = b.addAccount("Sales", 0);
        const int food = b.addCategory("Food", b.categoryType(1));
        // Entries 1 to 5 carry 10 to 50; row 2 is entry 3 with 30.
        for (int i = 1; i <= 5; ++i)
            QVERIFY(Accounting->PostIncome(CashBookAccID, sales, b.uncategorized(), 0, 0, i * 10, ViewsBook::day(0), "",
                                           false));
        const QStringList first = b.postings(1);
        auto view = openView(CashBookAccID);
        // Food is shown too, so a category change keeps entry 3 on the page.
        view->TransSmrySelCatList << QString::number(food);
        view->tbTransSmryGrid->selectRow(2);
        QCOMPARE(view->tbTransSmrySelectedJID, 3);
        const QDate earlier = QDate::currentDate().addDays(-3);
        // The new amount and date are typed before the command, for the amount and date cases.
        view->tbTransSmryEdTransAmount->setText("75");
        view->tbTransSmryTransDate->setDate(earlier);

        MessageRecorder rec;
        int reloads = 0;
        // Runs while the question is open: a new entry is posted and the frame reloads, as the
        // main window would on a change from another desk.
        rec.whileAsking = [&](const QString &) {
            if (!Accounting->PostIncome(CashBookAccID, sales, b.uncategorized(), 0, 0, 1, ViewsBook::day(0), "", false))
                qFatal("the other desk could not post");
            view->OnAccountingDataChanged();
            ++reloads;
        };
        QString question;
        if (command == "undo") {
            question = kUndo;
            view->tbTransSmryBtnUndo->click();
        } else if (command == "amount") {
            question = kChange;
            view->tbTransSmryBtnChAmt->click();
        } else if (command == "date") {
            question = kChangeDate;
            view->tbTransSmryBtnChDate->click();
        } else {
            question = kChangeCategory;
            chooseInPicker("treeCategories", {"Food"});
            view->tbTransSmryBtnChCat->click();
        }
        // Confirms the hook ran, and ran once.
        QCOMPARE(reloads, 1);

        auto journal = [&](int id, const char *column) {
            return b.scalar(QStringLiteral("select %1 from JOURNAL where JOURNAL_ID = :Id").arg(column), {{"Id", id}});
        };
        // Entry 1, the first row after the reload, is untouched.
        QCOMPARE(b.postings(1), first);
        QCOMPARE(journal(1, "JOURNAL_DATE").toDate(), QDate::currentDate());
        QCOMPARE(journal(1, "CATEGORY_ID").toInt(), b.uncategorized());
        // Entry 3 alone carries the result: no postings after undo, -75 on Sales and 75 on the
        // cash book after an amount change, or the new date or category.
        if (command == "undo")
            QVERIFY(b.postings(3).isEmpty());
        else if (command == "amount")
            QCOMPARE(b.postings(3),
                     QStringList({QStringLiteral("%1:-75").arg(sales), QStringLiteral("%1:75").arg(CashBookAccID)}));
        else if (command == "date")
            QCOMPARE(journal(3, "JOURNAL_DATE").toDate(), earlier);
        else
            QCOMPARE(journal(3, "CATEGORY_ID").toInt(), food);
        QCOMPARE(rec.messages.size(), 2);
        // The question names entry 3 with its amount of 30, as chosen before the reload.
        QCOMPARE(rec.messages[0].text, about(question, 3, 30, "Sales"));
        QCOMPARE(rec.messages[1].kind, MessageKind::Information);

        // The reload after the correction keeps the entry, or selects
        // nothing when it left the page (undone, or moved out of "Today").
        view->OnAccountingDataChanged();
        // An undone entry no longer exists, and a date three days back falls outside today's
        // preset, so both leave nothing selected.
        const bool gone = command == "undo" || command == "date";
        QCOMPARE(view->tbTransSmrySelectedJID, gone ? -1 : 3);
        QCOMPARE(view->tbTransSmryBtnUndo->isEnabled(), !gone);
        frmCategorySelector = nullptr;
    }

    // Another desk changed or removed the chosen entry while the question
    // was open: nothing is done, and the user is told.
    void aCorrectionOfAnEntryChangedMeanwhileIsRefused_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("undo, amount changed") << "undo"
                                              << "amount";
        QTest::newRow("undo, undone already") << "undo"
                                              << "undo";
        QTest::newRow("amount, date changed") << "amount"
                                              << "date";
        QTest::newRow("date, category changed") << "date"
                                                << "category";
        QTest::newRow("category, amount changed") << "category"
                                                  << "amount";
        QTest::newRow("category, undone") << "category"
                                          << "undo";
    }

    void aCorrectionOfAnEntryChangedMeanwhileIsRefused()
    {
        QFETCH(QString, command);
        QFETCH(QString, meanwhile);
        ViewsBook b;
        TfrmCategorySelector categories;
        frmCategorySelector = &categories;
        const int sales = b.addAccount("Sales", 0);
        const int food = b.addCategory("Food", b.categoryType(1));
        // Entries carry 10, 20 and 30; row 1 is entry 2.
        for (int i = 1; i <= 3; ++i)
            QVERIFY(Accounting->PostIncome(CashBookAccID, sales, b.uncategorized(), 0, 0, i * 10, ViewsBook::day(0), "",
                                           false));
        auto view = openView(CashBookAccID);
        view->tbTransSmryGrid->selectRow(1);
        QCOMPARE(view->tbTransSmrySelectedJID, 2);
        view->tbTransSmryEdTransAmount->setText("75");
        view->tbTransSmryTransDate->setDate(QDate::currentDate().addDays(-3));
        // Entry 2's postings, date and category, with both balances, as one list to compare.
        auto state = [&] {
            QStringList s = b.postings(2);
            s << b.scalar("select JOURNAL_DATE from JOURNAL where JOURNAL_ID = 2").toString()
              << b.scalar("select CATEGORY_ID from JOURNAL where JOURNAL_ID = 2").toString()
              << QString::number(b.balance(CashBookAccID)) << QString::number(b.balance(sales));
            return s;
        };

        MessageRecorder rec;
        QStringList after;
        // Plays another desk's change on entry 2 through Accounting while the question is open,
        // then records the state it left.
        rec.whileAsking = [&](const QString &) {
            const bool done = meanwhile == "amount" ? Accounting->ChangeAmount(2, 21)
                : meanwhile == "date"               ? Accounting->ChangeDate(2, ViewsBook::day(-1))
                : meanwhile == "category"           ? Accounting->ChangeCategory(2, food)
                                                    : Accounting->UndoTransaction(2);
            if (!done)
                qFatal("the other desk's change failed");
            after = state();
        };
        if (command == "undo") {
            view->tbTransSmryBtnUndo->click();
        } else if (command == "amount") {
            view->tbTransSmryBtnChAmt->click();
        } else if (command == "date") {
            view->tbTransSmryBtnChDate->click();
        } else {
            chooseInPicker("treeCategories", {"Food"});
            view->tbTransSmryBtnChCat->click();
        }
        QCOMPARE(rec.messages.size(), 2);
        QCOMPARE(rec.messages[1].kind, MessageKind::Error);
        QCOMPARE(rec.messages[1].text,
                 QStringLiteral("Transaction 2 was changed or removed since it was chosen, so "
                                "nothing was done.\r\nPlease look at it again."));
        // The state equals the one right after the other desk's change, so the refused command did
        // nothing further.
        QCOMPARE(state(), after);
        frmCategorySelector = nullptr;
    }

    // A reload of the page on screen keeps the selected entry where it was
    // in the grid, and what the user typed for it while it reads the same.
    void aReloadKeepsTheSelectedEntryAndItsPlace()
    {
        ViewsBook b;
        const int sales = b.addAccount("Sales", 0);
        // Entries 1 to 30 carry amounts 1 to 30 and fit on one page of 30, with entry 1 on the
        // first row.
        for (int i = 1; i <= 30; ++i)
            QVERIFY(
                Accounting->PostIncome(CashBookAccID, sales, b.uncategorized(), 0, 0, i, ViewsBook::day(0), "", false));
        auto view = openView(CashBookAccID, 30);
        // Shown on screen so that scrolling and viewport positions are real.
        view->resize(1000, 400);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QTableView *grid = view->tbTransSmryGrid;
        QCOMPARE(view->tbTransSmrySelectedJID, 1);

        // Row 20 is entry 21; centring it scrolls the grid, and its place on screen is kept for
        // comparison.
        grid->selectRow(20);
        grid->scrollTo(grid->model()->index(20, 0), QAbstractItemView::PositionAtCenter);
        const int scroll = grid->verticalScrollBar()->value();
        QVERIFY(scroll > 0);
        const int place = grid->rowViewportPosition(20);
        // Typed but not applied; a reload with nothing changed keeps them.
        view->tbTransSmryEdTransAmount->setText("99");
        view->tbTransSmryTransDate->setDate(QDate::currentDate().addDays(-2));

        view->OnAccountingDataChanged();
        QCOMPARE(view->tbTransSmrySelectedJID, 21);
        QCOMPARE(grid->verticalScrollBar()->value(), scroll);
        QCOMPARE(view->tbTransSmryEdTransAmount->text(), QStringLiteral("99"));
        QCOMPARE(view->tbTransSmryTransDate->date(), QDate::currentDate().addDays(-2));

        // Another desk posts: the page's oldest entry leaves it, the new one
        // comes last, and entry 21 stays on the same line of the screen.
        QVERIFY(
            Accounting->PostIncome(CashBookAccID, sales, b.uncategorized(), 0, 0, 31, ViewsBook::day(0), "", false));
        view->OnAccountingDataChanged();
        QCOMPARE(shownIds(*view), range(2, 31));
        QCOMPARE(view->tbTransSmrySelectedJID, 21);
        QCOMPARE(grid->selectionModel()->selectedRows().size(), 1);
        // Row 19, because entry 1 left the top of the page.
        QCOMPARE(grid->selectionModel()->selectedRows().first().row(), 19);
        QCOMPARE(grid->rowViewportPosition(19), place);
        QCOMPARE(view->tbTransSmryEdTransAmount->text(), QStringLiteral("99"));

        // Changed by another desk, it shows as it is now.
        QVERIFY(Accounting->ChangeAmount(21, 500));
        view->OnAccountingDataChanged();
        QCOMPARE(view->tbTransSmrySelectedJID, 21);
        // The stored 500 replaces the typed 99, and the date field returns to the entry's own
        // date, today.
        QCOMPARE(view->tbTransSmryEdTransAmount->text(), QStringLiteral("500.00"));
        QCOMPARE(view->tbTransSmryTransDate->date(), QDate::currentDate());

        // A page the user opens starts at its first row.
        view->tbTransSmrySpRowCount->setValue(10);
        // With ten rows a page, page one is entries 22 to 31, so its first row, 22, is chosen and
        // the grid scrolls to the top.
        QCOMPARE(view->tbTransSmrySelectedJID, 22);
        QCOMPARE(grid->verticalScrollBar()->value(), 0);
    }

    void aVanishedEntryLeavesNothingSelected()
    {
        ViewsBook b;
        const int sales = b.addAccount("Sales", 0);
        for (int i = 1; i <= 3; ++i)
            QVERIFY(Accounting->PostIncome(CashBookAccID, sales, b.uncategorized(), 0, 0, i * 10, ViewsBook::day(0), "",
                                           false));
        auto view = openView(CashBookAccID);
        view->tbTransSmryGrid->selectRow(1);
        QCOMPARE(view->tbTransSmrySelectedJID, 2);

        // Undone behind the frame, as another desk would.
        QVERIFY(Accounting->UndoTransaction(2));
        view->OnAccountingDataChanged();
        QCOMPARE(shownIds(*view), QList<int>({1, 3}));
        QCOMPARE(view->tbTransSmrySelectedJID, -1);
        QVERIFY(view->tbTransSmryGrid->selectionModel()->selectedRows().isEmpty());
        // With no entry chosen, every command and both edits are disabled.
        for (QWidget *w :
             {static_cast<QWidget *>(view->tbTransSmryBtnUndo), static_cast<QWidget *>(view->tbTransSmryBtnChAmt),
              static_cast<QWidget *>(view->tbTransSmryBtnChCat), static_cast<QWidget *>(view->tbTransSmryBtnChDate),
              static_cast<QWidget *>(view->tbTransSmryEdTransAmount),
              static_cast<QWidget *>(view->tbTransSmryTransDate)})
            QVERIFY(!w->isEnabled());
        QCOMPARE(view->tbTransSmryEdTransAmount->text(), QStringLiteral("0.00"));

        // The grid taking the keyboard focus chooses no entry either.
        QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(view->tbTransSmryGrid, &focus);
        QCOMPARE(view->tbTransSmrySelectedJID, -1);
        MessageRecorder rec;
        // Called directly since the button is disabled; it must prompt rather than act on the
        // first row.
        view->tbTransSmryBtnUndoClick();
        QCOMPARE(rec.texts(), QStringList{"Please select a Transaction to undo."});
        // Entry 1 keeps both of its postings.
        QCOMPARE(b.postings(1).size(), 2);

        // Another desk's next change keeps it so; the user's click chooses.
        QVERIFY(Accounting->PostIncome(CashBookAccID, sales, b.uncategorized(), 0, 0, 5, ViewsBook::day(0), "", false));
        view->OnAccountingDataChanged();
        QCOMPARE(view->tbTransSmrySelectedJID, -1);
        view->tbTransSmryGrid->selectRow(0);
        QCOMPARE(view->tbTransSmrySelectedJID, 1);
        QVERIFY(view->tbTransSmryBtnUndo->isEnabled());
    }

    // An overdrawn account reads with its sign, as the dashboard and the
    // grid write it.
    void accountLineShowsAnOverdrawnBalanceWithItsSign()
    {
        ViewsBook b;
        const int rent = b.addAccount("Rent", 1);
        // Paying 130,098.89 out of the cash book with nothing in it leaves it that far below zero.
        QVERIFY(Accounting->PostExpense(CashBookAccID, rent, b.uncategorized(), 1, 0, 130098.89, ViewsBook::day(0), "",
                                        false));
        auto view = openView(CashBookAccID);
        QCOMPARE(FormatMoney(-130098.89), QStringLiteral("-130,098.89"));
        QCOMPARE(view->tbTransSmryLblAccDetails->text(),
                 QStringLiteral("Account name: Cash Book    Account Balance: -130,098.89    Account Status: Active"));
        // Column 5 of the first row shows the same signed text.
        QCOMPARE(view->tbTransSmryGrid->model()->index(0, 5).data().toString(), FormatMoney(-130098.89));
    }

    // Two decimals with group separators, read again after every change to the books.
    void accountLineShowsTheBalanceNow()
    {
        ViewsBook b;
        const int sales = b.addAccount("Sales", 0);
        QVERIFY(Accounting->PostIncome(CashBookAccID, sales, b.uncategorized(), 0, 0, 23940.4, ViewsBook::day(0), "",
                                       false));
        auto view = openView(CashBookAccID);
        const auto line = [](const QString &balance, const QString &status) {
            return QStringLiteral("Account name: Cash Book    Account Balance: %1    Account Status: %2")
                .arg(balance, status);
        };
        // 23940.4 reads with group separators and two decimals.
        QCOMPARE(view->tbTransSmryLblAccDetails->text(), line("23,940.40", "Active"));

        MessageRecorder rec;
        view->tbTransSmryEdTransAmount->setText("23541.78");
        view->tbTransSmryBtnChAmt->click();
        QCOMPARE(rec.texts().last(), QStringLiteral("Transaction Changed."));
        // The account line is read again on the data-changed reload.
        view->OnAccountingDataChanged();
        QCOMPARE(view->tbTransSmryLblAccDetails->text(), line("23,541.78", "Active"));

        QVERIFY(
            Accounting->PostIncome(CashBookAccID, sales, b.uncategorized(), 0, 0, 1000, ViewsBook::day(0), "", false));
        // FLAGS is set straight in the table; after the reload the line reads Deactivated, with
        // the 1000 posted before added to 23,541.78.
        b.exec(QStringLiteral("update ACCOUNTS set FLAGS = 1 where ACC_ID = %1").arg(CashBookAccID));
        view->OnAccountingDataChanged();
        QCOMPARE(view->tbTransSmryLblAccDetails->text(), line("24,541.78", "Deactivated"));
    }

    void filterText_data()
    {
        // Shown categories, all categories, shown types, all types.
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QString>("text");
        // Nothing filtered gives an empty text.
        QTest::newRow("all shown") << QList<int>{21, 21, 8, 8} << QString();
        QTest::newRow("categories") << QList<int>{3, 21, 8, 8} << "Filtered: 3 of 21 categories";
        QTest::newRow("types") << QList<int>{21, 21, 2, 8} << "Filtered: 2 of 8 category types";
        // A count of one takes the singular, and the two parts join with a comma.
        QTest::newRow("both, one of each")
            << QList<int>{0, 1, 0, 1} << "Filtered: 0 of 1 category, 0 of 1 category type";
    }

    void filterText()
    {
        QFETCH(QList<int>, counts);
        QFETCH(QString, text);
        QCOMPARE(TransSmryFilterBar::Text(counts[0], counts[1], counts[2], counts[3]), text);
    }

    // Rows hidden by the category filters are announced, on the buttons
    // too, and one click shows them all.
    void filterBarTellsAndShowsAll()
    {
        ViewsBook b;
        const int sales = b.addAccount("Sales", 0);
        const int food = b.addCategory("Food", b.categoryType(1));
        QVERIFY(Accounting->PostIncome(CashBookAccID, sales, food, 0, 0, 1, ViewsBook::day(0), "F", false));
        QVERIFY(
            Accounting->PostIncome(CashBookAccID, sales, b.uncategorized(), 0, 0, 2, ViewsBook::day(0), "U", false));
        // Row counts of the two tables, used for the "of" figures in the bar.
        const int categories = b.count("CATEGORIES");
        const int types = b.count("CATEGORY_TYPES");
        QList<int> allTypes;
        for (int i = 0; i < types; ++i)
            allTypes << b.categoryType(i);
        // Written before openView so OnFrameShow loads only Uncategorized with every type, which
        // hides the Food entry.
        SettingsFile->writeIdList(kSection, "TransSmrySelectedCat", {b.uncategorized()});
        SettingsFile->writeIdList(kSection, "TransSmrySelectedCatTypes", allTypes);
        auto view = openView(CashBookAccID);
        TransSmryFilterBar *bar = view->tbTransSmryFilterBar;
        const QString hidden = QStringLiteral("Filtered: 1 of %1 categories").arg(categories);
        // isVisibleTo is used because the frame itself is never shown.
        QVERIFY(bar->isVisibleTo(view.get()));
        QCOMPARE(bar->tbTransSmryLblFiltered->text(), hidden);
        QVERIFY(view->tbTransSmryBtnCat->font().bold());
        QCOMPARE(view->tbTransSmryBtnCat->toolTip(), hidden);
        QVERIFY(!view->tbTransSmryBtnCatTypes->font().bold());
        QCOMPARE(view->tbTransSmryGridDBTableView->rowCount(), 1);

        // Only the first type is kept, which adds the type part to the text.
        view->TransSmrySelCatTypeList = QStringList{QString::number(allTypes.first())};
        view->LoadTransSmryGrid();
        QCOMPARE(bar->tbTransSmryLblFiltered->text(), hidden + QStringLiteral(", 1 of %1 category types").arg(types));
        QVERIFY(view->tbTransSmryBtnCatTypes->font().bold());

        // Show all restores every category and type, saves both lists and reloads both entries.
        bar->tbTransSmryBtnShowAll->click();
        QVERIFY(!bar->isVisibleTo(view.get()));
        QVERIFY(!view->tbTransSmryBtnCat->font().bold());
        QVERIFY(view->tbTransSmryBtnCat->toolTip().isEmpty());
        QCOMPARE(view->tbTransSmryGridDBTableView->rowCount(), 2);
        QCOMPARE(SettingsFile->readIdList(kSection, "TransSmrySelectedCatTypes"), allTypes);
        QCOMPARE(SettingsFile->readIdList(kSection, "TransSmrySelectedCat").size(), categories);
    }

    // No caption is cut, figures and dates show whole, and the columns fill
    // the grid, in the first window size and maximized.
    void columnsFitAndFill_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("first size") << QSize(1000, 450);
        QTest::newRow("maximized") << QSize(1900, 950);
    }

    void columnsFitAndFill()
    {
        QFETCH(QSize, size);
        ViewsBook b;
        // Stored widths are removed first, so none from an earlier test count.
        OpenUserStore()->remove(GridColumns::StoreGroup("tbTransSmryGrid"));
        // A long account name, a long invoice number and a seven-figure amount make the content
        // wider than usual.
        const int sales = b.addAccount("Product Sales and Services", 0);
        QVERIFY(Accounting->PostIncome(CashBookAccID, sales, b.uncategorized(), 0, 0, 1234567.89, ViewsBook::day(0),
                                       "INV-2026-000123", false));
        auto view = openView(CashBookAccID);
        view->resize(size);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QTableView *grid = view->tbTransSmryGrid;
        QHeaderView *header = grid->horizontalHeader();
        const auto *item = static_cast<const QAbstractItemView *>(grid);
        int total = 0;
        for (int c = 0; c < header->count(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            const QString caption = header->model()->headerData(c, Qt::Horizontal).toString();
            // Each visible section must be at least as wide as its caption needs; columns 0, 3, 5
            // and 6 must also fit their content.
            QVERIFY2(header->sectionSize(c) >= header->sectionSizeHint(c), qPrintable(caption));
            if (QList<int>{0, 3, 5, 6}.contains(c))
                QVERIFY2(header->sectionSize(c) >= item->sizeHintForColumn(c), qPrintable(caption));
            total += header->sectionSize(c);
        }
        // Together the visible columns fill the viewport exactly.
        QCOMPARE(total, grid->viewport()->width());
    }

    void widthsTheUserSetAreKept()
    {
        ViewsBook b;
        OpenUserStore()->remove(GridColumns::StoreGroup("tbTransSmryGrid"));
        {
            auto view = openView(CashBookAccID);
            view->resize(1000, 450);
            view->show();
            view->tbTransSmryGrid->horizontalHeader()->resizeSection(2, 260);
        }
        // Stored under the grid's group with the column number as the key.
        QCOMPARE(OpenUserStore()->value(GridColumns::StoreGroup("tbTransSmryGrid") + "/2").toInt(), 260);
        auto view = openView(CashBookAccID);
        view->resize(1000, 450);
        view->show();
        QCOMPARE(view->tbTransSmryGrid->columnWidth(2), 260);
        // Removed again so later tests see no user widths.
        OpenUserStore()->remove(GridColumns::StoreGroup("tbTransSmryGrid"));
    }

    void backDatedEntriesInShortAndLongPeriods_data()
    {
        QTest::addColumn<int>("fromDay");
        QTest::addColumn<int>("toDay");
        QTest::addColumn<QList<int>>("page1");
        QTest::addColumn<QList<int>>("page2");
        // Entries 1..6 are posted on days -20, 0, -20, -3, 0, -40 (3 and 6 back-dated).
        QTest::newRow("one day, back-dated entry") << -20 << -20 << QList<int>{1, 3} << QList<int>{};
        // Pages are cut by journal id, not by date: the week holds entries 2, 4 and 5, and page
        // one is 4 and 5 although entry 2 shares today's date with 5.
        QTest::newRow("a week") << -7 << 0 << QList<int>({4, 5}) << QList<int>{2};
        QTest::newRow("long period") << -25 << -3 << QList<int>({3, 4}) << QList<int>{1};
        QTest::newRow("everything") << -60 << 0 << QList<int>({5, 6}) << QList<int>({3, 4});
        // Both bounds lie before entry 6 at day -40.
        QTest::newRow("before every entry") << -90 << -41 << QList<int>{} << QList<int>{};
        QTest::newRow("after every entry") << 1 << 30 << QList<int>{} << QList<int>{};
    }

    void backDatedEntriesInShortAndLongPeriods()
    {
        QFETCH(int, fromDay);
        QFETCH(int, toDay);
        QFETCH(QList<int>, page1);
        QFETCH(QList<int>, page2);
        ViewsBook b;
        const int sales = b.addAccount("Sales", 0);
        const int other = b.addAccount("Other", 0);
        for (int d : {-20, 0, -20, -3, 0, -40})
            QVERIFY(Accounting->PostIncome(CashBookAccID, sales, b.uncategorized(), 0, 0, 5, ViewsBook::day(d),
                                           QString::number(d), false));
        // Another account's entries inside the bounds are not shown.
        QVERIFY(Accounting->PostIncome(b.addAccount("Bank", 2), other, b.uncategorized(), 0, 0, 5, ViewsBook::day(-3),
                                       {}, false));
        auto view = openView(CashBookAccID, 2);
        const QDate today = QDate::currentDate();
        // From goes a year back first, so setting To never leaves From after To along the way.
        view->tbTransSmryFromDate->setDate(today.addDays(-365));
        view->tbTransSmryToDate->setDate(today.addDays(toDay));
        view->tbTransSmryFromDate->setDate(today.addDays(fromDay));

        QCOMPARE(shownIds(*view), page1);
        // A full first page of two keeps Older enabled, so only a shorter first page may end the
        // test here.
        if (!view->tbTransSmryLblOlder->isEnabled()) {
            QVERIFY(page1.size() < 2);
            return;
        }
        view->tbTransSmryLblOlder->click();
        QCOMPARE(shownIds(*view), page2);
    }

    // "<Older" and "Newer>" read a page on from the one they come from; the
    // pages are those counted from the newest entry, also where an entry's
    // rows run over the end of a page, and again after a change.
    void pagingOnFromThePageShownShowsTheSamePages()
    {
        ViewsBook b;
        const int sales = b.addAccount("Sales", 0);
        const int other = b.addAccount("Other", 2);
        const int food = b.addCategory("Food", b.categoryType(0));
        // Entries 4 and 8 get Food, entries 5 and 10 are dated two days back, and entries 3, 6 and
        // 9 get a second posting.
        for (int i = 1; i <= 11; ++i) {
            QVERIFY(Accounting->PostIncome(CashBookAccID, sales, i % 4 ? b.uncategorized() : food, 0, 0, i,
                                           ViewsBook::day(i % 5 ? 0 : -2), QString::number(i), false));
            // An entry with two other postings shows twice.
            if (i % 3 == 0)
                b.exec("insert into POSTINGS (ACC_ID, JOURNAL_ID, AMOUNT) values (:Acc, :Id, -1)",
                       {{"Acc", other}, {"Id", b.lastJournalId()}});
        }
        const QDate today = QDate::currentDate();
        auto onPeriod = [&](TframeTransSmry &v) {
            v.tbTransSmryFromDate->setDate(today.addDays(-5));
            v.tbTransSmryToDate->setDate(today);
        };
        auto rows = [](TframeTransSmry &v) {
            QStringList out;
            QAbstractItemModel *m = v.tbTransSmryGrid->model();
            for (int r = 0; r < m->rowCount(); ++r)
                out << m->index(r, 0).data(WidgetsRawValueRole).toString() + u'/' + m->index(r, 2).data().toString();
            return out;
        };
        // A fresh frame opened straight on a page, counted from 1 in TransSmrycurrVisibelBlock,
        // gives the page as counted from the newest entry.
        auto counted = [&](int page) {
            auto fresh = openView(CashBookAccID, 3);
            onPeriod(*fresh);
            fresh->TransSmrycurrVisibelBlock = page;
            fresh->LoadTransSmryGrid();
            return rows(*fresh);
        };

        auto view = openView(CashBookAccID, 3);
        onPeriod(*view);
        // Pages are collected by clicking Older until it turns off.
        QList<QStringList> pages{rows(*view)};
        while (view->tbTransSmryLblOlder->isEnabled()) {
            view->tbTransSmryLblOlder->click();
            pages << rows(*view);
        }
        // Nine entries (Food is not among the chosen categories), three of
        // them twice: four full pages, the entries 9, 6 and 3 over two of
        // them, and an empty one.
        QCOMPARE(pages.size(), 5);
        // Page two starts with a row of entry 6, which runs over from page one.
        QCOMPARE(pages[1].first(), QStringLiteral("6/Sales"));
        QVERIFY(pages.last().isEmpty());
        for (int p = 0; p < pages.size(); ++p)
            QCOMPARE(pages[p], counted(p + 1));
        // Newer from the empty last page back to page one must give the same pages in reverse.
        for (int p = pages.size() - 2; p >= 0; --p) {
            view->tbTransSmryLblNewerClick();
            QCOMPARE(rows(*view), pages[p]);
        }

        // Two clicks on from page one reach page three.
        view->tbTransSmryLblOlder->click();
        view->tbTransSmryLblOlder->click();
        QVERIFY(Accounting->PostIncome(CashBookAccID, sales, food, 0, 0, 99, ViewsBook::day(0), "new", false));
        view->OnAccountingDataChanged();
        // The reload stays on page three, and its rows match a fresh count of that page.
        QCOMPARE(view->TransSmrycurrVisibelBlock, 3);
        QCOMPARE(rows(*view), counted(3));
        view->tbTransSmryLblOlder->click();
        QCOMPARE(rows(*view), counted(4));
    }

    void pageQueryWalksTheAccountIndex_data()
    {
        QTest::addColumn<bool>("shortPeriod");
        QTest::addColumn<QString>("bounds");
        QTest::newRow("short period") << true << "JOURNAL INDEX (IX_JOURNAL_DATE)";
        QTest::newRow("long period") << false << "JOURNAL ORDER PK_JOURNAL INDEX (IX_JOURNAL_DATE)";
    }

    void pageQueryWalksTheAccountIndex()
    {
        QFETCH(bool, shortPeriod);
        QFETCH(QString, bounds);
        ViewsBook b;
        auto q = AppData->CreateQuery();
        // plan() gives the plan text the engine reports for the page query on three rows.
        q->setSql(TframeTransSmry::PageQuerySql(3));
        QString plan = q->plan();
        // The page query must walk IX_POSTINGS_ACC_JOURNAL in order, with no NATURAL step.
        QVERIFY2(plan.contains("ORDER IX_POSTINGS_ACC_JOURNAL"), qPrintable(plan));
        QVERIFY2(!plan.contains("NATURAL"), qPrintable(plan));
        // The long period's bounds query is expected to also walk PK_JOURNAL in order.
        q->setSql(PeriodEntryBoundsSql(shortPeriod));
        plan = q->plan();
        QVERIFY2(plan.contains(bounds), qPrintable(plan));
    }
};

QUORBEL_TEST_MAIN(TestTransSmry)
#include "tst_transsmry.moc"
