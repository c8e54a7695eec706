/*
 * Dialog for the incomings and expenses report. It compares either by accounts, in two lists, or
 * by categories, in one tree, and the radio buttons switch the stacked page to match. Each time
 * the program shows it, the lists are refilled from the database and every row is selected, and
 * the dates are reset. Show Report builds the layout for the chosen mode and attaches incoming,
 * expense and loan data limited by dates, user and selection. It then sets the period, previews
 * the report and accepts the dialog.
 */
#include "IncExpReport.h"

#include "AppData.h"
#include "DbErrorGuard.h"
#include "FirstSize.h"
#include "Globals.h"
#include "ReportDialogs.h"
#include "ReportLayouts.h"
#include "ReportPreview.h"
#include "ReportQueries.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <optional>

TfrmIncExpReport *frmIncExpReport = nullptr;

namespace {

// Account type codes, bound as :AccType in fillAccounts and passed to the report queries.
constexpr int IncomeAccount = 0;
constexpr int ExpenseAccount = 1;
// chosen() reads both account ids and category ids through this role.
constexpr int IdRole = Qt::UserRole; // the same role as CategoryIdRole

QTreeWidget *listControl(const char *name, const QString &caption, QWidget *parent)
{
    auto *tree = new QTreeWidget(parent);
    tree->setObjectName(QString::fromLatin1(name));
    tree->setColumnCount(1);
    tree->setHeaderLabels({caption});
    // With multi-selection, a click toggles a row without needing Ctrl. Sorting and header clicks
    // are off, so rows keep the order they were filled in.
    tree->setSelectionMode(QAbstractItemView::MultiSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setSortingEnabled(false);
    tree->header()->setSectionsClickable(false);
    return tree;
}

// The ids of the selected items, plus a count of every item visited, which partOf needs to tell
// "all" from "some".
struct Choice
{
    QStringList ids;
    int rows = 0;
};

Choice chosen(QTreeWidget *tree)
{
    Choice c;
    // The iterator walks every item at every depth, so in the category tree parents count and can
    // be chosen too.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        ++c.rows;
        if ((*it)->isSelected())
            c.ids << (*it)->data(0, IdRole).toString();
    }
    return c;
}

// Some but not all rows chosen: those ids; otherwise no condition.
std::optional<QStringList> partOf(const Choice &c)
{
    // Choosing none and choosing all both give no condition. For example, 3 of 5 rows chosen gives
    // those 3 ids, while 0 or 5 gives nullopt.
    if (c.ids.isEmpty() || c.ids.size() == c.rows)
        return std::nullopt;
    return c.ids;
}

} // namespace

TfrmIncExpReport::TfrmIncExpReport(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmIncExpReport"));
    setWindowTitle(QStringLiteral("Incomings and Expenses Report"));
    setModal(true);

    rbtnCompAccount = new QRadioButton(QStringLiteral("Compair by Accounts"), this);
    rbtnCompAccount->setObjectName(QStringLiteral("rbtnCompAccount"));
    rbtnCompAccount->setChecked(true);
    rbtnCompCategory = new QRadioButton(QStringLiteral("Compair by Categories"), this);
    rbtnCompCategory->setObjectName(QStringLiteral("rbtnCompCategory"));

    clndrFrom = ReportDatePicker("clndrFrom", this);
    clndrTo = ReportDatePicker("clndrTo", this);

    PageControl = new QStackedWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    tabCompByAcc = new QWidget(PageControl);
    tabCompByAcc->setObjectName(QStringLiteral("tabCompByAcc"));
    tabCompByCat = new QWidget(PageControl);
    tabCompByCat->setObjectName(QStringLiteral("tabCompByCat"));
    PageControl->addWidget(tabCompByAcc);
    PageControl->addWidget(tabCompByCat);

    treeIncAccounts = listControl("treeIncAccounts", QStringLiteral("Incoming Accounts (Select to include)"),
                                  tabCompByAcc);
    treeExpAccounts = listControl("treeExpAccounts", QStringLiteral("Expenses Accounts (Select to include)"),
                                  tabCompByAcc);
    // The account lists are flat, so no expand decoration is drawn.
    treeIncAccounts->setRootIsDecorated(false);
    treeExpAccounts->setRootIsDecorated(false);
    auto *byAcc = new QHBoxLayout(tabCompByAcc);
    byAcc->setContentsMargins(0, 0, 0, 0);
    byAcc->addWidget(treeIncAccounts);
    byAcc->addWidget(treeExpAccounts);

    treeCategories = listControl("treeCategories", QStringLiteral("Categories (Select to include)"), tabCompByCat);
    treeCategories->setIconSize(QSize(16, 16));
    auto *byCat = new QVBoxLayout(tabCompByCat);
    byCat->setContentsMargins(0, 0, 0, 0);
    byCat->addWidget(treeCategories);

    coEmployee = new QComboBox(this);
    coEmployee->setObjectName(QStringLiteral("coEmployee"));
    btnShowReport = new QPushButton(QStringLiteral("&Show Report"), this);
    btnShowReport->setObjectName(QStringLiteral("btnShowReport"));
    btnShowReport->setDefault(true);

    auto *radios = new QHBoxLayout;
    radios->addWidget(rbtnCompAccount);
    radios->addStretch(1);
    radios->addWidget(rbtnCompCategory);
    auto *dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("From:"), this));
    dates->addWidget(clndrFrom, 1);
    dates->addSpacing(16);
    dates->addWidget(new QLabel(QStringLiteral("To:"), this));
    dates->addWidget(clndrTo, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Filter by Users:"), this));
    bottom->addWidget(coEmployee, 1);
    bottom->addStretch(1);
    bottom->addWidget(btnShowReport);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(radios);
    layout->addLayout(dates);
    layout->addWidget(PageControl, 1);
    layout->addLayout(bottom);
    SetFirstSize(this, QSize(640, 480));

    // Users are filled once at construction, not on every show, so a user added later appears only
    // after a restart.
    FillUserChoice(coEmployee);

    connect(rbtnCompAccount, &QRadioButton::clicked, this, &TfrmIncExpReport::rbtnCompAccountClick);
    connect(rbtnCompCategory, &QRadioButton::clicked, this, &TfrmIncExpReport::rbtnCompCategoryClick);
    connect(btnShowReport, &QPushButton::clicked, this, &TfrmIncExpReport::btnShowReportClick);
}

