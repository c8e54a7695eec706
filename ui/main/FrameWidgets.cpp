/*
 * Builds the dashboard tab: an MDI area of movable panels showing account balances, tax accounts,
 * debtor and creditor payments, cheques to deposit, recent transactions and a bar chart of
 * incomings or expenses per account. Each grid is a WidgetsGridModel filled from one of the SQL
 * texts in Statement(), sometimes behind a sort-and-filter proxy, and two grids page ten rows at a
 * time through counters that skip whole pages. RefreshWigDataSets reloads only the panels
 * currently visible and empties the rest, and runs on frame show and on every accounting change.
 * Panel visibility and the chart's two combo choices are read from the settings file on show and
 * written back on close.
 */
#include "FrameWidgets.h"

#include "AppData.h"
#include "DashboardChart.h"
#include "DashboardPanels.h"
#include "DbErrorGuard.h"
#include "Globals.h"
#include "GridColumns.h"
#include "GridExport.h"
#include "Helpers.h"
#include "SettingsFile.h"
#include "WidgetsGrid.h"

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// Settings section for every value this frame reads or writes: panel visibility and the chart's
// combo indices.
const QString kSection = QStringLiteral("UMainForm");
// Page size of both paged grids, bound as RowCount; the skip of a page is its block number times
// this.
constexpr int kPageRows = 10;

// Row tints for dated rows: red for due or overdue, green for still ahead.
const QColor kLightRed(255, 183, 188);
const QColor kLightGreen(193, 255, 183);

// Light red when the date is due (on or before today, or strictly before
// when `strict`), light green otherwise; rows without a date stay plain.
QColor dueTint(const QVariant &date, bool strict)
{
    // A null date leaves the row untinted; an invalid QColor is returned.
    if (date.isNull())
        return {};
    const QDate day = date.toDate();
    const QDate today = QDate::currentDate();
    // With today as the date, strict gives green (not yet past) and non-strict gives red (due
    // today).
    const bool due = strict ? day < today : day <= today;
    return due ? kLightRed : kLightGreen;
}

QTableView *makeGrid(const QString &name, QWidget *parent)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setFrameShape(QFrame::NoFrame);
    // The panels are small; a slightly smaller face lets more of a row show.
    QFont font = grid->font();
    // A 10 point face becomes 8.5 points.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    grid->setFont(font);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return grid;
}

QWidget *column(QWidget *parent, std::initializer_list<QWidget *> widgets)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QWidget *w : widgets) {
        w->setParent(box);
        // Grids and the chart get stretch 1 and take all spare height; filter edits and link bars
        // get 0 and keep their natural height.
        layout->addWidget(w, qobject_cast<QTableView *>(w) || qobject_cast<QChartView *>(w) ? 1 : 0);
    }
    return box;
}

// The export commands of a panel's grid: its context menu, and a button
// under it. `all` reads every row of a paged grid.
void addExport(QMdiSubWindow *panel, QTableView *grid, GridAllRows all = {})
{
    // Requires panel->widget() to have a layout, which column() supplies, so this runs only after
    // the panel is added to m_panels.
    QPushButton *button = AddGridExport(grid, panel->windowTitle(), std::move(all));
    button->setFlat(true);
    panel->widget()->layout()->addWidget(button);
    // The button is pinned to the right edge under the grid.
    panel->widget()->layout()->setAlignment(button, Qt::AlignRight);
}

// Every row of a paged widget's statement, in the model's columns and,
// through `proxy` when given, in the order the widget shows them.
GridAllRows allRowsOf(TframeWidgets::WidgetQuery which, const WidgetsGridModel *shown,
                      const WidgetsSortFilterProxy *proxy = nullptr)
{
    // The lambda keeps raw pointers to the shown model and proxy, so it relies on them living as
    // long as the export button that calls it.
    return [which, shown, proxy]() -> std::unique_ptr<QAbstractItemModel> {
        auto q = AppData->CreateQuery();
        q->setSql(TframeWidgets::Statement(which));
        // RowCount set to the largest int with SkipCount 0 makes the paged "first :RowCount skip
        // :SkipCount" statement return every row.
        q->bind(QStringLiteral("RowCount"), std::numeric_limits<int>::max());
        q->bind(QStringLiteral("SkipCount"), 0);
        q->open();
        // The new model copies the shown model's columns, so the export has the same headings and
        // kinds as the grid.
        auto *all = new WidgetsGridModel(shown->columns());
        all->setRows(q->takeRows());
        if (proxy)
            return proxy->over(all);
        return std::unique_ptr<QAbstractItemModel>(all);
    };
}

