/*
 * Tests the accounts summary, transaction summary and incomings-and-expenses report dialogs
 * against one small book shared by all test functions. initTestCase builds the Book, whose
 * constructor adds users, accounts, categories and five postings and sets up the global selector
 * dialogs. Each test sets a dialog's controls and calls pressShowReport. That function clicks Show
 * Report under a ModalWatch, which reads the preview's title, dataset rows and first and last
 * pages through PageRecorder and then closes it. Some tests add rows to the shared book on days of
 * their own, and the database-error test drops a table, so the declared order of the slots
 * matters.
 */
#include "AccountsReport.h"
#include "BookFixture.h"
#include "Globals.h"
#include "IncExpReport.h"
#include "ModalDriver.h"
#include "PageRecorder.h"
#include "ReportPreview.h"
#include "ReportQueries.h"
#include "Selectors.h"
#include "TransSmryReport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// A small book. Accounts of the template: 1 Cash Book, 2 Petty Cash (cash),
// 3 Debtors (income), 4 Creditors (expenses); Fees (income) and Wages
// (expenses) have no entries. Entries, all today unless said otherwise:
//   INV-1 alice  income 100 Sales -> Cash Book, Office, tax 15 %
//   INV-2 bob    expense 30 Cash Book -> Rent, Office
//   INV-3 alice  transfer 50 Cash Book -> Bank, Office
//   INV-4 alice  income 20 Sales -> Bank, Uncategorized, yesterday
//   INV-5 alice  income 7 Sales -> Cash Book, a category without a type
struct Book : OpenBook
{
    // Tests read what it holds through texts() and messages; init() clears it before each test
    // function.
    MessageRecorder messages;
    // Ids of the accounts and categories the constructor makes; the tests build their expected id
    // lists from them.
    int sales = 0, rent = 0, bank = 0, vat = 0, oldSales = 0, safe = 0, odd = 0, fees = 0, wages = 0;
    int office = 0, untyped = 0;

    Book()
    {
        // Two users, so the employee box holds three rows ([All Users], alice, bob), as
        // transSmryShowStepResetsFilters checks.
        exec(QStringLiteral("insert into MULTIUSER (USERNAME, USERPASS, USERTYPE) values ('bob', 'x', 1)"));
        exec(QStringLiteral("insert into MULTIUSER (USERNAME, USERPASS, USERTYPE) values ('alice', 'x', 0)"));
        sales = addAccount(QStringLiteral("Sales"), 0);
        rent = addAccount(QStringLiteral("Rent"), 1);
        bank = addAccount(QStringLiteral("Bank"), 2);
        vat = addAccount(QStringLiteral("VAT 15"), 4, 0, 0, 15);
        // Old Sales and Safe, made with a third argument of 3, are the accounts the tests treat as
        // hidden: both are left out of the transaction summary's starting choice.
        oldSales = addAccount(QStringLiteral("Old Sales"), 0, 3);
        safe = addAccount(QStringLiteral("Safe"), 3, 3);
        // Gives the cash report a negative balance, checked there as "-12.50".
        exec(QStringLiteral("update ACCOUNTS set ACC_BALANCE = -12.5 where ACC_NAME = 'Safe'"));
        // Inserted directly with type 7, a type no check box names; the all-types row expects it
        // listed and "Unknown" on the page.
        exec(QStringLiteral("insert into ACCOUNTS (ACC_NAME, ACC_TYPE, ACC_BALANCE, FLAGS) values ('Odd', 7, 0, 0)"));
        odd = accountId(QStringLiteral("Odd"));
        fees = addAccount(QStringLiteral("Fees"), 0);
        wages = addAccount(QStringLiteral("Wages"), 1);
        QVERIFY(Accounting->AddCategory(QStringLiteral("Office"), 1, 1));
        office = categoryId(QStringLiteral("Office"));
        // A category with no type: INV-5 uses it, so it shows in category totals as Loose=7 but
        // not in the Today transaction summary.
        exec(QStringLiteral("insert into CATEGORIES (CATEGORY_TEXT, PARENT_CATEGORY) values ('Loose', 1)"));
        untyped = categoryId(QStringLiteral("Loose"));

        const TDateTime today = Today();
        // Each posting belongs to the user logged in when it is made: bob owns only INV-2, which
        // the one-user filter rows rely on.
        LoggedUserName = QStringLiteral("alice");
        QVERIFY(
            Accounting->PostIncome(CashBookAccID, sales, office, 0, vat, 100, today, QStringLiteral("INV-1"), true));
        LoggedUserName = QStringLiteral("bob");
        QVERIFY(Accounting->PostExpense(CashBookAccID, rent, office, 1, 0, 30, today, QStringLiteral("INV-2"), false));
        LoggedUserName = QStringLiteral("alice");
        QVERIFY(Accounting->PostInternalTransfer(CashBookAccID, bank, office, 2, 50, today, QStringLiteral("INV-3")));
        // today - 1 puts INV-4 on yesterday, outside the Today preset and inside the Yesterday
        // one; category 1 shows as Uncategorized in the category totals.
        QVERIFY(Accounting->PostIncome(bank, sales, 1, 0, 0, 20, today - 1, QStringLiteral("INV-4"), false));
        QVERIFY(Accounting->PostIncome(CashBookAccID, sales, untyped, 0, 0, 7, today, QStringLiteral("INV-5"), false));

        // The report dialogs open these global selectors; the destructor deletes them and resets
        // the pointers to null.
        frmAccountsSelector = new TfrmAccountsSelector;
        frmCategorySelector = new TfrmCategorySelector;
        frmCategoryTypeSelector = new TfrmCategoryTypeSelector;
    }
    ~Book()
    {
        delete frmAccountsSelector;
        delete frmCategorySelector;
        delete frmCategoryTypeSelector;
        frmAccountsSelector = nullptr;
        frmCategorySelector = nullptr;
        frmCategoryTypeSelector = nullptr;
        // The constructor leaves alice logged in, and she stays so for the later tests until the
        // book goes.
        LoggedUserName.clear();
    }

