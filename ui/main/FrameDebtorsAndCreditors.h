#pragma once

#include "Helpers.h"

#include <QLabel>
#include <QWidget>

#include <memory>

class QSpinBox;
class QSplitter;
class QTableView;
class Query;
class DebCreGridModel;

// A blue label that acts as a link.
class TLinkLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TLinkLabel(const QString &text, QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// The debtors and creditors view on the "Debtors & Creditors" tab: the
// debtors (or creditors) still owing or owed, page by page, with the payments
// and cheques of the focused one.
class TframeDebtorsAndCreditors : public QWidget
{
    Q_OBJECT

public:
    explicit TframeDebtorsAndCreditors(QWidget *parent = nullptr);
    ~TframeDebtorsAndCreditors() override;

    void OnFrameShow();
    void RefreshAllGrids();
    void LoadDebCreGrid();
    // The books changed: the page shown is read again and the debtor or
    // creditor focused stays focused, or none is when it left the page.
    void OnAccountingDataChanged();

    int VisibelBlock = 1;

    QSplitter *Splitter1;
    QSplitter *Splitter2;
    QWidget *panelMain;
    QTableView *mainGrid;
    QWidget *panelMainBottom;
    QLabel *lblDisplayRowCount;
    QSpinBox *spRowCount;
    TLinkLabel *LaOlder;
    TLinkLabel *LaNewer;
    QWidget *panelMainDisc;
    QLabel *lblmainDisc;
    QWidget *panelTrans;
    QTableView *transGrid;
    QLabel *lblDiscTrans;
    QWidget *panelChq;
    QTableView *chqGrid;
    QLabel *lblDiscChq;

    // The heights (main, payments, cheques) the panels get in a view of the
    // given height.
    struct PanelHeights
    {
        int main;
        int trans;
        int cheques;
    };
    static PanelHeights PanelHeightsFor(int height);

public slots:
    void LaNewerClick();
    void LaOlderClick();
    void spRowCountChange();
    void mainGridDBTableViewFocusedRecordChanged();
    void FrameResize();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Reads the page; a `reload` keeps the focused row, else the first is focused.
    void loadMain(bool reload);
    void loadDetails(int debCreId);
    // Sets the main grid's statement with the filters: `rowCount` rows after
    // the first `skip`.
    void prepareMainQuery(Query &q, int rowCount, qint64 skip) const;
    Query &query(std::unique_ptr<Query> &slot); // made on first use

    std::unique_ptr<Query> m_mainQuery;
    std::unique_ptr<Query> m_transQuery;
    std::unique_ptr<Query> m_chqQuery;
    DebCreGridModel *m_mainModel;
    DebCreGridModel *m_transModel;
    DebCreGridModel *m_chqModel;
};

// The pattern for SIMILAR TO (escape '\') that finds names containing the
// filter text, letters a to z matched in either case; '%' and '_' in the
// text stay wildcards, every other character stands for itself.
QString DebCreNamePattern(const QString &filterText);
