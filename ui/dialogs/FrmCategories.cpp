/*
 * Manages the category tree. The dialog shows every category with its type icon, lets the user
 * change the selected category's type or delete it with its subcategories, and adds new categories
 * and new category types with a bitmap icon. LoadCategories rebuilds the tree and both type lists
 * from the database through CategoryIcons and FillCategoryTree. Each successful change ends in a
 * reload that reselects a category by its id. Type lists are read by position through
 * CatTypeIndex, whose .second at that position is the type id. Additions notify the main window
 * and rewrite the id lists it keeps in the settings file, and deletions run behind a delayed
 * progress window.
 */
#include "FrmCategories.h"

#include "Accounting.h"
#include "AppData.h"
#include "ColumnLengths.h"
#include "DbErrorGuard.h"
#include "Events.h"
#include "FirstSize.h"
#include "Globals.h"
#include "Helpers.h"
#include "Messages.h"
#include "SettingsFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

TfrmCategories *frmCategories = nullptr;

namespace {

// Deletion looks for the root category with exactly this name.
const QString kUncategorized = QStringLiteral("Uncategorized");
// The label shows this until a category is picked.
const QString kNoSelection = QStringLiteral("[Selected Category]");

QPushButton *button(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Enter in the name fields runs their own Add, not the first button.
    b->setAutoDefault(false);
    return b;
}

QComboBox *typeList(const QString &name, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    // 32×32 icons match the tree and the picture labels.
    combo->setIconSize(QSize(32, 32));
    combo->setMinimumWidth(200);
    return combo;
}

// A row that keeps the button at its right end.
QHBoxLayout *rightAligned(QPushButton *button)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(button);
    return row;
}

QLabel *picture(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    // A fixed 32×32 box; setScaledContents stretches any loaded bitmap to fill it.
    label->setFixedSize(32, 32);
    label->setScaledContents(true);
    return label;
}

} // namespace

