/*
 * Checks the dashboard frame TframeWidgets against a ViewsBook test database. Each test posts data
 * through the global Accounting object or raw SQL, builds a frame, calls OnFrameShow and, where
 * needed, OnPreferencesChanged, OnAccountingDataChanged or OnFrameClose. It then reads the grids'
 * models, the chart's series and axes, and the stored settings. Which panels show comes from
 * boolean keys that showOnly writes to SettingsFile, while panel places live in the user store
 * that init clears before every test. The pure layout helpers DashboardPanels::Tiles and
 * DashboardChart::Fit are checked row by row, and the paged SQL statements are checked by their
 * query plans.
 */
#include "DashboardChart.h"
#include "DashboardPanels.h"
#include "FrameWidgets.h"
#include "ModalDriver.h"
#include "SettingsFile.h"
#include "UserStore.h"
#include "ViewsBook.h"
#include "WidgetsGrid.h"

#include <QAction>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedBarSeries>
#include <QTableView>
#include <QValueAxis>

namespace {

// Settings section that holds each panel's shown flag and the two chart combo indexes;
// onFrameCloseWritesTheKeys reads all of them back from here.
const QString kSection = QStringLiteral("UMainForm");
// Object names of the six panels. They serve both as settings keys, written by showOnly, and as
// child names looked up in holes and hiddenWidgetsRunNoQuery.
const char *const kPanels[] = {"wigAccBalance",   "wigVatAcc",    "wigDebCre",
                               "wigChequesToDep", "wigLastTrans", "wigTransSmry"};
// Row backgrounds the grids are expected to use. They are compared by QColor equality against what
// tints reads from the first cell of each row.
const QColor kRed(255, 183, 188);
const QColor kGreen(193, 255, 183);

// One column of a grid as shown, top to bottom.
QStringList columnTexts(QTableView *grid, int column)
{
    // Reads the view's own model, so the order is the sorted and filtered one the grid shows, and
    // rows scrolled out of sight still count.
    QStringList texts;
    QAbstractItemModel *m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r)
        texts << m->index(r, column).data().toString();
    return texts;
}

QList<QColor> tints(QTableView *grid)
{
    // A row without a BackgroundRole value yields an invalid QColor, which equals neither kRed nor
    // kGreen, so an untinted row fails the comparison.
    QList<QColor> colours;
    QAbstractItemModel *m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r)
        colours << m->index(r, 0).data(Qt::BackgroundRole).value<QColor>();
    return colours;
}

// Bar values of the chart, by account name; accounts without a bar are absent.
QMap<QString, double> bars(TframeWidgets &w)
{
    QMap<QString, double> values;
    const auto series = w.wigTransSmryChart->chart()->series();
    // A chart with no series, as when its panel is hidden, gives an empty map instead of
    // dereferencing a missing series.
    if (series.isEmpty())
        return values;
    // Assumes the first series is a stacked bar series;
    // chartReloadKeepsItsBarsWhileTheAccountsStay also checks that this same object survives a
    // reload.
    auto *stacked = qobject_cast<QStackedBarSeries *>(series.first());
    const QList<QBarSet *> sets = stacked->barSets();
    // Reads set i only at category i, so it expects each account's set to carry its bar at its own
    // index. A zero there counts as no bar: in chartByPeriodAndKind, Services is added but never
    // posted, so it is absent from the map.
    for (int i = 0; i < sets.size(); ++i)
        if (sets[i]->at(i) != 0)
            values.insert(sets[i]->label(), sets[i]->at(i));
    return values;
}

void showOnly(const QStringList &visible)
{
    // Writes all six keys on every call, so a panel not named is switched off rather than left as
    // an earlier test set it; showOnly({}) hides them all.
    for (const char *key : kPanels)
        SettingsFile->writeBool(kSection, QString::fromLatin1(key), visible.contains(QString::fromLatin1(key)));
}

// All panel names except off, kept in kPanels order; an unknown name returns all six.
QStringList allPanelsBut(const QString &off)
{
    QStringList names;
    for (const char *key : kPanels)
        if (off != QLatin1String(key))
            names << QString::fromLatin1(key);
    return names;
}

// Moves a panel as the user does, holding it by its title bar.
void dragPanel(QMdiSubWindow *panel, const QRect &place)
{
    // A point halfway along the title bar, four pixels below the top edge. The press and release
    // there bracket the setGeometry call the way a title-bar drag does, and placesTheUserChoseStay
    // relies on this making arrangedByUser true.
    const QPoint title(panel->width() / 2, 4);
    QTest::mousePress(panel, Qt::LeftButton, {}, title);
    panel->setGeometry(place);
    QTest::mouseRelease(panel, Qt::LeftButton, {}, title);
}

// The dashboard shown at a size, laid out.
void showAt(TframeWidgets &w, const QSize &size)
{
    // Resized before it is shown, so the first layout happens at the requested size.
    w.resize(size);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // OnFrameShow runs only after the window is exposed, so the panels are tiled against a
    // viewport of real size.
    w.OnFrameShow();
    // Lets queued layout and resize events run before the caller measures anything.
    QTest::qWait(20);
}

// Where on the surface no shown panel lies, farther than the gap between panels from every one.
QList<QPoint> holes(TframeWidgets &w)
{
    // Samples the viewport on a 10-pixel grid. A 1000x500 viewport gives x from 0 to 990 and y
    // from 0 to 490, so 100 by 50 points.
    QList<QPoint> found;
    const QRect surface = w.panelWidgets->viewport()->rect();
    for (int x = surface.left(); x <= surface.right(); x += 10)
        for (int y = surface.top(); y <= surface.bottom(); y += 10) {
            bool near = false;
            for (const char *name : kPanels) {
                auto *panel = Child<QMdiSubWindow>(&w, name);
                // Each visible panel is grown by 5 pixels on every side, so the 4-pixel gaps that
                // Tiles leaves between panels never show up as holes. Panels hidden from the frame
                // cover nothing.
                near = near || (panel->isVisibleTo(&w) && panel->geometry().adjusted(-5, -5, 5, 5).contains(x, y));
            }
            if (!near)
                found << QPoint(x, y);
        }
    return found;
}

