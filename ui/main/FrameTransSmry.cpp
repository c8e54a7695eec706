/*
 * Shows one account's journal entries a page at a time, filtered by period, categories and
 * category types, and lets the user change or undo the selected entry. The constructor builds the
 * filter panel, the grid behind a sort/filter proxy, the side panel of commands and the bottom bar
 * with the account line and paging. The first load reads the filters from the settings file once.
 * Later handlers write each change back to the settings file and reload through load, which calls
 * loadPage. loadPage resolves the filters with walkFilters and reads the rows with readPage,
 * keeping the start of each page it has learned in m_pageStarts so later pages need not skip from
 * the newest entry. TransSmryGridLoading is set while the code itself moves widgets, so their
 * change signals return without reloading.
 */
#include "FrameTransSmry.h"

#include "Accounting.h"
#include "AppData.h"
#include "DateEdit.h"
#include "DbErrorGuard.h"
#include "Formats.h"
#include "Globals.h"
#include "GridColumns.h"
#include "GridExport.h"
#include "GridPlace.h"
#include "Helpers.h"
#include "Messages.h"
#include "ReportQueries.h"
#include "Selectors.h"
#include "SettingsFile.h"
#include "StatementStore.h"
#include "TransSmryFilterBar.h"
#include "WidgetsGrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Section of the settings file under which every key this frame reads or writes is stored.
const QString kSection = QStringLiteral("UMainForm");

// Positions of the grid model's columns; the order must match the column list the constructor
// gives WidgetsGridModel, where the Reconciled column comes after ColUser and has no name here.
enum Column { ColJournalId, ColInvoice, ColAccount, ColIcon, ColCategory, ColAmount, ColDate, ColCategoryId, ColUser };

// Ids from a selection list; entries that are not ids match no row anyway.
QList<int> idsOf(const QStringList &list)
{
    // Text is trimmed before parsing, so {"3", " 7 ", "x"} gives {3, 7}; an empty list gives an
    // empty list.
    QList<int> ids;
    for (const QString &text : list) {
        bool ok = false;
        const int id = text.trimmed().toInt(&ok);
        if (ok)
            ids << id;
    }
    return ids;
}

// The date of the bank statement each entry of the rows was reconciled
// with on the account, as a column of its own (null when not reconciled).
void addReconciled(RowSet &rows, int accId)
{
    // Without a JOURNAL_ID column, as in the empty RowSet readPage returns when the period has no
    // entries, no column is added.
    const int journal = rows.columnIndex(QStringLiteral("JOURNAL_ID"));
    if (journal < 0)
        return;
    QList<int> ids;
    for (const auto &row : std::as_const(rows.rows))
        ids << row[journal].toInt();
    // One call covers the whole page; the hash only has entries for ids that are reconciled.
    const QHash<int, QDate> marks = StatementStore::ReconciledEntries(AppData->SQLConnection, accId, ids);
    // Named RECONCILED_ON, the field the grid model's Reconciled column is declared with.
    rows.columns << QStringLiteral("RECONCILED_ON");
    for (auto &row : rows.rows) {
        const auto mark = marks.constFind(row[journal].toInt());
        // Every row gets a value, null when absent, so each row stays as wide as the columns list.
        row << (mark == marks.cend() ? QVariant() : QVariant(*mark));
    }
}

// Inverse of idsOf: the settings file keeps ids, while the frame keeps the selection lists as text
// for the selectors.
QStringList textsOf(const QList<int> &ids)
{
    QStringList list;
    for (int id : ids)
        list << QString::number(id);
    return list;
}

QDateEdit *makeDateEdit(const QString &name, QWidget *parent)
{
    // The fixed initial date stands only until setDatesFromPreset or a selected row gives the edit
    // a real date.
    return NewDateEdit(parent, name, QDate(2000, 1, 1));
}

} // namespace

