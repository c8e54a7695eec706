/*
 * Keeps a table view's column widths fitted to its viewport and remembers the widths the user
 * drags. The constructor reads saved widths from the user store, puts the header in interactive
 * mode, and refits on model resets, inserted rows, layout changes and viewport resizes. fit
 * gathers header and content hints, passes them to the static Fit calculation, and applies the
 * result with m_applying set, so that its own resizes are not taken for user drags. userResized
 * records drags and sets m_dirty, and the destructor writes the widths back only when something
 * changed.
 */
#include "GridColumns.h"

#include "UserStore.h"

#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTableView>
#include <QToolTip>

#include <algorithm>

GridColumns *GridColumns::Attach(QTableView *grid, int stretch, QList<int> elidable)
{
    return new GridColumns(grid, stretch, std::move(elidable));
}

GridColumns::GridColumns(QTableView *grid, int stretch, QList<int> elidable)
    : QObject(grid)
    , m_grid(grid)
    , m_viewport(grid->viewport())
    , m_group(StoreGroup(grid->objectName()))
    , m_stretch(stretch)
    , m_elidable(std::move(elidable))
{
    setObjectName(grid->objectName() + QStringLiteral("Columns"));
    auto store = OpenUserStore();
    store->beginGroup(m_group);
    // Only keys that parse as non-negative column numbers with a positive width are taken;
    // anything else in the group is ignored.
    for (const QString &key : store->childKeys()) {
        bool isColumn = false;
        const int column = key.toInt(&isColumn);
        const int width = store->value(key).toInt();
        if (isColumn && column >= 0 && width > 0)
            m_userWidths.insert(column, width);
    }
    store->endGroup();

    QHeaderView *header = grid->horizontalHeader();
    // The header's own last-section stretching is off because Fit gives the leftover room to the
    // stretch column itself.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setMinimumSectionSize(8);
    grid->setTextElideMode(Qt::ElideRight);
    connect(header, &QHeaderView::sectionResized, this,
            [this](int column, int, int newWidth) { userResized(column, newWidth); });
    if (QAbstractItemModel *model = grid->model()) {
        connect(model, &QAbstractItemModel::modelReset, this, &GridColumns::fit);
        connect(model, &QAbstractItemModel::rowsInserted, this, &GridColumns::fit);
        connect(model, &QAbstractItemModel::layoutChanged, this, &GridColumns::fit);
    }
    // The viewport is watched because its Resize changes the room available and its ToolTip events
    // drive the full-text tooltips.
    grid->viewport()->installEventFilter(this);
    fit();
}

GridColumns::~GridColumns()
{
    save();
}

QString GridColumns::StoreGroup(const QString &gridName)
{
    return QStringLiteral("GridColumns/") + gridName;
}

QList<int> GridColumns::Fit(const QList<int> &captions, const QList<int> &contents, const QList<bool> &hidden,
                            const QHash<int, int> &userWidths, int stretch, const QList<int> &elidable, int room)
{
    const int count = static_cast<int>(captions.size());
    QList<int> widths(count, 0);
    QList<int> floors(count, 0);
    int total = 0;
    for (int c = 0; c < count; ++c) {
        if (hidden.value(c))
            continue;
        // The natural width is the wider of caption and content; a user width replaces it
        // entirely.
        const int natural = std::max(captions[c], contents.value(c));
        widths[c] = userWidths.value(c, natural);
        // Only an elidable column without a user width gets a floor below its width, and never
        // below its caption. Every other column's floor equals its width, so it cannot shrink.
        floors[c] = elidable.contains(c) && !userWidths.contains(c) ? std::min(captions[c], widths[c]) : widths[c];
        total += widths[c];
    }
    if (total <= room) {
        // Leftover room goes to the stretch column only when it is in range and visible; with an
        // out-of-range stretch such as -1, the widths stay natural.
        if (stretch >= 0 && stretch < count && !hidden.value(stretch))
            widths[stretch] += room - total;
        return widths;
    }
    // Too narrow: the text columns give way in proportion to what they can
    // give, the shares rounded so that together they give exactly enough.
    qint64 slack = 0;
    for (int c = 0; c < count; ++c)
        slack += widths[c] - floors[c];
    // Nothing can give way, so the natural widths stand and the view scrolls.
    if (slack == 0)
        return widths;
    // Capped at slack, so no column is cut below its floor even when that still leaves the total
    // wider than the room.
    const qint64 give = std::min<qint64>(total - room, slack);
    qint64 before = 0;
    for (int c = 0; c < count; ++c) {
        const qint64 own = widths[c] - floors[c];
        // Each column loses the difference of two rounded running totals, so the amounts removed
        // add up to exactly give. For example, with give 5 and two columns of 3 spare pixels each
        // (slack 6), the first loses 15/6 - 0 = 2 and the second loses 30/6 - 15/6 = 5 - 2 = 3.
        widths[c] -= static_cast<int>(give * (before + own) / slack - give * before / slack);
        before += own;
    }
    return widths;
}