QList<QTableView *> grids(TframeWidgets &w)
{
    // The five grid panels; the transaction summary panel has a chart rather than a grid, so it is
    // left out.
    return {w.wigAccbalGrid, w.wigVatAccGrid, w.wigDebCreGrid, w.wigChqToDepGrid, w.wigLastTransGrid};
}

// Rows in every grid, with names and figures longer than a panel's share.
void fillEveryGrid(ViewsBook &b)
{
    // Names and amounts are chosen long, as the comment above says, so gridsShowWholeCaptions can
    // check that columns still fit their captions.
    const int cat = b.uncategorized();
    const TDateTime today = ViewsBook::day(0);
    const int sales = b.addAccount("Product Sales and Services", 0);
    // Each QVERIFY here returns only from this helper if it fails; the postings fill the balance,
    // VAT, debtor, cheque and last-transaction grids.
    const int bank = b.addAccount("City Bank Current Account", 2, 0, 250000);
    const int vat = b.addAccount("VAT Output Standard Rate", 4, 0, 0, 15);
    QVERIFY(Accounting->PostIncome(bank, sales, cat, 0, vat, 123456.78, today, "INV-2026-000123", true));
    QVERIFY(Accounting->PostVatPayment(bank, vat, cat, 3, today - 40, today - 1, today, 1, ""));
    QVERIFY(Accounting->Add_Debtor_or_Creditor("Harbor Equipment Finance Ltd", today, today + 30, today + 20, 52000,
                                               cat, bank, true));
    QVERIFY(Accounting->Add_Pending_Cheque(today + 3, today, 12345.67, "CB-30041799", "", 1));
}

} // namespace

