#pragma once

#include "Db.h"

#include <QAbstractTableModel>
#include <QDialog>

class QPushButton;
class QTableView;

// The accounts as the manager's grid shows them: the rows of its one
// statement, columns in the grid's order.
class TAccountsGridModel : public QAbstractTableModel
{
public:
    enum Column { ColName, ColStatus, ColType, ColBalance, ColAccId, ColFlags, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void setRows(RowSet rows);
    void clear();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    QVariant field(int row, Column column) const;

private:
    RowSet m_rows;
    QList<int> m_columnOf; // row-set column per grid column
};

// Lists every account and switches its hidden and deactivated states;
// opens the new account dialog. Created once and reused.
class TfrmAccountsManager : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmAccountsManager(QWidget *parent = nullptr);

    int SelectedAccID = -1;
    int SelectedAccFlag = -1;
    QString AccountName;

    QTableView *AccManagerGrid;
    TAccountsGridModel *AccManagerModel;
    QPushButton *btnAdd;
    QPushButton *btnShowHide;
    QPushButton *btnActDeAct;
    QPushButton *btnClose;

public slots:
    void FormShow();
    void AccManagerGridFocusedRowChanged();
    void btnAddClick();
    void btnShowHideClick();
    void btnActDeActClick();
    void btnCloseClick();

public:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Reads the accounts; a `reload` keeps the account focused (none when it
    // is gone), else the first is focused.
    void LoadAccounts(bool reload);
    void UpdateButtons();
    void WriteFlags(int flags);
};

extern TfrmAccountsManager *frmAccountsManager;
