/*
 * Shows debtors or creditors with a positive balance in a paged, read-only grid, with the payments
 * and cheques of the chosen row in two grids below it. RefreshAllGrids reads the stored page size,
 * sets the titles for debtors or creditors and goes back to the first page; loadMain then builds
 * the filtered query, loads DebCreGridModel and chooses a row. Choosing a row clears both detail
 * models and fills them again for that row's DEB_CRE_ID. The paging links, the row-count spin box
 * and the data-changed hook all end in loadMain, and VisibelBlock is the page index they share. On
 * show and on every resize the splitters are set so the main panel gets about half the height and
 * each detail panel a quarter.
 */
#include "FrameDebtorsAndCreditors.h"

#include "AppData.h"
#include "DbErrorGuard.h"
#include "DebCreCommon.h"
#include "Formats.h"
#include "Globals.h"
#include "GridColumns.h"
#include "GridExport.h"
#include "GridPlace.h"
#include "Helpers.h"
#include "SettingsFile.h"
#include "WidgetsGrid.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <limits>

namespace {

// The page size is stored in the per-user settings under this section and key; kDefaultRowCount is
// both the spin box's first value and the fallback when nothing is stored.
const QString kSection = QStringLiteral("UMainForm");
const QString kRowCountKey = QStringLiteral("DebCreGridRowCount");
constexpr int kDefaultRowCount = 25;

// Decides how a column's value is displayed, aligned and exported; Icon columns show a picture
// instead of text.
enum class Shown { Number, Text, Icon, Date, Currency };

// `field` must match a column name in the query result, because load and value look values up by
// that name.
struct GridColumn
{
    QString caption;
    QString field;
    Shown shown;
};

} // namespace

// Read-only rows of one grid, taken from a query's result.
class DebCreGridModel : public QAbstractTableModel
{
public:
    // The columns are fixed when the model is made; only the rows change, through load and clear.
    DebCreGridModel(QList<GridColumn> columns, QObject *parent)
        : QAbstractTableModel(parent)
        , m_columns(std::move(columns))
    {
    }

    // The table is flat, so a valid parent has no rows and no columns.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_rows.size(); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_columns.size(); }

    // Replaces every row with the query's rows, read from first to eof, keeping the values in
    // column order.
    void load(Query &rows)
    {
        // The reset is begun before the lists are cleared, so attached views drop their indexes
        // before the rows disappear.
        beginResetModel();
        m_rows.clear();
        m_icons.clear();
        for (rows.first(); !rows.eof(); rows.next()) {
            QVector<QVariant> values;
            QIcon icon;
            for (const GridColumn &c : std::as_const(m_columns)) {
                if (c.shown == Shown::Icon) {
                    QImage bitmap;
                    // A null blob gives no icon, and so does a blob that fails to load; either way
                    // the row keeps an empty icon, and every Icon column of the row shares this
                    // one icon.
                    if (!rows.value(c.field).isNull() && LoadBitmapFromBlob(bitmap, rows, c.field))
                        icon = QIcon(QPixmap::fromImage(bitmap));
                    // An Icon column keeps a null value, so its display and export stay empty.
                    values.append(QVariant());
                } else {
                    values.append(rows.value(c.field));
                }
            }
            // m_rows and m_icons are appended together, so both have one entry per row and the
            // same row index serves both.
            m_rows.append(values);
            m_icons.append(icon);
        }
        endResetModel();
    }

    // Used when the main query fails and before the detail grids are filled again, so that no
    // stale rows remain.
    void clear()
    {
        beginResetModel();
        m_rows.clear();
        m_icons.clear();
        endResetModel();
    }

    const QList<GridColumn> &columns() const { return m_columns; }

