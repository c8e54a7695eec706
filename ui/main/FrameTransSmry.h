#pragma once

#include "Accounting.h"
#include "Db.h"
#include "Records.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class TransSmryFilterBar;
class WidgetsGridModel;
class WidgetsSortFilterProxy;

// The transactions summary view on the "Transactions Summary" tab: the
// entries of one account, page by page, with corrections of the selected one.
class TframeTransSmry : public QWidget
{
    Q_OBJECT

public:
    explicit TframeTransSmry(QWidget *parent = nullptr);
    ~TframeTransSmry() override;

    void OnFrameShow();
    void OnAccountingDataChanged();
    void LoadTransSmryGrid();

    // The page statement for a list of categories of the given size
    // (markers :C0..): the categories chosen whose type is chosen too.
    static QString PageQuerySql(int categoryCount);

    bool TransSmryGridLoading = false;
    int TransSmrycurrVisibelBlock = 1;
    int tbTransSmrySelectedJID = -1;
    int tbTransSmrySelectedCat = 0;
    QStringList TransSmrySelCatList;
    QStringList TransSmrySelCatTypeList;

    // One per entry of the account box, in the same order.
    QList<TAccountDetails> AccountDetails;

    QWidget *tbTransSmryToppanel;
    QLabel *tbTransSmryLblHeader;
    QLabel *tbTransSmryLblDesc;
    QLabel *tbTransSmryLblAcc;
    QComboBox *tbTransSmryCoAcc;
    QPushButton *tbTransSmryBtnCat;
    QPushButton *tbTransSmryBtnCatTypes;
    TransSmryFilterBar *tbTransSmryFilterBar;
    QLabel *tbTransSmryDatePresets;
    QComboBox *tbTransSmryCoDatePresets;
    QLabel *tbTransSmryLblFromDate;
    QDateEdit *tbTransSmryFromDate;
    QLabel *tbTransSmryLbToDate;
    QDateEdit *tbTransSmryToDate;

    QTableView *tbTransSmryGrid;
    WidgetsGridModel *tbTransSmryGridDBTableView;

    QWidget *tbTransSmrySelPanel;
    QLabel *tbTransSmryLblSelTrans;
    QPushButton *tbTransSmryBtnUndo;
    QLineEdit *tbTransSmryEdTransAmount;
    QPushButton *tbTransSmryBtnChAmt;
    QPushButton *tbTransSmryBtnChCat;
    QDateEdit *tbTransSmryTransDate;
    QPushButton *tbTransSmryBtnChDate;

    QWidget *tbTransSmryBottompanel;
    QLabel *tbTransSmryLblAccDetails;
    QLabel *tbTransSmryLblReconciled; // the account against its bank, once a statement is imported
    QLabel *tbTransSmryLblRows;
    QSpinBox *tbTransSmrySpRowCount;
    QPushButton *tbTransSmryLblOlder;
    QPushButton *tbTransSmryLblNewer;

public slots:
    void tbTransSmryLblOlderClick();
    void tbTransSmryLblNewerClick();
    void tbTransSmrySpRowCountChange();
    void tbTransSmryCoAccChange();
    void tbTransSmryCoDatePresetsChange();
    void tbTransSmryFromDateChange();
    void tbTransSmryToDateChange();
    void tbTransSmryBtnCatClick();
    void tbTransSmryBtnCatTypesClick();
    void tbTransSmryBtnShowAllClick();
    void tbTransSmryGridDBTableViewFocusedRecordChanged();
    void tbTransSmryBtnChAmtClick();
    void tbTransSmryBtnChCatClick();
    void tbTransSmryBtnChDateClick();
    void tbTransSmryBtnUndoClick();

private:
    // The entry a correction acts on, fixed when the user chooses the
    // command: its id and what its row showed. Reloads while a question is
    // open move the selection, never this.
    struct ChosenEntry
    {
        int JournalID = -1;
        TEntrySeen Seen;
        QString Line; // names the entry in the questions
    };
    std::optional<ChosenEntry> selectedEntry() const;
    // The selected entry, or nothing after telling the user `noSelection`.
    std::optional<ChosenEntry> chosenEntry(const QString &noSelection) const;
    // The question, with the entry it is about on a line of its own.
    static bool confirmFor(const QString &question, const ChosenEntry &entry);
    // For a reconciled entry, whether the user wants to change it all the same.
    static bool reconciledChangeConfirmed(const ChosenEntry &entry);
    // Tells the user `done`, or why the engine did not make the correction.
    static void correctionDone(bool ok, const QString &done);
    // A date chosen by hand: no preset any more, and only that date is remembered.
    void dateSetByHand(const QString &key, const QDate &date);
    // Runs a picker on the list; a confirmed choice is kept, remembered under
    // `key` and shown.
    void chooseFilter(QStringList &list, bool (*pick)(QStringList &, bool, bool), const QString &key);

    // Loads the page; `reload` when the books changed under it: the entry
    // selected stays selected, and no other is chosen in its place.
    void load(bool reload);
    void loadFilters();
    // The balance and status of every listed account as stored now.
    void readBalances();
    void loadPage(bool reload);
    // Where a page starts in the walk over the account's entries, newest
    // first: at the entry `journalId` (or the newest older one), after
    // `skip` rows from there. An entry with more than one other posting
    // gives as many rows, which run together in the walk.
    struct PageStart
    {
        int journalId = 0;
        qint64 skip = 0;
    };
    // The filters the kept page starts belong to.
    struct WalkFilters
    {
        int accId = 0;
        QList<int> categories;
        QDate from;
        QDate to;
        int rowCount = 0;
        bool operator==(const WalkFilters &) const = default;
    };
    // The chosen account and filters; false when they show nothing.
    bool walkFilters(WalkFilters &filters) const;
    // The entries of the chosen account and filters, `rowCount` of them
    // after the newest `skip`, oldest first. Throws DbError.
    RowSet readEntries(int rowCount, qint64 skip) const;
    // `rowCount` rows from `start` on, oldest first; with the start of the
    // page after them when a full page came. Throws DbError.
    RowSet readPage(const WalkFilters &filters, const PageStart *start, qint64 skip, int rowCount,
                    PageStart *next) const;
    // The starts of the pages shown since the filters or the books last
    // changed, by page number: "<Older" and "Newer>" read one page from
    // there instead of walking past every page before it.
    WalkFilters m_walkFilters;
    QHash<int, PageStart> m_pageStarts;
    void setDatesFromPreset(int index);
    // The grid's journal id of a view row.
    QVariant journalIdAt(int row) const;
    int focusedSourceRow() const;
    // The page on screen, 0 for none: a load of the same page is a reload.
    WalkFilters m_shownFilters;
    int m_shownPage = 0;

    WidgetsSortFilterProxy *m_proxy;
};