    // Looks a category up by its text through a named placeholder; the same text used twice would
    // return just one of the matching ids.
    int categoryId(const QString &text)
    {
        return scalar(QStringLiteral("select CATEGORY_ID from CATEGORIES where CATEGORY_TEXT = :Text"),
                      {{"Text", text}})
            .toInt();
    }
};

// What a press of "&Show Report" led to.
struct Outcome
{
    bool preview = false;
    QString title;
    QMap<QString, RowSet> rows;
    QStringList firstPage;
    qsizetype firstPageImages = 0;
    QStringList lastPage;
    bool dialogOpen = false;
    int pageWidth = 0; // as drawn, with its grey margin
    int roomWidth = 0; // the width the preview has for it

    // Values come out in the dataset's row order and trimmed, so padded numbers compare equal to
    // plain strings such as "127" or "30".
    QStringList column(const QString &dataSet, const QString &name) const
    {
        QStringList out;
        const RowSet &rs = rows[dataSet];
        const int c = rs.columnIndex(name);
        for (const auto &row : rs.rows)
            out << row[c].toString().trimmed();
        return out;
    }
};

// The watch lives only inside the inner block. The click opens the preview modally, and its event
// loop drives the watch's timer. Leaving the block stops the watch before dialogOpen is read.
Outcome pressShowReport(QDialog &dialog, const QStringList &dataSets)
{
    Outcome out;
    {
        // Any modal other than the dialog itself is closed, but only a TReportPreview is read; a
        // message box is just dismissed and leaves out.preview false.
        ModalWatch watch(
            [&](QWidget *w) {
                auto *preview = qobject_cast<TReportPreview *>(w);
                if (!preview)
                    return;
                out.preview = true;
                // Widths are read while the preview is still shown, giving the page's drawn width
                // and the room the scroll area offers it.
                out.pageWidth = Child<QWidget>(preview, "ReportPageView")->width();
                out.roomWidth = Child<QScrollArea>(preview, "scrollPage")->viewport()->width();
                out.title = preview->report().title();
                for (const QString &name : dataSets)
                    out.rows[name] = *preview->report().dataSetRows(name);
                PageRecorder rec;
                // Records page 0 and then the last page; for a one-page report both lists are the
                // same.
                rec.record(preview->report(), 0);
                out.firstPage = rec.strings();
                out.firstPageImages = rec.images.size();
                rec.record(preview->report(), preview->report().pageCount() - 1);
                out.lastPage = rec.strings();
            },
            &dialog);
        // Returns only after the watch has closed the preview, or, when the dialog refuses, after
        // it has dismissed the message box.
        Child<QPushButton>(&dialog, "btnShowReport")->click();
    }
    // Tells apart a dialog that closed itself after making the report or on a database error from
    // one that stayed open after refusing.
    out.dialogOpen = dialog.isVisible();
    return out;
}

// The same year-month-day form the "For ... to ..." caption is checked against; 0 is today and -1
// yesterday.
QString isoDate(int daysFromToday)
{
    return QDate::currentDate().addDays(daysFromToday).toString(QStringLiteral("yyyy-MM-dd"));
}

// Sorting makes the comparisons independent of the order the query returns rows in.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Numbers sort as text, so ids({3, 10}) gives "10", "3", matching sorted() applied to a column of
// ids.
QStringList ids(std::initializer_list<int> values)
{
    QStringList out;
    for (int v : values)
        out << QString::number(v);
    return sorted(out);
}

// Pairs "name=total" of an income/expense dataset.
QStringList totals(const Outcome &o, const QString &dataSet, const QString &nameField, const QString &totalField)
{
    QStringList out;
    const QStringList names = o.column(dataSet, nameField);
    const QStringList values = o.column(dataSet, totalField);
    for (qsizetype i = 0; i < names.size(); ++i)
        out << names[i] + u'=' + values[i];
    return sorted(out);
}

} // namespace

class TestReportDialogs : public QObject
{
    Q_OBJECT

private slots:
    // One book for all test functions; the tests that post more entries use days well after today,
    // so earlier expectations still hold.
    void initTestCase() { m_book = std::make_unique<Book>(); }
    void cleanupTestCase() { m_book.reset(); }
    void init() { m_book->messages.clear(); }