    // Finds the first column with this field name. A field that is not a column gives an invalid
    // QVariant, and so does a row out of range (QList::value), for example row -1 when nothing is
    // chosen.
    QVariant value(int row, const QString &field) const
    {
        for (int c = 0; c < m_columns.size(); ++c)
            if (m_columns.at(c).field == field)
                return m_rows.value(row).value(c);
        return {};
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // A row outside the loaded rows gives no data, for any role.
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const GridColumn &column = m_columns.at(index.column());
        const QVariant v = m_rows.at(index.row()).at(index.column());
        switch (role) {
        case Qt::DisplayRole:
            // A null value shows as a blank cell in every kind of column, so a missing END_DATE is
            // never formatted as a date.
            if (v.isNull())
                return {};
            switch (column.shown) {
            // For example, an ID of 42 shows as "42", and a name stored as "North shop   " shows
            // as "North shop".
            case Shown::Number:
                return QString::number(v.toLongLong());
            case Shown::Text:
                return v.toString().trimmed();
            case Shown::Icon:
                return {};
            case Shown::Date:
                return FormatDate(v.toDate());
            case Shown::Currency:
                return FormatMoney(v.toDouble());
            }
            return {};
        case Qt::DecorationRole:
            if (column.shown == Shown::Icon)
                return m_icons.at(index.row());
            return {};
        // Export gets the raw value, so dates and amounts stay typed; only text is trimmed, and a
        // null stays null.
        case GridExportValueRole:
            return column.shown == Shown::Text && !v.isNull() ? QVariant(v.toString().trimmed()) : v;
        case Qt::TextAlignmentRole:
            // Numbers and money are right-aligned so their digits line up; everything else is
            // left-aligned.
            if (column.shown == Shown::Number || column.shown == Shown::Currency)
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Only the horizontal header has captions; the Icon column's caption is empty.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_columns.size())
            return m_columns.at(section).caption;
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Cells can be selected but not edited.
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    QList<GridColumn> m_columns;
    QVector<QVector<QVariant>> m_rows;
    QVector<QIcon> m_icons;
};

TLinkLabel::TLinkLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    // The disabled rule greys out a paging link while there is no page to move to.
    setStyleSheet(QStringLiteral("QLabel { color: blue; } QLabel:disabled { color: gray; }"));
}

// The base handler runs first; clicked is emitted only for a left-button release inside the label,
// so a press that is dragged off the label does nothing.
void TLinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

// Example: "ab-1" gives "%[Aa][Bb]\-1%", since each letter becomes a bracket of both cases, '-' is
// escaped and '1' stays as it is. An empty filter gives "%%", which matches every name. Letters
// outside a to z are kept as they are and match only in their own case.
QString DebCreNamePattern(const QString &filterText)
{
    // Characters with a meaning of their own in SIMILAR TO, wildcards aside.
    static const QString special = QStringLiteral("[]()|^-+*?{}\\");
    QString pattern = QStringLiteral("%");
    for (const QChar ch : filterText) {
        const char16_t u = ch.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')) {
            // The range check above means only ASCII letters get here, so `u >= 'a'` alone tells
            // lower case from upper case.
            const QChar upper = QChar(u >= u'a' ? u - (u'a' - u'A') : u);
            const QChar lower = QChar(upper.unicode() + (u'a' - u'A'));
            pattern += u'[';
            pattern += upper;
            pattern += lower;
            pattern += u']';
        } else if (special.contains(ch)) {
            pattern += u'\\';
            pattern += ch;
        } else {
            pattern += ch;
        }
    }
    pattern += u'%';
    return pattern;
}

namespace {

// Each grid is read-only, with single whole-row selection and no sorting, so rows stay in the
// order the query returns them.
QTableView *NewGrid(QWidget *parent, const QString &name, QAbstractItemModel *model)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSortingEnabled(false);
    grid->setAlternatingRowColors(true);
    grid->setWordWrap(false);
    grid->setIconSize(QSize(16, 16));
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->horizontalHeader()->setSectionsMovable(false);
    grid->horizontalHeader()->setSectionsClickable(false);
    grid->horizontalHeader()->setHighlightSections(false);
    return grid;
}

QWidget *NewSidePanel(QWidget *parent, const QString &name, QLabel *title)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(name);
    panel->setFixedWidth(150);
    // A plain QWidget paints a style-sheet background only with WA_StyledBackground, and the
    // "#name" selector keeps the gradient off its child widgets.
    panel->setAttribute(Qt::WA_StyledBackground, true);
    panel->setStyleSheet(QStringLiteral("#%1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                        "stop:0 #f4f7fb, stop:1 #dde5ef); }")
                             .arg(name));
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.15);
    title->setFont(font);
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(title);
    // The stretch comes after the title, so widgets added later, such as the export button, sit at
    // the foot of the panel.
    layout->addStretch(1);
    return panel;
}

// A grid's export commands: its context menu, and a button at the foot of
// its side panel.
void AddExport(QWidget *side, QTableView *grid, const QString &title, GridAllRows all = {})
{
    // Adds the control returned by AddGridExport to the side panel's layout, after the stretch.
    side->layout()->addWidget(AddGridExport(grid, title, std::move(all)));
}