// A line edit for a panel's text filter, with a placeholder and a clear button.
QLineEdit *makeFilter(const QString &name)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setPlaceholderText(QStringLiteral("Filter"));
    edit->setClearButtonEnabled(true);
    return edit;
}

// The stretch between the two buttons pushes "<Older" to the left edge and "Newer>" to the right.
QWidget *makeLinkBar(const QString &name, QPushButton *left, QPushButton *right)
{
    auto *bar = new QWidget;
    bar->setObjectName(name);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->addWidget(left);
    layout->addStretch();
    layout->addWidget(right);
    return bar;
}

// What the chart shows: every account of the kind, in the statement's order,
// with its total for the period (0 when it has no entries).
struct AccountTotals
{
    // Display names, one per charted account, made unique where two accounts share a name.
    QStringList names;
    // Values parallel to names, same index, same order.
    QList<double> values;
    // Sum of the displayed values, so positive for incomings as well as for expenses.
    double sum = 0;
};

AccountTotals readAccountTotals(bool expenses, const QDate &from, const QDate &to)
{
    // First pass: totals for the period, keyed by account id.
    auto q = AppData->CreateQuery();
    q->setSql(TframeWidgets::Statement(TframeWidgets::WidgetQuery::ChartTotals));
    q->bind(QStringLiteral("FromDate"), from);
    q->bind(QStringLiteral("ToDate"), to);
    // AccType 1 selects expense accounts and 0 incoming accounts, matching combo index 1 and 0.
    q->bind(QStringLiteral("AccType"), expenses ? 1 : 0);
    q->bind(QStringLiteral("Debtors"), DebtorsAccID);
    q->bind(QStringLiteral("Creditors"), CreditorsAccID);
    q->open();
    QHash<int, double> byAccount;
    // Rows whose total is null are accounts with no day totals in the period; they stay out of the
    // hash.
    for (q->first(); !q->eof(); q->next())
        if (!q->value(QStringLiteral("ACCTOTAL")).isNull())
            byAccount.insert(q->value(QStringLiteral("ACC_ID")).toInt(),
                             q->value(QStringLiteral("ACCTOTAL")).toDouble());

    // Second pass: every chartable account, giving the order and names; the same query object is
    // reused with a new statement.
    q->setSql(TframeWidgets::Statement(TframeWidgets::WidgetQuery::ChartAccounts));
    q->bind(QStringLiteral("AccType"), expenses ? 1 : 0);
    q->bind(QStringLiteral("Debtors"), DebtorsAccID);
    q->bind(QStringLiteral("Creditors"), CreditorsAccID);
    q->open();
    AccountTotals totals;
    for (q->first(); !q->eof(); q->next()) {
        const int id = q->value(QStringLiteral("ACC_ID")).toInt();
        QString name = q->text(QStringLiteral("ACC_NAME"));
        // Accounts 7 and 12 both named "Rent" show as "Rent" and "Rent (12)"; only the second and
        // later get the id.
        if (totals.names.contains(name))
            name += QStringLiteral(" (%1)").arg(id);
        totals.names << name;
        // Incomings are booked negative on their accounts; show them as positive bars.
        const double value = expenses ? byAccount.value(id) : -byAccount.value(id);
        totals.values << value;
        totals.sum += value;
    }
    return totals;
}

} // namespace