TframeTransSmry::TframeTransSmry(QWidget *parent)
    : QWidget(parent)
{
    // Every child gets an object name too. TransSmryFiltersLoaded starts false, so the first load
    // reads the filters from the settings file.
    setObjectName(QStringLiteral("frameTransSmry"));
    TransSmryFiltersLoaded = false;
    TransSmryGridLoading = false;

    // Sets the object name and hands the same pointer back, so each widget is created and named in
    // one expression.
    auto named = [](auto *w, const char *name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };

    // Top panel: title and the filters.
    tbTransSmryToppanel = named(new QWidget(this), "tbTransSmryToppanel");
    tbTransSmryLblHeader = named(new QLabel(QStringLiteral("Transactions Summary"), tbTransSmryToppanel),
                                 "tbTransSmryLblHeader");
    QFont headerFont = tbTransSmryLblHeader->font();
    headerFont.setBold(true);
    // The header is 1.4 times the default point size.
    headerFont.setPointSizeF(headerFont.pointSizeF() * 1.4);
    tbTransSmryLblHeader->setFont(headerFont);
    tbTransSmryLblDesc = named(new QLabel(QStringLiteral("View and Edit Transactions"), tbTransSmryToppanel),
                               "tbTransSmryLblDesc");
    tbTransSmryLblDesc->setStyleSheet(QStringLiteral("color: grey;"));
    tbTransSmryLblAcc = named(new QLabel(QStringLiteral("Account:"), tbTransSmryToppanel), "tbTransSmryLblAcc");
    tbTransSmryCoAcc = named(new QComboBox(tbTransSmryToppanel), "tbTransSmryCoAcc");
    tbTransSmryCoAcc->setMinimumWidth(180);
    tbTransSmryBtnCat = named(new QPushButton(QStringLiteral("Categories"), tbTransSmryToppanel), "tbTransSmryBtnCat");
    tbTransSmryBtnCatTypes = named(new QPushButton(QStringLiteral("Category Types"), tbTransSmryToppanel),
                                   "tbTransSmryBtnCatTypes");
    tbTransSmryDatePresets = named(new QLabel(QStringLiteral("Date Presets:"), tbTransSmryToppanel),
                                   "tbTransSmryDatePresets");
    tbTransSmryCoDatePresets = named(new QComboBox(tbTransSmryToppanel), "tbTransSmryCoDatePresets");
    // The item index is what DatePresetPeriod receives and what is saved as TransSmryDatePre, so
    // reordering these items changes what saved values mean.
    tbTransSmryCoDatePresets->addItems({QStringLiteral("Today"), QStringLiteral("Yesterday"),
                                        QStringLiteral("Last Week"), QStringLiteral("Last Month"),
                                        QStringLiteral("Last Year")});
    tbTransSmryLblFromDate = named(new QLabel(QStringLiteral("From:"), tbTransSmryToppanel), "tbTransSmryLblFromDate");
    tbTransSmryFromDate = makeDateEdit(QStringLiteral("tbTransSmryFromDate"), tbTransSmryToppanel);
    tbTransSmryLbToDate = named(new QLabel(QStringLiteral("To:"), tbTransSmryToppanel), "tbTransSmryLbToDate");
    tbTransSmryToDate = makeDateEdit(QStringLiteral("tbTransSmryToDate"), tbTransSmryToppanel);

    auto *titles = new QVBoxLayout;
    titles->addWidget(tbTransSmryLblHeader);
    titles->addWidget(tbTransSmryLblDesc);
    titles->addStretch();
    auto *filters = new QGridLayout;
    // Row 0 holds the account and the two filter buttons, each button spanning two columns; row 1
    // holds the preset and the From/To range.
    filters->addWidget(tbTransSmryLblAcc, 0, 0, Qt::AlignRight);
    filters->addWidget(tbTransSmryCoAcc, 0, 1);
    filters->addWidget(tbTransSmryBtnCat, 0, 2, 1, 2);
    filters->addWidget(tbTransSmryBtnCatTypes, 0, 4, 1, 2);
    filters->addWidget(tbTransSmryDatePresets, 1, 0, Qt::AlignRight);
    filters->addWidget(tbTransSmryCoDatePresets, 1, 1);
    filters->addWidget(tbTransSmryLblFromDate, 1, 2, Qt::AlignRight);
    filters->addWidget(tbTransSmryFromDate, 1, 3);
    filters->addWidget(tbTransSmryLbToDate, 1, 4, Qt::AlignRight);
    filters->addWidget(tbTransSmryToDate, 1, 5);
    auto *top = new QHBoxLayout(tbTransSmryToppanel);
    top->setContentsMargins(8, 6, 8, 6);
    top->addLayout(titles);
    top->addStretch();
    top->addLayout(filters);

    // The grid.
    tbTransSmryGrid = named(new QTableView(this), "tbTransSmryGrid");
    // Each column is given as header title, field name and kind. The order must match the Column
    // enum, since journalIdAt and focusedSourceRow index the proxy by those positions.
    tbTransSmryGridDBTableView = new WidgetsGridModel(
        {
            {QStringLiteral("Journal ID"), QStringLiteral("JOURNAL_ID"), WidgetsColumnKind::Number},
            {QStringLiteral("Invoice No."), QStringLiteral("INVOICE_NO"), WidgetsColumnKind::Text},
            {QStringLiteral("Participated Account"), QStringLiteral("ACC_NAME"), WidgetsColumnKind::Text},
            {QString(), QStringLiteral("ICON"), WidgetsColumnKind::Icon},
            {QStringLiteral("Category"), QStringLiteral("CATEGORY_TEXT"), WidgetsColumnKind::Text},
            {QStringLiteral("Amount"), QStringLiteral("AMOUNT"), WidgetsColumnKind::Currency},
            {QStringLiteral("Date"), QStringLiteral("JOURNAL_DATE"), WidgetsColumnKind::Date},
            {QStringLiteral("CATEGORY_ID"), QStringLiteral("CATEGORY_ID"), WidgetsColumnKind::Hidden},
            {QStringLiteral("Username"), QStringLiteral("USERNAME"), WidgetsColumnKind::Text},
            {QStringLiteral("Reconciled"), QStringLiteral("RECONCILED_ON"), WidgetsColumnKind::Date},
        },
        this);
    tbTransSmryGridDBTableView->setObjectName(QStringLiteral("tbTransSmryGridDBTableView"));
    m_proxy = new WidgetsSortFilterProxy({ColUser}, {}, this);
    WidgetsSetUpGrid(tbTransSmryGrid, tbTransSmryGridDBTableView, m_proxy);
    GridColumns::Attach(tbTransSmryGrid, ColUser, {ColInvoice, ColAccount, ColCategory, ColUser});

    // The selected entry's commands.
    tbTransSmrySelPanel = named(new QWidget(this), "tbTransSmrySelPanel");
    tbTransSmrySelPanel->setFixedWidth(160);
    tbTransSmryLblSelTrans = named(new QLabel(QStringLiteral("Selected Transaction:"), tbTransSmrySelPanel),
                                   "tbTransSmryLblSelTrans");
    QFont bold = tbTransSmryLblSelTrans->font();
    bold.setBold(true);
    tbTransSmryLblSelTrans->setFont(bold);
    tbTransSmryBtnUndo = named(new QPushButton(QStringLiteral("Undone"), tbTransSmrySelPanel), "tbTransSmryBtnUndo");
    tbTransSmryEdTransAmount = named(new QLineEdit(QStringLiteral("0.00"), tbTransSmrySelPanel),
                                     "tbTransSmryEdTransAmount");
    tbTransSmryEdTransAmount->setPlaceholderText(QStringLiteral("New Amount"));
    tbTransSmryEdTransAmount->setAlignment(Qt::AlignRight);
    // Two decimals in standard notation; the validator is a child of the line edit and is deleted
    // with it.
    auto *amountValidator = new QDoubleValidator(tbTransSmryEdTransAmount);
    amountValidator->setDecimals(2);
    amountValidator->setNotation(QDoubleValidator::StandardNotation);
    tbTransSmryEdTransAmount->setValidator(amountValidator);
    tbTransSmryBtnChAmt = named(new QPushButton(QStringLiteral("Change Amount"), tbTransSmrySelPanel),
                                "tbTransSmryBtnChAmt");
    tbTransSmryBtnChCat = named(new QPushButton(QStringLiteral("Change Category"), tbTransSmrySelPanel),
                                "tbTransSmryBtnChCat");
    tbTransSmryTransDate = makeDateEdit(QStringLiteral("tbTransSmryTransDate"), tbTransSmrySelPanel);
    tbTransSmryBtnChDate = named(new QPushButton(QStringLiteral("Change Date"), tbTransSmrySelPanel),
                                 "tbTransSmryBtnChDate");
    auto *side = new QVBoxLayout(tbTransSmrySelPanel);
    side->setContentsMargins(6, 0, 0, 0);
    side->addWidget(tbTransSmryLblSelTrans);
    side->addSpacing(6);
    side->addWidget(tbTransSmryBtnUndo);
    side->addSpacing(12);
    side->addWidget(tbTransSmryEdTransAmount);
    side->addWidget(tbTransSmryBtnChAmt);
    side->addSpacing(12);
    side->addWidget(tbTransSmryBtnChCat);
    side->addSpacing(12);
    side->addWidget(tbTransSmryTransDate);
    side->addWidget(tbTransSmryBtnChDate);
    side->addStretch();

    // Bottom bar: the account line and paging.
    tbTransSmryBottompanel = named(new QWidget(this), "tbTransSmryBottompanel");
    tbTransSmryLblAccDetails = named(new QLabel(QStringLiteral("Please Select a Transaction"), tbTransSmryBottompanel),
                                     "tbTransSmryLblAccDetails");
    tbTransSmryLblRows = named(new QLabel(QStringLiteral("Visible Row Count:"), tbTransSmryBottompanel),
                               "tbTransSmryLblRows");
    tbTransSmrySpRowCount = named(new QSpinBox(tbTransSmryBottompanel), "tbTransSmrySpRowCount");
    // Pages hold 1 to 1000 rows. The default 25 is also the fallback loadFilters reads.
    tbTransSmrySpRowCount->setRange(1, 1000);
    tbTransSmrySpRowCount->setValue(25);
    tbTransSmryLblOlder = WidgetsLinkButton(QStringLiteral("<Older"), QStringLiteral("tbTransSmryLblOlder"),
                                            tbTransSmryBottompanel);
    tbTransSmryLblNewer = WidgetsLinkButton(QStringLiteral("Newer>"), QStringLiteral("tbTransSmryLblNewer"),
                                            tbTransSmryBottompanel);
    auto *bottom = new QHBoxLayout(tbTransSmryBottompanel);
    bottom->setContentsMargins(8, 2, 8, 2);
    // The account against its bank, under the account line, once it has a statement.
    tbTransSmryLblReconciled = named(new QLabel(tbTransSmryBottompanel), "tbTransSmryLblReconciled");
    // Stays hidden until loadPage finds a bank balance for the account.
    tbTransSmryLblReconciled->hide();
    auto *accountLines = new QVBoxLayout;
    accountLines->setSpacing(0);
    accountLines->addWidget(tbTransSmryLblAccDetails);
    accountLines->addWidget(tbTransSmryLblReconciled);
    bottom->addLayout(accountLines, 1);
    bottom->addWidget(tbTransSmryLblRows);
    bottom->addWidget(tbTransSmrySpRowCount);
    bottom->addSpacing(12);
    bottom->addWidget(tbTransSmryLblOlder);
    bottom->addWidget(tbTransSmryLblNewer);
    bottom->addSpacing(12);
    // Every entry of the filters, not only the page shown.
    bottom->addWidget(AddGridExport(tbTransSmryGrid, QStringLiteral("Transactions Summary"), [this] {
        // A separate model with the same columns is filled by readEntries with the largest int as
        // row count and no skip, so every matching entry is read in one query, newest first.
        auto *all = new WidgetsGridModel(tbTransSmryGridDBTableView->columns());
        all->setRows(readEntries(std::numeric_limits<int>::max(), 0));
        // Wrapped by the same proxy as the grid, so the export gets the grid's sort and filter;
        // the result is handed over in a unique_ptr.
        return std::unique_ptr<QAbstractItemModel>(m_proxy->over(all));
    }));

    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(8, 0, 8, 0);
    middle->addWidget(tbTransSmryGrid, 1);
    middle->addWidget(tbTransSmrySelPanel);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);
    outer->addWidget(tbTransSmryToppanel);
    tbTransSmryFilterBar = new TransSmryFilterBar(tbTransSmryBtnCat, tbTransSmryBtnCatTypes, this);
    outer->addWidget(tbTransSmryFilterBar);
    outer->addLayout(middle, 1);
    outer->addWidget(tbTransSmryBottompanel);

    // Page 1 holds the newest entries, so at the start there is nothing newer.
    tbTransSmryLblNewer->setEnabled(false);

    // Every handler below that reloads first checks TransSmryGridLoading, so filling widgets in
    // loadFilters sends no reloads.
    connect(tbTransSmryLblOlder, &QPushButton::clicked, this, &TframeTransSmry::tbTransSmryLblOlderClick);
    connect(tbTransSmryLblNewer, &QPushButton::clicked, this, &TframeTransSmry::tbTransSmryLblNewerClick);
    connect(tbTransSmrySpRowCount, &QSpinBox::valueChanged, this, &TframeTransSmry::tbTransSmrySpRowCountChange);
    connect(tbTransSmryCoAcc, &QComboBox::currentIndexChanged, this, &TframeTransSmry::tbTransSmryCoAccChange);
    connect(tbTransSmryCoDatePresets, &QComboBox::currentIndexChanged, this,
            &TframeTransSmry::tbTransSmryCoDatePresetsChange);
    connect(tbTransSmryFromDate, &QDateEdit::dateChanged, this, &TframeTransSmry::tbTransSmryFromDateChange);
    connect(tbTransSmryToDate, &QDateEdit::dateChanged, this, &TframeTransSmry::tbTransSmryToDateChange);
    connect(tbTransSmryBtnCat, &QPushButton::clicked, this, &TframeTransSmry::tbTransSmryBtnCatClick);
    connect(tbTransSmryBtnCatTypes, &QPushButton::clicked, this, &TframeTransSmry::tbTransSmryBtnCatTypesClick);
    connect(tbTransSmryFilterBar, &TransSmryFilterBar::showAllClicked, this,
            &TframeTransSmry::tbTransSmryBtnShowAllClick);
    connect(tbTransSmryGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TframeTransSmry::tbTransSmryGridDBTableViewFocusedRecordChanged);
    connect(tbTransSmryBtnChAmt, &QPushButton::clicked, this, &TframeTransSmry::tbTransSmryBtnChAmtClick);
    connect(tbTransSmryBtnChCat, &QPushButton::clicked, this, &TframeTransSmry::tbTransSmryBtnChCatClick);
    connect(tbTransSmryBtnChDate, &QPushButton::clicked, this, &TframeTransSmry::tbTransSmryBtnChDateClick);
    connect(tbTransSmryBtnUndo, &QPushButton::clicked, this, &TframeTransSmry::tbTransSmryBtnUndoClick);

    // Run once with the grid empty, so the commands start disabled and the amount box reads 0.00.
    tbTransSmryGridDBTableViewFocusedRecordChanged();
}