// The grid takes the room; the side panel stands on its right.
void LayOutGridPanel(QWidget *panel, QTableView *grid, QWidget *side)
{
    // With zero margins and spacing the grid meets the panel's edges and the side panel.
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(grid, 1);
    layout->addWidget(side);
}

// The title is left empty here; RefreshAllGrids sets its text.
QLabel *NewTitle(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    return label;
}

} // namespace

TframeDebtorsAndCreditors::TframeDebtorsAndCreditors(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frameDebtorsAndCreditors"));

    // The field names here must match the aliases selected in prepareMainQuery and loadDetails,
    // and "DEB_CRE_ID" is also looked up to find the chosen debtor or creditor.
    m_mainModel = new DebCreGridModel({{QStringLiteral("ID"), QStringLiteral("DEB_CRE_ID"), Shown::Number},
                                       {QStringLiteral("Name"), QStringLiteral("NAME"), Shown::Text},
                                       {QString(), QStringLiteral("ICON"), Shown::Icon},
                                       {QStringLiteral("Category"), QStringLiteral("CATEGORY_TEXT"), Shown::Text},
                                       {QStringLiteral("Start Date"), QStringLiteral("START_DATE"), Shown::Date},
                                       {QStringLiteral("End Date"), QStringLiteral("END_DATE"), Shown::Date},
                                       {QStringLiteral("Reminder Date"), QStringLiteral("REM_DATE"), Shown::Date},
                                       {QStringLiteral("Amount"), QStringLiteral("AMOUNT"), Shown::Currency},
                                       {QStringLiteral("Balance"), QStringLiteral("BALANCE"), Shown::Currency}},
                                      this);
    m_transModel = new DebCreGridModel({{QStringLiteral("Invoice No."), QStringLiteral("INVOICE_NO"), Shown::Text},
                                        {QStringLiteral("Date"), QStringLiteral("JOURNAL_DATE"), Shown::Date},
                                        {QStringLiteral("Amount"), QStringLiteral("AMOUNT"), Shown::Currency}},
                                       this);
    m_chqModel = new DebCreGridModel({{QStringLiteral("Cheque ID"), QStringLiteral("CHEQUE_ID"), Shown::Text},
                                      {QStringLiteral("Receive Date"), QStringLiteral("RECEIVED_DATE"), Shown::Date},
                                      {QStringLiteral("Deposit Date"), QStringLiteral("DEPOSIT_DATE"), Shown::Date},
                                      {QStringLiteral("Status"), QStringLiteral("CHQSTATUS"), Shown::Text},
                                      {QStringLiteral("AMOUNT"), QStringLiteral("AMOUNT"), Shown::Currency},
                                      {QStringLiteral("Remarks"), QStringLiteral("REMARKS"), Shown::Text}},
                                     this);

    // Main panel: the paged grid, its bottom bar and its title.
    panelMain = new QWidget(this);
    panelMain->setObjectName(QStringLiteral("panelMain"));
    mainGrid = NewGrid(panelMain, QStringLiteral("mainGrid"), m_mainModel);

    panelMainBottom = new QWidget(panelMain);
    panelMainBottom->setObjectName(QStringLiteral("panelMainBottom"));
    lblDisplayRowCount = new QLabel(QStringLiteral("Visible Row Count:"), panelMainBottom);
    lblDisplayRowCount->setObjectName(QStringLiteral("lblDisplayRowCount"));
    spRowCount = new QSpinBox(panelMainBottom);
    spRowCount->setObjectName(QStringLiteral("spRowCount"));
    // The value is set before spRowCount is connected below, so this does not call
    // spRowCountChange.
    spRowCount->setRange(1, 10000);
    spRowCount->setValue(kDefaultRowCount);
    lblDisplayRowCount->setBuddy(spRowCount);
    LaOlder = new TLinkLabel(QStringLiteral("<Older"), panelMainBottom);
    LaOlder->setObjectName(QStringLiteral("LaOlder"));
    LaOlder->setTextFormat(Qt::PlainText);
    LaNewer = new TLinkLabel(QStringLiteral("Newer>"), panelMainBottom);
    LaNewer->setObjectName(QStringLiteral("LaNewer"));
    LaNewer->setTextFormat(Qt::PlainText);
    // Both links stay disabled until a page has been loaded.
    LaOlder->setEnabled(false);
    LaNewer->setEnabled(false);
    auto *bottom = new QHBoxLayout(panelMainBottom);
    bottom->setContentsMargins(4, 2, 4, 2);
    bottom->addWidget(lblDisplayRowCount);
    bottom->addWidget(spRowCount);
    bottom->addStretch(1);
    bottom->addWidget(LaOlder);
    bottom->addSpacing(12);
    bottom->addWidget(LaNewer);

    lblmainDisc = NewTitle(panelMain, QStringLiteral("lblmainDisc"));
    panelMainDisc = NewSidePanel(panelMain, QStringLiteral("panelMainDisc"), lblmainDisc);

    auto *mainColumn = new QVBoxLayout;
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->setSpacing(0);
    mainColumn->addWidget(mainGrid, 1);
    mainColumn->addWidget(panelMainBottom);
    auto *mainLayout = new QHBoxLayout(panelMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    mainLayout->addLayout(mainColumn, 1);
    mainLayout->addWidget(panelMainDisc);

    // Payments of the focused row.
    panelTrans = new QWidget(this);
    panelTrans->setObjectName(QStringLiteral("panelTrans"));
    transGrid = NewGrid(panelTrans, QStringLiteral("transGrid"), m_transModel);
    lblDiscTrans = NewTitle(panelTrans, QStringLiteral("lblDiscTrans"));
    LayOutGridPanel(panelTrans, transGrid, NewSidePanel(panelTrans, QStringLiteral("panelTransDisc"), lblDiscTrans));

    // Cheques of the focused row.
    panelChq = new QWidget(this);
    panelChq->setObjectName(QStringLiteral("panelChq"));
    chqGrid = NewGrid(panelChq, QStringLiteral("chqGrid"), m_chqModel);
    lblDiscChq = NewTitle(panelChq, QStringLiteral("lblDiscChq"));
    LayOutGridPanel(panelChq, chqGrid, NewSidePanel(panelChq, QStringLiteral("panelChqDisc"), lblDiscChq));

    // The panels stack top to bottom; the splitters let the user move the
    // borders between them.
    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    Splitter2 = new QSplitter(Qt::Vertical, Splitter1);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->setChildrenCollapsible(false);
    Splitter1->addWidget(panelMain);
    Splitter1->addWidget(Splitter2);
    Splitter2->addWidget(panelTrans);
    Splitter2->addWidget(panelChq);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Splitter1);

    connect(LaNewer, &TLinkLabel::clicked, this, &TframeDebtorsAndCreditors::LaNewerClick);
    connect(LaOlder, &TLinkLabel::clicked, this, &TframeDebtorsAndCreditors::LaOlderClick);
    connect(spRowCount, &QSpinBox::valueChanged, this, &TframeDebtorsAndCreditors::spRowCountChange);
    connect(mainGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TframeDebtorsAndCreditors::mainGridDBTableViewFocusedRecordChanged);
    GridColumns::Attach(mainGrid, 1, {1, 3});
    // The main grid exports every debtor or creditor of the filters, not only the page.
    AddExport(panelMainDisc, mainGrid, QStringLiteral("Debtors and Creditors"), [this] {
        auto all = std::make_unique<DebCreGridModel>(m_mainModel->columns(), nullptr);
        Query q(AppData->SQLConnection);
        prepareMainQuery(q, std::numeric_limits<int>::max(), 0);
        q.open();
        all->load(q);
        return std::unique_ptr<QAbstractItemModel>(std::move(all));
    });
    // The detail side panels were not stored, so they are found again as the parents of their
    // titles.
    AddExport(lblDiscTrans->parentWidget(), transGrid, QStringLiteral("Payments"));
    AddExport(lblDiscChq->parentWidget(), chqGrid, QStringLiteral("Cheques"));
    GridColumns::Attach(transGrid, 0, {0});
    GridColumns::Attach(chqGrid, 5, {0, 5});
}

