#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

// The dashboard's panels on their surface: where each one stands, kept per
// book in the per-user store. Until the user moves or resizes a panel, the
// shown panels are arranged to fill the surface, also when one is switched
// off or the surface changes size; after that, the user's places are kept.
// A panel closed with its close box is only hidden, its content intact.
class DashboardPanels : public QObject
{
    Q_OBJECT

public:
    explicit DashboardPanels(QMdiArea *area);

    // `widthShare`: the panel's width beside the others' when they are
    // arranged, in percent of an ordinary panel's.
    QMdiSubWindow *add(const QString &name, const QString &title, QWidget *content, const char *visibilityKey,
                       const char *placeGroup, int widthShare = 100);

    struct Panel
    {
        QMdiSubWindow *window;
        const char *visibilityKey;
        const char *placeGroup;
        int widthShare;
    };
    const QList<Panel> &panels() const { return m_panels; }

    // Places from the store (per book), and collapsed panels collapsed.
    void restorePlaces();
    void savePlaces() const;

    bool arrangedByUser() const { return m_arrangedByUser; }
    // Back to the arrangement that fills the surface.
    void arrange();

    // The store group of a panel's place for the open book: the real book
    // keeps the group's own name, any other book has it under its file name.
    static QString PlaceGroup(const char *group);
    // Whether the user's own places are used for the open book.
    static QString ArrangedKey();

    // Places of panels with these width shares filling `surface`, column by
    // column (two rows from four panels on), each column as wide as the
    // largest share in it asks, no panel smaller than `smallest`.
    static QList<QRect> Tiles(const QList<int> &widthShares, const QSize &surface, const QSize &smallest);
    static constexpr QSize SmallestPanel{240, 150};

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill();
    void place(QMdiSubWindow *window, const QRect &place);

    QMdiArea *m_area;
    QWidget *m_surface; // the area's viewport
    QList<Panel> m_panels;
    QHash<QMdiSubWindow *, int> m_fullHeight; // expanded height of each panel
    bool m_arrangedByUser = false;
    bool m_placing = false;
    bool m_dragging = false;
};
