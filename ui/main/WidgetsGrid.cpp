/*
 * Shows a fetched row set in read-only Qt grids. WidgetsGridModel maps each configured column to a
 * row-set column by field name whenever rows are set. Its data() formats cells by column kind,
 * decodes BMP icons once per row, and exposes raw values under WidgetsRawValueRole.
 * WidgetsSortFilterProxy sorts on that raw role and keeps only rows whose displayed text in chosen
 * columns contains the filter text. WidgetsSetUpGrid wires model and proxy into a QTableView and
 * handles header-click sorting, and the paging helpers move a page counter and enable or disable
 * its buttons.
 */
#include "WidgetsGrid.h"

#include "Formats.h"

#include <QDate>
#include <QHeaderView>
#include <QImage>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QTableView>

#include <cmath>

QString WidgetsFormatCurrency(double value, int decimals)
{
    return FormatMoney(value, decimals);
}

// Every field index starts at -1, so until setRows maps the fields each cell reads as a null
// value.
WidgetsGridModel::WidgetsGridModel(QList<WidgetsGridColumn> columns, QObject *parent)
    : QAbstractTableModel(parent)
    , m_columns(std::move(columns))
    , m_fieldIndex(m_columns.size(), -1)
{
}

// The reset brackets the swap so views drop every old index. The icon cache is keyed by row
// number, so it must be emptied or new rows would show old icons. Field positions are looked up
// again because a new row set may order or lack its columns differently.
void WidgetsGridModel::setRows(RowSet rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_icons.clear();
    for (int c = 0; c < m_columns.size(); ++c)
        m_fieldIndex[c] = m_rows.columnIndex(m_columns[c].field);
    endResetModel();
}

void WidgetsGridModel::clear()
{
    setRows(RowSet());
}

// Looks the field up on each call instead of using the cached mapping; an unknown field or an
// out-of-range row gives an invalid variant.
QVariant WidgetsGridModel::value(int row, const QString &field) const
{
    const int c = m_rows.columnIndex(field);
    if (c < 0 || row < 0 || row >= m_rows.rows.size())
        return {};
    return m_rows.rows[row][c];
}

// Returns a grid column index, not a row-set column: the first configured column whose field
// matches regardless of case, or -1.
int WidgetsGridModel::columnOfField(const QString &field) const
{
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int WidgetsGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.rows.size());
}

int WidgetsGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

// The cache is keyed by row alone and also stores null icons, so a row whose bytes fail to decode
// is not parsed again.
QIcon WidgetsGridModel::iconAt(int row, int rowSetColumn) const
{
    auto it = m_icons.constFind(row);
    if (it != m_icons.constEnd())
        return *it;
    QIcon icon;
    QImage bitmap;
    const QByteArray blob = m_rows.rows[row][rowSetColumn].toByteArray();
    // An empty blob or bytes that do not decode as BMP leave the icon null.
    if (!blob.isEmpty() && bitmap.loadFromData(blob, "BMP"))
        icon = QIcon(QPixmap::fromImage(bitmap));
    m_icons.insert(row, icon);
    return icon;
}

QVariant WidgetsGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.rows.size())
        return {};
    const WidgetsGridColumn &column = m_columns[index.column()];
    const int source = m_fieldIndex[index.column()];
    // A grid column whose field is missing from the row set reads as a null value and so displays
    // as an empty string.
    const QVariant raw = source < 0 ? QVariant() : m_rows.rows[index.row()][source];

    switch (role) {
    case Qt::DisplayRole:
        if (raw.isNull())
            return QString();
        switch (column.kind) {
        case WidgetsColumnKind::Icon:
            return {};
        case WidgetsColumnKind::Currency:
            return WidgetsFormatCurrency(raw.toDouble());
        case WidgetsColumnKind::Date:
            return FormatDate(raw.toDate());
        case WidgetsColumnKind::Number:
            // Shown as a whole number with the locale's digit grouping; for example, 12345 shows
            // as "12,345" in an English locale.
            return QLocale().toString(raw.toLongLong());
        case WidgetsColumnKind::Text:
        case WidgetsColumnKind::Hidden:
            // Hidden columns still return their text, so the proxy's filter can match on columns
            // the grid does not show.
            return raw.toString().trimmed();
        }
        return {};
    case Qt::DecorationRole:
        if (column.kind == WidgetsColumnKind::Icon && source >= 0 && !raw.isNull())
            return iconAt(index.row(), source);
        return {};
    case Qt::TextAlignmentRole:
        if (column.kind == WidgetsColumnKind::Currency || column.kind == WidgetsColumnKind::Number)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::BackgroundRole:
        // The tint callback is optional and is called for every cell of the row; an invalid colour
        // keeps the default background.
        if (rowTint) {
            const QColor tint = rowTint(index.row());
            if (tint.isValid())
                return tint;
        }
        return {};
    // Dates and numbers are returned unformatted so they sort by value. Text is trimmed so that it
    // sorts the way it displays.
    case WidgetsRawValueRole:
        if (column.kind == WidgetsColumnKind::Text && !raw.isNull())
            return raw.toString().trimmed();
        return raw;
    default:
        return {};
    }
}