void TfrmIncExpReport::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only shows made by the program refill the lists. A spontaneous show, such as restoring the
    // window, keeps the user's choices.
    if (!event->spontaneous())
        FormShow();
}

void TfrmIncExpReport::fillAccounts(QTreeWidget *tree, int accountType)
{
    // The list is cleared first so that repeated shows do not add rows twice.
    tree->clear();
    auto q = AppData->CreateQuery();
    // The loan accounts are neither incomings nor expenses: not offered.
    q->setSql(
        QStringLiteral("select ACC_ID, ACC_NAME from ACCOUNTS "
                       "where ACC_TYPE = :AccType and (FLAGS = :Active or FLAGS = :Deactivated) "
                       "and ACC_ID not in (:Debtors, :Creditors)"));
    q->bind(QStringLiteral("AccType"), accountType);
    q->bind(QStringLiteral("Debtors"), DebtorsAccID);
    q->bind(QStringLiteral("Creditors"), CreditorsAccID);
    // Only accounts whose FLAGS is 0 or 1 are listed; any other value is left out.
    q->bind(QStringLiteral("Active"), 0);
    q->bind(QStringLiteral("Deactivated"), 1);
    q->open();
    for (q->first(); !q->eof(); q->next()) {
        auto *item = new QTreeWidgetItem(tree, {q->text(QStringLiteral("ACC_NAME"))});
        // The account id is stored as text because the queries receive ids as a string list.
        item->setData(0, IdRole, q->text(QStringLiteral("ACC_ID")));
    }
}

void TfrmIncExpReport::FormShow()
{
    GuardDb([&] {
        fillAccounts(treeIncAccounts, IncomeAccount);
        fillAccounts(treeExpAccounts, ExpenseAccount);
        CategoryIcons.load();
        FillCategoryTree(treeCategories, CategoryIcons);
    });
    treeCategories->expandAll();
    // Every row starts selected, so an untouched dialog adds no account or category condition.
    for (QTreeWidget *tree : {treeCategories, treeIncAccounts, treeExpAccounts})
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            (*it)->setSelected(true);
    // Brings the page in line with whichever radio button was left checked from the last use.
    showChosenPage();
    const QDate today = QDate::currentDate();
    // The range runs from yesterday to tomorrow; shown on the 10th, for example, it covers the 9th
    // to the 11th.
    clndrFrom->setDate(today.addDays(-1));
    clndrTo->setDate(today.addDays(1));
}

void TfrmIncExpReport::showChosenPage()
{
    PageControl->setCurrentWidget(rbtnCompAccount->isChecked() ? tabCompByAcc : tabCompByCat);
}

void TfrmIncExpReport::rbtnCompAccountClick()
{
    showChosenPage();
}

void TfrmIncExpReport::rbtnCompCategoryClick()
{
    showChosenPage();
}

void TfrmIncExpReport::btnShowReportClick()
{
    const QDate from = clndrFrom->date();
    const QDate to = clndrTo->date();
    const QString user = ChosenUser(coEmployee);
    const TLoanAccounts loans{DebtorsAccID, CreditorsAccID};
    DbConnection &db = AppData->SQLConnection;

    std::unique_ptr<TReport> report;
    if (rbtnCompAccount->isChecked()) {
        report = IncExpCompByAccReport();
        const Choice incomings = chosen(treeIncAccounts);
        // Because partOf turns an empty choice into no condition, which would total every incoming
        // account, an empty data set is attached instead.
        if (incomings.ids.isEmpty())
            report->setDataSet(QStringLiteral("DSAccIncomings"), EmptyAccountTotals());
        else
            report->setDataSet(QStringLiteral("DSAccIncomings"),
                               IncExpByAccountQuery(db, IncomeAccount, from, to, user, partOf(incomings), loans));
        report->setDataSet(
            QStringLiteral("DSAccExpenses"),
            IncExpByAccountQuery(db, ExpenseAccount, from, to, user, partOf(chosen(treeExpAccounts)), loans));
    } else {
        report = IncExpCompByCatReport();
        // The same category condition limits both incomings and expenses.
        const std::optional<QStringList> categories = partOf(chosen(treeCategories));
        report->setDataSet(QStringLiteral("DSCatIncomings"),
                           IncExpByCategoryQuery(db, IncomeAccount, from, to, user, categories, loans));
        report->setDataSet(QStringLiteral("DSCatExpenses"),
                           IncExpByCategoryQuery(db, ExpenseAccount, from, to, user, categories, loans));
    }
    // Loans are attached in both modes and are limited only by dates and user, not by the lists.
    report->setDataSet(QStringLiteral("DSLoans"), IncExpLoansQuery(db, from, to, user, loans));
    SetReportPeriod(*report, from, to);
    ShowReport(*report, this);
    // The dialog is accepted once the report has been handed to the preview.
    accept();
}
