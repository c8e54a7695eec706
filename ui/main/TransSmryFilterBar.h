#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;

// The line over the transactions grid that tells when the category or
// category-type filter hides rows ("Filtered: 3 of 21 categories"), with a
// link that shows them all; the filter buttons then stand out as well.
// Hidden while every category and type is chosen.
class TransSmryFilterBar : public QWidget
{
    Q_OBJECT

public:
    TransSmryFilterBar(QPushButton *categories, QPushButton *categoryTypes, QWidget *parent);

    // Rereads every category and category-type id; throws DbError.
    void readAll();
    const QList<int> &allCategories() const { return m_allCategories; }
    const QList<int> &allCategoryTypes() const { return m_allTypes; }

    // Shows what these chosen lists leave out.
    void showFilter(const QStringList &categories, const QStringList &categoryTypes);

    // "Filtered: ..." for the chosen and existing counts; empty when nothing is left out.
    static QString Text(int categories, int allCategories, int categoryTypes, int allCategoryTypes);

    QLabel *tbTransSmryLblFiltered;
    QPushButton *tbTransSmryBtnShowAll;

signals:
    void showAllClicked();

private:
    QPushButton *m_categories;
    QPushButton *m_types;
    QList<int> m_allCategories;
    QList<int> m_allTypes;
};