    // Slots run in this declared order, which the shared book depends on.
    void accountsReportListsTickedTypes_data();
    void accountsReportListsTickedTypes();
    void accountsReportRefusesNoType();
    void transSmryShowStepResetsFilters();
    void transSmryPresets_data();
    void transSmryPresets();
    void transSmryPrintsTodayAtOnce();
    void transSmryFilters_data();
    void transSmryFilters();
    void transSmryEmptyPickerStops();
    void transSmryMarksCorrectedEntries();
    void incExpShowStep();
    void incExpByAccount_data();
    void incExpByAccount();
    void incExpByCategory();
    void incExpGroupWithoutCategoryComesFromAccountsWithoutPostings();
    void incExpLeavesLoansOutOfTheProfit_data();
    void incExpLeavesLoansOutOfTheProfit();
    // Drops a table of the shared book: keep it last.
    void transSmryDatabaseErrorClosesWithoutPreview();

private:
    std::unique_ptr<Book> m_book;
};

// expected picks the id list the test builds: "all", "cash" or "incomeTax".
void TestReportDialogs::accountsReportListsTickedTypes_data()
{
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QString>("expected"); // names of the account fields filled by Book
    QTest::newRow("every box lists every account, odd type too")
        << QStringList{"chkIncome", "chkExpenses", "chkBank", "chkCash", "chkVAT"} << "all";
    QTest::newRow("only cash, whatever the status") << QStringList{"chkCash"} << "cash";
    QTest::newRow("incomings and tax") << QStringList{"chkIncome", "chkVAT"} << "incomeTax";
}

void TestReportDialogs::accountsReportListsTickedTypes()
{
    QFETCH(QStringList, ticked);
    QFETCH(QString, expected);
    Book &book = *m_book;
    TfrmAccountsReport dialog;
    // Every box is set by its object name, so the dialog's own defaults play no part.
    for (QCheckBox *box : dialog.findChildren<QCheckBox *>())
        box->setChecked(ticked.contains(box->objectName()));
    dialog.show();
    const Outcome o = pressShowReport(dialog, {QStringLiteral("AccDataDS")});
    QVERIFY(o.preview);
    QVERIFY(!o.dialogOpen);
    // "Page Width" from the first preview of the run on, not a thumbnail.
    QVERIFY2(o.pageWidth >= o.roomWidth * 8 / 10,
             qPrintable(QStringLiteral("%1 of %2").arg(o.pageWidth).arg(o.roomWidth)));
    QCOMPARE(o.title, QStringLiteral("Accounts Summary"));
    // The title is the first text drawn on the first page.
    QCOMPARE(o.firstPage.first(), QStringLiteral("Accounts Summary"));

    const QStringList got = sorted(o.column(QStringLiteral("AccDataDS"), QStringLiteral("ACC_ID")));
    if (expected == u"all") {
        // All 13 accounts: the four of the template, the hidden ones and Odd.
        QCOMPARE(got,
                 ids({1, 2, 3, 4, book.sales, book.rent, book.bank, book.vat, book.oldSales, book.safe, book.odd,
                      book.fees, book.wages}));
        QVERIFY(o.firstPage.contains(QStringLiteral("Unknown")));
    } else if (expected == u"cash") {
        QCOMPARE(got, ids({1, 2, book.safe}));
        // The status column is too narrow for the longest status: it is cut
        // with an ellipsis.
        QVERIFY(!o.firstPage.filter(QRegularExpression(QStringLiteral("^Hidden & Deac.*\u2026$"))).isEmpty());
        // Cash Book took 100 and 7 and paid 30 and 50; the money format of
        // the test locale has no symbol.
        QVERIFY2(o.firstPage.contains(QStringLiteral("27.00")), qPrintable(o.firstPage.join(u'|')));
        // Safe's balance as set in Book's constructor.
        QVERIFY(o.firstPage.contains(QStringLiteral("-12.50")));
    } else {
        // Debtors (3) counts as income, and VAT 15 is the tax account.
        QCOMPARE(got, ids({3, book.sales, book.oldSales, book.vat, book.fees}));
        QVERIFY(o.firstPage.contains(QStringLiteral("Income")));
        QVERIFY(o.firstPage.contains(QStringLiteral("Tax")));
        // Sales took 100 + 20 + 7 = 127.
        QVERIFY2(o.firstPage.contains(QStringLiteral("127.00")), qPrintable(o.firstPage.join(u'|')));
    }
}

// With no type ticked, the dialog refuses: no preview, it stays open, and exactly one error
// message appears.
void TestReportDialogs::accountsReportRefusesNoType()
{
    Book &book = *m_book;
    TfrmAccountsReport dialog;
    for (QCheckBox *box : dialog.findChildren<QCheckBox *>())
        box->setChecked(false);
    dialog.show();
    const Outcome o = pressShowReport(dialog, {});
    QVERIFY(!o.preview);
    QVERIFY(o.dialogOpen);
    QCOMPARE(book.messages.texts(), QStringList{NoAccountTypeMessage});
    QCOMPARE(book.messages.messages[0].kind, MessageKind::Error);
}