TframeTransSmry::~TframeTransSmry() = default;

void TframeTransSmry::OnFrameShow()
{
    // The reload argument keeps the selected entry when the shown page is read again.
    load(true);
}

void TframeTransSmry::OnAccountingDataChanged()
{
    // The pages move with the books: their starts are found again.
    m_pageStarts.clear();
    // Balances only need refreshing once the account list exists; otherwise load reads the list,
    // balances included, through loadFilters.
    if (TransSmryFiltersLoaded)
        GuardDb([this] { readBalances(); });
    load(true);
}

void TframeTransSmry::readBalances()
{
    // Updates balance and flags in place for accounts already listed, matched by ACC_ID. An
    // account new to the table is not added, and the combo box is not touched.
    auto q = AppData->CreateQuery();
    q->setSql(QStringLiteral("select ACC_ID, ACC_BALANCE, FLAGS from ACCOUNTS where FLAGS in (0, 1)"));
    q->open();
    for (q->first(); !q->eof(); q->next()) {
        const int id = q->value(QStringLiteral("ACC_ID")).toInt();
        for (TAccountDetails &details : AccountDetails) {
            if (details.AccID == id) {
                details.Balance = q->value(QStringLiteral("ACC_BALANCE")).toDouble();
                details.Flags = q->value(QStringLiteral("FLAGS")).toInt();
            }
        }
    }
}

