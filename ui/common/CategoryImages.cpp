/*
 * Builds category-type icons from CATEGORY_TYPES and uses them to fill a tree widget with the
 * CATEGORIES hierarchy. load fills three lists in step, so icons, texts and the (icon index, type
 * id) pairs agree at each position, and iconForType searches those pairs. FillCategoryTree needs
 * an already loaded CategoryImages to give its nodes icons, and FindCategoryItem searches the
 * finished tree by the id stored under CategoryIdRole.
 */
#include "CategoryImages.h"

#include "AppData.h"
#include "Helpers.h"

#include <QHash>
#include <QImage>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

void CategoryImages::clear()
{
    icons.clear();
    CatTypeIndex.clear();
    texts.clear();
}

void CategoryImages::load()
{
    // Emptying first keeps a second load from appending a second copy of every entry.
    clear();
    auto q = AppData->CreateQuery();
    q->setSql(QStringLiteral("select CATEGORY_TYPE_ID, TEXT, ICON from CATEGORY_TYPES"));
    q->open();
    for (q->first(); !q->eof(); q->next()) {
        // A type with no icon, or one that fails to decode, gets no entry at all, so iconForType
        // later returns a null icon for it.
        if (q->value(QStringLiteral("ICON")).isNull())
            continue;
        QImage bitmap;
        if (!LoadBitmapFromBlob(bitmap, *q, QStringLiteral("ICON")))
            continue;
        const QImage stretched = bitmap.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The index is read before the append below, so it names the icon about to be added: with
        // 3 icons already loaded, this pair is (3, type id).
        CatTypeIndex.append({static_cast<int>(icons.size()), q->value(QStringLiteral("CATEGORY_TYPE_ID")).toInt()});
        icons.append(QIcon(QPixmap::fromImage(stretched)));
        texts.append(q->text(QStringLiteral("TEXT")));
    }
}

QIcon CategoryImages::iconForType(int categoryTypeId) const
{
    // A linear search in which the first pair with the type id wins if a type id appears twice.
    for (const auto &pair : CatTypeIndex)
        if (pair.second == categoryTypeId)
            return icons.value(pair.first);
    return {};
}

void FillCategoryTree(QTreeWidget *tree, const CategoryImages &images)
{
    tree->clear();
    auto q = AppData->CreateQuery();
    q->setSql(QStringLiteral("select CATEGORY_ID, CATEGORY_TEXT, PARENT_CATEGORY, CATEGORY_TYPE_ID from CATEGORIES"));
    q->open();
    QHash<int, QTreeWidgetItem *> byId;
    QList<QTreeWidgetItem *> items;
    for (q->first(); !q->eof(); q->next()) {
        auto *item = new QTreeWidgetItem;
        const int id = q->value(QStringLiteral("CATEGORY_ID")).toInt();
        const int type = q->value(QStringLiteral("CATEGORY_TYPE_ID")).toInt();
        const QVariant parent = q->value(QStringLiteral("PARENT_CATEGORY"));
        item->setText(0, q->text(QStringLiteral("CATEGORY_TEXT")));
        item->setData(0, CategoryIdRole, id);
        item->setData(0, CategoryTypeIdRole, type);
        // A null parent is stored as -1, which matches no category id, so byId.value below gives
        // nullptr and the node becomes a root.
        item->setData(0, ParentCategoryRole, parent.isNull() ? -1 : parent.toInt());
        item->setIcon(0, images.iconForType(type));
        byId.insert(id, item);
        items.append(item);
    }
    // A second pass because a child may come before its parent in the query's order.
    for (QTreeWidgetItem *item : std::as_const(items)) {
        QTreeWidgetItem *parent = byId.value(item->data(0, ParentCategoryRole).toInt());
        // A parent chain that loops back is shown from the root instead.
        for (QTreeWidgetItem *up = parent; up && parent; up = up->parent())
            if (up == item)
                parent = nullptr;
        if (parent)
            parent->addChild(item);
        else
            tree->addTopLevelItem(item);
    }
}

QTreeWidgetItem *FindCategoryItem(QTreeWidget *tree, int categoryId)
{
    // Visits every node, roots and children alike, and returns the first one carrying the id.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, CategoryIdRole).toInt() == categoryId)
            return *it;
    return nullptr;
}