class TestWidgets : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init before every test function and every data row. Clearing the store means a
    // place dragged in one test cannot make arrangedByUser true in the next.
    void init()
    {
        // Every test starts from the default places and widths.
        OpenUserStore()->clear();
    }

    void hiddenWidgetsRunNoQuery()
    {
        // With every panel switched off, no model is filled even though the book holds an income,
        // a debt and a cheque; with two panels switched back on, only their data is loaded.
        ViewsBook b;
        const int sales = b.addAccount("Sales", 0);
        b.addAccount("Bank", 2);
        b.addAccount("VAT", 4, 0, 0, 10);
        QVERIFY(
            Accounting->PostIncome(CashBookAccID, sales, b.uncategorized(), 0, 0, 10, ViewsBook::day(0), "", false));
        const TDateTime today = ViewsBook::day(0);
        QVERIFY(
            Accounting->Add_Debtor_or_Creditor("Joe", today, today, today, 5, b.uncategorized(), CashBookAccID, true));
        QVERIFY(Accounting->Add_Pending_Cheque(today, today, 5, "C1", "", 1));

        // Written before the frame is built, so its first OnFrameShow already reads every panel as
        // off.
        showOnly({});
        TframeWidgets w;
        // The frame is never shown on screen, so visibility is checked with isVisibleTo against
        // the frame rather than isVisible.
        w.OnFrameShow();
        for (const char *name : kPanels)
            QVERIFY(!Child<QMdiSubWindow>(&w, name)->isVisibleTo(&w));
        QCOMPARE(w.AccBalanceData->rowCount(), 0);
        QCOMPARE(w.VatAccData->rowCount(), 0);
        QCOMPARE(w.DebCreData->rowCount(), 0);
        QCOMPARE(w.ChequesToDepData->rowCount(), 0);
        QCOMPARE(w.LastTransData->rowCount(), 0);
        QVERIFY(w.wigTransSmryChart->chart()->series().isEmpty());

        // Shown again by the preferences: shown at once, loaded by the reload that follows.
        showOnly({"wigAccBalance", "wigLastTrans"});
        // Switching the preferences only shows or hides panels; the models stay empty until the
        // OnAccountingDataChanged call that follows.
        w.OnPreferencesChanged();
        QVERIFY(w.wigAccBalance->isVisibleTo(&w));
        QVERIFY(!w.wigDebCre->isVisibleTo(&w));
        w.OnAccountingDataChanged();
        // The balance grid lists Cash Book, Petty Cash, Bank and VAT in this order; the Sales
        // account does not appear.
        QCOMPARE(columnTexts(w.wigAccbalGrid, 0), QStringList({"Cash Book", "Petty Cash", "Bank", "VAT"}));
        // Two journal entries, the income and the debt; the pending cheque adds none, and the
        // grids of panels still hidden stay empty.
        QCOMPARE(w.LastTransData->rowCount(), 2);
        QCOMPARE(w.DebCreData->rowCount(), 0);
        QCOMPARE(w.ChequesToDepData->rowCount(), 0);
        QCOMPARE(w.VatAccData->rowCount(), 0);
        QVERIFY(w.wigTransSmryChart->chart()->series().isEmpty());
    }

    // Pins down which rows each grid lists and how it tints them: debts by their fourth date
    // argument, cheques by their date and status, and tax accounts by their latest payment.
    void rowTintsAndListedRows()
    {
        ViewsBook b;
        const TDateTime today = ViewsBook::day(0);
        const int cat = b.uncategorized();
        // Joe's fourth date argument is today and Ann's is tomorrow; the expected tints are red
        // for Joe and green for Ann.
        QVERIFY(Accounting->Add_Debtor_or_Creditor("Joe", today, today, today, 40, cat, CashBookAccID, true));
        QVERIFY(Accounting->Add_Debtor_or_Creditor("Ann", today, today, today + 1, 20, cat, CashBookAccID, false));
        QVERIFY(Accounting->Add_Debtor_or_Creditor("Zed", today, today, today - 9, 20, cat, CashBookAccID, true));
        // Zed's date lies nine days back, but with its balance zeroed it must not be listed at
        // all.
        b.exec("update DEBTORS_AND_CREDITORS set BALANCE = 0 where NAME = 'Zed'");
        // offset is days from today for the cheque's first date. status is written straight into
        // CHEQUES after the insert, replacing what Add_Pending_Cheque stored.
        const struct
        {
            const char *id;
            int offset;
            int status;
        } cheques[] = {{"C1", 0, 0}, {"C2", 1, 0}, {"C3", -2, 2}, {"C4", -2, 5}, {"C5", 2, 3}};
        for (const auto &c : cheques) {
            QVERIFY(Accounting->Add_Pending_Cheque(today + c.offset, today, 7, c.id, "", 1));
            b.exec(QStringLiteral("update CHEQUES set STATUS = %1 where CHEQUE_ID = '%2'").arg(c.status).arg(c.id));
        }
        const int vat1 = b.addAccount("VAT1", 4, 0, 0, 10);
        const int vat2 = b.addAccount("VAT2", 4, 0, 0, 10);
        b.addAccount("VAT3", 4, 0, 0, 10);
        // VAT1's only payment ends yesterday, so it is red. VAT2 has an old payment ending thirty
        // days back, but its later one runs to tomorrow, so it is green and listed first.
        QVERIFY(Accounting->PostVatPayment(CashBookAccID, vat1, cat, 3, today - 40, today - 1, today, 1, ""));
        QVERIFY(Accounting->PostVatPayment(CashBookAccID, vat2, cat, 3, today - 40, today - 30, today, 1, ""));
        QVERIFY(Accounting->PostVatPayment(CashBookAccID, vat2, cat, 3, today - 30, today + 1, today, 1, ""));

        TframeWidgets w;
        w.OnFrameShow();

        // Zed, with a zero balance, is missing from the debtor grid.
        QCOMPARE(columnTexts(w.wigDebCreGrid, 0), QStringList({"Joe", "Ann"}));
        QCOMPARE(tints(w.wigDebCreGrid), QList<QColor>({kRed, kGreen}));

        QCOMPARE(columnTexts(w.wigChqToDepGrid, 0), QStringList({"C1", "C2", "C5"}));
        QCOMPARE(columnTexts(w.wigChqToDepGrid, 3), QStringList({"On hand", "On hand", "No Balance"}));
        QCOMPARE(tints(w.wigChqToDepGrid), QList<QColor>({kRed, kGreen, kGreen}));

        // The latest payment counts; a tax account never paid is overdue.
        QCOMPARE(columnTexts(w.wigVatAccGrid, 0), QStringList({"VAT2", "VAT1", "VAT3"}));
        QCOMPARE(tints(w.wigVatAccGrid), QList<QColor>({kGreen, kRed, kRed}));
    }

    // Combo index 0 charts incomings and 1 expenses. Range index 1 covers day(-1) but not today,
    // so Rent shows 12 rather than 42. Range index 2 takes in day(-3), so Sales sums 100 + 50.5 =
    // 150.5.
    void chartByPeriodAndKind()
    {
        ViewsBook b;
        const int sales = b.addAccount("Sales", 0);
        b.addAccount("Services", 0);
        const int rent = b.addAccount("Rent", 1);
        const int cat = b.uncategorized();
        QVERIFY(Accounting->PostIncome(CashBookAccID, sales, cat, 0, 0, 100, ViewsBook::day(0), "", false));
        QVERIFY(Accounting->PostIncome(CashBookAccID, sales, cat, 0, 0, 50.5, ViewsBook::day(-3), "", false));
        QVERIFY(Accounting->PostExpense(CashBookAccID, rent, cat, 1, 0, 30, ViewsBook::day(0), "", false));
        QVERIFY(Accounting->PostExpense(CashBookAccID, rent, cat, 1, 0, 12, ViewsBook::day(-1), "", false));

        TframeWidgets w;
        w.OnFrameShow();
        QCOMPARE(w.wigTransSmryChart->chart()->title(), QStringLiteral("Today's Incomings"));
        QCOMPARE(bars(w), (QMap<QString, double>{{"Sales", 100}}));
        // A reload must not pile up a second horizontal axis.
        QCOMPARE(w.wigTransSmryChart->chart()->axes(Qt::Horizontal).size(), 1);
        // The expected total is built with WidgetsFormatCurrency, so the comparison does not
        // depend on how the locale formats money.
        QCOMPARE(w.wigTransSmryLblTotal->text(), QStringLiteral("Total: ") + WidgetsFormatCurrency(100));

        w.wigTransSmryCoTrType->setCurrentIndex(1);
        QCOMPARE(w.wigTransSmryChart->chart()->title(), QStringLiteral("Today's Expenses"));
        QCOMPARE(bars(w), (QMap<QString, double>{{"Rent", 30}}));
        QCOMPARE(w.wigTransSmryLblTotal->text(), QStringLiteral("Total: ") + WidgetsFormatCurrency(30));

        w.wigTransSmryCoDRange->setCurrentIndex(1);
        QCOMPARE(bars(w), (QMap<QString, double>{{"Rent", 12}}));

        w.wigTransSmryCoTrType->setCurrentIndex(0);
        w.wigTransSmryCoDRange->setCurrentIndex(2);
        QCOMPARE(w.wigTransSmryChart->chart()->title(), QStringLiteral("Last Week's Incomings"));
        QCOMPARE(bars(w), (QMap<QString, double>{{"Sales", 150.5}}));

        // The main window restoring itself does not reload the chart.
        MainFormLoading = true;
        w.wigTransSmryCoTrType->setCurrentIndex(1);
        MainFormLoading = false;
        QCOMPARE(w.wigTransSmryChart->chart()->title(), QStringLiteral("Last Week's Incomings"));
    }

    // Money lent to debtors, borrowed from creditors and paid back is
    // neither an incoming nor an expense: "Debtors" and "Creditors" are not
    // charted and add nothing to the total.
    void chartLeavesLoansOut()
    {
        ViewsBook b;
        const int sales = b.addAccount("Sales", 0);
        const int rent = b.addAccount("Rent", 1);
        const int cat = b.uncategorized();
        const TDateTime today = ViewsBook::day(0);
        QVERIFY(Accounting->PostIncome(CashBookAccID, sales, cat, 0, 0, 100, today, "", false));
        QVERIFY(Accounting->PostExpense(CashBookAccID, rent, cat, 1, 0, 30, today, "", false));
        // The debt of 40 and the credit of 60 each pass money through Cash Book, and each is then
        // repaid 15 by Cre_Deb_Transaction. None of this may show as incomings or expenses.
        QVERIFY(Accounting->Add_Debtor_or_Creditor("Dan", today, today + 30, today + 20, 40, cat, CashBookAccID, true));
        QVERIFY(
            Accounting->Add_Debtor_or_Creditor("Cleo", today, today + 30, today + 20, 60, cat, CashBookAccID, false));
        for (const char *name : {"Dan", "Cleo"})
            QVERIFY(Accounting->Cre_Deb_Transaction(
                b.scalar("select DEB_CRE_ID from DEBTORS_AND_CREDITORS where NAME = :N", {{"N", name}}).toInt(),
                CashBookAccID, today, 15, ""));

        TframeWidgets w;
        w.OnFrameShow();
        QChart *chart = w.wigTransSmryChart->chart();
        // Both kinds are checked: only Sales 100 and Rent 30 are charted and totalled.
        for (int kind : {0, 1}) {
            w.wigTransSmryCoTrType->setCurrentIndex(kind);
            QCOMPARE(bars(w),
                     kind == 0 ? (QMap<QString, double>{{"Sales", 100}}) : (QMap<QString, double>{{"Rent", 30}}));
            QCOMPARE(w.wigTransSmryLblTotal->text(),
                     QStringLiteral("Total: ") + WidgetsFormatCurrency(kind == 0 ? 100 : 30));
            // The horizontal axis is read as a category axis; its categories are the account names
            // on the chart.
            const QStringList shown = qobject_cast<QBarCategoryAxis *>(chart->axes(Qt::Horizontal).first())
                                          ->categories();
            // On failure the message lists the shown categories joined by bars.
            QVERIFY2(!shown.contains("Debtors") && !shown.contains("Creditors"), qPrintable(shown.join(u'|')));
        }
    }

    // A reload updates the existing series and value axis instead of replacing them. New accounts
    // add sets and categories, and renamed accounts take their new names.
    void chartReloadKeepsItsBarsWhileTheAccountsStay()
    {
        ViewsBook b;
        const int sales = b.addAccount("Sales", 0);
        const int services = b.addAccount("Services", 0);
        const int cat = b.uncategorized();
        QVERIFY(Accounting->PostIncome(CashBookAccID, sales, cat, 0, 0, 100, ViewsBook::day(0), "", false));

        TframeWidgets w;
        w.OnFrameShow();
        QChart *chart = w.wigTransSmryChart->chart();
        auto *series = qobject_cast<QStackedBarSeries *>(chart->series().first());
        auto *axisY = qobject_cast<QValueAxis *>(chart->axes(Qt::Vertical).first());
        // Bar labels start at 5 significant digits while only 100 is charted.
        QCOMPARE(series->labelsPrecision(), 5);

        // A posting changes its bar where it stands; the labels and the axis take in the larger value.
        QVERIFY(Accounting->PostIncome(CashBookAccID, services, cat, 0, 0, 2500.25, ViewsBook::day(0), "", false));
        w.OnAccountingDataChanged();
        QCOMPARE(chart->series().first(), series);
        QCOMPARE(chart->axes(Qt::Vertical).first(), axisY);
        QCOMPARE(bars(w), (QMap<QString, double>{{"Sales", 100}, {"Services", 2500.25}}));
        // 2500.25 needs 6 significant digits, so the label precision grows to show it without
        // rounding.
        QCOMPARE(series->labelsPrecision(), 6);
        // The vertical axis stretches to hold the new largest bar; the total becomes 100 + 2500.25
        // = 2600.25.
        QVERIFY(axisY->max() >= 2500.25);
        QCOMPARE(w.wigTransSmryLblTotal->text(), QStringLiteral("Total: ") + WidgetsFormatCurrency(2600.25));

        // Another account of the kind brings its own bar and category.
        const int grants = b.addAccount("Grants", 0);
        QVERIFY(Accounting->PostIncome(CashBookAccID, grants, cat, 0, 0, 40, ViewsBook::day(0), "", false));
        w.OnAccountingDataChanged();
        QCOMPARE(bars(w), (QMap<QString, double>{{"Sales", 100}, {"Services", 2500.25}, {"Grants", 40}}));
        // The horizontal axis is fetched again after each reload rather than kept from before.
        auto *axisX = qobject_cast<QBarCategoryAxis *>(chart->axes(Qt::Horizontal).first());
        QVERIFY(axisX->categories().contains("Grants"));

        // A renamed account is shown by its new name.
        b.exec(QStringLiteral("update ACCOUNTS set ACC_NAME = 'Consulting' where ACC_ID = %1").arg(services));
        w.OnAccountingDataChanged();
        QCOMPARE(bars(w), (QMap<QString, double>{{"Sales", 100}, {"Consulting", 2500.25}, {"Grants", 40}}));
        axisX = qobject_cast<QBarCategoryAxis *>(chart->axes(Qt::Horizontal).first());
        QVERIFY(axisX->categories().contains("Consulting"));
        QVERIFY(!axisX->categories().contains("Services"));
    }

    // Checks the paging of the debtor grid and the last-transaction grid: pages of ten rows, Newer
    // and Older buttons, hidden accounts, sorting and filtering.
    void pagedWidgets()
    {
        ViewsBook b;
        const int sales = b.addAccount("Sales", 0);
        const TDateTime today = ViewsBook::day(0);
        // Each step adds one income, INV-i, and one debtor, D01 to D12, whose fourth date argument
        // is today + i, so D01 comes first.
        for (int i = 1; i <= 12; ++i) {
            QVERIFY(Accounting->PostIncome(CashBookAccID, sales, b.uncategorized(), 0, 0, i, today,
                                           QStringLiteral("INV-%1").arg(i), false));
            QVERIFY(Accounting->Add_Debtor_or_Creditor(QStringLiteral("D%1").arg(i, 2, 10, QLatin1Char('0')), today,
                                                       today, today + i, 1, b.uncategorized(), PettyCashAccID, true));
        }
        TframeWidgets w;
        w.OnFrameShow();

        // Only the first block of ten debtors shows; Newer is enabled and Older is not.
        QCOMPARE(w.DebCreData->rowCount(), 10);
        QCOMPARE(columnTexts(w.wigDebCreGrid, 0).first(), QStringLiteral("D01"));
        QVERIFY(w.wigDebCreLaShNewer->isEnabled());
        QVERIFY(!w.wigDebCreLaShOlder->isEnabled());
        w.wigDebCreLaShNewer->click();
        // The second block holds the remaining two, D11 and D12.
        QCOMPARE(columnTexts(w.wigDebCreGrid, 0), QStringList({"D11", "D12"}));
        QVERIFY(!w.wigDebCreLaShNewer->isEnabled());
        QVERIFY(w.wigDebCreLaShOlder->isEnabled());
        w.wigDebCreLaShOlder->click();
        // Going back returns to block 0, which is the state wigDebCreCurrVisibelBlock records.
        QCOMPARE(w.wigDebCreCurrVisibelBlock, 0);
        QVERIFY(!w.wigDebCreLaShOlder->isEnabled());

        // 24 entries: the 12 incomes and the 12 debts.
        QCOMPARE(w.LastTransData->rowCount(), 10);
        QVERIFY(w.wigLastTransShOlder->isEnabled());
        QVERIFY(!w.wigLastTransShNewer->isEnabled());
        w.wigLastTransShOlder->click();
        w.wigLastTransShOlder->click();
        // 24 entries in pages of ten gives pages of 10, 10 and 4. The last page lists, newest
        // first, debt entries with an empty column 4 alongside INV-2 and INV-1.
        QCOMPARE(columnTexts(w.wigLastTransGrid, 4), QStringList({"", "INV-2", "", "INV-1"}));
        QVERIFY(!w.wigLastTransShOlder->isEnabled());
        w.wigLastTransShNewer->click();
        // Two Newer clicks return to the first page, where Newer is disabled again.
        w.wigLastTransShNewer->click();
        QVERIFY(!w.wigLastTransShNewer->isEnabled());

        // Pairs with a hidden account drop out of their page.
        b.exec(QStringLiteral("update ACCOUNTS set FLAGS = 2 where ACC_ID = %1").arg(DebtorsAccID));
        w.OnAccountingDataChanged();
        QCOMPARE(columnTexts(w.wigLastTransGrid, 4), QStringList({"INV-12", "INV-11", "INV-10", "INV-9", "INV-8"}));
        QCOMPARE(columnTexts(w.wigLastTransGrid, 1), QStringList(5, "Sales"));
        QCOMPARE(columnTexts(w.wigLastTransGrid, 2), QStringList(5, "Cash Book"));
        QVERIFY(!w.wigLastTransShOlder->isEnabled());

        // Sorting and filtering by the user, except on the date.
        w.wigLastTransGrid->horizontalHeader()->sectionClicked(3);
        QCOMPARE(columnTexts(w.wigLastTransGrid, 4).first(), QStringLiteral("INV-8"));
        w.wigLastTransGrid->horizontalHeader()->sectionClicked(0);
        QCOMPARE(columnTexts(w.wigLastTransGrid, 4).first(), QStringLiteral("INV-8"));
        // The filter matches without regard to case, and INV-1 is not among the five rows shown,
        // so only INV-10, INV-11 and INV-12 remain, in the sorted order.
        w.wigLastTransFilter->setText("inv-1");
        QCOMPARE(columnTexts(w.wigLastTransGrid, 4), QStringList({"INV-10", "INV-11", "INV-12"}));
    }

    // OnFrameClose writes every panel's shown flag and both chart combo indexes, and a new frame
    // restores them.
    void onFrameCloseWritesTheKeys()
    {
        ViewsBook b;
        TframeWidgets w;
        w.OnFrameShow();
        w.wigVatAcc->close();
        w.wigTransSmryCoDRange->setCurrentIndex(3);
        w.wigTransSmryCoTrType->setCurrentIndex(1);
        w.OnFrameClose();
        for (const char *key : kPanels)
            QCOMPARE(SettingsFile->readBool(kSection, QString::fromLatin1(key), true), QByteArray(key) != "wigVatAcc");
        QCOMPARE(SettingsFile->readInteger(kSection, "wigTransSmryCoDRangeItmIndex", 0), 3);
        QCOMPARE(SettingsFile->readInteger(kSection, "wigTransSmryCoTrTypeItmIndex", 0), 1);

        // The next show takes them back.
        TframeWidgets next;
        next.OnFrameShow();
        QVERIFY(!next.wigVatAcc->isVisibleTo(&next));
        QCOMPARE(next.wigTransSmryCoDRange->currentIndex(), 3);
        // Range index 3 with kind index 1 gives the title "Last Month's Expenses"; the restored
        // combos take effect in the chart, not only in the combo boxes.
        QCOMPARE(next.wigTransSmryChart->chart()->title(), QStringLiteral("Last Month's Expenses"));
    }

    // Panel places are kept in the user store under the panel name plus "Po", with the keys Top,
    // Left, Width, Height, FullHeight and Collaps.
    void placesLiveInTheUserStore()
    {
        ViewsBook b;
        QRect vatPlace;
        {
            TframeWidgets w;
            w.resize(1200, 800);
            w.show();
            w.OnFrameShow();
            dragPanel(w.wigDebCre, QRect(50, 60, 300, 200));
            // The unshaded geometry is recorded before shading, to compare with FullHeight and
            // with the restored place.
            vatPlace = w.wigVatAcc->geometry();
            w.wigVatAcc->showShaded();
            QVERIFY(w.wigVatAcc->height() < vatPlace.height());
        }
        // The store is opened only after the frame has gone out of scope, so whatever the frame
        // wrote on its way out is already there.
        auto store = OpenUserStore();
        store->beginGroup("wigDebCrePo");
        QCOMPARE(store->value("Top").toInt(), 60);
        QCOMPARE(store->value("Left").toInt(), 50);
        QCOMPARE(store->value("Width").toInt(), 300);
        QCOMPARE(store->value("Height").toInt(), 200);
        QCOMPARE(store->value("FullHeight").toInt(), 200);
        QCOMPARE(store->value("Collaps").toInt(), 0);
        store->endGroup();
        store->beginGroup("wigVatAccPo");
        QCOMPARE(store->value("Collaps").toInt(), 1);
        // A shaded panel stores Collaps 1 and keeps its unshaded height in FullHeight, while
        // Height holds the smaller shaded height.
        QCOMPARE(store->value("FullHeight").toInt(), vatPlace.height());
        QVERIFY(store->value("Height").toInt() < vatPlace.height());
        store->endGroup();

        TframeWidgets again;
        again.resize(1200, 800);
        again.show();
        again.OnFrameShow();
        QCOMPARE(again.wigDebCre->geometry(), QRect(50, 60, 300, 200));
        QVERIFY(again.wigVatAcc->isShaded());
        // showNormal brings the panel back to its full place, which comes from FullHeight.
        again.wigVatAcc->showNormal();
        QCOMPARE(again.wigVatAcc->geometry(), vatPlace);
    }

    // Closed with its close box, hidden to the tray and shown again: the
    // panels come back with their grids and rows.
    void closedPanelsComeBackWhole()
    {
        // Covers panels closed with their close box and a frame hidden and shown again: each panel
        // must return visible, with its grid visible and filled.
        ViewsBook b;
        fillEveryGrid(b);
        TframeWidgets w;
        showAt(w, {1000, 500});
        for (QMdiSubWindow *panel : {w.wigAccBalance, w.wigLastTrans, w.wigVatAcc})
            panel->close();
        QVERIFY(!w.wigAccBalance->isVisible());
        w.hide();
        w.show();
        // OnFrameShow runs again after the frame is shown again, as it is when the window returns
        // from the tray.
        w.OnFrameShow();
        const QList<QPair<QMdiSubWindow *, QTableView *>> panels{
            {w.wigAccBalance, w.wigAccbalGrid}, {w.wigLastTrans, w.wigLastTransGrid}, {w.wigVatAcc, w.wigVatAccGrid}};
        for (const auto &[panel, grid] : panels) {
            QVERIFY2(panel->isVisible(), qPrintable(panel->objectName()));
            QVERIFY2(grid->isVisible(), qPrintable(grid->objectName()));
            QVERIFY2(grid->model()->rowCount() > 0, qPrintable(grid->objectName()));
        }
    }

    // Rows of share lists, a surface and the tiles expected. With a 4-pixel gap, "six, the fifth
    // wider" leaves 1008 - 8 = 1000 pixels across. The columns become 307, 307 and 386 wide,
    // because 1000 * 100 / 325 = 307.69 is cut to 307 and the last column takes the rest. Heights
    // are (504 - 4) / 2 = 250.
    void tiles_data()
    {
        QTest::addColumn<QList<int>>("shares");
        QTest::addColumn<QSize>("surface");
        QTest::addColumn<QList<QRect>>("tiles");
        QTest::newRow("six, the fifth wider")
            << QList<int>{100, 100, 100, 100, 125, 100} << QSize(1008, 504)
            << QList<QRect>{{0, 0, 307, 250},     {0, 254, 307, 250}, {311, 0, 307, 250},
                            {311, 254, 307, 250}, {622, 0, 386, 250}, {622, 254, 386, 250}};
        // Three columns share 992 pixels as 330, 331 and 331. Two rows give (500 - 4) / 2 = 248,
        // and the odd fifth panel takes the full 500 height.
        QTest::newRow("five: the last alone, full height")
            << QList<int>(5, 100) << QSize(1000, 500)
            << QList<QRect>{
                   {0, 0, 330, 248}, {0, 252, 330, 248}, {334, 0, 331, 248}, {334, 252, 331, 248}, {669, 0, 331, 500}};
        QTest::newRow("three in a row") << QList<int>(3, 100) << QSize(1000, 500)
                                        << QList<QRect>{{0, 0, 330, 500}, {334, 0, 331, 500}, {669, 0, 331, 500}};
        QTest::newRow("one fills it") << QList<int>{100} << QSize(800, 400) << QList<QRect>{{0, 0, 800, 400}};
        QTest::newRow("none") << QList<int>() << QSize(800, 400) << QList<QRect>();
        // A 300x100 surface is smaller than the minimum, so both tiles keep 240x150 and run past
        // the surface rather than shrinking.
        QTest::newRow("too small: the smallest panels")
            << QList<int>(2, 100) << QSize(300, 100) << QList<QRect>{{0, 0, 240, 150}, {244, 0, 240, 150}};
    }

    void tiles()
    {
        QFETCH(QList<int>, shares);
        QFETCH(QSize, surface);
        QFETCH(QList<QRect>, tiles);
        // The smallest panel size is passed in, so the same function serves the frame and this
        // data-driven check.
        QCOMPARE(DashboardPanels::Tiles(shares, surface, DashboardPanels::SmallestPanel), tiles);
    }

    // Until the user places a panel, the shown panels fill the surface: a
    // panel switched off leaves no hole, and a larger surface is used.
    void shownPanelsFillTheSurface()
    {
        // Each change here (a panel switched off, a panel closed, a resize) must re-tile the shown
        // panels with no hole left.
        ViewsBook b;
        TframeWidgets w;
        showAt(w, {1000, 500});
        QVERIFY(!w.Panels()->arrangedByUser());
        QCOMPARE(holes(w), QList<QPoint>());

        showOnly(allPanelsBut("wigVatAcc"));
        w.OnPreferencesChanged();
        QCOMPARE(holes(w), QList<QPoint>());
        // Five: the last one stands alone in its column, at full height.
        QCOMPARE(w.wigTransSmry->geometry().height(), w.panelWidgets->viewport()->height());

        w.wigChequesToDep->close();
        QCOMPARE(holes(w), QList<QPoint>());

        // A larger surface is filled too, because no panel has been placed by the user.
        w.resize(1900, 950);
        QTest::qWait(20);
        QCOMPARE(holes(w), QList<QPoint>());
    }

    // Once the user drags a panel, preference changes and resizes keep every place. Only the
    // Arrange Panels action tiles again and clears arrangedByUser.
    void placesTheUserChoseStay()
    {
        ViewsBook b;
        TframeWidgets w;
        showAt(w, {1000, 500});
        dragPanel(w.wigDebCre, QRect(50, 60, 300, 200));
        QVERIFY(w.Panels()->arrangedByUser());
        const QRect vat = w.wigVatAcc->geometry();
        showOnly(allPanelsBut("wigAccBalance"));
        w.OnPreferencesChanged();
        w.resize(1200, 700);
        QTest::qWait(20);
        QCOMPARE(w.wigDebCre->geometry(), QRect(50, 60, 300, 200));
        QCOMPARE(w.wigVatAcc->geometry(), vat);

        // "Arrange Panels" fills the surface again.
        Child<QAction>(&w, "actArrangePanels")->trigger();
        QVERIFY(!w.Panels()->arrangedByUser());
        // With wigAccBalance switched off, wigVatAcc is the first shown panel in kPanels order, so
        // the new tiling puts it at the origin.
        QCOMPARE(w.wigVatAcc->geometry().topLeft(), QPoint(0, 0));
        QCOMPARE(holes(w), QList<QPoint>());
    }

    // The demo book's places are its own; the real book keeps the places an
    // existing user had before books had their own.
    void placesPerBook()
    {
        // The old keys are stored without any book prefix. The demo book must ignore them and keep
        // its own places under "Demo/Database.FDB/", while the real book still reads them.
        ViewsBook b;
        // Restores the real database name however the test ends, including on a failed check that
        // returns early.
        const auto back = qScopeGuard([] { DatabaseFileName = RealDatabaseFileName; });
        const QRect realPlace(80, 70, 310, 190);
        {
            auto store = OpenUserStore();
            store->beginGroup("wigDebCrePo");
            // Writes a place as an earlier user would have one: 80 from the left, 70 from the top,
            // 310 by 190, not shaded.
            for (const auto &[key, value] : {std::pair{"Top", 70},
                                             {"Left", 80},
                                             {"Width", 310},
                                             {"Height", 190},
                                             {"FullHeight", 190},
                                             {"Collaps", 0}})
                store->setValue(key, value);
        }
        DatabaseFileName = DemoDatabaseFileName;
        {
            TframeWidgets demo;
            showAt(demo, {1000, 500});
            // The demo book finds none of its own places, so it tiles and does not take the old
            // place.
            QVERIFY(!demo.Panels()->arrangedByUser());
            QVERIFY(demo.wigDebCre->geometry() != realPlace);
            dragPanel(demo.wigDebCre, QRect(10, 20, 300, 200));
        }
        DatabaseFileName = RealDatabaseFileName;
        {
            TframeWidgets real;
            showAt(real, {1000, 500});
            // The real book reads the old keys, so it counts as arranged by the user and keeps the
            // stored place.
            QVERIFY(real.Panels()->arrangedByUser());
            QCOMPARE(real.wigDebCre->geometry(), realPlace);
        }
        DatabaseFileName = DemoDatabaseFileName;
        {
            TframeWidgets demo;
            showAt(demo, {1000, 500});
            QCOMPARE(demo.wigDebCre->geometry(), QRect(10, 20, 300, 200));
        }
        // The demo drag is stored under the book's prefix, and the unprefixed key still holds 80.
        QCOMPARE(OpenUserStore()->value("Demo/Database.FDB/wigDebCrePo/Left").toInt(), 10);
        QCOMPARE(OpenUserStore()->value("wigDebCrePo/Left").toInt(), 80);
    }

    // At about the dashboard's size in the main window's first size no
    // caption is cut and nothing lies past a grid's right edge; maximized,
    // the columns still fill their grids.
    void gridsShowWholeCaptions_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("first size") << QSize(1000, 440);
        QTest::newRow("maximized") << QSize(1900, 950);
    }

    // For each grid, every column must be at least its size hint so no caption is cut, and the
    // column widths must add up exactly to the viewport width.
    void gridsShowWholeCaptions()
    {
        QFETCH(QSize, size);
        ViewsBook b;
        fillEveryGrid(b);
        TframeWidgets w;
        showAt(w, size);
        for (QTableView *grid : grids(w)) {
            QHeaderView *header = grid->horizontalHeader();
            int total = 0;
            for (int c = 0; c < header->count(); ++c) {
                const QString caption = header->model()->headerData(c, Qt::Horizontal).toString();
                QVERIFY2(header->sectionSize(c) >= header->sectionSizeHint(c),
                         qPrintable(grid->objectName() + u' ' + caption));
                total += header->sectionSize(c);
            }
            QCOMPARE(total, grid->viewport()->width());
        }
    }

    // A panel switched off must not keep its old total: after a reload the chart has no series and
    // the label shows a formatted zero, not 100.
    void chartEmptiedHasNoStaleTotal()
    {
        ViewsBook b;
        const int sales = b.addAccount("Sales", 0);
        QVERIFY(
            Accounting->PostIncome(CashBookAccID, sales, b.uncategorized(), 0, 0, 100, ViewsBook::day(0), "", false));
        TframeWidgets w;
        w.OnFrameShow();
        QCOMPARE(w.wigTransSmryLblTotal->text(), QStringLiteral("Total: ") + WidgetsFormatCurrency(100));
        showOnly(allPanelsBut("wigTransSmry"));
        w.OnPreferencesChanged();
        w.OnAccountingDataChanged();
        QVERIFY(w.wigTransSmryChart->chart()->series().isEmpty());
        QCOMPARE(w.wigTransSmryLblTotal->text(), QStringLiteral("Total: ") + WidgetsFormatCurrency(0));
    }

    // An empty period numbers no scale; it says there is nothing.
    void emptyChartSaysSo()
    {
        // In a period with nothing posted, the value axis shows no numbers and a note label says
        // so; a posting brings the numbers back and hides the note.
        ViewsBook b;
        const int sales = b.addAccount("Sales", 0);
        TframeWidgets w;
        showAt(w, {1000, 500});
        auto *axisY = qobject_cast<QValueAxis *>(w.wigTransSmryChart->chart()->axes(Qt::Vertical).first());
        auto *note = Child<QLabel>(&w, "wigTransSmryChartNote");
        QVERIFY(!axisY->labelsVisible());
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), QStringLiteral("No incomings in this period"));

        QVERIFY(
            Accounting->PostIncome(CashBookAccID, sales, b.uncategorized(), 0, 0, 0.5, ViewsBook::day(0), "", false));
        w.OnAccountingDataChanged();
        QVERIFY(axisY->labelsVisible());
        QVERIFY(!note->isVisible());
        // A small scale gets the decimals its steps need.
        QCOMPARE(axisY->labelFormat(), QStringLiteral("%.1f"));
    }

    // Fit chooses how a bar label of the given width and height fits into room. The rows put the
    // boundaries at width + 4 = 54 for level labels and height + 4 = 18 for upright ones; 17
    // leaves no room.
    void chartLabelFit_data()
    {
        QTest::addColumn<double>("room");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("fit");
        using L = DashboardChart::Labels;
        QTest::newRow("across") << 60.0 << 50 << 14 << int(L::Level);
        QTest::newRow("just across") << 54.0 << 50 << 14 << int(L::Level);
        QTest::newRow("upright") << 53.9 << 50 << 14 << int(L::Upright);
        QTest::newRow("just upright") << 18.0 << 50 << 14 << int(L::Upright);
        QTest::newRow("no room") << 17.0 << 50 << 14 << int(L::Hidden);
    }

    void chartLabelFit()
    {
        QFETCH(double, room);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, fit);
        QCOMPARE(int(DashboardChart::Fit(room, width, height)), fit);
    }

    // Many bars in a small chart: their values stand upright or are left
    // to their tooltips; with room they read across again.
    void chartLabelsNeverOverlap()
    {
        ViewsBook b;
        // Fourteen expense bars with values from 10000.49 to 140000.49 give long labels in a
        // narrow chart.
        for (int i = 0; i < 14; ++i) {
            const int acc = b.addAccount(QStringLiteral("Expense account %1").arg(i), 1);
            QVERIFY(Accounting->PostExpense(CashBookAccID, acc, b.uncategorized(), 1, 0, 10000 * (i + 1) + 0.49,
                                            ViewsBook::day(0), "", false));
        }
        // Written before the frame is built, so the chart opens on expenses.
        SettingsFile->writeInteger(kSection, "wigTransSmryCoTrTypeItmIndex", 1);
        TframeWidgets w;
        showAt(w, {1000, 500});
        auto *series = qobject_cast<QStackedBarSeries *>(w.wigTransSmryChart->chart()->series().first());
        // At 1000x500 with every panel shown, the labels either stand upright at -90 degrees or
        // are hidden.
        QVERIFY(series->labelsAngle() == -90 || !series->isLabelsVisible());

        showOnly({"wigTransSmry"});
        w.OnPreferencesChanged();
        w.resize(1900, 950);
        QTest::qWait(20);
        // With the chart alone on a 1900x950 surface, the labels read across again and are
        // visible.
        QCOMPARE(series->labelsAngle(), 0.0);
        QVERIFY(series->isLabelsVisible());
    }

    // Each WidgetQuery statement is paired with a fragment its query plan must contain, naming the
    // index that the paged or totalled query uses.
    void pagedStatementsWalkAnIndex_data()
    {
        QTest::addColumn<int>("statement");
        QTest::addColumn<QString>("step");
        using Q = TframeWidgets::WidgetQuery;
        QTest::newRow("payments") << int(Q::DebCre) << "DEBTORS_AND_CREDITORS ORDER IX_DEB_CRE_REM_DATE";
        QTest::newRow("last transactions") << int(Q::LastTrans) << "X J ORDER IX_JOURNAL_ID_DESC";
        QTest::newRow("chart totals") << int(Q::ChartTotals) << "T INDEX (PK_ACC_DAY_TOTALS)";
        QTest::newRow("cheques") << int(Q::ChequesToDep) << "CHEQUES INDEX (IX_CHEQUES_STATUS";
    }

    void pagedStatementsWalkAnIndex()
    {
        QFETCH(int, statement);
        QFETCH(QString, step);
        ViewsBook b;
        auto q = AppData->CreateQuery();
        // The statement is prepared only to read its plan; it is never executed.
        q->setSql(TframeWidgets::Statement(TframeWidgets::WidgetQuery(statement)));
        const QString plan = q->plan();
        // On failure the whole plan is printed, so the index actually chosen can be seen.
        QVERIFY2(plan.contains(step), qPrintable(plan));
    }
};

QUORBEL_TEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