void TframeTransSmry::setDatesFromPreset(int index)
{
    // DatePresetPeriod returning false means no preset, as for index -1. The dates saved by hand
    // are then used, falling back to yesterday through tomorrow when nothing is saved.
    QDate from;
    QDate to;
    if (!DatePresetPeriod(index, from, to)) {
        // No preset: the dates last chosen by hand.
        const QDate today = QDate::currentDate();
        from = SettingsFile->readDate(kSection, QStringLiteral("TransSmryFromDate"), today.addDays(-1));
        to = SettingsFile->readDate(kSection, QStringLiteral("TransSmryToDate"), today.addDays(1));
    }
    // Both setDate calls emit dateChanged. Each caller sets TransSmryGridLoading first, so
    // dateSetByHand returns at once and the preset is not cleared.
    tbTransSmryFromDate->setDate(from);
    tbTransSmryToDate->setDate(to);
}

void TframeTransSmry::loadFilters()
{
    // Paging restarts at page 1 with no known page starts.
    TransSmrycurrVisibelBlock = 1;
    m_pageStarts.clear();
    tbTransSmryLblNewer->setEnabled(false);
    tbTransSmryLblOlder->setEnabled(true);

    // The combo box and AccountDetails are cleared and filled together, so combo index i always
    // names AccountDetails[i]. Every index check in this file relies on that.
    tbTransSmryCoAcc->clear();
    AccountDetails.clear();
    auto q = AppData->CreateQuery();
    q->setSql(QStringLiteral("select ACC_ID, ACC_NAME, ACC_BALANCE, FLAGS from ACCOUNTS where FLAGS in (0, 1)"));
    q->open();
    for (q->first(); !q->eof(); q->next()) {
        TAccountDetails details(q->value(QStringLiteral("ACC_ID")).toInt());
        details.AccName = q->text(QStringLiteral("ACC_NAME"));
        details.Balance = q->value(QStringLiteral("ACC_BALANCE")).toDouble();
        details.Flags = q->value(QStringLiteral("FLAGS")).toInt();
        AccountDetails << details;
        tbTransSmryCoAcc->addItem(details.AccName, details.AccID);
    }
    const int wanted = SettingsFile->readInteger(kSection, QStringLiteral("TransSmrySelAcc"), 0);
    // Defaults to the first account, or -1 when there are none; the saved account id wins when it
    // is still listed.
    int index = tbTransSmryCoAcc->count() > 0 ? 0 : -1;
    for (int i = 0; i < AccountDetails.size(); ++i)
        if (AccountDetails[i].AccID == wanted)
            index = i;
    tbTransSmryCoAcc->setCurrentIndex(index);

    // The valueChanged this fires is ignored, since load holds TransSmryGridLoading while
    // loadFilters runs.
    tbTransSmrySpRowCount->setValue(SettingsFile->readInteger(kSection, QStringLiteral("TransSmryRowCount"), 25));

    TransSmrySelCatList = textsOf(SettingsFile->readIdList(kSection, QStringLiteral("TransSmrySelectedCat")));
    TransSmrySelCatTypeList = textsOf(SettingsFile->readIdList(kSection, QStringLiteral("TransSmrySelectedCatTypes")));

    const int preset = SettingsFile->readInteger(kSection, QStringLiteral("TransSmryDatePre"), 0);
    // A saved value out of range, such as the -1 written by dateSetByHand, leaves no preset, and
    // setDatesFromPreset then uses the dates saved by hand.
    tbTransSmryCoDatePresets->setCurrentIndex(preset >= 0 && preset < tbTransSmryCoDatePresets->count() ? preset : -1);
    setDatesFromPreset(tbTransSmryCoDatePresets->currentIndex());

    tbTransSmryFilterBar->readAll();
    // Set last, so if any query above throws, the flag stays false and the next load reads the
    // filters again.
    TransSmryFiltersLoaded = true;
}

void TframeTransSmry::LoadTransSmryGrid()
{
    // A load the user asks for starts at the first row unless loadPage finds it is the page
    // already shown.
    load(false);
}

void TframeTransSmry::load(bool reload)
{
    // The loading flag is cleared on an exception before it is rethrown, so the handlers are not
    // left blocked. showFilter and loadPage run with the flag clear.
    GuardDb([this, reload] {
        TransSmryGridLoading = true;
        try {
            if (!TransSmryFiltersLoaded)
                loadFilters();
        } catch (...) {
            TransSmryGridLoading = false;
            throw;
        }
        TransSmryGridLoading = false;
        tbTransSmryFilterBar->showFilter(TransSmrySelCatList, TransSmrySelCatTypeList);
        loadPage(reload);
    });
}

