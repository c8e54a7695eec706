/*
 * Tests reading the audit trail: ReadHistoryPage returns pages newest first, each placed by an
 * AUDIT_ID with THistoryPlace Older, Newer or From and flagged with hasNewer and hasOlder, while
 * ReadHistoryRows gives the same filtered rows oldest first for the report. HistoryReportLines
 * splits long texts onto continuation lines, and the TfrmHistory window pages, filters, keeps its
 * selection across reloads and opens entries on a double click. Rows are written straight into
 * AUDIT_LOG through HistoryBook, so times, users and kinds are exact, and HistoryBook's destructor
 * resets the logged user that several tests change. Setting LoggedUserType to 1 makes a limited
 * user who must see only rows with their own name.
 */
#include "DateTime.h"
#include "Formats.h"
#include "History.h"
#include "HistoryBook.h"
#include "HistoryEntry.h"
#include "MainWindow.h"
#include "ModalDriver.h"
#include "ProgramFixture.h"
#include "ReportLayouts.h"
#include "ReportQueries.h"
#include "WidgetsGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

// Reads the AUDIT_ID column of each row in the order the rows come, which is the order the paging
// checks compare.
QList<int> idsOf(const RowSet &rows)
{
    QList<int> ids;
    for (const auto &row : rows.rows)
        ids << row[rows.columnIndex(QStringLiteral("AUDIT_ID"))].toInt();
    return ids;
}

QStringList subjectsOf(const RowSet &rows)
{
    QStringList subjects;
    for (const auto &row : rows.rows)
        subjects << row[rows.columnIndex(QStringLiteral("SUBJECT"))].toString();
    return subjects;
}

// Takes the list by value, so the caller's list is left as it was.
QList<int> reversed(QList<int> ids)
{
    std::reverse(ids.begin(), ids.end());
    return ids;
}

// Walks every page from the newest to the oldest and back, checking the
// way marks; the subjects in the order the pages show them.
QStringList walkPages(const THistoryFilter &filter, int rowCount)
{
    DbConnection &db = AppData->SQLConnection;
    // An empty place reads the newest page; the first page must then have nothing newer.
    QList<THistoryPage> pages{ReadHistoryPage(db, filter, {}, rowCount)};
    // QVERIFY returns from the function it is written in, so it sits in a lambda called on the
    // spot: a failure is recorded and walkPages still returns its list.
    [&] { QVERIFY(!pages.last().hasNewer); }();
    // Each older page is placed by the last, oldest, AUDIT_ID of the page before it, until a page
    // reports nothing older.
    while (pages.last().hasOlder)
        pages << ReadHistoryPage(db, filter, {THistoryPlace::Older, idsOf(pages.last().rows).last()}, rowCount);
    QStringList subjects;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        subjects += subjectsOf(pages[i].rows);
        [&] {
            // Every page holds at most rowCount rows, and only the first page has no newer rows.
            QVERIFY(pages[i].rows.rows.size() <= rowCount);
            QCOMPARE(pages[i].hasNewer, i > 0);
        }();
    }
    // Back from the last page, each page is the one shown before it.
    for (qsizetype i = pages.size() - 1; i > 0; --i) {
        // Reading Newer from a page's first id must give exactly the page shown before it; with
        // five rows in pages of two, the pages are [a3,b2], [a2,b1], [a1], and Newer from a1 must
        // give [a2,b1], not just any two newer rows.
        const THistoryPage back = ReadHistoryPage(db, filter, {THistoryPlace::Newer, idsOf(pages[i].rows).first()},
                                                  rowCount);
        [&] {
            QCOMPARE(idsOf(back.rows), idsOf(pages[i - 1].rows));
            // Going back lands on the newest page only when i is 1, and there is always an older
            // page, the one just left.
            QCOMPARE(back.hasNewer, i - 1 > 0);
            QVERIFY(back.hasOlder);
        }();
    }
    return subjects;
}

// The grid's column of a field, top to bottom.
QStringList gridColumn(const TfrmHistory &window, const QString &field)
{
    QStringList values;
    for (int r = 0; r < window.gridHistoryModel->rowCount(); ++r)
        values << window.gridHistoryModel->value(r, field).toString();
    return values;
}

// The grid column the double clicks in these tests are sent to.
constexpr int ColumnOfEntry = 3;