TfrmCategories::TfrmCategories(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCategories"));
    setWindowTitle(QStringLiteral("Categories"));
    setModal(true);
    SetFirstSize(this, QSize(820, 560));

    treeCategories = new QTreeWidget(this);
    treeCategories->setObjectName(QStringLiteral("treeCategories"));
    // One column with no header. Rows cannot be edited in place, and sorting is off so top-level
    // rows stay in the order they were added, which the Uncategorized search relies on.
    treeCategories->setColumnCount(1);
    treeCategories->setHeaderHidden(true);
    treeCategories->setIconSize(QSize(32, 32));
    treeCategories->setSelectionMode(QAbstractItemView::SingleSelection);
    treeCategories->setSelectionBehavior(QAbstractItemView::SelectRows);
    treeCategories->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeCategories->setSortingEnabled(false);

    groupSelected = new QGroupBox(QStringLiteral("Selected:"), this);
    groupSelected->setObjectName(QStringLiteral("groupSelected"));
    imgSelCategory = picture(QStringLiteral("imgSelCategory"), groupSelected);
    lblSelectedCategory = new QLabel(kNoSelection, groupSelected);
    lblSelectedCategory->setObjectName(QStringLiteral("lblSelectedCategory"));
    QFont large = lblSelectedCategory->font();
    large.setPointSizeF(large.pointSizeF() * 1.6);
    large.setBold(true);
    lblSelectedCategory->setFont(large);
    coCategoryTypes = typeList(QStringLiteral("coCategoryTypes"), groupSelected);
    btnDelCategory = button(QStringLiteral("&Delete Category"), QStringLiteral("btnDelCategory"), groupSelected);
    {
        auto *head = new QHBoxLayout;
        head->addWidget(imgSelCategory);
        head->addWidget(lblSelectedCategory, 1);
        auto *form = new QFormLayout;
        form->addRow(QStringLiteral("Category Type (Icon):"), coCategoryTypes);
        auto *box = new QVBoxLayout(groupSelected);
        box->addLayout(head);
        box->addLayout(form);
        box->addLayout(rightAligned(btnDelCategory));
    }

    groupAddNewCategory = new QGroupBox(QStringLiteral("Add New Category:"), this);
    groupAddNewCategory->setObjectName(QStringLiteral("groupAddNewCategory"));
    chRootCategory = new QCheckBox(QStringLiteral("Root Category"), groupAddNewCategory);
    chRootCategory->setObjectName(QStringLiteral("chRootCategory"));
    // Root starts checked, so Add works before anything is selected.
    chRootCategory->setChecked(true);
    edNewCatName = new QLineEdit(groupAddNewCategory);
    edNewCatName->setMaxLength(ColumnLength::CategoryText);
    edNewCatName->setObjectName(QStringLiteral("edNewCatName"));
    edNewCatName->setPlaceholderText(QStringLiteral("New Category name"));
    coCategoryTypes2 = typeList(QStringLiteral("coCategoryTypes2"), groupAddNewCategory);
    btnAddCategory = button(QStringLiteral("Add"), QStringLiteral("btnAddCategory"), groupAddNewCategory);
    {
        auto *form = new QFormLayout;
        form->addRow(QString(), chRootCategory);
        form->addRow(QStringLiteral("New Category Name:"), edNewCatName);
        form->addRow(QStringLiteral("Category Type (Icon):"), coCategoryTypes2);
        auto *box = new QVBoxLayout(groupAddNewCategory);
        box->addLayout(form);
        box->addLayout(rightAligned(btnAddCategory));
    }

    groupNewCatType = new QGroupBox(QStringLiteral("New Category Type:"), this);
    groupNewCatType->setObjectName(QStringLiteral("groupNewCatType"));
    edNewCatTypeName = new QLineEdit(groupNewCatType);
    edNewCatTypeName->setMaxLength(ColumnLength::CategoryTypeText);
    edNewCatTypeName->setObjectName(QStringLiteral("edNewCatTypeName"));
    edNewCatTypeName->setPlaceholderText(QStringLiteral("Category Type Name"));
    imgSelIcon = picture(QStringLiteral("imgSelIcon"), groupNewCatType);
    // Hidden until Browse loads a bitmap.
    imgSelIcon->hide();
    btnBrowse = button(QStringLiteral("&Browse"), QStringLiteral("btnBrowse"), groupNewCatType);
    btnAddCategoryType = button(QStringLiteral("Add"), QStringLiteral("btnAddCategoryType"), groupNewCatType);
    {
        auto *iconRow = new QHBoxLayout;
        iconRow->addWidget(imgSelIcon);
        iconRow->addWidget(btnBrowse);
        iconRow->addStretch();
        auto *form = new QFormLayout;
        form->addRow(QStringLiteral("Category Type Name:"), edNewCatTypeName);
        form->addRow(QStringLiteral("Icon:"), iconRow);
        auto *box = new QVBoxLayout(groupNewCatType);
        box->addLayout(form);
        box->addLayout(rightAligned(btnAddCategoryType));
    }

    btnClose = button(QStringLiteral("&Close"), QStringLiteral("btnClose"), this);

    auto *right = new QVBoxLayout;
    right->addWidget(groupSelected);
    right->addWidget(groupAddNewCategory);
    right->addWidget(groupNewCatType);
    right->addStretch();
    // The tree on the left and the three groups on the right get equal shares of the width.
    auto *halves = new QHBoxLayout;
    halves->addWidget(treeCategories, 1);
    halves->addLayout(right, 1);
    auto *main = new QVBoxLayout(this);
    main->addLayout(halves, 1);
    main->addLayout(rightAligned(btnClose));

    connect(treeCategories, &QTreeWidget::itemSelectionChanged, this, &TfrmCategories::treeCategoriesSelectionChanged);
    // activated fires only when the user picks an item, not on the setCurrentIndex call made when
    // the selection changes, so showing a category never rewrites its type.
    connect(coCategoryTypes, &QComboBox::activated, this, &TfrmCategories::coCategoryTypesSelect);
    connect(btnDelCategory, &QPushButton::clicked, this, &TfrmCategories::btnDelCategoryClick);
    connect(btnAddCategory, &QPushButton::clicked, this, &TfrmCategories::btnAddCategoryClick);
    // Pressing Enter in the name field adds the category, just like the Add button.
    connect(edNewCatName, &QLineEdit::returnPressed, this, &TfrmCategories::btnAddCategoryClick);
    connect(btnBrowse, &QPushButton::clicked, this, &TfrmCategories::btnBrowseClick);
    connect(btnAddCategoryType, &QPushButton::clicked, this, &TfrmCategories::btnAddCategoryTypeClick);
    connect(edNewCatTypeName, &QLineEdit::returnPressed, this, &TfrmCategories::btnAddCategoryTypeClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmCategories::btnCloseClick);
}