// %1 is the category condition for categoryCount ids named with prefix C, and readPage binds them
// with BindIdList under the same prefix. Each inner row pairs the account's posting with one other
// posting of the entry. An entry with two other postings therefore yields two rows with the same
// JOURNAL_ID, which readPage counts when it sets the next page's start. The outer order puts the
// lowest JOURNAL_ID first.
QString TframeTransSmry::PageQuerySql(int categoryCount)
{
    // The account's postings lead, walked newest first along
    // IX_POSTINGS_ACC_JOURNAL from :HighId down to :LowId until a page is
    // full: the bounds of the period's entries (back-dated entries stay
    // inside them), or of the page before. Each posting's entry is read and
    // tested before its other postings are, and the category, its type and
    // the other account are read for the page's rows only. The plan is
    // spelled out because, without index statistics, the engine prefers the
    // id range on FK_POSTINGS_JOURNAL and sorts every posting in it. The
    // outer select shows the page oldest first.
    return QStringLiteral(
               "select PG.AMOUNT, PG.JOURNAL_ID, CT.ICON, trim(C.CATEGORY_TEXT) as CATEGORY_TEXT, PG.CATEGORY_ID, "
               "PG.USERNAME, PG.INVOICE_NO, PG.JOURNAL_DATE, trim(OA.ACC_NAME) as ACC_NAME from ("
               "select first :RowCount skip :SkipCount A.AMOUNT, A.JOURNAL_ID, J.CATEGORY_ID, "
               "trim(J.USERNAME) as USERNAME, trim(J.INVOICE_NO) as INVOICE_NO, J.JOURNAL_DATE, "
               "O.ACC_ID as OTHER_ACC_ID, O.POSTING_ID as OTHER_POSTING_ID "
               "from POSTINGS A "
               "join JOURNAL J on J.JOURNAL_ID = A.JOURNAL_ID "
               "join POSTINGS O on O.JOURNAL_ID = A.JOURNAL_ID and O.ACC_ID <> A.ACC_ID "
               "where A.ACC_ID = :AccID and A.JOURNAL_ID between :LowId and :HighId "
               "and J.JOURNAL_DATE between :FromDate and :ToDate and %1 "
               "plan join (A order IX_POSTINGS_ACC_JOURNAL index (IX_POSTINGS_ACC_JOURNAL), J index (PK_JOURNAL), "
               "O index (FK_POSTINGS_JOURNAL)) "
               "order by A.ACC_ID desc, A.JOURNAL_ID desc) PG "
               "left join CATEGORIES C on C.CATEGORY_ID = PG.CATEGORY_ID "
               "left join CATEGORY_TYPES CT on CT.CATEGORY_TYPE_ID = C.CATEGORY_TYPE_ID "
               "left join ACCOUNTS OA on OA.ACC_ID = PG.OTHER_ACC_ID "
               "order by PG.JOURNAL_ID, PG.OTHER_POSTING_ID")
        .arg(IdListCondition(QStringLiteral("J.CATEGORY_ID"), QStringLiteral("C"), categoryCount));
}

bool TframeTransSmry::walkFilters(WalkFilters &filters) const
{
    // from, to and rowCount are filled even when the result is false, because loadPage compares
    // these filters with the ones last shown. accId and categories are only set past the early
    // return.
    const int accIndex = tbTransSmryCoAcc->currentIndex();
    const QList<int> categories = idsOf(TransSmrySelCatList);
    const QList<int> typeList = idsOf(TransSmrySelCatTypeList);
    const QSet<int> types(typeList.cbegin(), typeList.cend());
    filters.from = tbTransSmryFromDate->date();
    filters.to = tbTransSmryToDate->date();
    filters.rowCount = tbTransSmrySpRowCount->value();
    // From after To matches nothing; that is known without walking the account's postings.
    if (accIndex < 0 || accIndex >= AccountDetails.size() || categories.isEmpty() || types.isEmpty()
        || filters.from > filters.to)
        return false;
    filters.accId = AccountDetails[accIndex].AccID;

    // An entry shows when its category is chosen and that category's type
    // is chosen too: the categories that pass both are found here, from the
    // few rows of CATEGORIES, and the walk tests the entry's category alone.
    auto q = AppData->CreateQuery();
    q->setSql(QStringLiteral("select CATEGORY_ID, CATEGORY_TYPE_ID from CATEGORIES"));
    q->open();
    QSet<int> typed;
    for (q->first(); !q->eof(); q->next()) {
        // A category with no type never passes, whatever types are chosen.
        const QVariant type = q->value(QStringLiteral("CATEGORY_TYPE_ID"));
        if (!type.isNull() && types.contains(type.toInt()))
            typed.insert(q->value(QStringLiteral("CATEGORY_ID")).toInt());
    }
    filters.categories.clear();
    // Keeps the chosen order and drops duplicates: chosen {4, 2, 4} with typed {2, 4} gives {4,
    // 2}.
    for (int id : categories)
        if (typed.contains(id) && !filters.categories.contains(id))
            filters.categories << id;
    // False when no chosen category has a chosen type, for example category 5 of type 9 when type
    // 9 is not chosen.
    return !filters.categories.isEmpty();
}

RowSet TframeTransSmry::readPage(const WalkFilters &filters, const PageStart *start, qint64 skip, int rowCount,
                                 PageStart *next) const
{
    // First reads the lowest and highest entry ids of the period. A null bound means the period
    // has no entries, and the page query is not run.
    auto q = AppData->CreateQuery();
    // The short variant is chosen when the period spans at most ShortPeriodDays days; From equal
    // to To counts as 0 days.
    q->setSql(PeriodEntryBoundsSql(filters.from.daysTo(filters.to) <= ShortPeriodDays));
    q->bind(QStringLiteral("FromDate"), filters.from);
    q->bind(QStringLiteral("ToDate"), filters.to);
    q->open();
    const QVariant low = q->value(QStringLiteral("LOW_ID"));
    const QVariant high = q->value(QStringLiteral("HIGH_ID"));
    if (low.isNull() || high.isNull())
        return {};

    q->setSql(PageQuerySql(static_cast<int>(filters.categories.size())));
    q->bind(QStringLiteral("AccID"), filters.accId);
    q->bind(QStringLiteral("RowCount"), rowCount);
    // The known start's skip passes over the rows of its entry already shown on the page before,
    // and skip passes over whole pages beyond it.
    q->bind(QStringLiteral("SkipCount"), (start ? start->skip : 0) + skip);
    q->bind(QStringLiteral("LowId"), low.toInt());
    // The walk resumes at the entry where the known page starts, never above the period's highest
    // id.
    q->bind(QStringLiteral("HighId"), start ? std::min(high.toInt(), start->journalId) : high.toInt());
    BindIdList(*q, QStringLiteral("C"), filters.categories);
    q->bind(QStringLiteral("FromDate"), filters.from);
    q->bind(QStringLiteral("ToDate"), filters.to);
    q->open();
    RowSet rows = q->takeRows();
    // Adds a column only, so the row count checked below is unchanged.
    addReconciled(rows, filters.accId);

    // The next page starts after the oldest entry's rows on this one, which
    // may be the first of its rows only.
    if (next && rowCount > 0 && rows.rows.size() >= rowCount) {
        const int journal = rows.columnIndex(QStringLiteral("JOURNAL_ID"));
        const int oldest = rows.rows.first()[journal].toInt();
        qint64 shown = 0;
        for (const auto &row : std::as_const(rows.rows))
            shown += row[journal].toInt() == oldest ? 1 : 0;
        next->journalId = oldest;
        next->skip = shown + (start && start->journalId == oldest ? start->skip + skip : 0);
    }
    return rows;
}

