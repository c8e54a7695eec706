#pragma once

#include "Db.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QSet>
#include <QSortFilterProxyModel>

#include <functional>
#include <memory>

class QPushButton;
class QTableView;
class QWidget;

// Grid pieces shared by the dashboard and the transactions view; the paging
// also by the debtors and creditors view.

// Money in the local currency format.
QString WidgetsFormatCurrency(double value, int decimals = 2);

enum class WidgetsColumnKind { Number, Text, Icon, Currency, Date, Hidden };

struct WidgetsGridColumn
{
    QString caption;
    QString field;
    WidgetsColumnKind kind;
};

// Raw cell value (number, date, text), used for sorting.
constexpr int WidgetsRawValueRole = Qt::UserRole;

// A read-only table over one fetched row set; columns pick fields by name.
class WidgetsGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit WidgetsGridModel(QList<WidgetsGridColumn> columns, QObject *parent = nullptr);

    void setRows(RowSet rows);
    void clear();
    bool isEmpty() const { return m_rows.rows.isEmpty(); }

    // The raw value of a field of a row; an invalid variant when missing.
    QVariant value(int row, const QString &field) const;
    int columnOfField(const QString &field) const;
    const QList<WidgetsGridColumn> &columns() const { return m_columns; }

    // Background of every cell of a row; an invalid colour leaves it plain.
    std::function<QColor(int row)> rowTint;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QIcon iconAt(int row, int rowSetColumn) const;

    QList<WidgetsGridColumn> m_columns;
    RowSet m_rows;
    QVector<int> m_fieldIndex; // row-set column of each grid column, -1 when absent
    mutable QHash<int, QIcon> m_icons;
};

// Sorting and a text filter limited to chosen columns.
class WidgetsSortFilterProxy : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    WidgetsSortFilterProxy(QSet<int> sortable, QSet<int> filterable, QObject *parent = nullptr);

    bool isSortable(int column) const { return m_sortable.contains(column); }
    void setFilterText(const QString &text);
    // A proxy with this one's filter and order over `rows`, which it takes.
    std::unique_ptr<WidgetsSortFilterProxy> over(WidgetsGridModel *rows) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QSet<int> m_sortable;
    QSet<int> m_filterable;
    QString m_filter;
};

// A read-only, whole-row grid over the model (through the proxy when given);
// a click on a sortable column's header sorts by it, others do nothing.
void WidgetsSetUpGrid(QTableView *grid, WidgetsGridModel *model, WidgetsSortFilterProxy *proxy);

// A link-like button: blue text, hand cursor, grey when disabled.
QPushButton *WidgetsLinkButton(const QString &text, const QString &name, QWidget *parent);

// Paging through a grid's pages, numbered from `first`: `on` leads one page
// further from the first, `back` one page towards it and is disabled there.
// One page on; the way back opens.
void WidgetsPageOn(int &page, QWidget *back);
// One page back, opening the way on; false, with nothing changed, on the first page.
bool WidgetsPageBack(int &page, int first, QWidget *back, QWidget *on);
