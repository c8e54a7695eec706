/*
 * Saves which grid row is selected and how far the grid is scrolled, and puts both back after the
 * grid's model is reloaded. GridPlaceOf records the selected row, that row's key and the scroll
 * bar value. After the reload, GridRestorePlace looks for the row with the same key, selects it
 * through choose, and shifts the scroll by the distance the row moved. GridChooseFirst starts over
 * at the top instead. Both select with the selection model's signals blocked, so callers must run
 * their own follow-up step afterwards.
 */
#include "GridPlace.h"

#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableView>

namespace {

void choose(QTableView *grid, int row)
{
    QItemSelectionModel *selection = grid->selectionModel();
    // With the signals blocked, selecting here fires no selectionChanged, so slots connected to it
    // do not run.
    const QSignalBlocker blocker(selection);
    if (row < 0) {
        selection->clear();
        return;
    }
    selection->setCurrentIndex(grid->model()->index(row, 0),
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

} // namespace

int GridChosenRow(const QTableView *grid)
{
    const QModelIndexList selected = grid->selectionModel()->selectedIndexes();
    // Each selected index belongs to the one selected row, so the first index gives that row.
    return selected.isEmpty() ? -1 : selected.constFirst().row();
}

TGridPlace GridPlaceOf(const QTableView *grid, const TGridRowKey &keyOf)
{
    TGridPlace place;
    place.row = GridChosenRow(grid);
    place.scroll = grid->verticalScrollBar()->value();
    if (place.row >= 0)
        place.key = keyOf(place.row);
    return place;
}

int GridRestorePlace(QTableView *grid, const TGridPlace &place, const TGridRowKey &keyOf)
{
    int found = -1;
    if (!place.key.isNull()) {
        const int rows = grid->model()->rowCount();
        // The scan stops at the first match, so duplicate keys resolve to the lowest row.
        for (int r = 0; r < rows && found < 0; ++r)
            if (keyOf(r) == place.key)
                found = r;
    }
    choose(grid, found);
    // The scroll bar's range follows the new rows only once they are laid out.
    grid->doItemsLayout();
    int scroll = place.scroll;
    if (found >= 0 && place.row >= 0) {
        // Rows that came or went above it move it; the grid moves with them.
        const int moved = found - place.row;
        // Example: the row was chosen at row 5 and is found at row 8, so moved is 3. Per-item
        // scrolling adds 3 to the scroll value; otherwise 3 times the row height is added.
        scroll += grid->verticalScrollMode() == QAbstractItemView::ScrollPerItem ? moved
                                                                                 : moved * grid->rowHeight(found);
    }
    grid->verticalScrollBar()->setValue(scroll);
    return found;
}

void GridChooseFirst(QTableView *grid)
{
    choose(grid, grid->model()->rowCount() > 0 ? 0 : -1);
    grid->doItemsLayout();
    grid->verticalScrollBar()->setValue(0);
}