TframeWidgets::TframeWidgets(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frameWidgets"));
    // Both paged grids start on block 0, their first page.
    wigDebCreCurrVisibelBlock = 0;
    wigLastTransCurrVisibelBlock = 0;

    panelWidgets = new QMdiArea(this);
    panelWidgets->setObjectName(QStringLiteral("panelWidgets"));
    QLinearGradient gradient(0, 0, 0, 1);
    // In object mode the gradient's 0..1 span maps onto the area's own height, so it runs top to
    // bottom at any size.
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, QColor(236, 242, 250));
    gradient.setColorAt(1, QColor(198, 214, 236));
    panelWidgets->setBackground(gradient);
    // A panel moved past the edge stays reachable.
    panelWidgets->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    panelWidgets->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panelWidgets);

    // Account Balance: sortable and filterable by the user.
    AccBalanceData = new WidgetsGridModel(
        {{QStringLiteral("Account Name"), QStringLiteral("ACC_NAME"), WidgetsColumnKind::Text},
         {QStringLiteral("Account Balance"), QStringLiteral("ACC_BALANCE"), WidgetsColumnKind::Currency}},
        this);
    m_accBalanceProxy = new WidgetsSortFilterProxy({0, 1}, {0, 1}, this);
    wigAccbalGrid = makeGrid(QStringLiteral("wigAccbalGrid"), nullptr);
    WidgetsSetUpGrid(wigAccbalGrid, AccBalanceData, m_accBalanceProxy);
    GridColumns::Attach(wigAccbalGrid, 0, {0});
    wigAccBalFilter = makeFilter(QStringLiteral("wigAccBalFilter"));
    connect(wigAccBalFilter, &QLineEdit::textChanged, m_accBalanceProxy, &WidgetsSortFilterProxy::setFilterText);

    // Tax Accounts.
    VatAccData = new WidgetsGridModel(
        {{QStringLiteral("Account Name"), QStringLiteral("ACC_NAME"), WidgetsColumnKind::Text},
         {QStringLiteral("Balance"), QStringLiteral("ACC_BALANCE"), WidgetsColumnKind::Currency},
         {QStringLiteral("Paid for Until"), QStringLiteral("END_DATE"), WidgetsColumnKind::Date}},
        this);
    // A tax account never paid counts as overdue.
    VatAccData->rowTint = [this](int row) {
        const QVariant end = VatAccData->value(row, QStringLiteral("END_DATE"));
        // A null END_DATE means no payment was ever recorded; otherwise the strict test keeps a
        // tax paid up to today green and turns red only once that date is past.
        return end.isNull() ? kLightRed : dueTint(end, true);
    };
    wigVatAccGrid = makeGrid(QStringLiteral("wigVatAccGrid"), nullptr);
    WidgetsSetUpGrid(wigVatAccGrid, VatAccData, nullptr);
    GridColumns::Attach(wigVatAccGrid, 0, {0});

    // Debtors and Creditors Payments, ten a page.
    DebCreData = new WidgetsGridModel(
        {{QStringLiteral("Name"), QStringLiteral("NAME"), WidgetsColumnKind::Text},
         {QStringLiteral("Reminder Date"), QStringLiteral("REM_DATE"), WidgetsColumnKind::Date},
         {QStringLiteral("Balance"), QStringLiteral("BALANCE"), WidgetsColumnKind::Currency}},
        this);
    DebCreData->rowTint = [this](int row) {
        // Non-strict: a reminder dated today already shows red.
        return dueTint(DebCreData->value(row, QStringLiteral("REM_DATE")), false);
    };
    wigDebCreGrid = makeGrid(QStringLiteral("wigDebCreGrid"), nullptr);
    WidgetsSetUpGrid(wigDebCreGrid, DebCreData, nullptr);
    GridColumns::Attach(wigDebCreGrid, 0, {0});
    wigDebCreLaShOlder = WidgetsLinkButton(QStringLiteral("<Older"), QStringLiteral("wigDebCreLaShOlder"), nullptr);
    wigDebCreLaShNewer = WidgetsLinkButton(QStringLiteral("Newer>"), QStringLiteral("wigDebCreLaShNewer"), nullptr);
    // On block 0 there is no earlier page, so "<Older" starts disabled; this list runs oldest
    // reminder first, so "Newer>" moves forward.
    wigDebCreLaShOlder->setEnabled(false);
    wigDebCrePanel = makeLinkBar(QStringLiteral("wigDebCrePanel"), wigDebCreLaShOlder, wigDebCreLaShNewer);

    // Cheques to Deposit.
    ChequesToDepData = new WidgetsGridModel(
        {{QStringLiteral("Cheque ID"), QStringLiteral("CHEQUE_ID"), WidgetsColumnKind::Text},
         {QStringLiteral("Amount"), QStringLiteral("AMOUNT"), WidgetsColumnKind::Currency},
         {QStringLiteral("Deposit Date"), QStringLiteral("DEPOSIT_DATE"), WidgetsColumnKind::Date},
         {QStringLiteral("Status"), QStringLiteral("CHQSTATUS"), WidgetsColumnKind::Text}},
        this);
    ChequesToDepData->rowTint = [this](int row) {
        return dueTint(ChequesToDepData->value(row, QStringLiteral("DEPOSIT_DATE")), false);
    };
    wigChqToDepGrid = makeGrid(QStringLiteral("wigChqToDepGrid"), nullptr);
    WidgetsSetUpGrid(wigChqToDepGrid, ChequesToDepData, nullptr);
    // Last Transactions below has one row per pair of postings, so ten rows can be fewer than ten
    // journal entries.
    GridColumns::Attach(wigChqToDepGrid, 3, {0, 3});

    // Last Transactions, ten pairs a page; every column but the date can be sorted and filtered.
    LastTransData = new WidgetsGridModel(
        {{QStringLiteral("Date"), QStringLiteral("JOURNAL_DATE"), WidgetsColumnKind::Date},
         {QStringLiteral("From Account"), QStringLiteral("FROMACCOUNT"), WidgetsColumnKind::Text},
         {QStringLiteral("To Account"), QStringLiteral("TOACCOUNT"), WidgetsColumnKind::Text},
         {QStringLiteral("Amount"), QStringLiteral("AMOUNT"), WidgetsColumnKind::Currency},
         {QStringLiteral("Invoice No"), QStringLiteral("INVOICE_NO"), WidgetsColumnKind::Text}},
        this);
    m_lastTransProxy = new WidgetsSortFilterProxy({1, 2, 3, 4}, {1, 2, 3, 4}, this);
    wigLastTransGrid = makeGrid(QStringLiteral("wigLastTransGrid"), nullptr);
    WidgetsSetUpGrid(wigLastTransGrid, LastTransData, m_lastTransProxy);
    GridColumns::Attach(wigLastTransGrid, 4, {1, 2, 4});
    wigLastTransFilter = makeFilter(QStringLiteral("wigLastTransFilter"));
    connect(wigLastTransFilter, &QLineEdit::textChanged, m_lastTransProxy, &WidgetsSortFilterProxy::setFilterText);
    wigLastTransShOlder = WidgetsLinkButton(QStringLiteral("<Older"), QStringLiteral("wigLastTransShOlder"), nullptr);
    wigLastTransShNewer = WidgetsLinkButton(QStringLiteral("Newer>"), QStringLiteral("wigLastTransShNewer"), nullptr);
    // This list runs newest first, so "Newer>" is the backward button and starts disabled on block
    // 0.
    wigLastTransShNewer->setEnabled(false);
    wigLastTransPanel = makeLinkBar(QStringLiteral("wigLastTransPanel"), wigLastTransShOlder, wigLastTransShNewer);

    // The chart.
    wigTransSmryChart = new QChartView;
    wigTransSmryChart->setObjectName(QStringLiteral("wigTransSmryChart"));
    wigTransSmryChart->setRenderHint(QPainter::Antialiasing);
    wigTransSmryChart->chart()->legend()->hide();
    wigTransSmryChart->chart()->setMargins(QMargins(4, 4, 4, 4));
    wigTransSmryChart->chart()->setBackgroundRoundness(0);
    m_chart = new DashboardChart(wigTransSmryChart);
    wigTransSmryCoDRange = new QComboBox;
    wigTransSmryCoDRange->setObjectName(QStringLiteral("wigTransSmryCoDRange"));
    // The item order is the index DatePresetPeriod receives in wigTransSmryLoadChart; reordering
    // these changes the period each label covers.
    wigTransSmryCoDRange->addItems({QStringLiteral("Today's"), QStringLiteral("Yesterday's"),
                                    QStringLiteral("Last Week's"), QStringLiteral("Last Month's"),
                                    QStringLiteral("Last Year's")});
    wigTransSmryCoTrType = new QComboBox;
    wigTransSmryCoTrType->setObjectName(QStringLiteral("wigTransSmryCoTrType"));
    // Index 1 here is what wigTransSmryLoadChart passes as expenses, and the texts also form the
    // chart title and the empty message.
    wigTransSmryCoTrType->addItems({QStringLiteral("Incomings"), QStringLiteral("Expenses")});
    wigTransSmryLblTotal = new QLabel(QStringLiteral("Total: 0.00"));
    wigTransSmryLblTotal->setObjectName(QStringLiteral("wigTransSmryLblTotal"));
    wigTransSmryLblTotal->setAlignment(Qt::AlignCenter);
    QFont bold = wigTransSmryLblTotal->font();
    bold.setBold(true);
    wigTransSmryLblTotal->setFont(bold);
    wigTransSmryPanel = new QWidget;
    wigTransSmryPanel->setObjectName(QStringLiteral("wigTransSmryPanel"));
    auto *chartBar = new QHBoxLayout(wigTransSmryPanel);
    chartBar->setContentsMargins(4, 2, 4, 2);
    chartBar->addWidget(wigTransSmryCoDRange);
    chartBar->addWidget(wigTransSmryCoTrType);
    chartBar->addWidget(wigTransSmryLblTotal, 1);

    // Every panel must be added before restorePlaces, which places the panels already registered.
    m_panels = new DashboardPanels(panelWidgets);
    wigAccBalance = m_panels->add(QStringLiteral("wigAccBalance"), QStringLiteral("Account Balance"),
                                  column(nullptr, {wigAccBalFilter, wigAccbalGrid}), "wigAccBalance",
                                  "wigAccBalancePo");
    wigVatAcc = m_panels->add(QStringLiteral("wigVatAcc"), QStringLiteral("Tax Accounts"),
                              column(nullptr, {wigVatAccGrid}), "wigVatAcc", "wigVatAccPo");
    wigDebCre = m_panels->add(QStringLiteral("wigDebCre"), QStringLiteral("Debtors and Creditors Payments"),
                              column(nullptr, {wigDebCreGrid, wigDebCrePanel}), "wigDebCre", "wigDebCrePo");
    wigChequesToDep = m_panels->add(QStringLiteral("wigChequesToDep"), QStringLiteral("Cheques to Deposit"),
                                    column(nullptr, {wigChqToDepGrid}), "wigChequesToDep", "wigChequesToDepPo");
    // Its five columns need more room than the others' two to four.
    wigLastTrans = m_panels->add(QStringLiteral("wigLastTrans"), QStringLiteral("Last Transactions"),
                                 column(nullptr, {wigLastTransFilter, wigLastTransGrid, wigLastTransPanel}),
                                 "wigLastTrans", "wigLastTransPo", 125);
    wigTransSmry = m_panels->add(QStringLiteral("wigTransSmry"), QStringLiteral("Transactions Summary"),
                                 column(nullptr, {wigTransSmryChart, wigTransSmryPanel}), "wigTransSmry",
                                 "wigTransSmryPo");
    m_panels->restorePlaces();
    addExport(wigAccBalance, wigAccbalGrid);
    addExport(wigVatAcc, wigVatAccGrid);
    addExport(wigDebCre, wigDebCreGrid, allRowsOf(WidgetQuery::DebCre, DebCreData));
    addExport(wigChequesToDep, wigChqToDepGrid);
    // Only the two paged grids get an all-rows reader; the others export what their grid already
    // holds.
    addExport(wigLastTrans, wigLastTransGrid, allRowsOf(WidgetQuery::LastTrans, LastTransData, m_lastTransProxy));

    auto *arrange = new QAction(QStringLiteral("Arrange Panels"), panelWidgets);
    arrange->setObjectName(QStringLiteral("actArrangePanels"));
    connect(arrange, &QAction::triggered, m_panels, &DashboardPanels::arrange);
    panelWidgets->addAction(arrange);
    // The "Arrange Panels" action appears on right-clicking the empty MDI background.
    panelWidgets->setContextMenuPolicy(Qt::ActionsContextMenu);

    connect(wigDebCreLaShNewer, &QPushButton::clicked, this, &TframeWidgets::wigDebCreLaShNewerClick);
    connect(wigDebCreLaShOlder, &QPushButton::clicked, this, &TframeWidgets::wigDebCreLaShOlderClick);
    connect(wigLastTransShOlder, &QPushButton::clicked, this, &TframeWidgets::wigLastTransShOlderClick);
    connect(wigLastTransShNewer, &QPushButton::clicked, this, &TframeWidgets::wigLastTransShNewerClick);
    // The combo slots return early while MainFormLoading is set.
    connect(wigTransSmryCoDRange, &QComboBox::currentIndexChanged, this, &TframeWidgets::wigTransSmryCoDRangeChange);
    connect(wigTransSmryCoTrType, &QComboBox::currentIndexChanged, this, &TframeWidgets::wigTransSmryCoTrTypeChange);
}