void TestReportDialogs::transSmryShowStepResetsFilters()
{
    Book &book = *m_book;
    TfrmTransSmryReport dialog;
    QCOMPARE(dialog.coEmployee->count(), 3);
    QCOMPARE(dialog.coEmployee->itemText(0), QStringLiteral("[All Users]"));
    QCOMPARE(dialog.coEmployee->itemText(1), QStringLiteral("alice"));
    // Set before show to see that showing resets the date preset to Today while keeping the chosen
    // user.
    dialog.coDatePresets->setCurrentIndex(4);
    dialog.coEmployee->setCurrentIndex(2);
    dialog.SelAccounts.clear();
    dialog.show();
    QCOMPARE(dialog.coDatePresets->currentText(), QStringLiteral("Today"));
    QCOMPARE(dialog.TransSmryFromDate->date(), QDate::currentDate());
    QCOMPARE(dialog.TransSmryToDate->date(), QDate::currentDate());
    QCOMPARE(dialog.coEmployee->currentIndex(), 2); // the user choice stays
    // Hidden accounts are left out of the starting choice.
    QCOMPARE(sorted(dialog.SelAccounts),
             ids({1, 2, 3, 4, book.sales, book.rent, book.bank, book.vat, book.odd, book.fees, book.wages}));
    QCOMPARE(dialog.Categories.size(), 3);
    QCOMPARE(dialog.Category_Types.size(), 6);
}

void TestReportDialogs::transSmryPresets_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // Columns are the preset's index and its day offsets from today; "Last Week" gives today - 7
    // to today.
    QTest::newRow("Today") << 0 << 0 << 0;
    QTest::newRow("Yesterday") << 1 << -1 << -1;
    QTest::newRow("Last Week") << 2 << -7 << 0;
    QTest::newRow("Last Month") << 3 << -30 << 0;
    QTest::newRow("Last Year") << 4 << -365 << 0;
}

void TestReportDialogs::transSmryPresets()
{
    QFETCH(int, preset);
    QFETCH(int, from);
    QFETCH(int, to);

    TfrmTransSmryReport dialog;
    dialog.show();
    // Moves to another index first so that choosing preset is a real change and fires the handler.
    // For preset 0, which show already selected, it goes through index 1.
    dialog.coDatePresets->setCurrentIndex(preset == 0 ? 1 : 0);
    dialog.coDatePresets->setCurrentIndex(preset);
    const QDate today = QDate::currentDate();
    QCOMPARE(dialog.TransSmryFromDate->date(), today.addDays(from));
    QCOMPARE(dialog.TransSmryToDate->date(), today.addDays(to));
    QCOMPARE(dialog.coDatePresets->currentIndex(), preset);
    // A date changed by hand leaves no preset chosen.
    dialog.TransSmryToDate->setDate(today.addDays(3));
    QCOMPARE(dialog.coDatePresets->currentIndex(), -1);
}

// With the default Today range, INV-4 (yesterday) is left out, and so is INV-5, whose category has
// no type.
void TestReportDialogs::transSmryPrintsTodayAtOnce()
{
    TfrmTransSmryReport dialog;
    dialog.show();
    const Outcome o = pressShowReport(dialog, {QStringLiteral("TransSmryDS")});
    QVERIFY(o.preview);
    QVERIFY(!o.dialogOpen);
    const QString ds = QStringLiteral("TransSmryDS");
    QCOMPARE(sorted(o.column(ds, QStringLiteral("INVOICE_NO"))), (QStringList{"INV-1", "INV-2", "INV-3"}));
    QStringList moves;
    // Builds "from>to=amount" for each row, e.g. "Cash Book>Rent=30".
    for (qsizetype i = 0; i < o.rows[ds].rows.size(); ++i)
        moves << o.column(ds, QStringLiteral("FROMACCOUNT"))[i] + u'>' + o.column(ds, QStringLiteral("TOACCOUNT"))[i]
                + u'=' + o.column(ds, QStringLiteral("AMOUNT"))[i];
    QCOMPARE(sorted(moves), (QStringList{"Cash Book>Bank=50", "Cash Book>Rent=30", "Sales>Cash Book=100"}));
    // The caption repeats today's date as both ends of the range.
    const QString period = QStringLiteral("For %1 to %1").arg(isoDate(0));
    QVERIFY2(o.firstPage.contains(period), qPrintable(o.firstPage.join(u'|')));
    // Only INV-1 names a tax account (VAT 15).
    QCOMPARE(o.firstPage.count(QStringLiteral("15%")), 1);
    QCOMPARE(o.firstPage.count(QStringLiteral("%")), 2); // entries without a tax account
    QVERIFY(o.firstPage.contains(QStringLiteral("100.00")));
    QCOMPARE(o.firstPageImages, 3); // each line's category type icon
}

void TestReportDialogs::transSmryFilters_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("accounts");
    QTest::addColumn<QStringList>("invoices");
    // Columns give the day offsets of both dates, an optional user, "bank" to narrow the accounts,
    // and the invoices expected.
    QTest::newRow("yesterday and today") << -1 << 0 << QString() << ""
                                         << QStringList{"INV-1", "INV-2", "INV-3", "INV-4"};
    QTest::newRow("yesterday only") << -1 << -1 << QString() << "" << QStringList{"INV-4"};
    QTest::newRow("from after to") << 0 << -1 << QString() << "" << QStringList{};
    QTest::newRow("one user") << -1 << 0 << QStringLiteral("bob") << "" << QStringList{"INV-2"};
    // Bank only receives money in INV-3 and INV-4, yet both are listed.
    QTest::newRow("account only on the to side") << -1 << 0 << QString() << "bank" << QStringList{"INV-3", "INV-4"};
}