RowSet TframeTransSmry::readEntries(int rowCount, qint64 skip) const
{
    // No page start and no next, so this reads from the newest entry; the export uses it to read
    // every row.
    WalkFilters filters;
    if (!walkFilters(filters))
        return {};
    return readPage(filters, nullptr, skip, rowCount, nullptr);
}

void TframeTransSmry::loadPage(bool reload)
{
    // Without an account or with an empty selection list, the grid is emptied and m_shownPage is
    // set to 0, so the next read is not taken as a reload. An inverted date range is left to
    // walkFilters.
    const QList<int> categories = idsOf(TransSmrySelCatList);
    const QList<int> types = idsOf(TransSmrySelCatTypeList);
    const int accIndex = tbTransSmryCoAcc->currentIndex();
    if (accIndex < 0 || accIndex >= AccountDetails.size() || categories.isEmpty() || types.isEmpty()) {
        m_shownPage = 0;
        tbTransSmryGridDBTableView->clear();
        tbTransSmryGridDBTableViewFocusedRecordChanged();
        tbTransSmryLblAccDetails->clear();
        tbTransSmryLblReconciled->clear();
        tbTransSmryLblReconciled->hide();
        return;
    }

    const TAccountDetails &account = AccountDetails[accIndex];
    QString line = QStringLiteral(
        "Account name: [AccName]    Account Balance: [AccBal]    Account Status: [AccStatus]");
    // The placeholders are matched case-insensitively.
    line.replace(QStringLiteral("[AccName]"), account.AccName, Qt::CaseInsensitive);
    // With its sign: an overdrawn account reads as one.
    line.replace(QStringLiteral("[AccBal]"), WidgetsFormatCurrency(account.Balance), Qt::CaseInsensitive);
    // Flags 0 reads Active and any other value reads Deactivated; only 0 and 1 are loaded.
    line.replace(QStringLiteral("[AccStatus]"),
                 account.Flags == 0 ? QStringLiteral("Active") : QStringLiteral("Deactivated"), Qt::CaseInsensitive);
    tbTransSmryLblAccDetails->setText(line);
    const TReconciliation reconciled = StatementStore::ReadReconciliation(AppData->SQLConnection, account.AccID);
    // The reconciliation line has text only when the account has a bank balance, and it is hidden
    // otherwise.
    tbTransSmryLblReconciled->setText(
        reconciled.BankBalance
            ? QStringLiteral("Reconciled: %1    Bank: %2 on %3    Difference: %4")
                  .arg(FormatMoney(reconciled.ReconciledBalance), FormatMoney(*reconciled.BankBalance),
                       FormatDate(reconciled.StatementDate), FormatMoney(*reconciled.difference()))
            : QString());
    tbTransSmryLblReconciled->setVisible(reconciled.BankBalance.has_value());

    const int rowCount = tbTransSmrySpRowCount->value();
    const int page = TransSmrycurrVisibelBlock;
    RowSet rows;
    WalkFilters filters;
    const bool walked = walkFilters(filters);
    // The page on screen read again keeps its selected entry, whatever
    // asked for it; a page the user opens starts at its first row.
    reload = m_shownPage != 0 && (reload || (walked && m_shownPage == page && m_shownFilters == filters));
    // The place is taken by journal id before the model is replaced, so it can be found again
    // among the new rows.
    const TGridPlace place = GridPlaceOf(tbTransSmryGrid, [this](int row) { return journalIdAt(row); });
    // What the user typed for the selected entry stays when the entry still reads the same.
    const QString typedAmount = tbTransSmryEdTransAmount->text();
    const QDate chosenDate = tbTransSmryTransDate->date();
    // Captured before the rows change, so the entry can be compared after they are read again.
    const std::optional<ChosenEntry> before = selectedEntry();
    if (walked) {
        // Cached page starts hold only for the filters they were found with, so a change of
        // account, dates, categories or row count drops them.
        if (!(filters == m_walkFilters)) {
            m_walkFilters = filters;
            m_pageStarts.clear();
        }
        // From the nearest page at or before this one whose start is known.
        int known = 0;
        for (auto it = m_pageStarts.cbegin(); it != m_pageStarts.cend(); ++it)
            if (it.key() <= page && it.key() > known)
                known = it.key();
        const PageStart start = known ? m_pageStarts.value(known) : PageStart{};
        // Pages to skip past the known start. With 25 rows, page 4 and known 2 gives 50; with none
        // known, it skips pages 1 to 3, 75 rows from the newest.
        const qint64 skip = static_cast<qint64>(page - std::max(known, 1)) * rowCount;
        PageStart next;
        rows = readPage(filters, known ? &start : nullptr, skip, rowCount, &next);
        // The asked page's own start is cached, so going back to it later needs no skip.
        if (known && known != page)
            m_pageStarts.insert(page, {start.journalId, start.skip + skip});
        // A full page has given the start of the page after it.
        if (rows.rows.size() >= rowCount)
            m_pageStarts.insert(page + 1, next);
    }
    const int returned = static_cast<int>(rows.rows.size());
    tbTransSmryGridDBTableView->setRows(std::move(rows));
    // Recorded for the next call's reload test; m_shownPage is 0 when the walk found that nothing
    // can match.
    m_shownFilters = filters;
    m_shownPage = walked ? page : 0;

    tbTransSmryLblOlder->setEnabled(returned >= rowCount);
    // Restores the place by journal id on a reload, and otherwise selects the first row.
    if (reload)
        GridRestorePlace(tbTransSmryGrid, place, [this](int row) { return journalIdAt(row); });
    else
        GridChooseFirst(tbTransSmryGrid);
    // This overwrites the amount and date boxes from the selected row, which is why the typed
    // values were saved above.
    tbTransSmryGridDBTableViewFocusedRecordChanged();
    // What the user typed is put back only when the same entry is still selected and its date and
    // absolute amount read as before.
    if (reload && before && tbTransSmrySelectedJID == before->JournalID) {
        const std::optional<ChosenEntry> after = selectedEntry();
        if (after && after->Seen.Date == before->Seen.Date && after->Seen.Amount == before->Seen.Amount) {
            tbTransSmryEdTransAmount->setText(typedAmount);
            tbTransSmryTransDate->setDate(chosenDate);
        }
    }
}

QVariant TframeTransSmry::journalIdAt(int row) const
{
    // The raw journal id at a proxy row, so the place is matched by id and not by formatted text.
    return m_proxy->index(row, ColJournalId).data(WidgetsRawValueRole);
}

int TframeTransSmry::focusedSourceRow() const
{
    // The model is read by source row, so the view's row is mapped through the proxy; -1 means no
    // row is selected.
    const int row = GridChosenRow(tbTransSmryGrid);
    if (row < 0)
        return -1;
    return m_proxy->mapToSource(m_proxy->index(row, ColJournalId)).row();
}

