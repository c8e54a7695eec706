#pragma once

#include <QList>
#include <QWidget>

class DashboardChart;
class DashboardPanels;
class QChartView;
class QComboBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QPushButton;
class QTableView;
class WidgetsGridModel;
class WidgetsSortFilterProxy;

// The dashboard on the "Widgets" tab: six panels the user moves, resizes,
// collapses and closes; all read-only, reloaded together when the books change.
class TframeWidgets : public QWidget
{
    Q_OBJECT

public:
    explicit TframeWidgets(QWidget *parent = nullptr);
    ~TframeWidgets() override; // saves the panels' places

    void OnFrameShow();
    void OnAccountingDataChanged();
    void OnPreferencesChanged();
    void OnFrameClose();

    void RefreshWigDataSets();
    void wigDebCreLoadGrid();
    void wigLastTransLoadGrid();
    void wigTransSmryLoadChart();

    enum class WidgetQuery { AccBalance, ChequesToDep, DebCre, LastTrans, VatAcc, ChartAccounts, ChartTotals };
    // The statements behind the widgets.
    static QString Statement(WidgetQuery which);

    // The panels' places on the surface.
    DashboardPanels *Panels() const { return m_panels; }

    int wigDebCreCurrVisibelBlock = 0;
    int wigLastTransCurrVisibelBlock = 0;

    QMdiArea *panelWidgets;

    QMdiSubWindow *wigAccBalance;
    QTableView *wigAccbalGrid;
    QLineEdit *wigAccBalFilter;

    QMdiSubWindow *wigVatAcc;
    QTableView *wigVatAccGrid;

    QMdiSubWindow *wigDebCre;
    QTableView *wigDebCreGrid;
    QWidget *wigDebCrePanel;
    QPushButton *wigDebCreLaShOlder;
    QPushButton *wigDebCreLaShNewer;

    QMdiSubWindow *wigChequesToDep;
    QTableView *wigChqToDepGrid;

    QMdiSubWindow *wigLastTrans;
    QTableView *wigLastTransGrid;
    QLineEdit *wigLastTransFilter;
    QWidget *wigLastTransPanel;
    QPushButton *wigLastTransShOlder;
    QPushButton *wigLastTransShNewer;

    QMdiSubWindow *wigTransSmry;
    QChartView *wigTransSmryChart;
    QWidget *wigTransSmryPanel;
    QComboBox *wigTransSmryCoDRange;
    QComboBox *wigTransSmryCoTrType;
    QLabel *wigTransSmryLblTotal;

    WidgetsGridModel *AccBalanceData;
    WidgetsGridModel *VatAccData;
    WidgetsGridModel *DebCreData;
    WidgetsGridModel *ChequesToDepData;
    WidgetsGridModel *LastTransData;

public slots:
    void wigDebCreLaShNewerClick();
    void wigDebCreLaShOlderClick();
    void wigLastTransShOlderClick();
    void wigLastTransShNewerClick();
    void wigTransSmryCoDRangeChange();
    void wigTransSmryCoTrTypeChange();

private:
    void applyVisibility();
    bool shown(QMdiSubWindow *panel) const;
    // An empty chart and a total of nothing.
    void emptyChart();
    // Every row of the statement into the model.
    static void loadGrid(WidgetQuery which, WidgetsGridModel *model);
    // Page `block` (from 0) of the statement into the model; `on` leads to the
    // next page and is enabled when this one is full.
    static void loadPage(WidgetQuery which, int block, WidgetsGridModel *model, QWidget *on);

    DashboardPanels *m_panels;
    DashboardChart *m_chart;
    WidgetsSortFilterProxy *m_accBalanceProxy;
    WidgetsSortFilterProxy *m_lastTransProxy;
};