// Defined here rather than in the header, because destroying the unique_ptr<Query> members needs
// the complete Query type, which the header only declares.
TframeDebtorsAndCreditors::~TframeDebtorsAndCreditors() = default;

// The query is created on first use and kept in the given slot; each caller then sets its SQL and
// parameters again before opening it.
Query &TframeDebtorsAndCreditors::query(std::unique_ptr<Query> &slot)
{
    if (!slot)
        slot = AppData->CreateQuery();
    return *slot;
}

void TframeDebtorsAndCreditors::RefreshAllGrids()
{
    // While the flag is set, spRowCountChange returns at once, so loading the stored value neither
    // writes it back nor loads the grid before the single load at the end.
    FilterControlsUpdating = true;
    spRowCount->setValue(SettingsFile->readInteger(kSection, kRowCountKey, kDefaultRowCount));
    if (DebCreGridFilters.IsDebtor) {
        lblmainDisc->setText(QStringLiteral("List Debtors"));
        lblDiscTrans->setText(QStringLiteral("Transactions of the selected Debtor"));
        lblDiscChq->setText(QStringLiteral("Cheques of the selected Debtor"));
    } else {
        lblmainDisc->setText(QStringLiteral("List Creditors"));
        lblDiscTrans->setText(QStringLiteral("Transactions of the selected Creditor"));
        lblDiscChq->setText(QStringLiteral("Cheques of the selected Creditor"));
    }
    // Back to the first page with both links disabled; loadMain turns Newer back on when the page
    // is full.
    VisibelBlock = 1;
    LaNewer->setEnabled(false);
    LaOlder->setEnabled(false);
    FilterControlsUpdating = false;
    LoadDebCreGrid();
}

