#include "FrameWidgets.h"
#include "ModalDriver.h"
#include "SettingsFile.h"
#include "UserStore.h"
#include "ViewsBook.h"
#include "WidgetsGrid.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QTableView>
#include <QValueAxis>

namespace {

const QString kSection = QStringLiteral("UMainForm");
const char *const kPanels[] = {"wigAccBalance", "wigVatAcc", "wigDebCre", "wigChequesToDep", "wigLastTrans",
                               "wigTransSmry"};
const QColor kRed(255, 183, 188);
const QColor kGreen(193, 255, 183);

// One column of a grid as shown, top to bottom.
QStringList columnTexts(QTableView *grid, int column)
{
    QStringList texts;
    QAbstractItemModel *m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r)
        texts << m->index(r, column).data().toString();
    return texts;
}

QList<QColor> tints(QTableView *grid)
{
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
    if (series.isEmpty())
        return values;
    auto *stacked = qobject_cast<QStackedBarSeries *>(series.first());
    const QList<QBarSet *> sets = stacked->barSets();
    for (int i = 0; i < sets.size(); ++i)
        if (sets[i]->at(i) != 0)
            values.insert(sets[i]->label(), sets[i]->at(i));
    return values;
}

void showOnly(const QStringList &visible)
{
    for (const char *key : kPanels)
        SettingsFile->writeBool(kSection, QString::fromLatin1(key), visible.contains(QString::fromLatin1(key)));
}

} // namespace