void GridColumns::fit()
{
    QHeaderView *header = m_grid->horizontalHeader();
    const int count = header->count();
    QList<int> captions(count, 0);
    QList<int> contents(count, 0);
    QList<bool> hidden(count, false);
    for (int c = 0; c < count; ++c) {
        hidden[c] = header->isSectionHidden(c);
        if (hidden[c])
            continue;
        captions[c] = header->sectionSizeHint(c);
        // Public on the item view, protected on the table view.
        contents[c] = std::max(0, static_cast<const QAbstractItemView *>(m_grid)->sizeHintForColumn(c));
    }
    const QList<int> widths = Fit(captions, contents, hidden, m_userWidths, m_stretch, m_elidable,
                                  m_grid->viewport()->width());
    m_applying = true;
    // Only sections whose size actually differs are resized, which keeps sectionResized signals to
    // the columns that change.
    for (int c = 0; c < count; ++c)
        if (!hidden[c] && header->sectionSize(c) != widths[c])
            header->resizeSection(c, widths[c]);
    m_applying = false;
}

void GridColumns::userResized(int column, int newWidth)
{
    // Ignores resizes made by fit itself, hidden columns and a width of zero.
    if (m_applying || m_grid->horizontalHeader()->isSectionHidden(column) || newWidth <= 0)
        return;
    m_userWidths.insert(column, newWidth);
    m_dirty = true;
    // The stretching column is left alone while it is being dragged.
    if (column != m_stretch)
        fit();
}

void GridColumns::save() const
{
    // Nothing is written unless the user dragged a column since construction, so the stored widths
    // stay as they were.
    if (!m_dirty)
        return;
    auto store = OpenUserStore();
    // The whole group is removed first, so the group ends up holding exactly the current user
    // widths.
    store->remove(m_group);
    store->beginGroup(m_group);
    for (auto it = m_userWidths.constBegin(); it != m_userWidths.constEnd(); ++it)
        store->setValue(QString::number(it.key()), it.value());
    store->endGroup();
}

bool GridColumns::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_viewport) {
        if (event->type() == QEvent::Resize)
            fit();
        else if (event->type() == QEvent::ToolTip)
            return showFullText(event);
    }
    return QObject::eventFilter(watched, event);
}

// A shortened cell shows its whole text as a tooltip.
bool GridColumns::showFullText(QEvent *event)
{
    const auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = m_grid->indexAt(help->pos());
    // A cell that supplies its own tooltip keeps the view's normal tooltip handling.
    if (!index.isValid() || index.data(Qt::ToolTipRole).isValid())
        return false;
    const QString text = index.data(Qt::DisplayRole).toString();
    // The event is consumed even when the text fits, hiding any earlier tooltip, so a cell that is
    // not shortened shows none.
    if (text.isEmpty() || m_grid->sizeHintForIndex(index).width() <= m_grid->columnWidth(index.column())) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(help->globalPos(), text, m_grid->viewport(), m_grid->visualRect(index));
    return true;
}
