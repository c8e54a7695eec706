#pragma once

#include <QIcon>
#include <QList>
#include <QPair>
#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;

// Category-type icons of one window: every type with a decodable icon, in
// the order the database returns them, drawn stretched to 32x32.
class CategoryImages
{
public:
    // Rereads CATEGORY_TYPES; throws DbError.
    void load();
    void clear();

    QList<QIcon> icons;
    QList<QPair<int, int>> CatTypeIndex; // (icon index, CATEGORY_TYPE_ID)
    QStringList texts;                   // trimmed TEXT, per icon index

    // The icon of a category type; a null icon when it has none.
    QIcon iconForType(int categoryTypeId) const;
};

// Item data roles of the category trees built by FillCategoryTree.
constexpr int CategoryIdRole = Qt::UserRole;
constexpr int CategoryTypeIdRole = Qt::UserRole + 1;
constexpr int ParentCategoryRole = Qt::UserRole + 2;

// Fills a tree with every category under its parent (a node whose parent is
// missing becomes a root), each with its type's icon; column 0 holds the
// trimmed CATEGORY_TEXT. Throws DbError.
void FillCategoryTree(QTreeWidget *tree, const CategoryImages &images);

// The node carrying the category id, or nullptr.
QTreeWidgetItem *FindCategoryItem(QTreeWidget *tree, int categoryId);