QVariant WidgetsGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Anything other than horizontal display captions, such as vertical section labels, falls back
    // to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_columns[section].caption;
}

WidgetsSortFilterProxy::WidgetsSortFilterProxy(QSet<int> sortable, QSet<int> filterable, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_sortable(std::move(sortable))
    , m_filterable(std::move(filterable))
{
    // Sorting on raw values keeps, for example, 200 before 1000, where sorting the formatted text
    // would put "1,000" first.
    setSortRole(WidgetsRawValueRole);
    setSortCaseSensitivity(Qt::CaseInsensitive);
}

void WidgetsSortFilterProxy::setFilterText(const QString &text)
{
    // Because the text is trimmed, a filter of only spaces counts as empty and lets every row
    // through.
    m_filter = text.trimmed();
    invalidateFilter();
}

// The copy has no parent and belongs to the caller. It takes over `rows` as a Qt child, so
// deleting the proxy deletes the model. The last sort is applied again only if one was made, since
// sortColumn() is negative before any sort.
std::unique_ptr<WidgetsSortFilterProxy> WidgetsSortFilterProxy::over(WidgetsGridModel *rows) const
{
    auto proxy = std::make_unique<WidgetsSortFilterProxy>(m_sortable, m_filterable);
    proxy->m_filter = m_filter;
    rows->setParent(proxy.get());
    proxy->setSourceModel(rows);
    if (sortColumn() >= 0)
        proxy->sort(sortColumn(), sortOrder());
    return proxy;
}

bool WidgetsSortFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_filter.isEmpty())
        return true;
    // Filterable numbers are grid column indexes. Matching uses the formatted display text, so
    // amounts match as shown, and Icon columns, which display nothing, never match.
    for (int column : m_filterable) {
        const QModelIndex index = sourceModel()->index(sourceRow, column, sourceParent);
        if (index.data(Qt::DisplayRole).toString().contains(m_filter, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void WidgetsSetUpGrid(QTableView *grid, WidgetsGridModel *model, WidgetsSortFilterProxy *proxy)
{
    if (proxy) {
        proxy->setSourceModel(model);
        grid->setModel(proxy);
    } else {
        grid->setModel(model);
    }
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view's own sorting is off. The header handler below decides which columns sort and
    // drives the proxy directly.
    grid->setSortingEnabled(false);
    grid->setWordWrap(false);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->setIconSize(QSize(16, 16));
    QHeaderView *header = grid->horizontalHeader();
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(0);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The proxy neither drops nor reorders columns, so model column indexes are also view column
    // indexes.
    for (int c = 0; c < model->columns().size(); ++c)
        if (model->columns()[c].kind == WidgetsColumnKind::Hidden)
            grid->setColumnHidden(c, true);
    // Without a proxy there is nothing to sort with, so headers stay unclickable.
    if (!proxy)
        return;
    header->setSectionsClickable(true);
    QObject::connect(header, &QHeaderView::sectionClicked, grid, [grid, header, proxy](int section) {
        if (!proxy->isSortable(section))
            return;
        // Only a repeat click on an ascending section sorts it descending; any other click sorts
        // ascending. For example, clicking column 2 three times gives ascending, descending,
        // ascending, and then clicking column 3 gives ascending.
        const bool again = header->isSortIndicatorShown() && header->sortIndicatorSection() == section;
        const Qt::SortOrder order = again && header->sortIndicatorOrder() == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                                : Qt::AscendingOrder;
        header->setSortIndicatorShown(true);
        header->setSortIndicator(section, order);
        proxy->sort(section, order);
        grid->scrollToTop();
    });
}

QPushButton *WidgetsLinkButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // With no focus policy, the button is skipped by keyboard tabbing and does not take focus from
    // the grid.
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: #0000ff; border: none; padding: 2px 6px; }"
                       "QPushButton:disabled { color: #a0a0a0; }"
                       "QPushButton:hover { text-decoration: underline; }"));
    return button;
}

void WidgetsPageOn(int &page, QWidget *back)
{
    // There is no upper limit here; the caller disables `on` at the last page.
    ++page;
    back->setEnabled(true);
}

bool WidgetsPageBack(int &page, int first, QWidget *back, QWidget *on)
{
    if (page <= first)
        return false;
    // Leaving the page just after `first` disables `back`. For example, with first 0, going back
    // from page 1 to page 0 disables it, while going back from page 3 to page 2 leaves it enabled.
    if (page == first + 1)
        back->setEnabled(false);
    --page;
    on->setEnabled(true);
    return true;
}
