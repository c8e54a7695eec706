#pragma once

#include "CategoryImages.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The categories manager: the category tree with its icons, adding
// categories and category types, changing a category's type and deleting a
// category with everything below it. Created once; each showing reloads.
class TfrmCategories : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmCategories(QWidget *parent = nullptr);

    int UncategorizedCatID = -1;
    QString NewIconPath;
    CategoryImages CategoryIcons;
    // (icon index, CATEGORY_TYPE_ID); an icon's index is also its position
    // in both type lists.
    const QList<QPair<int, int>> &CatTypeIndex = CategoryIcons.CatTypeIndex;

    QTreeWidget *treeCategories;
    QGroupBox *groupSelected;
    QLabel *imgSelCategory;
    QLabel *lblSelectedCategory;
    QComboBox *coCategoryTypes;
    QPushButton *btnDelCategory;
    QGroupBox *groupAddNewCategory;
    QCheckBox *chRootCategory;
    QLineEdit *edNewCatName;
    QComboBox *coCategoryTypes2;
    QPushButton *btnAddCategory;
    QGroupBox *groupNewCatType;
    QLineEdit *edNewCatTypeName;
    QLabel *imgSelIcon;
    QPushButton *btnBrowse;
    QPushButton *btnAddCategoryType;
    QPushButton *btnClose;

public slots:
    void FormShow();
    void LoadCategories();
    void treeCategoriesSelectionChanged();
    void btnAddCategoryClick();
    void btnBrowseClick();
    void btnAddCategoryTypeClick();
    void coCategoryTypesSelect(int index);
    void btnDelCategoryClick();
    void btnCloseClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QTreeWidgetItem *selectedNode() const;
    // The load step after a change; the node that was selected stays so.
    void reloadAfterChange(int selectedId);
    void announceChange();
    void writeAllIds(const QString &sql, const QString &column, const QString &key);

    QString m_iconFolder;
};

extern TfrmCategories *frmCategories;