TframeWidgets::~TframeWidgets()
{
    // Panel positions are saved on destruction, separately from the visibility saved in
    // OnFrameClose.
    m_panels->savePlaces();
}

// -------------------------------------------------------------- visibility

bool TframeWidgets::shown(QMdiSubWindow *panel) const
{
    // isVisibleTo(this) ignores whether the frame itself is on screen, so a panel counts as shown
    // whenever the settings leave it visible.
    return panel->isVisibleTo(this);
}

void TframeWidgets::applyVisibility()
{
    // A panel with no stored setting defaults to visible.
    for (const DashboardPanels::Panel &p : m_panels->panels())
        p.window->setVisible(SettingsFile->readBool(kSection, QString::fromLatin1(p.visibilityKey), true));
}

void TframeWidgets::OnFrameShow()
{
    applyVisibility();
    {
        // Blocking both combos keeps the two index changes from each loading the chart;
        // RefreshWigDataSets loads it once below.
        const QSignalBlocker range(wigTransSmryCoDRange);
        const QSignalBlocker kind(wigTransSmryCoTrType);
        wigTransSmryCoDRange->setCurrentIndex(
            SettingsFile->readInteger(kSection, QStringLiteral("wigTransSmryCoDRangeItmIndex"), 0));
        wigTransSmryCoTrType->setCurrentIndex(
            SettingsFile->readInteger(kSection, QStringLiteral("wigTransSmryCoTrTypeItmIndex"), 0));
    }
    // Visibility is applied first because the refresh loads only panels that are shown.
    RefreshWigDataSets();
}