void TfrmCategories::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Shown again by the window manager (restored from minimized): the
    // choices made so far stay.
    if (!event->spontaneous())
        FormShow();
}

void TfrmCategories::FormShow()
{
    GuardDb([&] { LoadCategories(); });
}

void TfrmCategories::LoadCategories()
{
    // Everything from the previous load is reset first, including the icon picked for a new type
    // and the Uncategorized id, so a reload that stops partway leaves no stale state.
    NewIconPath.clear();
    imgSelIcon->clear();
    imgSelIcon->hide();
    UncategorizedCatID = -1;
    CategoryIcons.clear();
    coCategoryTypes->clear();
    coCategoryTypes2->clear();
    treeCategories->clear();
    imgSelCategory->clear();
    lblSelectedCategory->setText(kNoSelection);

    CategoryIcons.load();
    FillCategoryTree(treeCategories, CategoryIcons);
    // Both type lists get the same items in CategoryIcons order; the rest of the dialog treats a
    // list position as an index into CatTypeIndex.
    for (int i = 0; i < CategoryIcons.icons.size(); ++i) {
        coCategoryTypes->addItem(CategoryIcons.icons.at(i), CategoryIcons.texts.at(i));
        coCategoryTypes2->addItem(CategoryIcons.icons.at(i), CategoryIcons.texts.at(i));
    }
    coCategoryTypes->setCurrentIndex(coCategoryTypes->count() > 0 ? 0 : -1);
    coCategoryTypes2->setCurrentIndex(coCategoryTypes2->count() > 0 ? 0 : -1);

    // Roots stay in database order, so the first match is the first row.
    for (int i = 0; i < treeCategories->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = treeCategories->topLevelItem(i);
        // Only a root (parent -1) named exactly Uncategorized counts. Without one,
        // UncategorizedCatID stays -1 and deletion is refused.
        if (item->data(0, ParentCategoryRole).toInt() == -1 && item->text(0) == kUncategorized) {
            UncategorizedCatID = item->data(0, CategoryIdRole).toInt();
            break;
        }
    }
    treeCategories->expandAll();
    // Nothing is selected right after the refill, so this returns at once and the panel keeps the
    // no-selection text until a row is selected.
    treeCategoriesSelectionChanged();
}

QTreeWidgetItem *TfrmCategories::selectedNode() const
{
    const QList<QTreeWidgetItem *> items = treeCategories->selectedItems();
    // Single selection means at most one item; nullptr when there is none.
    return items.isEmpty() ? nullptr : items.constFirst();
}

void TfrmCategories::treeCategoriesSelectionChanged()
{
    const QTreeWidgetItem *node = selectedNode();
    // When the selection is emptied, the panel keeps showing the last category.
    if (!node)
        return;
    imgSelCategory->setPixmap(node->icon(0).pixmap(32, 32));
    lblSelectedCategory->setText(node->text(0));
    const int type = node->data(0, CategoryTypeIdRole).toInt();
    // The type list goes to the first position whose CatTypeIndex id matches the category's type,
    // or to -1 (blank) when none matches. Example: a category of type id 7, where position 2 holds
    // id 7, chooses index 2.
    int position = -1;
    for (int i = 0; i < CatTypeIndex.size() && position < 0; ++i)
        if (CatTypeIndex.at(i).second == type)
            position = i;
    coCategoryTypes->setCurrentIndex(position);
}

void TfrmCategories::reloadAfterChange(int selectedId)
{
    LoadCategories();
    // Making the item current also selects it, which runs treeCategoriesSelectionChanged and fills
    // the panel; when no item is found, nothing is selected.
    if (QTreeWidgetItem *node = FindCategoryItem(treeCategories, selectedId)) {
        treeCategories->setCurrentItem(node);
        treeCategories->scrollToItem(node);
    }
}

void TfrmCategories::announceChange()
{
    TransSmryFiltersLoaded = false;
    PostToMainWindow(WM_ACCOUNTING_DATA_CHANGED);
}

void TfrmCategories::writeAllIds(const QString &sql, const QString &column, const QString &key)
{
    auto q = AppData->CreateQuery();
    q->setSql(sql);
    q->open();
    QStringList ids;
    for (q->first(); !q->eof(); q->next())
        ids << q->text(column);
    // The ids are joined with a vertical bar under section UMainForm. Example: ids 1, 4 and 9 give
    // 1|4|9, and an empty table writes an empty string, replacing whatever the key held.
    SettingsFile->writeString(QStringLiteral("UMainForm"), key, ids.join(u'|'));
}

