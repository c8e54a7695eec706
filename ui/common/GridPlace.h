#pragma once

#include <QVariant>

#include <functional>

class QTableView;

// The chosen row of a grid, known by a key of its own (an id), and how far
// the grid was scrolled: what a reload of the same rows puts back. The
// chosen row is the selected one (the grids select one row at a time); a
// current row the grid gives itself on taking the focus is no choice of the
// user's, so a grid's focus step follows its selection.
struct TGridPlace
{
    QVariant key; // null when no row was chosen
    int row = -1;
    int scroll = 0;
};

// The key of a view row of the grid.
using TGridRowKey = std::function<QVariant(int row)>;

TGridPlace GridPlaceOf(const QTableView *grid, const TGridRowKey &keyOf);

// The selected view row, -1 for none.
int GridChosenRow(const QTableView *grid);

// After the grid's rows were read again: chooses the row with the kept key,
// scrolled so that it stays where it was in the grid, or no row when none
// has the key (never another one). The selection's signals are held back;
// the caller runs its own focus step. Returns the row chosen, -1 for none.
int GridRestorePlace(QTableView *grid, const TGridPlace &place, const TGridRowKey &keyOf);

// Chooses the first row, scrolled to the top; nothing in an empty grid.
// Signals are held back as above.
void GridChooseFirst(QTableView *grid);