void TframeWidgets::OnAccountingDataChanged()
{
    // The paging counters are not reset, so each paged grid reloads the block it was on.
    RefreshWigDataSets();
}

void TframeWidgets::OnPreferencesChanged()
{
    applyVisibility();
}

// Writes the same keys OnFrameShow and applyVisibility read, so the next show restores this state.
void TframeWidgets::OnFrameClose()
{
    for (const DashboardPanels::Panel &p : m_panels->panels())
        SettingsFile->writeBool(kSection, QString::fromLatin1(p.visibilityKey), shown(p.window));
    SettingsFile->writeInteger(kSection, QStringLiteral("wigTransSmryCoDRangeItmIndex"),
                               wigTransSmryCoDRange->currentIndex());
    SettingsFile->writeInteger(kSection, QStringLiteral("wigTransSmryCoTrTypeItmIndex"),
                               wigTransSmryCoTrType->currentIndex());
}

// ------------------------------------------------------------------- loads

QString TframeWidgets::Statement(WidgetQuery which)
{
    // Every case selects only accounts whose FLAGS are 0 or 1; other flag values never reach a
    // grid or the chart.
    switch (which) {
    case WidgetQuery::AccBalance:
        // Types 0 and 1 are the incoming and expense accounts the chart uses; the balance grid
        // lists every other type.
        return QStringLiteral("select * from ACCOUNTS where ACC_TYPE not in (0, 1) and FLAGS in (0, 1)");
    case WidgetQuery::ChequesToDep:
        // STATUS is never null, so these ranges are "neither 2 nor 5" in a form the status index serves.
        return QStringLiteral(
            "select CHEQUE_ID, DEPOSIT_DATE, AMOUNT, "
            "case STATUS when 0 then 'On hand' when 1 then 'Deposited' when 2 then 'Realized' "
            "when 3 then 'No Balance' when 4 then 'Pending' else 'Unknown' end as CHQSTATUS "
            "from CHEQUES where STATUS < 2 or STATUS in (3, 4) or STATUS > 5 "
            "order by DEPOSIT_DATE");
    case WidgetQuery::DebCre:
        // Only open balances are listed, earliest reminder first, so block 0 holds the most
        // urgent.
        return QStringLiteral(
            "select first :RowCount skip :SkipCount IS_DEBTOR, REM_DATE, trim(NAME) as NAME, "
            "BALANCE from DEBTORS_AND_CREDITORS where BALANCE <> 0 order by REM_DATE");
    // Each row pairs a positive posting R with a posting F of another account in the same entry;
    // an entry with one positive posting and two others gives two rows.
    case WidgetQuery::LastTrans:
        // JOURNAL leads, walked newest first along IX_JOURNAL_ID_DESC; the
        // outer joins keep it in front and the two "is not null" make both
        // sides required. Hidden accounts are dropped from the fetched page only.
        return QStringLiteral(
            "select X.PJID, X.AMOUNT, X.TOACCFLAG, X.PAID, X.TOACCOUNT, X.ACC_ID, X.INVOICE_NO, X.JOURNAL_DATE, "
            "X.FROMACCFLAG, X.FROMACCOUNT, X.JOURNAL_ID from ("
            "select first :RowCount skip :SkipCount R.JOURNAL_ID as PJID, R.AMOUNT, TA.FLAGS as TOACCFLAG, "
            "R.ACC_ID as PAID, trim(TA.ACC_NAME) as TOACCOUNT, F.ACC_ID, trim(J.INVOICE_NO) as INVOICE_NO, "
            "J.JOURNAL_DATE, FA.FLAGS as FROMACCFLAG, trim(FA.ACC_NAME) as FROMACCOUNT, J.JOURNAL_ID, "
            "R.POSTING_ID as R_POSTING_ID, F.POSTING_ID as F_POSTING_ID "
            "from JOURNAL J "
            "left join POSTINGS R on R.JOURNAL_ID = J.JOURNAL_ID and R.AMOUNT > 0 "
            "left join POSTINGS F on F.JOURNAL_ID = J.JOURNAL_ID and F.ACC_ID <> R.ACC_ID "
            "left join ACCOUNTS TA on TA.ACC_ID = R.ACC_ID "
            "left join ACCOUNTS FA on FA.ACC_ID = F.ACC_ID "
            "where R.POSTING_ID is not null and F.POSTING_ID is not null "
            "order by J.JOURNAL_ID desc) X "
            "where X.TOACCFLAG in (0, 1) and X.FROMACCFLAG in (0, 1) "
            "order by X.JOURNAL_ID desc, X.R_POSTING_ID desc, X.F_POSTING_ID desc");
    // The "Paid for Until" column is the END_DATE of the latest VAT_PAID row by journal id; type 4
    // marks tax accounts.
    case WidgetQuery::VatAcc:
        return QStringLiteral(
            "select trim(A.ACC_NAME) as ACC_NAME, A.ACC_BALANCE, "
            "(select first 1 V.END_DATE from VAT_PAID V where V.VAT_ACC_ID = A.ACC_ID "
            "order by V.JOURNAL_ID desc) as END_DATE "
            "from ACCOUNTS A where A.ACC_TYPE = 4 and A.FLAGS in (0, 1) "
            "order by END_DATE desc");
    // The Debtors and Creditors ids are bound by readAccountTotals from DebtorsAccID and
    // CreditorsAccID.
    case WidgetQuery::ChartAccounts:
        // Money lent, borrowed and repaid through "Debtors" and "Creditors"
        // is neither an incoming nor an expense; the other side of each of
        // their entries is a bank or cash account, never charted.
        return QStringLiteral(
            "select ACC_ID, trim(ACC_NAME) as ACC_NAME from ACCOUNTS "
            "where ACC_TYPE = :AccType and FLAGS in (0, 1) and ACC_ID not in (:Debtors, :Creditors)");
    case WidgetQuery::ChartTotals:
        // The stored day totals: at most one row per account and day of the
        // period. An account without postings in it gets no total.
        return QStringLiteral(
            "select A.ACC_ID, (select sum(T.TOTAL) from ACC_DAY_TOTALS T "
            "where T.ACC_ID = A.ACC_ID and T.TOTAL_DATE between :FromDate and :ToDate) as ACCTOTAL "
            "from ACCOUNTS A where A.ACC_TYPE = :AccType and A.FLAGS in (0, 1) "
            "and A.ACC_ID not in (:Debtors, :Creditors)");
    }
    // Reached only for a value outside the enum; an empty statement is returned.
    return {};
}