void TestReportDialogs::transSmryFilters()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, user);
    QFETCH(QString, accounts);
    QFETCH(QStringList, invoices);
    Book &book = *m_book;
    TfrmTransSmryReport dialog;
    dialog.show();
    // Dates are set after show, because showing resets them to Today.
    dialog.TransSmryFromDate->setDate(QDate::currentDate().addDays(from));
    dialog.TransSmryToDate->setDate(QDate::currentDate().addDays(to));
    if (!user.isEmpty())
        dialog.coEmployee->setCurrentText(user);
    if (accounts == u"bank")
        dialog.SelAccounts = QStringList{QString::number(book.bank)};
    const Outcome o = pressShowReport(dialog, {QStringLiteral("TransSmryDS")});
    QVERIFY(o.preview);
    QCOMPARE(sorted(o.column(QStringLiteral("TransSmryDS"), QStringLiteral("INVOICE_NO"))), invoices);
    // The caption shows the chosen dates even when from is after to.
    QVERIFY(o.firstPage.contains(QStringLiteral("For %1 to %2").arg(isoDate(from), isoDate(to))));
}

void TestReportDialogs::transSmryEmptyPickerStops()
{
    Book &book = *m_book;
    TfrmTransSmryReport dialog;
    dialog.show();
    const QStringList before = dialog.Categories;
    // A cancelled picker leaves the list alone, even after rows were clicked.
    WhenModalShown(
        [](QWidget *w) {
            Child<QTreeWidget>(w, "treeCategories")->clearSelection();
            Child<QPushButton>(w, "btnCancel")->click();
        },
        &dialog);
    dialog.btnCategories->click();
    QCOMPARE(dialog.Categories, before);
    WhenModalShown(
        [](QWidget *w) {
            Child<QTreeWidget>(w, "treeCategories")->clearSelection();
            // Done with nothing selected empties the list, and Show Report then refuses with a
            // message and keeps the dialog open.
            Child<QPushButton>(w, "btnDone")->click();
        },
        &dialog);
    dialog.btnCategories->click();
    QVERIFY(dialog.Categories.isEmpty());
    const Outcome o = pressShowReport(dialog, {});
    QVERIFY(!o.preview);
    QVERIFY(o.dialogOpen);
    QCOMPARE(book.messages.texts(), QStringList{TransSmryEmptyFilterMessage});
}

// Ticked, the lines of an entry corrected since carry "*", explained under
// the report; a trail row of another kind marks nothing. The box keeps its
// state from one use to the next.
void TestReportDialogs::transSmryMarksCorrectedEntries()
{
    Book &book = *m_book;
    const auto entry = [&](const char *invoice) {
        return book.scalar(QStringLiteral("select JOURNAL_ID from JOURNAL where INVOICE_NO = :Invoice"),
                           {{"Invoice", QString::fromLatin1(invoice)}});
    };
    // Each row ties an operation kind to a journal entry through the named placeholders; entry()
    // returns the id as it comes from the database.
    const QString trail = QStringLiteral(
        "insert into AUDIT_LOG (CHANGED_AT, USERNAME, OPERATION, JOURNAL_ID) values (current_timestamp, 'bob', "
        ":Kind, :Id)");
    book.exec(trail, {{"Kind", QStringLiteral("Change Category")}, {"Id", entry("INV-2")}});
    book.exec(trail, {{"Kind", QStringLiteral("Debtor or Creditor Balance")}, {"Id", entry("INV-3")}});
    const QString note = QStringLiteral(
        "* Corrected after it was recorded (amount, date or category): History on the Accounting page shows what "
        "changed.");
    const QString ds = QStringLiteral("TransSmryDS");
    // Appends each row's CORRECTED text to its invoice number, so a marked line reads "INV-2*".
    const auto marked = [&](const Outcome &o) {
        QStringList lines;
        for (qsizetype i = 0; i < o.rows[ds].rows.size(); ++i)
            lines << o.column(ds, QStringLiteral("INVOICE_NO"))[i] + o.column(ds, QStringLiteral("CORRECTED"))[i];
        return sorted(lines);
    };

    TfrmTransSmryReport dialog;
    QVERIFY(!dialog.chMarkCorrected->isChecked());
    dialog.chMarkCorrected->setChecked(true);
    dialog.show();
    Outcome o = pressShowReport(dialog, {ds});
    QVERIFY(o.preview);
    QCOMPARE(marked(o), (QStringList{"INV-1", "INV-2*", "INV-3"}));
    QCOMPARE(o.firstPage.count(QStringLiteral("*")), 2); // the caption and the line
    QVERIFY2(o.lastPage.contains(note), qPrintable(o.lastPage.join(u'|')));

    // Shown again, the dialog keeps the box ticked from the previous use.
    dialog.show();
    QVERIFY(dialog.chMarkCorrected->isChecked());
    dialog.chMarkCorrected->setChecked(false);
    o = pressShowReport(dialog, {ds});
    QCOMPARE(marked(o), (QStringList{"INV-1", "INV-2", "INV-3"}));
    QVERIFY(!o.firstPage.contains(QStringLiteral("*")));
    QVERIFY(!o.lastPage.contains(note));
}

