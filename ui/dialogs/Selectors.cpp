/*
 * Provides one modal picker dialog, TfrmSelectorBase, and three pickers built on it for
 * categories, category types and accounts; each picker only supplies its rows through loadRows. A
 * call goes through run, which points the subclass's caller-list member at the caller's list and
 * executes the dialog. On Done, run replaces that list with the ids of the selected rows. Each row
 * keeps its id under RowIdRole, and ids travel as strings. On every show the rows are reloaded and
 * preselected, either from the caller's list or from a |-joined string in the settings file, with
 * separate keys for single and multi selection.
 */
#include "Selectors.h"

#include "AppData.h"
#include "DbErrorGuard.h"
#include "FirstSize.h"
#include "Globals.h"
#include "SettingsFile.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

// The Run functions at the end dereference these, so each picker must be created before its first
// use.
TfrmCategorySelector *frmCategorySelector = nullptr;
TfrmCategoryTypeSelector *frmCategoryTypeSelector = nullptr;
TfrmAccountsSelector *frmAccountsSelector = nullptr;

constexpr int RowIdRole = Qt::UserRole;
// FillCategoryTree stores category ids under CategoryIdRole, while chosenIds and preselect read
// RowIdRole, so the two roles must be the same.
static_assert(RowIdRole == CategoryIdRole, "the category tree keeps its ids where the pickers read them");

TfrmSelectorBase::TfrmSelectorBase(const Layout &layout, QStringList **callerList, QWidget *parent)
    : QDialog(parent)
    , m_layout(layout)
    , m_callerList(callerList)
{
    setWindowTitle(layout.caption);
    setModal(true);
    SetFirstSize(this, QSize(380, 480));

    listControl = new QTreeWidget(this);
    listControl->setObjectName(layout.listName);
    listControl->setColumnCount(1);
    listControl->setHeaderLabels({layout.columnCaption});
    listControl->header()->setSectionsClickable(false);
    listControl->setSelectionBehavior(QAbstractItemView::SelectRows);
    listControl->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listControl->setSortingEnabled(false);
    listControl->setRootIsDecorated(layout.tree);
    listControl->setUniformRowHeights(true);
    if (layout.icons)
        listControl->setIconSize(QSize(32, 32));

    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    btnDone = new QPushButton(QStringLiteral("&Done"), this);
    btnDone->setObjectName(QStringLiteral("btnDone"));
    btnDone->setDefault(true);

    auto *bar = new QHBoxLayout;
    bar->addWidget(btnCancel);
    bar->addStretch();
    bar->addWidget(btnDone);

    auto *main = new QVBoxLayout(this);
    main->addWidget(listControl);
    main->addLayout(bar);

    connect(btnDone, &QPushButton::clicked, this, &TfrmSelectorBase::btnDoneClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSelectorBase::btnCancelClick);
}

bool TfrmSelectorBase::run(QStringList &list, bool MultiSelect, bool LoadFromList)
{
    // The mode flags are set before exec, because FormShow reads them during the show that exec
    // triggers.
    OkPressed = false;
    fMultiSelect = MultiSelect;
    fLoadFromList = LoadFromList;
    *m_callerList = &list;
    exec();
    *m_callerList = nullptr;
    // Cancel leaves the caller's list untouched; Done replaces its contents with the chosen ids.
    if (OkPressed) {
        list.clear();
        list.append(chosenIds());
    }
    return OkPressed;
}

void TfrmSelectorBase::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Shown again by the window manager (restored from minimized): the
    // rows and the user's clicks stay.
    if (!event->spontaneous())
        FormShow();
}

void TfrmSelectorBase::FormShow()
{
    try {
        // A failed load empties the list and reports the failure, but the dialog still opens, and
        // Done then returns an empty choice.
        loadRows();
    } catch (const DbError &error) {
        listControl->clear();
        ShowDbFailure(error);
    }
    // The selection mode is set on every show, because each run may ask for a different one.
    listControl->setSelectionMode(fMultiSelect ? QAbstractItemView::MultiSelection
                                               : QAbstractItemView::SingleSelection);
    listControl->expandAll();
    // Preselects from the caller's list, or otherwise from the settings key for the current mode,
    // skipping empty pieces.
    if (fLoadFromList)
        preselect(*m_callerList ? **m_callerList : QStringList());
    else
        preselect(SettingsFile->readString(m_layout.section, settingsKey(), QString()).split(u'|', Qt::SkipEmptyParts));
    listControl->setFocus();
}

void TfrmSelectorBase::btnDoneClick()
{
    OkPressed = true;
    // Written only in settings mode, under the same key FormShow reads, so the next run starts
    // from this choice; for example, rows with ids 3 and 7 are saved as 3|7.
    if (!fLoadFromList)
        SettingsFile->writeString(m_layout.section, settingsKey(), chosenIds().join(u'|'));
    accept();
}

void TfrmSelectorBase::btnCancelClick()
{
    OkPressed = false;
    reject();
}

QString TfrmSelectorBase::settingsKey() const
{
    // Single and multi selection are remembered separately.
    return fMultiSelect ? m_layout.keyMulti : m_layout.keySingle;
}

QStringList TfrmSelectorBase::chosenIds() const
{
    QStringList ids;
    // The iterator visits every row depth first, expanded or not, so the ids come out in tree
    // order rather than in click order.
    for (QTreeWidgetItemIterator it(listControl); *it; ++it)
        if ((*it)->isSelected())
            ids << (*it)->data(0, RowIdRole).toString();
    return ids;
}