void TfrmCategories::btnAddCategoryClick()
{
    const QTreeWidgetItem *node = selectedNode();
    // A parent is needed only when Root is unchecked.
    if (!node && !chRootCategory->isChecked()) {
        ShowError(QStringLiteral("Please select a parent category or mark as a Root category."));
        return;
    }
    const QString name = edNewCatName->text().trimmed();
    if (name.isEmpty()) {
        ShowError(QStringLiteral("Please enter the category name."));
        return;
    }
    const int position = coCategoryTypes2->currentIndex();
    if (position < 0 || position >= CatTypeIndex.size()) {
        ShowError(QStringLiteral("Please select a Category Type"));
        return;
    }
    const int selectedId = node ? node->data(0, CategoryIdRole).toInt() : -1;
    // With Root checked the parent is -1 whatever is selected; the selected id is still kept so
    // that row is selected again after the reload.
    const int parent = chRootCategory->isChecked() ? -1 : selectedId;
    // The type id is CatTypeIndex at the list position, which was range-checked above.
    if (!Accounting->AddCategory(name, parent, CatTypeIndex.at(position).second)) {
        ShowError(Accounting->LastAccountingError.ErrorMessage);
        return;
    }
    ShowInfo(QStringLiteral("New Category Added."));
    announceChange();
    GuardDb([&] {
        // The transactions view shows every category, the new one included.
        writeAllIds(QStringLiteral("select CATEGORY_ID from CATEGORIES"), QStringLiteral("CATEGORY_ID"),
                    QStringLiteral("TransSmrySelectedCat"));
        reloadAfterChange(selectedId);
    });
}

void TfrmCategories::btnBrowseClick()
{
    QFileDialog dialog(this, QStringLiteral("Open"), m_iconFolder, QStringLiteral("Bitmaps (*.bmp)"));
    // Qt's own file dialog is used, limited to existing .bmp files and opened in the folder of the
    // last pick.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    // The folder is remembered even if the file then fails to load.
    m_iconFolder = QFileInfo(path).absolutePath();
    QImage bitmap;
    // The file is read as BMP whatever its name. On failure, any earlier pick stays in
    // NewIconPath.
    if (!bitmap.load(path, "BMP")) {
        ShowError(QStringLiteral("Failed to load the Icon file."));
        return;
    }
    // NewIconPath is set only after the bitmap has loaded. LoadCategories clears it, so each new
    // type needs its own Browse.
    NewIconPath = path;
    imgSelIcon->setPixmap(QPixmap::fromImage(bitmap));
    imgSelIcon->show();
}

void TfrmCategories::btnAddCategoryTypeClick()
{
    const QString typed = edNewCatTypeName->text();
    // Only this check trims the name; the engine receives it as typed.
    if (typed.trimmed().isEmpty()) {
        ShowError(QStringLiteral("Please enter a Name for the New Categoty Type."));
        return;
    }
    if (NewIconPath.isEmpty()) {
        ShowError(QStringLiteral("Please select an Image for the New Categoty Type."));
        return;
    }
    if (!Accounting->AddNewCategoryType(typed, NewIconPath)) {
        ShowError(Accounting->LastAccountingError.ErrorMessage);
        return;
    }
    ShowInfo(QStringLiteral("New Category Type Added."));
    // The selection is read before the reload, because the reload clears the tree.
    const QTreeWidgetItem *node = selectedNode();
    const int selectedId = node ? node->data(0, CategoryIdRole).toInt() : -1;
    announceChange();
    GuardDb([&] {
        writeAllIds(QStringLiteral("select CATEGORY_TYPE_ID from CATEGORY_TYPES"), QStringLiteral("CATEGORY_TYPE_ID"),
                    QStringLiteral("TransSmrySelectedCatTypes"));
        reloadAfterChange(selectedId);
    });
}

void TfrmCategories::coCategoryTypesSelect(int index)
{
    const QTreeWidgetItem *node = selectedNode();
    // With no category selected or a position out of range, nothing is changed.
    if (index < 0 || index >= CatTypeIndex.size() || !node) {
        ShowError(QStringLiteral("Please select a category."));
        return;
    }
    const int categoryId = node->data(0, CategoryIdRole).toInt();
    if (!Accounting->SetCategoryType(categoryId, CatTypeIndex.at(index).second)) {
        // The list goes back to the type the category still has.
        treeCategoriesSelectionChanged();
        ShowEngineFailure(Accounting->LastAccountingError);
        return;
    }
    // On success the tree is rebuilt so the category shows its new icon, and the category is
    // selected again.
    GuardDb([&] { reloadAfterChange(categoryId); });
}

