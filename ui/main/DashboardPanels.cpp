/*
 * Tiles the dashboard's MDI panels into a grid of one or two rows, unless the user has dragged
 * one, and saves and restores their geometry separately for each database. Panels are registered
 * through add. One event filter watches the viewport and each panel: it retiles when the viewport
 * resizes or a panel is shown or hidden, hides panels instead of closing them, and keeps each
 * shaded panel's full height. It also marks the layout as the user's when a panel moves with the
 * mouse held down, unless place caused the move.
 */
#include "DashboardPanels.h"

#include "Globals.h"
#include "UserStore.h"

#include <QEvent>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>

#include <algorithm>

namespace {

// Pixels between neighbouring tiles.
constexpr int kGap = 4;

// Where run `index` of runs with these weights starts over `length`; runs
// are `kGap` apart.
int edge(int index, const QList<int> &weights, int length)
{
    // Weighted split: weights {2,1} over 296 pixels give edge(1) = 2*300/3 = 200. Column 0 then
    // ends at 196 after the gap, and edge(2) - kGap = 296 is the full length. The 64-bit sums keep
    // the product from overflowing.
    qint64 before = 0;
    qint64 all = 0;
    for (int i = 0; i < weights.size(); ++i) {
        if (i < index)
            before += weights[i];
        all += weights[i];
    }
    return static_cast<int>(before * (length + kGap) / all);
}

} // namespace

DashboardPanels::DashboardPanels(QMdiArea *area)
    : QObject(area)
    , m_area(area)
    , m_surface(area->viewport())
{
    // Watching the viewport lets fill retile whenever the visible area is resized.
    m_surface->installEventFilter(this);
}

QMdiSubWindow *DashboardPanels::add(const QString &name, const QString &title, QWidget *content,
                                    const char *visibilityKey, const char *placeGroup, int widthShare)
{
    auto *panel = new QMdiSubWindow;
    panel->setObjectName(name);
    panel->setWindowTitle(title);
    panel->setWidget(content);
    // A blank icon keeps the toolkit's logo out of the title bar.
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    panel->setWindowIcon(QIcon(blank));
    panel->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowShadeButtonHint
                          | Qt::WindowCloseButtonHint);
    // Closing is also intercepted in eventFilter, so the panel object is never destroyed by a
    // close.
    panel->setAttribute(Qt::WA_DeleteOnClose, false);
    m_area->addSubWindow(panel);
    // Besides the height, this entry marks the window as one of this object's panels for
    // eventFilter.
    m_fullHeight.insert(panel, panel->height());
    panel->installEventFilter(this);
    m_panels.append({panel, visibilityKey, placeGroup, widthShare});
    return panel;
}

QString DashboardPanels::PlaceGroup(const char *group)
{
    const QString name = QString::fromLatin1(group);
    // Groups for any database other than the real one are prefixed with its file name and a slash,
    // so each database keeps its own places.
    return DatabaseFileName == RealDatabaseFileName ? name : DatabaseFileName + u'/' + name;
}

QString DashboardPanels::ArrangedKey()
{
    return PlaceGroup("DashboardArranged");
}

QList<QRect> DashboardPanels::Tiles(const QList<int> &widthShares, const QSize &surface, const QSize &smallest)
{
    const int count = static_cast<int>(widthShares.size());
    if (count == 0)
        return {};
    // Five panels give 2 rows and 3 columns, with fullColumns = 5 - 3 = 2. Columns 0 and 1 then
    // hold two panels each, and column 2 holds one at full height. Three panels give a single row
    // of 3.
    const int rows = count >= 4 ? 2 : 1;
    const int columns = (count + rows - 1) / rows;
    // Columns holding two panels come first; the rest hold one at full height.
    const int fullColumns = rows == 2 ? count - columns : columns;
    QList<int> columnShares;
    QList<int> inColumn;
    for (int c = 0, panel = 0; c < columns; ++c) {
        inColumn.append(c < fullColumns ? rows : 1);
        int share = 0;
        for (int r = 0; r < inColumn.last(); ++r)
            share = std::max(share, widthShares[panel++]);
        columnShares.append(share);
    }
    // The area grows to fit the smallest panel size, so tiles can reach past the viewport.
    const int width = std::max(surface.width(), columns * (smallest.width() + kGap) - kGap);
    const int height = std::max(surface.height(), rows * (smallest.height() + kGap) - kGap);
    QList<QRect> tiles;
    for (int c = 0; c < columns; ++c) {
        const int left = edge(c, columnShares, width);
        const int right = edge(c + 1, columnShares, width) - kGap;
        const QList<int> equalRows(inColumn[c], 1);
        for (int r = 0; r < inColumn[c]; ++r) {
            const int top = edge(r, equalRows, height);
            const int bottom = edge(r + 1, equalRows, height) - kGap;
            // Tiles are added column by column, top to bottom, matching the order of widthShares.
            tiles.append(QRect(left, top, right - left, bottom - top));
        }
    }
    return tiles;
}