void TfrmSelectorBase::preselect(const QStringList &ids)
{
    // Any earlier selection is dropped first, so only the given ids end up selected.
    listControl->clearSelection();
    QTreeWidgetItem *first = nullptr;
    for (QTreeWidgetItemIterator it(listControl); *it; ++it) {
        if (!ids.contains((*it)->data(0, RowIdRole).toString()))
            continue;
        if (!first)
            first = *it;
        else if (!fMultiSelect)
            break; // one row only: the first match wins
        (*it)->setSelected(true);
    }
    QTreeWidgetItem *current = first ? first : listControl->topLevelItem(0);
    if (current) {
        // NoUpdate makes the row current without touching the selection; when nothing matches, the
        // top row becomes current but stays unselected.
        listControl->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
        listControl->scrollToItem(current);
    }
}

// The base constructor builds listControl before this initializer runs, so the alias is valid.
TfrmCategorySelector::TfrmCategorySelector(QWidget *parent)
    : TfrmSelectorBase({QStringLiteral("Category Selector"), QStringLiteral("treeCategories"),
                        QStringLiteral("Categories"), QStringLiteral("UfrmCategorySelector"),
                        QStringLiteral("SelectedCategoriesMS"), QStringLiteral("SelectedCategories"), true, true},
                       &fSelectedCatList, parent)
    , treeCategories(listControl)
{
}

bool TfrmCategorySelector::RunCategorySelector(QStringList &SelectedCatList, bool MultiSelect, bool LoadFromList)
{
    return run(SelectedCatList, MultiSelect, LoadFromList);
}

void TfrmCategorySelector::loadRows()
{
    // Icons and rows are cleared before reloading, because every show calls this again.
    CategoryIcons.clear();
    treeCategories->clear();
    CategoryIcons.load();
    FillCategoryTree(treeCategories, CategoryIcons);
}

TfrmCategoryTypeSelector::TfrmCategoryTypeSelector(QWidget *parent)
    : TfrmSelectorBase({QStringLiteral("Category Type (Icon) Selector"), QStringLiteral("treeCatTypes"),
                        QStringLiteral("Category Types"), QStringLiteral("UfrmCategoryTypeSelector"),
                        QStringLiteral("SelectedCatTypesMS"), QStringLiteral("SelectedCatTypes"), false, true},
                       &fSelectedCatTypeList, parent)
    , treeCatTypes(listControl)
{
}

bool TfrmCategoryTypeSelector::RunCategoryTypeSelector(QStringList &SelectedCatTypeList, bool MultiSelect,
                                                       bool LoadFromList)
{
    return run(SelectedCatTypeList, MultiSelect, LoadFromList);
}

void TfrmCategoryTypeSelector::loadRows()
{
    CategoryIcons.clear();
    treeCatTypes->clear();
    auto q = AppData->CreateQuery();
    q->setSql(QStringLiteral("select CATEGORY_TYPE_ID, TEXT as CATEGORY_TYPE_TEXT_TR from CATEGORY_TYPES"));
    q->open();
    // The icons are loaded before any row is made, because each row's icon comes from iconForType
    // of its type id.
    CategoryIcons.load();
    for (q->first(); !q->eof(); q->next()) {
        auto *item = new QTreeWidgetItem(treeCatTypes);
        const int id = q->value(QStringLiteral("CATEGORY_TYPE_ID")).toInt();
        item->setText(0, q->text(QStringLiteral("CATEGORY_TYPE_TEXT_TR")));
        item->setData(0, RowIdRole, id);
        item->setIcon(0, CategoryIcons.iconForType(id));
    }
}

TfrmAccountsSelector::TfrmAccountsSelector(QWidget *parent)
    : TfrmSelectorBase({QStringLiteral("Accounts Selector"), QStringLiteral("treeAccounts"), QStringLiteral("Accounts"),
                        QStringLiteral("UfrmAccountsSelector"), QStringLiteral("SelectedAccountsMS"),
                        QStringLiteral("SelectedAccounts"), false, false},
                       &fSelectedAccountsList, parent)
    , treeAccounts(listControl)
{
}

bool TfrmAccountsSelector::RunAccountsSelector(QStringList &SelectedAccountsList, bool MultiSelect, bool LoadFromList)
{
    return run(SelectedAccountsList, MultiSelect, LoadFromList);
}

void TfrmAccountsSelector::loadRows()
{
    // Account rows are flat and carry no icon.
    treeAccounts->clear();
    auto q = AppData->CreateQuery();
    // Hidden accounts (flags 2 and 3) are never offered.
    q->setSql(QStringLiteral("select ACC_ID, ACC_NAME from ACCOUNTS where FLAGS = 0 or FLAGS = 1"));
    q->open();
    for (q->first(); !q->eof(); q->next()) {
        auto *item = new QTreeWidgetItem(treeAccounts);
        item->setText(0, q->text(QStringLiteral("ACC_NAME")));
        item->setData(0, RowIdRole, q->value(QStringLiteral("ACC_ID")).toInt());
    }
}

// These three forward to the global pickers, which must exist before any call.
bool RunCategorySelector(QStringList &SelectedCatList, bool MultiSelect, bool LoadFromList)
{
    return frmCategorySelector->RunCategorySelector(SelectedCatList, MultiSelect, LoadFromList);
}

bool RunCategoryTypeSelector(QStringList &SelectedCatTypeList, bool MultiSelect, bool LoadFromList)
{
    return frmCategoryTypeSelector->RunCategoryTypeSelector(SelectedCatTypeList, MultiSelect, LoadFromList);
}

bool RunAccountsSelector(QStringList &SelectedAccountsList, bool MultiSelect, bool LoadFromList)
{
    return frmAccountsSelector->RunAccountsSelector(SelectedAccountsList, MultiSelect, LoadFromList);
}
