#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QTableView;

// The column widths of one grid. Every column is as wide as its caption and
// its content; one column takes the room left over; when the grid is too
// narrow, the text columns named `elidable` give way down to their caption
// (their cells are shortened and show the whole text as a tooltip) before a
// scroll bar appears. A width the user drags is kept, per grid, in the
// per-user store (group "GridColumns/<grid's object name>", one value per
// column) and used in later runs.
class GridColumns : public QObject
{
    Q_OBJECT

public:
    // Sizes the grid's columns from now on; the helper belongs to the grid.
    static GridColumns *Attach(QTableView *grid, int stretch, QList<int> elidable);

    // Widths for columns with these caption and content widths in `room`
    // pixels; user widths replace the natural width of their column.
    static QList<int> Fit(const QList<int> &captions, const QList<int> &contents, const QList<bool> &hidden,
                          const QHash<int, int> &userWidths, int stretch, const QList<int> &elidable, int room);

    // The store group of a grid's user widths.
    static QString StoreGroup(const QString &gridName);

    // Sizes the columns again from the current rows.
    void fit();

    ~GridColumns() override; // keeps the user's widths

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    GridColumns(QTableView *grid, int stretch, QList<int> elidable);
    void userResized(int column, int newWidth);
    bool showFullText(QEvent *event);
    void save() const;

    QTableView *m_grid;
    QObject *m_viewport;
    QString m_group;
    int m_stretch;
    QList<int> m_elidable;
    QHash<int, int> m_userWidths;
    bool m_applying = false;
    bool m_dirty = false;
};