void TestReportDialogs::transSmryDatabaseErrorClosesWithoutPreview()
{
    Book &book = *m_book;
    TfrmTransSmryReport dialog;
    dialog.show();
    // Without VAT_DATA the report query fails: the dialog closes with no preview and raises one
    // error whose text starts with the report error prefix and names the table.
    book.exec(QStringLiteral("drop table VAT_DATA"));
    const Outcome o = pressShowReport(dialog, {});
    QVERIFY(!o.preview);
    QVERIFY(!o.dialogOpen);
    QCOMPARE(book.messages.messages.size(), 1);
    QCOMPARE(book.messages.messages[0].kind, MessageKind::Error);
    QVERIFY(book.messages.messages[0].text.startsWith(ReportErrorText(QString())));
    QVERIFY2(book.messages.messages[0].text.contains(QStringLiteral("VAT_DATA")),
             qPrintable(book.messages.texts().join(u'|')));
}

void TestReportDialogs::incExpShowStep()
{
    // Clears the list and switches to the category page before show, to see that showing refills
    // the list and keeps the chosen page.
    TfrmIncExpReport dialog;
    dialog.treeIncAccounts->clear();
    dialog.rbtnCompCategory->click();
    dialog.show();
    // The default range runs from yesterday to tomorrow, so every entry of the book falls within
    // it.
    QCOMPARE(dialog.clndrFrom->date(), QDate::currentDate().addDays(-1));
    QCOMPARE(dialog.clndrTo->date(), QDate::currentDate().addDays(1));
    QCOMPARE(dialog.PageControl->currentWidget(), dialog.tabCompByCat);
    // Hidden "Old Sales" is not on the list, nor are the loan accounts
    // "Debtors" and "Creditors"; every row starts chosen.
    QCOMPARE(dialog.treeIncAccounts->topLevelItemCount(), 2);
    QCOMPARE(dialog.treeIncAccounts->findItems(QStringLiteral("Debtors"), Qt::MatchExactly).size(), 0);
    QCOMPARE(dialog.treeExpAccounts->findItems(QStringLiteral("Creditors"), Qt::MatchExactly).size(), 0);
    // Both income rows (Sales, Fees) and both expense rows (Rent, Wages) start selected.
    QCOMPARE(dialog.treeIncAccounts->selectedItems().size(), 2);
    QCOMPARE(dialog.treeExpAccounts->selectedItems().size(), 2);
    QCOMPARE(dialog.treeCategories->selectedItems().size(), 3);
    QVERIFY(dialog.treeCategories->topLevelItem(0)->isExpanded());
    dialog.rbtnCompAccount->click();
    QCOMPARE(dialog.PageControl->currentWidget(), dialog.tabCompByAcc);
}

void TestReportDialogs::incExpByAccount_data()
{
    QTest::addColumn<QString>("incomings"); // all, none, sales
    QTest::addColumn<QString>("expenses");  // all, none, wages
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("incomeRows");
    QTest::addColumn<QStringList>("expenseRows");
    QTest::addColumn<QStringList>("summary"); // incomings, expenses, profit
    const QStringList allIncome{"Fees=", "Old Sales=", "Sales=127"};
    const QStringList allExpenses{"Rent=30", "Wages="};
    // Sales took 100 + 20 + 7 = 127 and Rent 30, so profit is 127 - 30 = 97; Fees and Wages have
    // no postings and show an empty total.
    QTest::newRow("every row: hidden income account too")
        << "all"
        << "all" << QString() << allIncome << allExpenses << QStringList{"127.00", "30.00", "97.00"};
    QTest::newRow("no income account: empty, negative profit")
        << "none"
        << "all" << QString() << QStringList{} << allExpenses << QStringList{"0.00", "30.00", "-30.00"};
    // An empty selection on the expense side counts as every expense account.
    QTest::newRow("no expense account: every expense account")
        << "all"
        << "none" << QString() << allIncome << allExpenses << QStringList{"127.00", "30.00", "97.00"};
    QTest::newRow("some accounts") << "sales"
                                   << "wages" << QString() << QStringList{"Sales=127"} << QStringList{"Wages="}
                                   << QStringList{"127.00", "0.00", "127.00"};
    // bob made only INV-2: no income, 30 of expenses, profit -30.
    QTest::newRow("one user") << "all"
                              << "all" << QStringLiteral("bob") << QStringList{"Fees=", "Old Sales=", "Sales="}
                              << allExpenses << QStringList{"0.00", "30.00", "-30.00"};
}

void TestReportDialogs::incExpByAccount()
{
    QFETCH(QString, incomings);
    QFETCH(QString, expenses);
    QFETCH(QString, user);
    QFETCH(QStringList, incomeRows);
    QFETCH(QStringList, expenseRows);
    QFETCH(QStringList, summary);

    TfrmIncExpReport dialog;
    dialog.show();
    // "all" keeps the starting selection. Any other word selects rows by case-insensitive name, so
    // "sales" picks "Sales", and "none", matching no row, leaves nothing chosen.
    auto choose = [](QTreeWidget *tree, const QString &which) {
        if (which == u"all")
            return;
        tree->clearSelection();
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0).compare(which, Qt::CaseInsensitive) == 0)
                (*it)->setSelected(true);
    };
    choose(dialog.treeIncAccounts, incomings);
    choose(dialog.treeExpAccounts, expenses);
    if (!user.isEmpty())
        dialog.coEmployee->setCurrentText(user);
    const Outcome o = pressShowReport(dialog, {QStringLiteral("DSAccIncomings"), QStringLiteral("DSAccExpenses")});
    QVERIFY(o.preview);
    QVERIFY(!o.dialogOpen);
    QCOMPARE(o.title, QStringLiteral("Incomings and Expenses"));
    QCOMPARE(totals(o, QStringLiteral("DSAccIncomings"), QStringLiteral("AccName"), QStringLiteral("AccTotalValue")),
             incomeRows);
    QCOMPARE(totals(o, QStringLiteral("DSAccExpenses"), QStringLiteral("AccName"), QStringLiteral("AccTotalValue")),
             expenseRows);
    const QStringList &page = o.lastPage;
    // The summary is eight texts in a row from "Total Incomings". Loans read 0.00 because the book
    // has no loan entries in this range.
    const qsizetype at = page.indexOf(QStringLiteral("Total Incomings"));
    QVERIFY2(at >= 0, qPrintable(page.join(u'|')));
    QCOMPARE(page.mid(at, 8),
             (QStringList{"Total Incomings", summary[0], "Total Expenses", summary[1], "Profit", summary[2],
                          "Loans, Net Money In", "0.00"}));
    QVERIFY(o.firstPage.contains(QStringLiteral("For %1 to %2").arg(isoDate(-1), isoDate(1))));
}