// Example: 25 rows on block 3 give skip 50 and rows 51 to 75 in ID order. Ordering by ID keeps
// pages stable from one load to the next. Each optional condition is added only together with the
// binding of its own parameters.
void TframeDebtorsAndCreditors::prepareMainQuery(Query &q, int rowCount, qint64 skip) const
{
    const TDebCreGridFilters &f = DebCreGridFilters;
    QString sql = QStringLiteral(
        "select first (:RowCount) skip (:SkipRows) D.BALANCE, D.DEB_CRE_ID, D.START_DATE, D.AMOUNT, "
        "D.REM_DATE, D.NAME, D.END_DATE, T.ICON, C.CATEGORY_TEXT "
        "from DEBTORS_AND_CREDITORS D "
        "left join CATEGORIES C on C.CATEGORY_ID = D.CATEGORY_ID "
        "left join CATEGORY_TYPES T on T.CATEGORY_TYPE_ID = C.CATEGORY_TYPE_ID "
        "where D.BALANCE > :MinBalance and D.IS_DEBTOR = :IsDebtor");
    if (f.FilterByName)
        sql += QStringLiteral(" and D.NAME similar to :NamePattern escape '\\'");
    if (f.FilterByDate)
        sql += QStringLiteral(" and D.START_DATE between :FromDate and :ToDate");
    sql += QStringLiteral(" order by D.DEB_CRE_ID");

    q.setSql(sql);
    q.bind(QStringLiteral("RowCount"), rowCount);
    q.bind(QStringLiteral("SkipRows"), skip);
    q.bind(QStringLiteral("MinBalance"), 0.0);
    q.bind(QStringLiteral("IsDebtor"), f.IsDebtor ? 1 : 0);
    if (f.FilterByName)
        q.bind(QStringLiteral("NamePattern"), DebCreNamePattern(f.FilterName));
    if (f.FilterByDate) {
        q.bind(QStringLiteral("FromDate"), DateOf(f.FilterFromDate));
        q.bind(QStringLiteral("ToDate"), DateOf(f.FilterToDate));
    }
}

// Loads the page and chooses its first row.
void TframeDebtorsAndCreditors::LoadDebCreGrid()
{
    loadMain(false);
}

// Loads the same page again and keeps the chosen row where it can.
void TframeDebtorsAndCreditors::OnAccountingDataChanged()
{
    loadMain(true);
}

void TframeDebtorsAndCreditors::loadMain(bool reload)
{
    const auto idAt = [this](int row) { return m_mainModel->value(row, QStringLiteral("DEB_CRE_ID")); };
    // The place is taken before loading, so it records the row chosen among the old rows.
    const TGridPlace place = GridPlaceOf(mainGrid, idAt);
    try {
        const int rows = spRowCount->value();
        Query &q = query(m_mainQuery);
        // The offset is computed in 64 bits so that a large block times a large row count cannot
        // overflow int.
        prepareMainQuery(q, rows, static_cast<qint64>(VisibelBlock - 1) * rows);
        q.open();
        m_mainModel->load(q);
        // Newer is enabled only when the page came back full: 25 rows asked and 25 returned may
        // mean there are more, while 18 returned means this is the last page.
        LaNewer->setEnabled(q.recordCount() >= rows);
    } catch (const DbError &e) {
        // On a database error the grid is emptied and the error is shown; choosing a row and
        // refreshing the details still run.
        m_mainModel->clear();
        ShowDbFailure(e);
    }
    if (reload)
        GridRestorePlace(mainGrid, place, idAt);
    else
        GridChooseFirst(mainGrid);
    // The details are reloaded once for whichever row ends up chosen, after the page is in place.
    mainGridDBTableViewFocusedRecordChanged();
}