void DashboardPanels::place(QMdiSubWindow *window, const QRect &place)
{
    // Set so that move and resize events sent during this call do not mark the layout as the
    // user's.
    m_placing = true;
    window->move(place.topLeft());
    // A shaded panel keeps its collapsed height; the tile's height is kept as the height to use
    // when it is unshaded.
    if (window->isShaded()) {
        m_fullHeight[window] = place.height();
        window->resize(place.width(), window->height());
    } else {
        window->resize(place.size());
    }
    m_placing = false;
}

void DashboardPanels::fill()
{
    // A layout the user has made is left untouched; only arrange gives control back to tiling.
    if (m_arrangedByUser)
        return;
    QList<QMdiSubWindow *> shown;
    QList<int> shares;
    for (const Panel &p : std::as_const(m_panels)) {
        // Only panels visible in the area take a tile, in the order they were added.
        if (p.window->isVisibleTo(m_area)) {
            shown.append(p.window);
            shares.append(p.widthShare);
        }
    }
    const QList<QRect> tiles = Tiles(shares, m_surface->size(), SmallestPanel);
    for (qsizetype i = 0; i < shown.size(); ++i)
        place(shown[i], tiles[i]);
}

void DashboardPanels::arrange()
{
    m_arrangedByUser = false;
    fill();
}

// Only a group with a stored Width counts as stored. Each rectangle uses FullHeight, so panels are
// placed expanded and shaded again afterwards.
void DashboardPanels::restorePlaces()
{
    auto store = OpenUserStore();
    bool anyStored = false;
    QList<QMdiSubWindow *> collapsed;
    QHash<QMdiSubWindow *, QRect> stored;
    for (const Panel &p : std::as_const(m_panels)) {
        store->beginGroup(PlaceGroup(p.placeGroup));
        if (store->contains(QStringLiteral("Width"))) {
            anyStored = true;
            const int height = store->value(QStringLiteral("Height"), p.window->height()).toInt();
            const int full = store->value(QStringLiteral("FullHeight"), height).toInt();
            stored.insert(p.window,
                          QRect(store->value(QStringLiteral("Left"), p.window->x()).toInt(),
                                store->value(QStringLiteral("Top"), p.window->y()).toInt(),
                                store->value(QStringLiteral("Width"), p.window->width()).toInt(), full));
            if (store->value(QStringLiteral("Collaps"), 0).toInt() == 1)
                collapsed.append(p.window);
        }
        store->endGroup();
    }
    // Places stored before the arrangement was remembered are the user's.
    m_arrangedByUser = store->value(ArrangedKey(), anyStored).toBool();
    if (m_arrangedByUser) {
        for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
            place(it.key(), it.value());
            // Reset after place, because for an unshaded panel the resize event there records its
            // current height.
            m_fullHeight[it.key()] = it.value().height();
        }
    } else {
        fill();
    }
    for (QMdiSubWindow *window : std::as_const(collapsed))
        window->showShaded();
}

void DashboardPanels::savePlaces() const
{
    auto store = OpenUserStore();
    for (const Panel &p : m_panels) {
        store->beginGroup(PlaceGroup(p.placeGroup));
        const QRect g = p.window->geometry();
        const bool collapsed = p.window->isShaded();
        store->setValue(QStringLiteral("Top"), g.top());
        store->setValue(QStringLiteral("Left"), g.left());
        store->setValue(QStringLiteral("Height"), g.height());
        // A shaded panel saves its remembered expanded height, so restoring does not reopen it at
        // title-bar height.
        store->setValue(QStringLiteral("FullHeight"),
                        collapsed ? m_fullHeight.value(p.window, g.height()) : g.height());
        store->setValue(QStringLiteral("Width"), g.width());
        store->setValue(QStringLiteral("Collaps"), collapsed ? 1 : 0);
        store->endGroup();
    }
    // The flag lives under its own database-prefixed key, outside the panels' groups.
    store->setValue(ArrangedKey(), m_arrangedByUser);
    store->sync();
}

bool DashboardPanels::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_surface) {
        if (event->type() == QEvent::Resize)
            fill();
        // Returning false lets the viewport handle its resize as usual.
        return false;
    }
    auto *panel = qobject_cast<QMdiSubWindow *>(watched);
    // Windows not added through add are ignored.
    if (!panel || !m_fullHeight.contains(panel))
        return false;
    switch (event->type()) {
    case QEvent::Close:
        // Only hidden: closing would also close the panel's content, which
        // then stays hidden inside the panel when it is shown again.
        panel->hide();
        event->ignore();
        return true;
    case QEvent::MouseButtonPress:
        m_dragging = true;
        break;
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // Resizes while shaded are skipped, so the expanded height is kept.
        if (event->type() == QEvent::Resize && !panel->isShaded())
            m_fullHeight[panel] = panel->height();
        // Only a move or resize during a mouse press that place did not cause makes the layout the
        // user's.
        if (m_dragging && !m_placing)
            m_arrangedByUser = true;
        break;
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        // Showing or hiding a panel changes how many tiles are needed.
        fill();
        break;
    default:
        break;
    }
    return false;
}