void TframeTransSmry::tbTransSmryGridDBTableViewFocusedRecordChanged()
{
    // The id is cleared first, so with no row selectedEntry sees no selection. The six command
    // controls are enabled or disabled together.
    tbTransSmrySelectedJID = -1;
    const int row = focusedSourceRow();
    const bool focused = row >= 0;
    for (QWidget *w : {static_cast<QWidget *>(tbTransSmryBtnUndo), static_cast<QWidget *>(tbTransSmryEdTransAmount),
                       static_cast<QWidget *>(tbTransSmryBtnChAmt), static_cast<QWidget *>(tbTransSmryBtnChCat),
                       static_cast<QWidget *>(tbTransSmryTransDate), static_cast<QWidget *>(tbTransSmryBtnChDate)})
        w->setEnabled(focused);
    if (!focused) {
        tbTransSmryEdTransAmount->setText(QStringLiteral("0.00"));
        return;
    }
    const WidgetsGridModel *m = tbTransSmryGridDBTableView;
    // No group separators: the box is edited as typed digits.
    QLocale plain;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    // The sign is kept in the box: an amount of -1234.5 reads -1234.50 where the decimal point is
    // '.'. Change Amount then takes the absolute value.
    tbTransSmryEdTransAmount->setText(plain.toString(m->value(row, QStringLiteral("AMOUNT")).toDouble(), 'f', 2));
    tbTransSmrySelectedJID = m->value(row, QStringLiteral("JOURNAL_ID")).toInt();
    // The selected id and category are kept in members for the commands; the date box takes the
    // entry's date.
    tbTransSmrySelectedCat = m->value(row, QStringLiteral("CATEGORY_ID")).toInt();
    tbTransSmryTransDate->setDate(m->value(row, QStringLiteral("JOURNAL_DATE")).toDate());
}

// ------------------------------------------------------------------ paging

void TframeTransSmry::tbTransSmryLblOlderClick()
{
    // The page counter is moved with WidgetsPageOn, and LoadTransSmryGrid reads the page it then
    // names, selecting its first row.
    WidgetsPageOn(TransSmrycurrVisibelBlock, tbTransSmryLblNewer);
    LoadTransSmryGrid();
}

void TframeTransSmry::tbTransSmryLblNewerClick()
{
    // Reloads only when WidgetsPageBack reports that the page changed.
    if (WidgetsPageBack(TransSmrycurrVisibelBlock, 1, tbTransSmryLblNewer, tbTransSmryLblOlder))
        LoadTransSmryGrid();
}

void TframeTransSmry::tbTransSmrySpRowCountChange()
{
    if (TransSmryGridLoading)
        return;
    // Saved, and paging goes back to page 1 because every page start depends on the row count.
    SettingsFile->writeInteger(kSection, QStringLiteral("TransSmryRowCount"), tbTransSmrySpRowCount->value());
    TransSmrycurrVisibelBlock = 1;
    tbTransSmryLblNewer->setEnabled(false);
    tbTransSmryLblOlder->setEnabled(true);
    LoadTransSmryGrid();
}

// ----------------------------------------------------------------- filters

void TframeTransSmry::tbTransSmryCoAccChange()
{
    if (TransSmryGridLoading)
        return;
    // Reloads before saving the account id; changes made while loadFilters fills the combo box
    // return above.
    LoadTransSmryGrid();
    const int index = tbTransSmryCoAcc->currentIndex();
    if (index >= 0 && index < AccountDetails.size())
        SettingsFile->writeInteger(kSection, QStringLiteral("TransSmrySelAcc"), AccountDetails[index].AccID);
}

void TframeTransSmry::tbTransSmryCoDatePresetsChange()
{
    if (TransSmryGridLoading)
        return;
    const int index = tbTransSmryCoDatePresets->currentIndex();
    // Index -1 is set by dateSetByHand, which already reloads, so it is ignored here.
    if (index < 0)
        return;
    // Held across setDatesFromPreset, so the two dateChanged signals neither reload twice nor
    // clear the preset just chosen.
    TransSmryGridLoading = true;
    setDatesFromPreset(index);
    SettingsFile->writeInteger(kSection, QStringLiteral("TransSmryDatePre"), index);
    TransSmryGridLoading = false;
    LoadTransSmryGrid();
}

void TframeTransSmry::tbTransSmryFromDateChange()
{
    dateSetByHand(QStringLiteral("TransSmryFromDate"), tbTransSmryFromDate->date());
}

void TframeTransSmry::tbTransSmryToDateChange()
{
    dateSetByHand(QStringLiteral("TransSmryToDate"), tbTransSmryToDate->date());
}

void TframeTransSmry::dateSetByHand(const QString &key, const QDate &date)
{
    if (TransSmryGridLoading)
        return;
    TransSmryGridLoading = true;
    // Clearing the preset emits currentIndexChanged, which returns on the flag. Saving -1 makes
    // the next loadFilters use the dates saved by hand.
    tbTransSmryCoDatePresets->setCurrentIndex(-1);
    SettingsFile->writeInteger(kSection, QStringLiteral("TransSmryDatePre"), -1);
    SettingsFile->writeDate(kSection, key, date);
    TransSmryGridLoading = false;
    LoadTransSmryGrid();
}

void TframeTransSmry::tbTransSmryBtnCatClick()
{
    chooseFilter(TransSmrySelCatList, RunCategorySelector, QStringLiteral("TransSmrySelectedCat"));
}

void TframeTransSmry::tbTransSmryBtnCatTypesClick()
{
    chooseFilter(TransSmrySelCatTypeList, RunCategoryTypeSelector, QStringLiteral("TransSmrySelectedCatTypes"));
}

void TframeTransSmry::tbTransSmryBtnShowAllClick()
{
    if (TransSmryGridLoading)
        return;
    // Reads the filter bar's full lists again, then selects and saves every category and every
    // type.
    GuardDb([this] { tbTransSmryFilterBar->readAll(); });
    TransSmrySelCatList = textsOf(tbTransSmryFilterBar->allCategories());
    TransSmrySelCatTypeList = textsOf(tbTransSmryFilterBar->allCategoryTypes());
    SettingsFile->writeIdList(kSection, QStringLiteral("TransSmrySelectedCat"), tbTransSmryFilterBar->allCategories());
    SettingsFile->writeIdList(kSection, QStringLiteral("TransSmrySelectedCatTypes"),
                              tbTransSmryFilterBar->allCategoryTypes());
    LoadTransSmryGrid();
}