void TframeWidgets::RefreshWigDataSets()
{
    // All loads run inside one GuardDb call, in this order.
    GuardDb([this] {
        // Each model is cleared first, so a hidden panel holds no stale rows when shown again
        // before the next refresh.
        AccBalanceData->clear();
        if (shown(wigAccBalance))
            loadGrid(WidgetQuery::AccBalance, AccBalanceData);
        ChequesToDepData->clear();
        if (shown(wigChequesToDep))
            loadGrid(WidgetQuery::ChequesToDep, ChequesToDepData);
        DebCreData->clear();
        if (shown(wigDebCre))
            wigDebCreLoadGrid();
        LastTransData->clear();
        if (shown(wigLastTrans))
            wigLastTransLoadGrid();
        VatAccData->clear();
        if (shown(wigVatAcc))
            loadGrid(WidgetQuery::VatAcc, VatAccData);
        // A hidden chart is emptied: shown again, it waits for the next reload.
        if (shown(wigTransSmry))
            wigTransSmryLoadChart();
        else
            emptyChart();
    });
}

// For the unpaged statements, which take no bound values.
void TframeWidgets::loadGrid(WidgetQuery which, WidgetsGridModel *model)
{
    auto q = AppData->CreateQuery();
    q->setSql(Statement(which));
    q->open();
    model->setRows(q->takeRows());
}