void TestReportDialogs::incExpByCategory()
{
    Book &book = *m_book;
    TfrmIncExpReport dialog;
    dialog.show();
    dialog.rbtnCompCategory->click();
    const QStringList sets{QStringLiteral("DSCatIncomings"), QStringLiteral("DSCatExpenses")};
    const QString name = QStringLiteral("CategoryName");
    const QString total = QStringLiteral("CatTotal");

    // Every category: accounts without postings add a group without a name.
    Outcome o = pressShowReport(dialog, sets);
    QVERIFY(o.preview);
    QCOMPARE(o.title, QStringLiteral("Incomings And Expenses"));
    // Loose 7 (INV-5), Office 100 (INV-1), Uncategorized 20 (INV-4) and a nameless group; the
    // INV-3 transfer counts as neither side.
    QCOMPARE(totals(o, sets[0], name, total), (QStringList{"=", "Loose=7", "Office=100", "Uncategorized=20"}));
    QCOMPARE(totals(o, sets[1], name, total), (QStringList{"=", "Office=30"}));

    // Some categories: only those.
    dialog.show();
    dialog.treeCategories->clearSelection();
    FindCategoryItem(dialog.treeCategories, book.office)->setSelected(true);
    o = pressShowReport(dialog, sets);
    QCOMPARE(totals(o, sets[0], name, total), QStringList{"Office=100"});
    QCOMPARE(totals(o, sets[1], name, total), QStringList{"Office=30"});
    const qsizetype at = o.lastPage.indexOf(QStringLiteral("Profit"));
    QVERIFY(at >= 0);
    // 100 - 30 = 70.
    QCOMPARE(o.lastPage.value(at + 1), QStringLiteral("70.00"));
}

void TestReportDialogs::incExpGroupWithoutCategoryComesFromAccountsWithoutPostings()
{
    Book &book = *m_book;
    // A day of its own, after every other entry of the book.
    const QDate day = QDate::currentDate().addDays(10);
    // Runs the category query directly for the one day, in the same way as the dialog, with
    // Debtors and Creditors passed as the loan accounts.
    const auto categoryTotals = [&] {
        auto q = IncExpByCategoryQuery(AppData->SQLConnection, 0, day, day, {}, std::nullopt,
                                       {DebtorsAccID, CreditorsAccID});
        q->open();
        QStringList out;
        for (q->first(); !q->eof(); q->next())
            out << q->text(QStringLiteral("CategoryName")) + u'=' + q->text(QStringLiteral("CatTotal"));
        return sorted(out);
    };
    const TDateTime when = DateTimeFromQDate(day);
    QVERIFY(
        Accounting->PostIncome(CashBookAccID, book.sales, book.office, 0, 0, 10, when, QStringLiteral("D-1"), false));
    // Old Sales and Fees have no posting that day.
    QCOMPARE(categoryTotals(), (QStringList{"=", "Office=10"}));

    QVERIFY(Accounting->PostIncome(CashBookAccID, book.oldSales, book.untyped, 0, 0, 1, when, QStringLiteral("D-3"),
                                   false));
    QVERIFY(
        Accounting->PostIncome(CashBookAccID, book.fees, book.untyped, 0, 0, 2, when, QStringLiteral("D-4"), false));
    // With a posting for both Old Sales and Fees, the nameless group is gone, and Loose totals 1 +
    // 2 = 3.
    QCOMPARE(categoryTotals(), (QStringList{"Loose=3", "Office=10"}));
}

