/*
 * Shows the audit trail of the books as a dialog, one page at a time, newest first. The date, user
 * and kind controls each feed filter(), and every change to them calls load() with an empty place,
 * which reads the newest page. load() hands the filter and a place to ReadHistoryPage, enables
 * Older and Newer from the page's flags, and puts the rows into the grid model. It also records
 * m_place and m_newest so that OnAccountingDataChanged can read the same page again. m_filling
 * stops FilterChange while fillUsers rebuilds the user list.
 */
#include "History.h"

#include "AppData.h"
#include "DateEdit.h"
#include "DbErrorGuard.h"
#include "FirstSize.h"
#include "Globals.h"
#include "GridColumns.h"
#include "GridPlace.h"
#include "HistoryEntry.h"
#include "ReportQueries.h"
#include "WidgetsGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

// Stays null until something assigns it, which is why the main window checks it before forwarding
// data changes.
TfrmHistory *frmHistory = nullptr;

namespace {

// Always item 0 of coKind, so filter() treats index 0 as no narrowing by kind.
const QString kAllKinds = QStringLiteral("[All Kinds]");

// Column indices in the order the grid model is built below: Time is 0 and After is 6.
enum Column { ColTime, ColUser, ColKind, ColEntry, ColSubject, ColBefore, ColAfter };

// Sets the object name and returns the same pointer, so a widget can be created, named and stored
// in one expression.
template <typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The page's rows with the time as the grid shows it.
RowSet withTimeText(RowSet rows)
{
    // The time column is appended last, so the model finds TIME_TEXT by name rather than by place.
    const int changedAt = rows.columnIndex(QStringLiteral("CHANGED_AT"));
    rows.columns << QStringLiteral("TIME_TEXT");
    for (auto &row : rows.rows)
        row << HistoryTimeText(row[changedAt].toDateTime());
    return rows;
}

} // namespace