void TframeWidgets::loadPage(WidgetQuery which, int block, WidgetsGridModel *model, QWidget *on)
{
    // Captures by reference; GuardDb runs the lambda before returning, so the parameters are still
    // live.
    GuardDb([&] {
        auto q = AppData->CreateQuery();
        q->setSql(Statement(which));
        q->bind(QStringLiteral("RowCount"), kPageRows);
        // Widened before multiplying; block 3 skips 30 rows.
        q->bind(QStringLiteral("SkipCount"), static_cast<qint64>(block) * kPageRows);
        q->open();
        // The row count is read before takeRows hands the rows to the model.
        const int returned = q->recordCount();
        model->setRows(q->takeRows());
        // `on` is the button that moves forward; it is enabled only after a full page of ten, as
        // fewer rows mean this was the last page.
        on->setEnabled(returned == kPageRows);
    });
}

void TframeWidgets::wigDebCreLoadGrid()
{
    // For this list "Newer>" is the forward button, so it is the one a short page disables.
    loadPage(WidgetQuery::DebCre, wigDebCreCurrVisibelBlock, DebCreData, wigDebCreLaShNewer);
}

void TframeWidgets::wigDebCreLaShNewerClick()
{
    // Moves one block forward and passes "<Older", the backward button here.
    WidgetsPageOn(wigDebCreCurrVisibelBlock, wigDebCreLaShOlder);
    wigDebCreLoadGrid();
}