void TestReportDialogs::incExpLeavesLoansOutOfTheProfit_data()
{
    QTest::addColumn<bool>("byCategory");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("incomeRows");
    QTest::addColumn<QStringList>("expenseRows");
    QTest::addColumn<QStringList>("summary"); // incomings, expenses, profit, loans
    // alice sold 100, lent Dan 40 and got 15 back; bob paid 8 rent,
    // borrowed 60 from Cleo and paid 25 back.
    QTest::newRow("by account") << false << QString() << QStringList{"Fees=", "Old Sales=", "Sales=100"}
                                << QStringList{"Rent=8", "Wages="} << QStringList{"100.00", "8.00", "92.00", "10.00"};
    // Loans, net money in: alice lent 40 out and got 15 back, giving -25; bob borrowed 60 and paid
    // 25 back, giving +35; together 10.
    QTest::newRow("by account, alice") << false << QStringLiteral("alice")
                                       << QStringList{"Fees=", "Old Sales=", "Sales=100"}
                                       << QStringList{"Rent=", "Wages="}
                                       << QStringList{"100.00", "0.00", "100.00", "-25.00"};
    QTest::newRow("by account, bob") << false << QStringLiteral("bob") << QStringList{"Fees=", "Old Sales=", "Sales="}
                                     << QStringList{"Rent=8", "Wages="}
                                     << QStringList{"0.00", "8.00", "-8.00", "35.00"};
    QTest::newRow("by category") << true << QString() << QStringList{"=", "Office=100"} << QStringList{"=", "Office=8"}
                                 << QStringList{"100.00", "8.00", "92.00", "10.00"};
    // bob sold nothing, so only the nameless group is left among incomings.
    QTest::newRow("by category, bob") << true << QStringLiteral("bob") << QStringList{"="}
                                      << QStringList{"=", "Office=8"} << QStringList{"0.00", "8.00", "-8.00", "35.00"};
}

// Money lent, borrowed and paid back is neither an incoming nor an expense:
// the reports leave it out of both lists and the profit, and show its net
// movement on a line of its own.
void TestReportDialogs::incExpLeavesLoansOutOfTheProfit()
{
    QFETCH(bool, byCategory);
    QFETCH(QString, user);
    QFETCH(QStringList, incomeRows);
    QFETCH(QStringList, expenseRows);
    QFETCH(QStringList, summary);
    Book &book = *m_book;
    // A day of its own, after every other entry of the book.
    const QDate day = QDate::currentDate().addDays(20);
    const TDateTime when = DateTimeFromQDate(day);
    // Data rows run this function more than once on the shared book, and an empty
    // DEBTORS_AND_CREDITORS table marks the first run, so the entries are posted only once.
    if (book.count(QStringLiteral("DEBTORS_AND_CREDITORS")) == 0) {
        const auto debCre = [&](const QString &name) {
            return book
                .scalar(QStringLiteral("select DEB_CRE_ID from DEBTORS_AND_CREDITORS where NAME = :N"), {{"N", name}})
                .toInt();
        };
        LoggedUserName = QStringLiteral("alice");
        QVERIFY(Accounting->PostIncome(CashBookAccID, book.sales, book.office, 0, 0, 100, when, QStringLiteral("L-1"),
                                       false));
        // Dan's 40 comes from Cash Book; the repayment of 15 goes back into Cash Book.
        QVERIFY(Accounting->Add_Debtor_or_Creditor(QStringLiteral("Dan"), when, when + 30, when + 20, 40, book.office,
                                                   CashBookAccID, true));
        QVERIFY(Accounting->Cre_Deb_Transaction(debCre(QStringLiteral("Dan")), CashBookAccID, when, 15,
                                                QStringLiteral("L-2")));
        LoggedUserName = QStringLiteral("bob");
        QVERIFY(
            Accounting->PostExpense(book.bank, book.rent, book.office, 1, 0, 8, when, QStringLiteral("L-3"), false));
        // Cleo's 60 goes into Bank, and the 25 paid back comes out of Bank.
        QVERIFY(Accounting->Add_Debtor_or_Creditor(QStringLiteral("Cleo"), when, when + 30, when + 20, 60, book.office,
                                                   book.bank, false));
        QVERIFY(Accounting->Cre_Deb_Transaction(debCre(QStringLiteral("Cleo")), book.bank, when, 25,
                                                QStringLiteral("L-4")));
        // Puts alice back as the logged user, as the book had it before.
        LoggedUserName = QStringLiteral("alice");
    }

    TfrmIncExpReport dialog;
    dialog.show();
    (byCategory ? dialog.rbtnCompCategory : dialog.rbtnCompAccount)->click();
    dialog.clndrFrom->setDate(day);
    dialog.clndrTo->setDate(day);
    // Starts from [All Users], the first row, before any named user is chosen.
    dialog.coEmployee->setCurrentIndex(0);
    if (!user.isEmpty())
        dialog.coEmployee->setCurrentText(user);
    const QStringList sets = byCategory
        ? QStringList{QStringLiteral("DSCatIncomings"), QStringLiteral("DSCatExpenses")}
        : QStringList{QStringLiteral("DSAccIncomings"), QStringLiteral("DSAccExpenses")};
    const QString name = byCategory ? QStringLiteral("CategoryName") : QStringLiteral("AccName");
    const QString total = byCategory ? QStringLiteral("CatTotal") : QStringLiteral("AccTotalValue");
    // The range is the loan day alone, so only the L entries count.
    const Outcome o = pressShowReport(dialog, sets);
    QVERIFY(o.preview);
    QCOMPARE(totals(o, sets[0], name, total), incomeRows);
    QCOMPARE(totals(o, sets[1], name, total), expenseRows);
    const qsizetype at = o.lastPage.indexOf(QStringLiteral("Total Incomings"));
    QVERIFY2(at >= 0, qPrintable(o.lastPage.join(u'|')));
    QCOMPARE(o.lastPage.mid(at, 8),
             (QStringList{"Total Incomings", summary[0], "Total Expenses", summary[1], "Profit", summary[2],
                          "Loans, Net Money In", summary[3]}));
}

QUORBEL_TEST_MAIN(TestReportDialogs)
#include "tst_reportdialogs.moc"