// Starts the From date 30 days back, but the dates narrow the trail only while "Between:" is
// ticked.
TfrmHistory::TfrmHistory(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHistory"));
    setWindowTitle(QStringLiteral("History"));
    SetFirstSize(this, QSize(1100, 600));

    lblHeader = named(new QLabel(QStringLiteral("History"), this), "lblHeader");
    QFont headerFont = lblHeader->font();
    headerFont.setBold(true);
    headerFont.setPointSizeF(headerFont.pointSizeF() * 1.4);
    lblHeader->setFont(headerFont);
    auto *description = new QLabel(
        QStringLiteral(
            "Every change made to the books, newest first. Double-click a change of an entry to see the entry."),
        this);
    description->setStyleSheet(QStringLiteral("color: grey;"));

    chFilterByDate = named(new QCheckBox(QStringLiteral("Between:"), this), "chFilterByDate");
    dateFrom = NewDateEdit(this, QStringLiteral("dateFrom"), QDate::currentDate().addDays(-30));
    dateTo = NewDateEdit(this, QStringLiteral("dateTo"));
    coUser = named(new QComboBox(this), "coUser");
    coUser->setMinimumWidth(140);
    coKind = named(new QComboBox(this), "coKind");
    coKind->addItem(kAllKinds);
    coKind->addItems(HistoryKinds);

    gridHistory = named(new QTableView(this), "gridHistory");
    gridHistoryModel = new WidgetsGridModel(
        {{QStringLiteral("Time"), QStringLiteral("TIME_TEXT"), WidgetsColumnKind::Text},
         {QStringLiteral("User"), QStringLiteral("USERNAME"), WidgetsColumnKind::Text},
         {QStringLiteral("Kind"), QStringLiteral("OPERATION"), WidgetsColumnKind::Text},
         {QStringLiteral("Entry"), QStringLiteral("JOURNAL_ID"), WidgetsColumnKind::Number},
         {QStringLiteral("Subject"), QStringLiteral("SUBJECT"), WidgetsColumnKind::Text},
         {QStringLiteral("Before"), QStringLiteral("BEFORE_TEXT"), WidgetsColumnKind::Text},
         {QStringLiteral("After"), QStringLiteral("AFTER_TEXT"), WidgetsColumnKind::Text}},
        this);
    WidgetsSetUpGrid(gridHistory, gridHistoryModel, nullptr);
    // The kind and the user are short and always read whole; the texts give way.
    GridColumns::Attach(gridHistory, ColBefore, {ColSubject, ColBefore, ColAfter});

    lblOlder = WidgetsLinkButton(QStringLiteral("<Older"), QStringLiteral("lblOlder"), this);
    lblNewer = WidgetsLinkButton(QStringLiteral("Newer>"), QStringLiteral("lblNewer"), this);
    btnClose = named(new QPushButton(QStringLiteral("&Close"), this), "btnClose");
    btnClose->setAutoDefault(false);

    auto *titles = new QVBoxLayout;
    titles->addWidget(lblHeader);
    titles->addWidget(description);
    auto *filters = new QHBoxLayout;
    filters->addWidget(chFilterByDate);
    filters->addWidget(dateFrom);
    filters->addWidget(new QLabel(QStringLiteral("to"), this));
    filters->addWidget(dateTo);
    filters->addSpacing(16);
    filters->addWidget(new QLabel(QStringLiteral("User:"), this));
    filters->addWidget(coUser);
    filters->addSpacing(16);
    filters->addWidget(new QLabel(QStringLiteral("Kind:"), this));
    filters->addWidget(coKind);
    filters->addStretch(1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(lblOlder);
    bottom->addWidget(lblNewer);
    bottom->addSpacing(16);
    bottom->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(titles);
    layout->addLayout(filters);
    layout->addWidget(gridHistory, 1);
    layout->addLayout(bottom);

    // Both stay disabled until the first load reports an older or newer page.
    lblOlder->setEnabled(false);
    lblNewer->setEnabled(false);

    connect(chFilterByDate, &QCheckBox::toggled, this, &TfrmHistory::FilterChange);
    // Changing a date while date filtering is off does not re-read, because filter() ignores the
    // dates then.
    connect(dateFrom, &QDateEdit::dateChanged, this, [this] {
        if (chFilterByDate->isChecked())
            FilterChange();
    });
    connect(dateTo, &QDateEdit::dateChanged, this, [this] {
        if (chFilterByDate->isChecked())
            FilterChange();
    });
    connect(coUser, &QComboBox::currentIndexChanged, this, &TfrmHistory::FilterChange);
    connect(coKind, &QComboBox::currentIndexChanged, this, &TfrmHistory::FilterChange);
    connect(lblOlder, &QPushButton::clicked, this, &TfrmHistory::lblOlderClick);
    connect(lblNewer, &QPushButton::clicked, this, &TfrmHistory::lblNewerClick);
    connect(gridHistory, &QTableView::doubleClicked, this, &TfrmHistory::gridHistoryDblClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
}

// Spontaneous show events come from the window system, for example on restore from minimized, and
// do not re-read; only a show() call refreshes the users and the page.
void TfrmHistory::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmHistory::FormShow()
{
    fillUsers();
    // An empty place reads the newest page.
    load({});
}

void TfrmHistory::fillUsers()
{
    // The users added since the last showing, and a limited user's own name
    // only: the trail's queries give what the reader may choose.
    const QString chosen = coUser->currentText();
    // Clearing and refilling emits currentIndexChanged, and m_filling makes FilterChange ignore
    // those signals.
    m_filling = true;
    coUser->clear();
    GuardDb([this] {
        const QStringList names = HistoryUserNames(AppData->SQLConnection);
        // Only user type 0 gets the "all users" item and an enabled combo. Any other user sees the
        // names the query returns, with nothing else to choose.
        if (LoggedUserType == 0)
            coUser->addItem(AllUsersItem);
        coUser->addItems(names);
    });
    // Keeps the earlier choice if that name is still listed, and falls back to the first item
    // otherwise.
    const int index = coUser->findText(chosen);
    coUser->setCurrentIndex(index >= 0 ? index : 0);
    coUser->setEnabled(LoggedUserType == 0);
    m_filling = false;
}

THistoryFilter TfrmHistory::filter() const
{
    THistoryFilter f;
    if (chFilterByDate->isChecked()) {
        f.FromDate = dateFrom->date();
        f.ToDate = dateTo->date();
    }
    if (coUser->currentText() != AllUsersItem)
        f.UserName = coUser->currentText();
    // Index 0 is kAllKinds, so only a real kind narrows the trail.
    if (coKind->currentIndex() > 0)
        f.Kind = coKind->currentText();
    return f;
}

void TfrmHistory::load(const THistoryPlace &place, bool reload)
{
    const auto idAt = [this](int row) { return gridHistoryModel->value(row, QStringLiteral("AUDIT_ID")); };
    // Taken before the read, so a reload can put the selection back on the same AUDIT_ID after the
    // rows change.
    const TGridPlace shown = GridPlaceOf(gridHistory, idAt);
    THistoryPage page;
    // If the read fails, the grid, the buttons and m_place keep their previous state.
    if (!GuardDb([&] { page = ReadHistoryPage(AppData->SQLConnection, filter(), place); }))
        return;
    // No newer page means this is the newest one, so a later data change reads the newest page
    // again and new rows show up.
    m_newest = !page.hasNewer;
    // Read again from the top of the page, so rows written meanwhile above
    // it do not move it.
    m_place = page.rows.rows.isEmpty() ? THistoryPlace{}
                                       : THistoryPlace{THistoryPlace::From, page.rows.rows.first()[0].toInt()};
    lblOlder->setEnabled(page.hasOlder);
    lblNewer->setEnabled(page.hasNewer);
    // setRows receives the page with TIME_TEXT already appended.
    gridHistoryModel->setRows(withTimeText(std::move(page.rows)));
    if (reload)
        GridRestorePlace(gridHistory, shown, idAt);
    else
        GridChooseFirst(gridHistory);
}

void TfrmHistory::FilterChange()
{
    if (m_filling)
        return;
    load({});
}

void TfrmHistory::OnAccountingDataChanged()
{
    if (!isVisible())
        return;
    // Stays on a page the user paged back to, and reads it again from its top row's id.
    load(m_newest ? THistoryPlace{} : m_place, true);
}

void TfrmHistory::lblOlderClick()
{
    // The last row holds the oldest change on the page, and the older page is read from its id.
    // With no rows there is nothing to page from.
    const int rows = gridHistoryModel->rowCount();
    if (rows == 0)
        return;
    load({THistoryPlace::Older, gridHistoryModel->value(rows - 1, QStringLiteral("AUDIT_ID")).toInt()});
}

void TfrmHistory::lblNewerClick()
{
    // With an empty grid there is no id to page from, so the newest page is read.
    if (gridHistoryModel->rowCount() == 0) {
        load({});
        return;
    }
    load({THistoryPlace::Newer, gridHistoryModel->value(0, QStringLiteral("AUDIT_ID")).toInt()});
}

void TfrmHistory::gridHistoryDblClick(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const QVariant journalId = gridHistoryModel->value(index.row(), QStringLiteral("JOURNAL_ID"));
    // Rows with no journal id name no entry, and a double click on them does nothing.
    if (journalId.isNull())
        return;
    // Passes the row's BEFORE_TEXT, which the entry dialog falls back on when no "Undone" text is
    // found.
    ShowHistoryEntry(journalId.toInt(), gridHistoryModel->value(index.row(), QStringLiteral("BEFORE_TEXT")).toString(),
                     this);
}
