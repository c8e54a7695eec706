#pragma once

#include "HistoryQueries.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QModelIndex;
class QPushButton;
class QTableView;
class WidgetsGridModel;

// "History": the trail of changes to the books, newest first, a page at a
// time, narrowed by days, user and kind. What a user may read is decided by
// the trail's queries (HistoryQueries), not here.
class TfrmHistory : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmHistory(QWidget *parent = nullptr);

    // Reads the page shown again, or the newest page when it was the newest.
    void OnAccountingDataChanged();

    QLabel *lblHeader;
    QCheckBox *chFilterByDate;
    QDateEdit *dateFrom;
    QDateEdit *dateTo;
    QComboBox *coUser;
    QComboBox *coKind;
    QTableView *gridHistory;
    WidgetsGridModel *gridHistoryModel;
    QPushButton *lblOlder;
    QPushButton *lblNewer;
    QPushButton *btnClose;

public slots:
    void FormShow();
    void FilterChange();
    void lblOlderClick();
    void lblNewerClick();
    void gridHistoryDblClick(const QModelIndex &index);

protected:
    void showEvent(QShowEvent *event) override;

private:
    THistoryFilter filter() const;
    // Reads the page at `place` and shows it; a `reload` keeps the row
    // selected (none when it left the page), else the first is selected.
    void load(const THistoryPlace &place, bool reload = false);
    void fillUsers();

    THistoryPlace m_place;
    bool m_newest = true;
    bool m_filling = false;
};

// Created once at start-up; the main window shows it.
extern TfrmHistory *frmHistory;