class TestWidgets : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Every test starts from the default places.
        OpenUserStore()->clear();
    }

    void hiddenWidgetsRunNoQuery()
    {
        ViewsBook b;
        const int sales = b.addAccount("Sales", 0);
        b.addAccount("Bank", 2);
        b.addAccount("VAT", 4, 0, 0, 10);
        QVERIFY(Accounting->PostIncome(CashBookAccID, sales, b.uncategorized(), 0, 0, 10, ViewsBook::day(0), "", false));
        const TDateTime today = ViewsBook::day(0);
        QVERIFY(Accounting->Add_Debtor_or_Creditor("Joe", today, today, today, 5, b.uncategorized(), CashBookAccID, true));
        QVERIFY(Accounting->Add_Pending_Cheque(today, today, 5, "C1", "", 1));

        showOnly({});
        TframeWidgets w;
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
        w.OnPreferencesChanged();
        QVERIFY(w.wigAccBalance->isVisibleTo(&w));
        QVERIFY(!w.wigDebCre->isVisibleTo(&w));
        w.OnAccountingDataChanged();
        QCOMPARE(columnTexts(w.wigAccbalGrid, 0), QStringList({"Cash Book", "Petty Cash", "Bank", "VAT"}));
        QCOMPARE(w.LastTransData->rowCount(), 2);
        QCOMPARE(w.DebCreData->rowCount(), 0);
        QCOMPARE(w.ChequesToDepData->rowCount(), 0);
        QCOMPARE(w.VatAccData->rowCount(), 0);
        QVERIFY(w.wigTransSmryChart->chart()->series().isEmpty());
    }

    void rowTintsAndListedRows()
    {
        ViewsBook b;
        const TDateTime today = ViewsBook::day(0);
        const int cat = b.uncategorized();
        QVERIFY(Accounting->Add_Debtor_or_Creditor("Joe", today, today, today, 40, cat, CashBookAccID, true));
        QVERIFY(Accounting->Add_Debtor_or_Creditor("Ann", today, today, today + 1, 20, cat, CashBookAccID, false));
        QVERIFY(Accounting->Add_Debtor_or_Creditor("Zed", today, today, today - 9, 20, cat, CashBookAccID, true));
        b.exec("update DEBTORS_AND_CREDITORS set BALANCE = 0 where NAME = 'Zed'");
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
        QVERIFY(Accounting->PostVatPayment(CashBookAccID, vat1, cat, 3, today - 40, today - 1, today, 1, ""));
        QVERIFY(Accounting->PostVatPayment(CashBookAccID, vat2, cat, 3, today - 40, today - 30, today, 1, ""));
        QVERIFY(Accounting->PostVatPayment(CashBookAccID, vat2, cat, 3, today - 30, today + 1, today, 1, ""));

        TframeWidgets w;
        w.OnFrameShow();

        QCOMPARE(columnTexts(w.wigDebCreGrid, 0), QStringList({"Joe", "Ann"}));
        QCOMPARE(tints(w.wigDebCreGrid), QList<QColor>({kRed, kGreen}));

        QCOMPARE(columnTexts(w.wigChqToDepGrid, 0), QStringList({"C1", "C2", "C5"}));
        QCOMPARE(columnTexts(w.wigChqToDepGrid, 3), QStringList({"On hand", "On hand", "No Balance"}));
        QCOMPARE(tints(w.wigChqToDepGrid), QList<QColor>({kRed, kGreen, kGreen}));

        // The latest payment counts; a tax account never paid is overdue.
        QCOMPARE(columnTexts(w.wigVatAccGrid, 0), QStringList({"VAT2", "VAT1", "VAT3"}));
        QCOMPARE(tints(w.wigVatAccGrid), QList<QColor>({kGreen, kRed, kRed}));
    }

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
        QCOMPARE(w.wigTransSmryChart->chart()->axes(Qt::Horizontal).size(), 1);
        QCOMPARE(w.wigTransSmryLblTotal->text(), QStringLiteral("Total: 100"));

        w.wigTransSmryCoTrType->setCurrentIndex(1);
        QCOMPARE(w.wigTransSmryChart->chart()->title(), QStringLiteral("Today's Expenses"));
        QCOMPARE(bars(w), (QMap<QString, double>{{"Rent", 30}}));
        QCOMPARE(w.wigTransSmryLblTotal->text(), QStringLiteral("Total: 30"));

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
        QVERIFY(Accounting->Add_Debtor_or_Creditor("Dan", today, today + 30, today + 20, 40, cat, CashBookAccID, true));
        QVERIFY(Accounting->Add_Debtor_or_Creditor("Cleo", today, today + 30, today + 20, 60, cat, CashBookAccID, false));
        for (const char *name : {"Dan", "Cleo"})
            QVERIFY(Accounting->Cre_Deb_Transaction(
                b.scalar("select DEB_CRE_ID from DEBTORS_AND_CREDITORS where NAME = :N", {{"N", name}}).toInt(),
                CashBookAccID, today, 15, ""));

        TframeWidgets w;
        w.OnFrameShow();
        QChart *chart = w.wigTransSmryChart->chart();
        for (int kind : {0, 1}) {
            w.wigTransSmryCoTrType->setCurrentIndex(kind);
            QCOMPARE(bars(w), kind == 0 ? (QMap<QString, double>{{"Sales", 100}}) : (QMap<QString, double>{{"Rent", 30}}));
            QCOMPARE(w.wigTransSmryLblTotal->text(), QStringLiteral("Total: %1").arg(kind == 0 ? 100 : 30));
            const QStringList shown = qobject_cast<QBarCategoryAxis *>(chart->axes(Qt::Horizontal).first())->categories();
            QVERIFY2(!shown.contains("Debtors") && !shown.contains("Creditors"), qPrintable(shown.join(u'|')));
        }
    }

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
        QCOMPARE(series->labelsPrecision(), 5);

        // A posting changes its bar where it stands; the labels and the axis take in the larger value.
        QVERIFY(Accounting->PostIncome(CashBookAccID, services, cat, 0, 0, 2500.25, ViewsBook::day(0), "", false));
        w.OnAccountingDataChanged();
        QCOMPARE(chart->series().first(), series);
        QCOMPARE(chart->axes(Qt::Vertical).first(), axisY);
        QCOMPARE(bars(w), (QMap<QString, double>{{"Sales", 100}, {"Services", 2500.25}}));
        QCOMPARE(series->labelsPrecision(), 6);
        QVERIFY(axisY->max() >= 2500.25);
        QCOMPARE(w.wigTransSmryLblTotal->text(), QStringLiteral("Total: ") + WidgetsFormatCurrency(2600.25, 0));

        // Another account of the kind brings its own bar and category.
        const int grants = b.addAccount("Grants", 0);
        QVERIFY(Accounting->PostIncome(CashBookAccID, grants, cat, 0, 0, 40, ViewsBook::day(0), "", false));
        w.OnAccountingDataChanged();
        QCOMPARE(bars(w), (QMap<QString, double>{{"Sales", 100}, {"Services", 2500.25}, {"Grants", 40}}));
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

    void pagedWidgets()
    {
        ViewsBook b;
        const int sales = b.addAccount("Sales", 0);
        const TDateTime today = ViewsBook::day(0);
        for (int i = 1; i <= 12; ++i) {
            QVERIFY(Accounting->PostIncome(CashBookAccID, sales, b.uncategorized(), 0, 0, i, today,
                                           QStringLiteral("INV-%1").arg(i), false));
            QVERIFY(Accounting->Add_Debtor_or_Creditor(QStringLiteral("D%1").arg(i, 2, 10, QLatin1Char('0')), today,
                                                       today, today + i, 1, b.uncategorized(), PettyCashAccID, true));
        }
        TframeWidgets w;
        w.OnFrameShow();

        QCOMPARE(w.DebCreData->rowCount(), 10);
        QCOMPARE(columnTexts(w.wigDebCreGrid, 0).first(), QStringLiteral("D01"));
        QVERIFY(w.wigDebCreLaShNewer->isEnabled());
        QVERIFY(!w.wigDebCreLaShOlder->isEnabled());
        w.wigDebCreLaShNewer->click();
        QCOMPARE(columnTexts(w.wigDebCreGrid, 0), QStringList({"D11", "D12"}));
        QVERIFY(!w.wigDebCreLaShNewer->isEnabled());
        QVERIFY(w.wigDebCreLaShOlder->isEnabled());
        w.wigDebCreLaShOlder->click();
        QCOMPARE(w.wigDebCreCurrVisibelBlock, 0);
        QVERIFY(!w.wigDebCreLaShOlder->isEnabled());

        // 24 entries: the 12 incomes and the 12 debts.
        QCOMPARE(w.LastTransData->rowCount(), 10);
        QVERIFY(w.wigLastTransShOlder->isEnabled());
        QVERIFY(!w.wigLastTransShNewer->isEnabled());
        w.wigLastTransShOlder->click();
        w.wigLastTransShOlder->click();
        QCOMPARE(columnTexts(w.wigLastTransGrid, 4), QStringList({"", "INV-2", "", "INV-1"}));
        QVERIFY(!w.wigLastTransShOlder->isEnabled());
        w.wigLastTransShNewer->click();
        w.wigLastTransShNewer->click();
        QVERIFY(!w.wigLastTransShNewer->isEnabled());

        // Pairs with a hidden account drop out of their page.
        b.exec(QStringLiteral("update ACCOUNTS set FLAGS = 2 where ACC_ID = %1").arg(DebtorsAccID));
        w.OnAccountingDataChanged();
        QCOMPARE(columnTexts(w.wigLastTransGrid, 4),
                 QStringList({"INV-12", "INV-11", "INV-10", "INV-9", "INV-8"}));
        QCOMPARE(columnTexts(w.wigLastTransGrid, 1), QStringList(5, "Sales"));
        QCOMPARE(columnTexts(w.wigLastTransGrid, 2), QStringList(5, "Cash Book"));
        QVERIFY(!w.wigLastTransShOlder->isEnabled());

        // Sorting and filtering by the user, except on the date.
        w.wigLastTransGrid->horizontalHeader()->sectionClicked(3);
        QCOMPARE(columnTexts(w.wigLastTransGrid, 4).first(), QStringLiteral("INV-8"));
        w.wigLastTransGrid->horizontalHeader()->sectionClicked(0);
        QCOMPARE(columnTexts(w.wigLastTransGrid, 4).first(), QStringLiteral("INV-8"));
        w.wigLastTransFilter->setText("inv-1");
        QCOMPARE(columnTexts(w.wigLastTransGrid, 4), QStringList({"INV-10", "INV-11", "INV-12"}));
    }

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
        QCOMPARE(next.wigTransSmryChart->chart()->title(), QStringLiteral("Last Month's Expenses"));
    }

    void placesLiveInTheUserStore()
    {
        ViewsBook b;
        QRect vatPlace;
        {
            TframeWidgets w;
            w.resize(1200, 800);
            w.show();
            w.OnFrameShow();
            w.wigDebCre->setGeometry(50, 60, 300, 200);
            vatPlace = w.wigVatAcc->geometry();
            w.wigVatAcc->showShaded();
            QVERIFY(w.wigVatAcc->height() < vatPlace.height());
        }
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
        QCOMPARE(store->value("FullHeight").toInt(), vatPlace.height());
        QVERIFY(store->value("Height").toInt() < vatPlace.height());
        store->endGroup();

        TframeWidgets again;
        again.resize(1200, 800);
        again.show();
        again.OnFrameShow();
        QCOMPARE(again.wigDebCre->geometry(), QRect(50, 60, 300, 200));
        QVERIFY(again.wigVatAcc->isShaded());
        again.wigVatAcc->showNormal();
        QCOMPARE(again.wigVatAcc->geometry(), vatPlace);
    }

    void columnWidths_data()
    {
        QTest::addColumn<int>("grid");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("widths");
        using G = TframeWidgets::Grid;
        QTest::newRow("balances") << int(G::AccBalance) << 301 << QList<int>{156, 120};
        QTest::newRow("tax, half down") << int(G::VatAcc) << 300 << QList<int>{100, 100, 75};
        QTest::newRow("tax, half up") << int(G::VatAcc) << 302 << QList<int>{102, 102, 75};
        QTest::newRow("payments") << int(G::DebCre) << 302 << QList<int>{102, 75, 102};
        QTest::newRow("cheques") << int(G::ChequesToDep) << 300 << QList<int>{67, 67, 75, 67};
        QTest::newRow("last, half up") << int(G::LastTrans) << 297 << QList<int>{75, 50, 50, 50, 50};
        QTest::newRow("last, half down") << int(G::LastTrans) << 301 << QList<int>{75, 50, 50, 50, 50};
    }

    void columnWidths()
    {
        QFETCH(int, grid);
        QFETCH(int, width);
        QFETCH(QList<int>, widths);
        QCOMPARE(TframeWidgets::ColumnWidths(TframeWidgets::Grid(grid), width), widths);
    }

    void resizingAPanelSetsItsWidths()
    {
        ViewsBook b;
        TframeWidgets w;
        w.resize(1200, 800);
        w.show();
        w.wigLastTrans->resize(297, 200);
        QCOMPARE(w.wigLastTransGrid->columnWidth(0), 75);
        QCOMPARE(w.wigLastTransGrid->columnWidth(4), 50);
    }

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
        q->setSql(TframeWidgets::Statement(TframeWidgets::WidgetQuery(statement)));
        const QString plan = q->plan();
        QVERIFY2(plan.contains(step), qPrintable(plan));
    }
};

QUORBEL_TEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