// Five changes over four days, newest last:
//   a1 alice Change Amount  entry 1  three days ago 10:00
//   b1 bob   Change Date    entry 1  two days ago 09:00
//   a2 alice Undone         entry 2  two days ago 23:59:59
//   b2 bob   User Added              yesterday 00:00
//   a3 alice Change Amount  entry 3  today 00:00:01
void addFiveChanges(HistoryBook &b)
{
    // Rows are one second from midnight on each side of the day edges, to test the date filter's
    // bounds, and only a2 carries a BEFORE_TEXT, which HistoryUndoneText reads back for entry 2.
    b.addTrail(TrailTime(-3, QTime(10, 0)), "alice", "Change Amount", 1, "a1");
    b.addTrail(TrailTime(-2, QTime(9, 0)), "bob", "Change Date", 1, "b1");
    b.addTrail(TrailTime(-2, QTime(23, 59, 59)), "alice", "Undone", 2, "a2", "Type: Income; Amount: 5.00");
    b.addTrail(TrailTime(-1, QTime(0, 0)), "bob", "User Added", {}, "b2");
    b.addTrail(TrailTime(0, QTime(0, 0, 1)), "alice", "Change Amount", 3, "a3");
}

} // namespace

class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    // 60 changes: pages of 25 newest first, every row once; pages found
    // from the rows shown stay put when changes are written meanwhile.
    void pagesNewestFirstWithoutGapsOrRepeats()
    {
        // Sixty rows one second apart from 08:00 on today, so change 59 is the newest; users
        // alternate and kinds cycle through HistoryKinds.
        HistoryBook b;
        QList<int> written;
        for (int i = 0; i < 60; ++i)
            written << b.addTrail(TrailTime(0, QTime(8, 0).addSecs(i)), i % 2 ? "alice" : "bob",
                                  HistoryKinds[i % HistoryKinds.size()], i, QStringLiteral("change %1").arg(i));
        DbConnection &db = AppData->SQLConnection;

        QList<int> seen;
        // No row count is passed, so the default page size is used; the sizes 25, 25 and 10 show
        // what it is.
        QList<THistoryPage> pages{ReadHistoryPage(db, {}, {})};
        while (pages.last().hasOlder)
            pages << ReadHistoryPage(db, {}, {THistoryPlace::Older, idsOf(pages.last().rows).last()});
        QList<qsizetype> sizes;
        for (const THistoryPage &page : std::as_const(pages)) {
            sizes << page.rows.rows.size();
            seen += idsOf(page.rows);
        }
        QCOMPARE(sizes, (QList<qsizetype>{25, 25, 10}));
        // The pages together give every id exactly once, newest first: no gaps and no repeats at
        // page edges.
        QCOMPARE(seen, reversed(written));
        QVERIFY(!pages[0].hasNewer);
        QVERIFY(pages[1].hasNewer && pages[2].hasNewer && !pages[2].hasOlder);
        // From on page 1's first id reads page 1 again, so a page can be restored from its top
        // row.
        const THistoryPage again = ReadHistoryPage(db, {}, {THistoryPlace::From, idsOf(pages[1].rows).first()});
        QCOMPARE(idsOf(again.rows), idsOf(pages[1].rows));

        // Five changes come in while page 1 is shown.
        QList<int> later;
        // Written at 09:00, later than all sixty, so these five become the newest rows.
        for (int i = 0; i < 5; ++i)
            later << b.addTrail(TrailTime(0, QTime(9, 0)), "bob", "User Added");
        // Paging is placed by ids rather than by counting rows, so page 1 found from page 0's last
        // id is unchanged by the five rows written meanwhile.
        const THistoryPage second = ReadHistoryPage(db, {}, {THistoryPlace::Older, idsOf(pages[0].rows).last()});
        QCOMPARE(idsOf(second.rows), idsOf(pages[1].rows));
        // Back from page 1 there are only five newer rows: the newest page.
        const THistoryPage newest = ReadHistoryPage(db, {}, {THistoryPlace::Newer, idsOf(pages[0].rows).first()});
        // Only the five new rows are newer than page 0's first id, so the page is filled to 25
        // from older rows: the five new rows, newest first, then page 0's first twenty.
        QCOMPARE(idsOf(newest.rows).mid(0, 5), reversed(later));
        QCOMPARE(idsOf(newest.rows).mid(5), idsOf(pages[0].rows).mid(0, 20));
        QVERIFY(!newest.hasNewer && newest.hasOlder);
    }

    void filters_data()
    {
        // With 99 both dates stay unset; otherwise both are set together, so there is no case of
        // one date without the other.
        QTest::addColumn<int>("from"); // days from today; 99 for no dates
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("subjects");
        QTest::newRow("everything") << 99 << 99 << ""
                                    << "" << QStringList{"a3", "b2", "a2", "b1", "a1"};
        // Day -2 holds b1 at 09:00 and a2 at 23:59:59, while b2 at midnight of day -1 falls
        // outside: the to-date covers its whole day and not one second more.
        QTest::newRow("one day, its last second in, the next midnight out") << -2 << -2 << ""
                                                                            << "" << QStringList{"a2", "b1"};
        QTest::newRow("two days") << -2 << -1 << ""
                                  << "" << QStringList{"b2", "a2", "b1"};
        QTest::newRow("today's first second") << 0 << 0 << ""
                                              << "" << QStringList{"a3"};
        // A from-date after the to-date gives no rows rather than being swapped.
        QTest::newRow("from after to") << -1 << -2 << ""
                                       << "" << QStringList{};
        QTest::newRow("a period without changes") << -30 << -10 << ""
                                                  << "" << QStringList{};
        QTest::newRow("one user") << 99 << 99 << "bob"
                                  << "" << QStringList{"b2", "b1"};
        QTest::newRow("one kind") << 99 << 99 << ""
                                  << "Change Amount" << QStringList{"a3", "a1"};
        QTest::newRow("a kind not written") << 99 << 99 << ""
                                            << "Cheque Status" << QStringList{};
        // The three filters combine: days -3 to -2, alice and Change Amount together leave only
        // a1.
        QTest::newRow("all three") << -3 << -2 << "alice"
                                   << "Change Amount" << QStringList{"a1"};
        QTest::newRow("an unknown user") << 99 << 99 << "carol"
                                         << "" << QStringList{};
    }

    // Each filter, read in pages of two both ways.
    void filters()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, user);
        QFETCH(QString, kind);
        QFETCH(QStringList, subjects);
        HistoryBook b;
        addFiveChanges(b);
        THistoryFilter filter;
        if (from != 99) {
            filter.FromDate = QDate::currentDate().addDays(from);
            filter.ToDate = QDate::currentDate().addDays(to);
        }
        filter.UserName = user;
        filter.Kind = kind;
        // Pages of two split the five rows into three pages, so both paging directions run under
        // each filter.
        QCOMPARE(walkPages(filter, 2), subjects);
        // The report reads the same rows, oldest first.
        QStringList oldestFirst = subjectsOf(ReadHistoryRows(AppData->SQLConnection, filter));
        std::reverse(oldestFirst.begin(), oldestFirst.end());
        QCOMPARE(oldestFirst, subjects);
    }

    // A limited user reads their own rows only, whatever they ask for; an
    // Administrator reads everyone's.
    void aLimitedUserReadsOnlyTheirOwnRows()
    {
        HistoryBook b;
        addFiveChanges(b);
        // carol has a user row but no trail rows, yet the Administrator's name list below includes
        // her, so that list does not come from the trail alone.
        b.exec("insert into MULTIUSER (USERNAME, USERPASS, USERTYPE) values ('carol', 'x', 1)");
        DbConnection &db = AppData->SQLConnection;

        LoggedUserType = 1;
        LoggedUserName = QStringLiteral("bob");
        // As bob with no filter, pages of one show only b2 and b1.
        QCOMPARE(walkPages({}, 1), (QStringList{"b2", "b1"}));
        // Asking for alice's rows, or for the Undone kind that only alice wrote, gives nothing
        // rather than her rows.
        QCOMPARE(subjectsOf(ReadHistoryPage(db, {{}, {}, "alice", {}}, {}).rows), QStringList{});
        QCOMPARE(subjectsOf(ReadHistoryPage(db, {{}, {}, {}, "Undone"}, {}).rows), QStringList{});
        QCOMPARE(subjectsOf(ReadHistoryRows(db, {{}, {}, "alice", {}})), QStringList{});
        // The report's rows obey the same limit, oldest first: b1 before b2.
        QCOMPARE(subjectsOf(ReadHistoryRows(db, {})), (QStringList{"b1", "b2"}));
        QCOMPARE(HistoryUserNames(db), QStringList{"bob"});
        // Entry 2's Undone text belongs to alice's row, so bob gets an empty string.
        QCOMPARE(HistoryUndoneText(db, 2), QString());

        LoggedUserType = 0;
        LoggedUserName = QStringLiteral("admin");
        QCOMPARE(walkPages({}, 2), (QStringList{"a3", "b2", "a2", "b1", "a1"}));
        QCOMPARE(HistoryUserNames(db), (QStringList{"alice", "bob", "carol"}));
        QCOMPARE(HistoryUndoneText(db, 2), QStringLiteral("Type: Income; Amount: 5.00"));
    }

    // The report prints a row on as many lines as its longest text takes;
    // the texts go on word by word, a word wider than its column in pieces.
    void reportLinesCarryLongTexts()
    {
        HistoryBook b;
        // One word with no spaces, longer than the column, so the report must cut it into pieces.
        const QString word = QStringLiteral("Supercalifragilisticexpialidociousaccountnamethatgoesonandon");
        const QString before = QStringLiteral("Type: Income; Date: 2026-01-05; Category: Consulting (id 14); ")
                                   .repeated(3)
            + word + QStringLiteral(" (99): 0.00");
        // A short row that fits on one line, written first so it is the report's first line.
        b.addTrail(TrailTime(0, QTime(9, 0)), "alice", "Change Date", 4, "short", "2026-01-01", "2026-01-02");
        b.addTrail(TrailTime(0, QTime(9, 1)), "bob", "Undone", 5, "long", before);
        const RowSet lines = HistoryReportLines(ReadHistoryRows(AppData->SQLConnection, {}));
        const auto column = [&](const char *name) {
            QStringList values;
            for (const auto &row : lines.rows)
                values << row[lines.columnIndex(QString::fromLatin1(name))].toString();
            return values;
        };
        const QStringList times = column("CHANGED_AT");
        // More than four lines means the long row was split; on failure the BEFORE_TEXT column is
        // printed to show how it was split.
        QVERIFY2(lines.rows.size() > 4, qPrintable(column("BEFORE_TEXT").join(u'|')));
        QCOMPARE(times[0], HistoryTimeText(TrailTime(0, QTime(9, 0))));
        QCOMPARE(column("AFTER_TEXT")[0], QStringLiteral("2026-01-02"));
        QCOMPARE(times[1], HistoryTimeText(TrailTime(0, QTime(9, 1))));
        // Only a row's first line carries its time, user and entry; the lines after it leave them
        // empty, so every line after the second belongs to the long row.
        QCOMPARE(column("USERNAME").mid(1, 2), (QStringList{"bob", ""}));
        QCOMPARE(column("JOURNAL_ID").mid(0, 3), (QStringList{"4", "5", ""}));
        QCOMPARE(times.mid(2), QStringList(lines.rows.size() - 2, QString()));
        QStringList pieces = column("BEFORE_TEXT").mid(1);
        // No line holds the whole long word, so it was cut.
        QVERIFY(pieces.filter(word).isEmpty());
        // With spaces removed, the pieces joined give back the text exactly, so splitting loses
        // and adds nothing but spaces at the breaks.
        QCOMPARE(pieces.join(QString()).remove(u' '), QString(before).remove(u' '));
        // The last part stays whole, either on a line of its own or at the end of the last line.
        QVERIFY(pieces.contains(QStringLiteral("(99): 0.00")) || pieces.last().endsWith(QStringLiteral("(99): 0.00")));
    }

    // The window: newest first, paging both ways, the filters, and a
    // limited user who can choose only themself.
    void theWindowPagesAndFilters()
    {
        // Thirty rows one minute apart on day -1: changes 0 to 19 are alice's and 20 to 29 bob's,
        // with odd numbers Change Date and even Change Amount.
        HistoryBook b;
        for (int i = 0; i < 30; ++i)
            b.addTrail(TrailTime(-1, QTime(8, 0).addSecs(60 * i)), i < 20 ? "alice" : "bob",
                       i % 2 ? "Change Date" : "Change Amount", i, QStringLiteral("change %1").arg(i));
        TfrmHistory window;
        window.show();
        // A page of 25 opens on the newest row, change 29 at 08:29, in the grid's first column.
        QCOMPARE(window.gridHistoryModel->rowCount(), 25);
        QCOMPARE(gridColumn(window, "SUBJECT").first(), QStringLiteral("change 29"));
        QCOMPARE(window.gridHistory->model()->index(0, 0).data().toString(),
                 HistoryTimeText(TrailTime(-1, QTime(8, 29))));
        QVERIFY(window.lblOlder->isEnabled());
        QVERIFY(!window.lblNewer->isEnabled());
        // The user list is AllUsersItem and then the users who wrote rows; the kind list is "[All
        // Kinds]" and then every kind in HistoryKinds, whether or not it was written.
        QCOMPARE(ComboTexts(window.coUser), (QStringList{AllUsersItem, "alice", "bob"}));
        QCOMPARE(ComboTexts(window.coKind), QStringList{"[All Kinds]"} + HistoryKinds);

        // The older page holds the five rows left, change 4 down to change 0.
        window.lblOlder->click();
        QCOMPARE(gridColumn(window, "SUBJECT"),
                 (QStringList{"change 4", "change 3", "change 2", "change 1", "change 0"}));
        QVERIFY(!window.lblOlder->isEnabled());
        QVERIFY(window.lblNewer->isEnabled());
        window.lblNewer->click();
        QCOMPARE(gridColumn(window, "SUBJECT").first(), QStringLiteral("change 29"));
        QVERIFY(!window.lblNewer->isEnabled());

        // bob with Change Date leaves his odd-numbered changes, 29 down to 21.
        window.coUser->setCurrentText("bob");
        window.coKind->setCurrentText("Change Date");
        QCOMPARE(gridColumn(window, "SUBJECT"),
                 (QStringList{"change 29", "change 27", "change 25", "change 23", "change 21"}));
        window.coUser->setCurrentIndex(0);
        window.dateFrom->setDate(QDate::currentDate());
        window.dateTo->setDate(QDate::currentDate());
        QCOMPARE(window.gridHistoryModel->rowCount(), 15); // the dates wait for the box
        window.chFilterByDate->setChecked(true);
        // With the box checked, today alone holds no rows, because every row was written
        // yesterday; moving the from-date back a day brings the 15 Change Date rows back.
        QCOMPARE(window.gridHistoryModel->rowCount(), 0);
        window.dateFrom->setDate(QDate::currentDate().addDays(-1));
        QCOMPARE(window.gridHistoryModel->rowCount(), 15);
        window.close();

        LoggedUserType = 1;
        // The filters are reset before the window is shown again as bob, so the ten rows are all
        // of bob's, of both kinds.
        LoggedUserName = QStringLiteral("bob");
        window.coKind->setCurrentIndex(0);
        window.chFilterByDate->setChecked(false);
        window.show();
        QCOMPARE(ComboTexts(window.coUser), QStringList{"bob"});
        QVERIFY(!window.coUser->isEnabled());
        QCOMPARE(window.gridHistoryModel->rowCount(), 10);
        QCOMPARE(gridColumn(window, "USERNAME"), QStringList(10, "bob"));
    }

    // A change to the books reads the page again: the row selected stays
    // selected, on the same line of the grid when rows came above it, and a
    // row pushed off the page leaves no row selected, never another one.
    void aReloadKeepsTheSelectedRowOrNone()
    {
        // Twenty-five rows, exactly one page, so each new row pushes the oldest one off the page.
        HistoryBook b;
        for (int i = 0; i < 25; ++i)
            b.addTrail(TrailTime(-1, QTime(8, 0).addSecs(60 * i)), "alice", "Change Amount", i,
                       QStringLiteral("change %1").arg(i));
        TfrmHistory window;
        window.resize(900, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTableView *grid = window.gridHistory;
        const auto selected = [&] {
            const QModelIndexList rows = grid->selectionModel()->selectedRows();
            return rows.isEmpty() ? QString()
                                  : window.gridHistoryModel->value(rows.first().row(), "SUBJECT").toString();
        };
        // The window opens with its newest row selected.
        QCOMPARE(selected(), QStringLiteral("change 24"));

        // Row 10 is change 14; its position in the viewport is noted so the reload can be checked
        // to keep it on screen.
        grid->selectRow(10);
        grid->scrollTo(grid->model()->index(10, 0), QAbstractItemView::PositionAtCenter);
        const int place = grid->rowViewportPosition(10);
        b.addTrail(TrailTime(0, QTime(0, 0)), "bob", "Change Date", 1, QStringLiteral("new"));
        window.OnAccountingDataChanged();
        QCOMPARE(gridColumn(window, "SUBJECT").first(), QStringLiteral("new"));
        // The new row moves change 14 down to row 11; it stays selected and the view scrolls with
        // it, so it stays at the same height on screen.
        QCOMPARE(selected(), QStringLiteral("change 14"));
        QCOMPARE(grid->rowViewportPosition(11), place);

        // Row 24 is now change 1, the last on the page; the next new row pushes it off, leaving no
        // row selected rather than the row that takes its line.
        grid->selectRow(24);
        QCOMPARE(selected(), QStringLiteral("change 1"));
        b.addTrail(TrailTime(0, QTime(0, 1)), "bob", "Change Date", 1, QStringLiteral("newer"));
        window.OnAccountingDataChanged();
        QCOMPARE(gridColumn(window, "SUBJECT").last(), QStringLiteral("change 2"));
        QCOMPARE(selected(), QString());

        // A page the user opens starts at its first row.
        window.lblOlder->click();
        // The older page opens on change 1, its first row, selected as any page the user opens is.
        QCOMPARE(selected(), QStringLiteral("change 1"));
        window.close();
    }

    // A double click on a change of an entry shows the entry as it stands,
    // or, once undone, the entry as the trail kept it (the reader's own row
    // when the "Undone" row is another user's); other rows open nothing.
    void doubleClickShowsTheEntry()
    {
        // alice posts INV-7 and changes its amount to 125.50; she posts INV-8 and changes it to 3;
        // bob undoes INV-8, and adding carol writes a User Added row.
        HistoryBook b;
        const int sales = b.addAccount("Sales", 0);
        LoggedUserName = QStringLiteral("alice");
        QVERIFY(Accounting->PostIncome(CashBookAccID, sales, 1, 0, 0, 100, Today(), "INV-7", false));
        const int kept = b.scalar("select max(JOURNAL_ID) from JOURNAL").toInt();
        QVERIFY(Accounting->ChangeAmount(kept, 125.5));
        QVERIFY(Accounting->PostIncome(CashBookAccID, sales, 1, 0, 0, 2, Today(), "INV-8", false));
        const int undone = b.scalar("select max(JOURNAL_ID) from JOURNAL").toInt();
        QVERIFY(Accounting->ChangeAmount(undone, 3));
        LoggedUserName = QStringLiteral("bob");
        QVERIFY(Accounting->UndoTransaction(undone));
        QVERIFY(Accounting->AddUser("carol", "a password", 1));
        // The Undone row keeps the undone entry's text, which must include its invoice.
        const QString undoneText = b.scalar("select BEFORE_TEXT from AUDIT_LOG where OPERATION = 'Undone'").toString();
        QVERIFY(undoneText.contains(QStringLiteral("INV-8")));
        TfrmHistory window;
        window.show();
        QCOMPARE(gridColumn(window, "OPERATION"),
                 (QStringList{"User Added", "Undone", "Change Amount", "Change Amount"}));
        const auto doubleClick = [&](int row) {
            window.gridHistoryDblClick(window.gridHistory->model()->index(row, ColumnOfEntry));
        };

        QString shown;
        // Registered before the double click because the dialog is modal; the handler checks the
        // fields and rejects the dialog, so the click returns.
        WhenModalShown([&](QWidget *dialog) {
            shown = Child<QLabel>(dialog, "lblEntry")->text();
            QCOMPARE(Child<QLineEdit>(dialog, "edDate")->text(), FormatDate(QDate::currentDate()));
            QCOMPARE(Child<QLineEdit>(dialog, "edType")->text(), QStringLiteral("Income"));
            QCOMPARE(Child<QLineEdit>(dialog, "edCategory")->text(), QStringLiteral("Uncategorized (id 1)"));
            QCOMPARE(Child<QLineEdit>(dialog, "edInvoice")->text(), QStringLiteral("INV-7"));
            QCOMPARE(Child<QLineEdit>(dialog, "edUser")->text(), QStringLiteral("alice"));
            auto *postings = Child<QTableWidget>(dialog, "gridPostings");
            QCOMPARE(postings->rowCount(), 2);
            QStringList lines;
            for (int r = 0; r < 2; ++r)
                lines << postings->item(r, 0)->text() + " " + postings->item(r, 1)->text();
            // Sorted so the check does not depend on the order the postings are listed in.
            lines.sort();
            QCOMPARE(lines,
                     (QStringList{QStringLiteral("Cash Book (id %1) 125.50").arg(CashBookAccID),
                                  QStringLiteral("Sales (id %1) -125.50").arg(sales)}));
            QVERIFY(!dialog->findChild<QLabel *>("lblUndone"));
            static_cast<QDialog *>(dialog)->reject();
        });
        // Row 3, the oldest, is the change of INV-7, which still stands: the dialog shows the
        // entry as it is now, with the changed amount and no Undone label.
        doubleClick(3);
        QCOMPARE(shown, QStringLiteral("Entry %1").arg(kept));

        // From the amount's change of the entry undone later: the "Undone"
        // row's text, a line a field.
        QString memo;
        // Used for both the Administrator and the limited user, the memo shows the kept text with
        // each "; " turned into a new line.
        const auto readUndone = [&](QWidget *dialog) {
            QCOMPARE(Child<QLabel>(dialog, "lblUndone")->text(), QStringLiteral("This entry was undone."));
            QVERIFY(!dialog->findChild<QLineEdit *>("edDate"));
            memo = Child<QPlainTextEdit>(dialog, "memUndone")->toPlainText();
            static_cast<QDialog *>(dialog)->reject();
        };
        WhenModalShown(readUndone);
        // Row 2 is the amount change of INV-8, so the dialog shows the trail's text instead of the
        // entry's fields.
        doubleClick(2);
        QCOMPARE(memo, QString(undoneText).replace(QStringLiteral("; "), QStringLiteral("\n")));

        bool opened = false;
        // Row 0 is User Added, which has no entry; the timer closes any modal that did open, so a
        // wrong dialog cannot hang the test, and records that one opened.
        QTimer::singleShot(0, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                opened = true;
                modal->close();
            }
        });
        doubleClick(0);
        // Runs the zero-delay timer, so the check below sees whether a dialog came up.
        QCoreApplication::processEvents();
        QVERIFY(!opened);

        // Alice may not read bob's "Undone" row: her own row's text stands in.
        LoggedUserType = 1;
        // As a limited user, alice sees only her two amount changes; row 0 is her change of the
        // undone INV-8.
        LoggedUserName = QStringLiteral("alice");
        window.close();
        // Closing and showing again reads the rows afresh for the new user.
        window.show();
        QCOMPARE(gridColumn(window, "JOURNAL_ID"), (QStringList{QString::number(undone), QString::number(kept)}));
        WhenModalShown(readUndone);
        doubleClick(0);
        // bob's Undone row is not readable to alice, so her own change's text stands in: the 2.00
        // the amount had before she changed it.
        QCOMPARE(memo, QStringLiteral("2.00"));
    }

    // "History" on the Accounting page opens the window beside the main
    // window; a change to the books reloads it while it is open.
    void theButtonOpensItAndChangesReloadIt()
    {
        // Program starts the whole application, so frmMain, its toolbar pages and frmHistory
        // exist.
        Program program;
        OpenBook &b = program.opened;
        QCOMPARE(frmMain->tbHistory->text(), QStringLiteral("History"));
        // The button sits two parents below the Accounting toolbar page.
        QCOMPARE(frmMain->tbHistory->parentWidget()->parentWidget(), frmMain->tlbrPageAccounting);
        const int sales = b.addAccount("Sales", 0);
        QVERIFY(Accounting->PostIncome(CashBookAccID, sales, 1, 0, 0, 100, Today(), "INV-1", false));
        const int entry = b.scalar("select max(JOURNAL_ID) from JOURNAL").toInt();
        QVERIFY(Accounting->ChangeDate(entry, Today() - 1));
        frmMain->tbHistory->click();
        QVERIFY(frmHistory->isVisible());
        // The window is not modal, so the main window stays usable while it is open.
        QVERIFY(!frmHistory->isModal());
        QCOMPARE(gridColumn(*frmHistory, "OPERATION"), QStringList{"Change Date"});

        QVERIFY(Accounting->ChangeAmount(entry, 120));
        // Delivers the posted change notice, which reloads the open window; the new change is
        // listed first, its after text formatted to two decimals.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(gridColumn(*frmHistory, "OPERATION"), (QStringList{"Change Amount", "Change Date"}));
        QCOMPARE(gridColumn(*frmHistory, "AFTER_TEXT").first(), QStringLiteral("120.00"));
        frmHistory->close();
    }
};

QUORBEL_TEST_MAIN(TestHistory)
#include "tst_history.moc"