void TframeWidgets::wigDebCreLaShOlderClick()
{
    // The grid reloads only when WidgetsPageBack returns true; 0 is the lowest block it is given.
    if (WidgetsPageBack(wigDebCreCurrVisibelBlock, 0, wigDebCreLaShOlder, wigDebCreLaShNewer))
        wigDebCreLoadGrid();
}

void TframeWidgets::wigLastTransLoadGrid()
{
    // Here "<Older" moves forward, since the newest entries are on block 0.
    loadPage(WidgetQuery::LastTrans, wigLastTransCurrVisibelBlock, LastTransData, wigLastTransShOlder);
}

void TframeWidgets::wigLastTransShOlderClick()
{
    WidgetsPageOn(wigLastTransCurrVisibelBlock, wigLastTransShNewer);
    wigLastTransLoadGrid();
}

void TframeWidgets::wigLastTransShNewerClick()
{
    if (WidgetsPageBack(wigLastTransCurrVisibelBlock, 0, wigLastTransShNewer, wigLastTransShOlder))
        wigLastTransLoadGrid();
}

// ------------------------------------------------------------------- chart

void TframeWidgets::wigTransSmryCoDRangeChange()
{
    // While the main form loads, combo changes do not touch the database.
    if (MainFormLoading)
        return;
    wigTransSmryLoadChart();
}

void TframeWidgets::wigTransSmryCoTrTypeChange()
{
    if (MainFormLoading)
        return;
    wigTransSmryLoadChart();
}

void TframeWidgets::wigTransSmryLoadChart()
{
    QChart *chart = wigTransSmryChart->chart();
    // For example "Last Week's Expenses".
    const QString title = wigTransSmryCoDRange->currentText() + QLatin1Char(' ') + wigTransSmryCoTrType->currentText();
    // Setting a title lays the whole chart out again, even the same one.
    if (chart->title() != title)
        chart->setTitle(title);

    QDate from;
    QDate to;
    // When the preset gives no period, the chart covers today only.
    if (!DatePresetPeriod(wigTransSmryCoDRange->currentIndex(), from, to))
        from = to = QDate::currentDate();
    std::optional<AccountTotals> totals;
    // If readAccountTotals throws, the assignment never happens and totals stays empty.
    GuardDb([&] { totals = readAccountTotals(wigTransSmryCoTrType->currentIndex() == 1, from, to); });
    if (!totals) {
        // A failed read clears the chart and zeroes the total rather than leaving the previous
        // figures.
        emptyChart();
        return;
    }
    m_chart->show(totals->names, totals->values,
                  QStringLiteral("No %1 in this period").arg(wigTransSmryCoTrType->currentText().toLower()));
    // The absolute value is shown, so a sum of -300 displays as 300.
    wigTransSmryLblTotal->setText(QStringLiteral("Total: ") + WidgetsFormatCurrency(std::fabs(totals->sum)));
}

void TframeWidgets::emptyChart()
{
    // Called when the chart panel is hidden or its read fails; the total label returns to zero.
    m_chart->clear();
    wigTransSmryLblTotal->setText(QStringLiteral("Total: ") + WidgetsFormatCurrency(0));
}