namespace {

// Shown while a deletion that takes a while runs: the program's windows
// keep painting and the bar tells how far it has come. It cannot be
// closed; the deletion finishes or fails as a whole.
class DeletionProgress : public QDialog
{
public:
    explicit DeletionProgress(QWidget *parent)
        : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    {
        setObjectName(QStringLiteral("frmDeletionProgress"));
        setWindowTitle(QStringLiteral("Categories"));
        setModal(true);
        auto *label = new QLabel(QStringLiteral("Deleting the categories and moving their transactions to "
                                                "\"Uncategorized\"..."),
                                 this);
        m_bar = new QProgressBar(this);
        m_bar->setObjectName(QStringLiteral("barDeletion"));
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(label);
        layout->addWidget(m_bar);
        setMinimumWidth(420);
    }

    void step(int done, int total)
    {
        // A total of 0 or less still gives a 0..1 range, because 0..0 would turn the bar into a
        // busy indicator, and done is capped at the maximum. Example: step(5, 0) sets range 0..1
        // and value 1, and step(3, 10) shows 30 percent.
        m_bar->setRange(0, std::max(total, 1));
        m_bar->setValue(std::min(done, std::max(total, 1)));
        if (!isVisible())
            show();
        // Pending paint and timer events run so windows redraw during the long call, while clicks
        // and key presses stay queued until it returns.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    // Escape calls reject(); because this override is empty, Escape cannot close the window.
    void reject() override { }

private:
    QProgressBar *m_bar;
};

// Waits a moment before it shows: a deletion that ends at once shows nothing.
class DeletionSteps
{
public:
    explicit DeletionSteps(QWidget *parent)
        : m_parent(parent)
    {
        m_clock.start();
    }

    void step(int done, int total)
    {
        // The window is created on the first step at or after 300 ms. Steps before then are
        // dropped, and a deletion that finishes earlier never shows a window.
        if (!m_window && m_clock.elapsed() >= 300)
            m_window = std::make_unique<DeletionProgress>(m_parent);
        if (m_window)
            m_window->step(done, total);
    }

private:
    QWidget *m_parent;
    QElapsedTimer m_clock;
    // This object owns the window, so the window is deleted when the DeletionSteps object goes out
    // of scope.
    std::unique_ptr<DeletionProgress> m_window;
};

} // namespace

void TfrmCategories::btnDelCategoryClick()
{
    const QTreeWidgetItem *node = selectedNode();
    if (!node) {
        ShowError(QStringLiteral("Please select a category to Delete."));
        return;
    }
    const int categoryId = node->data(0, CategoryIdRole).toInt();
    // Deleting Uncategorized itself is refused before the question; the case of no Uncategorized
    // category at all is checked only after it.
    if (categoryId == UncategorizedCatID) {
        ShowError(QStringLiteral("Cannot Delete \"Uncategorized\" category."));
        return;
    }
    // The category is fixed here and named in the question.
    if (!AskYesNo(QStringLiteral("Are you sure you want to Delete this category and all sub categories?\r\n\r\n"
                                 "Category %1: %2")
                      .arg(categoryId)
                      .arg(node->text(0))))
        return;
    // Deletion is refused when the last load found no Uncategorized root.
    if (UncategorizedCatID == -1) {
        ShowError(QStringLiteral("Cannot delete Categories. Please add a category named \"Uncategorized\"."));
        return;
    }
    const bool deleted = [&] {
        // Its window goes before any message shows.
        DeletionSteps progress(this);
        // The engine reports progress through the callback, which creates and updates the delayed
        // window.
        return Accounting->DeleteCategories(categoryId, [&](int done, int total) { progress.step(done, total); });
    }();
    if (!deleted) {
        ShowEngineFailure(Accounting->LastAccountingError);
        return;
    }
    ShowInfo(QStringLiteral("Categories are Deleted."));
    // The deleted category is gone, so the tree is reloaded without reselecting anything.
    GuardDb([&] { LoadCategories(); });
}

void TfrmCategories::btnCloseClick()
{
    // Closing the window ends the modal dialog, whatever changes were made.
    close();
}