void TframeTransSmry::chooseFilter(QStringList &list, bool (*pick)(QStringList &, bool, bool), const QString &key)
{
    if (TransSmryGridLoading)
        return;
    // The selector edits a copy, so a cancelled selector leaves the list as it was. Entries that
    // are not ids are dropped when saving.
    QStringList chosen = list;
    if (!pick(chosen, true, true))
        return;
    list = chosen;
    SettingsFile->writeIdList(kSection, key, idsOf(chosen));
    LoadTransSmryGrid();
}

// ------------------------------------------------------------- corrections

std::optional<TframeTransSmry::ChosenEntry> TframeTransSmry::selectedEntry() const
{
    // No selection when there is no row or the id was cleared. Seen holds the date, category and
    // absolute amount as shown, and the corrections pass it to Accounting. Line shows the signed
    // amount.
    const int row = focusedSourceRow();
    if (row < 0 || tbTransSmrySelectedJID == -1)
        return std::nullopt;
    const WidgetsGridModel *m = tbTransSmryGridDBTableView;
    ChosenEntry entry;
    entry.JournalID = tbTransSmrySelectedJID;
    entry.Seen.Date = m->value(row, QStringLiteral("JOURNAL_DATE")).toDate();
    entry.Seen.CategoryID = m->value(row, QStringLiteral("CATEGORY_ID")).toInt();
    const double amount = m->value(row, QStringLiteral("AMOUNT")).toDouble();
    entry.Seen.Amount = std::fabs(amount);
    entry.Line = QStringLiteral("Transaction %1: %2, %3, %4")
                     .arg(entry.JournalID)
                     .arg(FormatDate(entry.Seen.Date), WidgetsFormatCurrency(amount),
                          m->value(row, QStringLiteral("ACC_NAME")).toString().trimmed());
    return entry;
}

std::optional<TframeTransSmry::ChosenEntry> TframeTransSmry::chosenEntry(const QString &noSelection) const
{
    std::optional<ChosenEntry> entry = selectedEntry();
    // The error message is shown here, so the callers only need to return.
    if (!entry)
        ShowError(noSelection);
    return entry;
}

bool TframeTransSmry::confirmFor(const QString &question, const ChosenEntry &entry)
{
    // The question, a blank line, then the entry's line.
    return AskYesNo(question + QStringLiteral("\r\n\r\n") + entry.Line);
}

// An entry agreed with the bank is changed only when the user says so again.
bool TframeTransSmry::reconciledChangeConfirmed(const ChosenEntry &entry)
{
    std::optional<QDate> on;
    // A failed lookup cancels the change. When the entry is not reconciled, no second question is
    // asked.
    if (!GuardDb([&] { on = StatementStore::ReconciledOn(AppData->SQLConnection, entry.JournalID); }))
        return false;
    return !on
        || AskYesNo(QStringLiteral("This transaction is reconciled with the bank statement of %1. Are you sure you "
                                   "want to change it?")
                        .arg(FormatDate(*on)));
}

// The engine tells the main window itself once the correction is stored.
void TframeTransSmry::correctionDone(bool ok, const QString &done)
{
    // On failure the accounting engine's last error is shown.
    if (ok)
        ShowInfo(done);
    else
        ShowEngineFailure(Accounting->LastAccountingError);
}

// Each command takes the entry and the values it acts with when it is
// clicked, before any question runs an event loop in which the books, and
// the selection with them, may change.

void TframeTransSmry::tbTransSmryBtnChAmtClick()
{
    const std::optional<ChosenEntry> entry = chosenEntry(
        QStringLiteral("Please select a Transaction to change the amount."));
    if (!entry)
        return;
    bool ok = false;
    const QString text = tbTransSmryEdTransAmount->text().trimmed();
    // Parsed with the default locale. Zero, text that does not parse, and infinite values are
    // rejected, and the sign is dropped, so -50.00 changes the amount to 50.
    const double typed = QLocale().toDouble(text, &ok);
    if (!ok || typed == 0 || !std::isfinite(typed)) {
        ShowError(QStringLiteral("Please enter the New amount."));
        return;
    }
    if (!confirmFor(QStringLiteral("Are you sure you want to Change this transaction?"), *entry)
        || !reconciledChangeConfirmed(*entry))
        return;
    correctionDone(Accounting->ChangeAmount(entry->JournalID, std::fabs(typed), entry->Seen),
                   QStringLiteral("Transaction Changed."));
}

void TframeTransSmry::tbTransSmryBtnChCatClick()
{
    const std::optional<ChosenEntry> entry = chosenEntry(
        QStringLiteral("Please select a Transaction to change the Category."));
    if (!entry)
        return;
    if (!confirmFor(QStringLiteral("Are you sure you want to Change the category of this transaction?"), *entry)
        || !reconciledChangeConfirmed(*entry))
        return;
    // The selector opens with the entry's current category chosen, and the first id chosen becomes
    // the new category.
    QStringList chosen{QString::number(entry->Seen.CategoryID)};
    if (!RunCategorySelector(chosen, false, true))
        return;
    const QList<int> ids = idsOf(chosen);
    if (ids.isEmpty())
        return;
    correctionDone(Accounting->ChangeCategory(entry->JournalID, ids.first(), entry->Seen),
                   QStringLiteral("Category is Changed."));
}

void TframeTransSmry::tbTransSmryBtnChDateClick()
{
    const std::optional<ChosenEntry> entry = chosenEntry(
        QStringLiteral("Please select a Transaction to change the Date."));
    if (!entry)
        return;
    // Read before the questions, for the reason given above the commands.
    const QDate date = tbTransSmryTransDate->date();
    if (!confirmFor(QStringLiteral("Are you sure you want to change the Date of this transaction?"), *entry)
        || !reconciledChangeConfirmed(*entry))
        return;
    // The date is converted with DateTimeFromQDate before it is passed on.
    correctionDone(Accounting->ChangeDate(entry->JournalID, DateTimeFromQDate(date), entry->Seen),
                   QStringLiteral("Date is Changed."));
}

void TframeTransSmry::tbTransSmryBtnUndoClick()
{
    const std::optional<ChosenEntry> entry = chosenEntry(QStringLiteral("Please select a Transaction to undo."));
    if (!entry)
        return;
    if (!confirmFor(QStringLiteral("Are you sure you want to Undo this transaction?"), *entry)
        || !reconciledChangeConfirmed(*entry))
        return;
    // Like the changes, the undo is sent with the entry as it was seen when clicked.
    correctionDone(Accounting->UndoTransaction(entry->JournalID, entry->Seen), QStringLiteral("Transaction Undone."));
}