void TframeDebtorsAndCreditors::mainGridDBTableViewFocusedRecordChanged()
{
    // Both detail grids are cleared first, so when no row is chosen (a negative row) they stay
    // empty.
    m_transModel->clear();
    m_chqModel->clear();
    const int focused = GridChosenRow(mainGrid);
    if (focused < 0)
        return;
    loadDetails(m_mainModel->value(focused, QStringLiteral("DEB_CRE_ID")).toInt());
}

void TframeDebtorsAndCreditors::loadDetails(int debCreId)
{
    // Both queries run inside one GuardDb call; if the payments query throws, the cheques are not
    // read, and both grids stay cleared from the caller.
    GuardDb([&] {
        Query &trans = query(m_transQuery);
        // Only postings with a positive amount are joined, so each transaction lists its positive
        // side.
        trans.setSql(
            QStringLiteral("select J.INVOICE_NO, P.AMOUNT, J.JOURNAL_DATE "
                           "from DEB_CRE_TRANSACTIONS T "
                           "left join JOURNAL J on J.JOURNAL_ID = T.JOURNAL_ID "
                           "left join POSTINGS P on P.JOURNAL_ID = J.JOURNAL_ID and P.AMOUNT > 0 "
                           "where T.DEB_CRE_ID = :DebCreID"));
        trans.bind(QStringLiteral("DebCreID"), debCreId);
        trans.open();
        m_transModel->load(trans);

        Query &chq = query(m_chqQuery);
        // Status codes 0 to 4 are turned into text in SQL, and any other code shows as "Unknown".
        chq.setSql(
            QStringLiteral("select CHEQUE_ID, DEPOSIT_DATE, AMOUNT, "
                           "case STATUS when 0 then 'On hand' when 1 then 'Deposited' when 2 then 'Realized' "
                           "when 3 then 'No Balance' when 4 then 'Pending' else 'Unknown' end as CHQSTATUS, "
                           "RECEIVED_DATE, REMARKS from CHEQUES where DEB_CRE_ID = :DebCreID"));
        chq.bind(QStringLiteral("DebCreID"), debCreId);
        chq.open();
        m_chqModel->load(chq);
    });
}

void TframeDebtorsAndCreditors::LaNewerClick()
{
    // WidgetsPageOn gets VisibelBlock by reference, before the load reads it to compute the
    // offset.
    WidgetsPageOn(VisibelBlock, LaOlder);
    LoadDebCreGrid();
}

void TframeDebtorsAndCreditors::LaOlderClick()
{
    // The grid is reloaded only when WidgetsPageBack returns true.
    if (WidgetsPageBack(VisibelBlock, 1, LaOlder, LaNewer))
        LoadDebCreGrid();
}

void TframeDebtorsAndCreditors::spRowCountChange()
{
    // Skipped while RefreshAllGrids sets the stored value.
    if (FilterControlsUpdating)
        return;
    SettingsFile->writeInteger(kSection, kRowCountKey, spRowCount->value());
    // A new page size moves the view back to page 1, because the old block number would now point
    // at other rows: block 3 is rows 51 to 75 at 25 a page, but rows 21 to 30 at 10.
    VisibelBlock = 1;
    LaNewer->setEnabled(false);
    LaOlder->setEnabled(false);
    LoadDebCreGrid();
}

TframeDebtorsAndCreditors::PanelHeights TframeDebtorsAndCreditors::PanelHeightsFor(int height)
{
    // Example: height 602 gives 301 for main, and 150.5 rounded half to even gives 150 for each
    // detail panel.
    return {RoundHalfEven(height / 2.0), RoundHalfEven(height / 4.0), RoundHalfEven(height / 4.0)};
}

void TframeDebtorsAndCreditors::OnFrameShow()
{
    FrameResize();
}

void TframeDebtorsAndCreditors::FrameResize()
{
    // Example: height 600 with 5-pixel handles gives 150 each for payments and cheques, 600 − 300
    // − 10 = 290 for main, and 305 for Splitter2.
    const PanelHeights h = PanelHeightsFor(height());
    // The main panel takes what the two splitter bars leave of its half.
    const int bars = Splitter1->handleWidth() + Splitter2->handleWidth();
    Splitter2->setSizes({h.trans, h.cheques});
    Splitter1->setSizes(
        {std::max(0, height() - h.trans - h.cheques - bars), h.trans + h.cheques + Splitter2->handleWidth()});
}

void TframeDebtorsAndCreditors::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Every resize sets the proportions again, replacing any border the user has dragged.
    FrameResize();
}
