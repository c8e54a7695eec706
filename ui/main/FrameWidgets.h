#pragma once

#include <QHash>
#include <QList>
#include <QWidget>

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

    enum class Grid { AccBalance, VatAcc, DebCre, ChequesToDep, LastTrans };
    // Column widths, in column order, for a panel of the given width.
    static QList<int> ColumnWidths(Grid grid, int panelWidth);

    enum class WidgetQuery { AccBalance, ChequesToDep, DebCre, LastTrans, VatAcc, ChartAccounts, ChartTotals };
    // The statements behind the widgets.
    static QString Statement(WidgetQuery which);

    // Saves every panel's place in the per-user store.
    void SavePanelPlaces() const;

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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Panel
    {
        QMdiSubWindow *window;
        const char *visibilityKey;
        const char *placeGroup;
    };

    QMdiSubWindow *addPanel(const QString &name, const QString &title, QWidget *content, const QRect &place);
    void applyVisibility();
    void restorePlaces();
    void applyColumnWidths(QMdiSubWindow *panel);
    bool shown(QMdiSubWindow *panel) const;
    // Every row of the statement into the model.
    static void loadGrid(WidgetQuery which, WidgetsGridModel *model);
    // Page `block` (from 0) of the statement into the model; `on` leads to the
    // next page and is enabled when this one is full.
    static void loadPage(WidgetQuery which, int block, WidgetsGridModel *model, QWidget *on);

    QList<Panel> m_panels;
    QHash<QMdiSubWindow *, int> m_fullHeight; // expanded height of each panel
    WidgetsSortFilterProxy *m_accBalanceProxy;
    WidgetsSortFilterProxy *m_lastTransProxy;
};
