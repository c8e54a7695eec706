#pragma once

#include "CategoryImages.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QPushButton;
class QTreeWidget;

// What the three pickers share. A run takes the caller's id list (decimal
// texts), shows the rows with the preselection from that list or from the
// settings file, and on "&Done" refills the list with the chosen ids in row
// order. A cancelled run leaves the list alone.
class TfrmSelectorBase : public QDialog
{
    Q_OBJECT

public:
    bool OkPressed = false;
    bool fMultiSelect = false;
    bool fLoadFromList = true;

    QPushButton *btnCancel;
    QPushButton *btnDone;

public slots:
    void FormShow();
    void btnDoneClick();
    void btnCancelClick();

protected:
    struct Layout
    {
        QString caption;
        QString listName; // object name of the list control
        QString columnCaption;
        QString section;   // settings section
        QString keyMulti;  // key for several rows
        QString keySingle; // key for one row
        bool tree = false; // rows have parents
        bool icons = false;
    };

    // callerList is the picker's own field that holds the caller's list
    // while a run lasts.
    TfrmSelectorBase(const Layout &layout, QStringList **callerList, QWidget *parent);

    bool run(QStringList &list, bool MultiSelect, bool LoadFromList);
    void showEvent(QShowEvent *event) override;

    // Refills the list control; each row's id sits in column 0, Qt::UserRole.
    virtual void loadRows() = 0;

    QTreeWidget *listControl;

private:
    QString settingsKey() const;
    QStringList chosenIds() const;
    void preselect(const QStringList &ids);

    const Layout m_layout;
    QStringList **const m_callerList;
};

class TfrmCategorySelector : public TfrmSelectorBase
{
    Q_OBJECT

public:
    explicit TfrmCategorySelector(QWidget *parent = nullptr);

    bool RunCategorySelector(QStringList &SelectedCatList, bool MultiSelect, bool LoadFromList);

    QTreeWidget *treeCategories;
    QStringList *fSelectedCatList = nullptr;
    CategoryImages CategoryIcons; // its CatTypeIndex maps type ids to icons

protected:
    void loadRows() override;
};

class TfrmCategoryTypeSelector : public TfrmSelectorBase
{
    Q_OBJECT

public:
    explicit TfrmCategoryTypeSelector(QWidget *parent = nullptr);

    bool RunCategoryTypeSelector(QStringList &SelectedCatTypeList, bool MultiSelect, bool LoadFromList);

    QTreeWidget *treeCatTypes;
    QStringList *fSelectedCatTypeList = nullptr;
    CategoryImages CategoryIcons;

protected:
    void loadRows() override;
};

class TfrmAccountsSelector : public TfrmSelectorBase
{
    Q_OBJECT

public:
    explicit TfrmAccountsSelector(QWidget *parent = nullptr);

    bool RunAccountsSelector(QStringList &SelectedAccountsList, bool MultiSelect, bool LoadFromList);

    QTreeWidget *treeAccounts;
    QStringList *fSelectedAccountsList = nullptr;

protected:
    void loadRows() override;
};

// The pickers of the program, created once at start-up.
extern TfrmCategorySelector *frmCategorySelector;
extern TfrmCategoryTypeSelector *frmCategoryTypeSelector;
extern TfrmAccountsSelector *frmAccountsSelector;

// Run the pickers above. On true the list holds the chosen ids in row order
// (possibly none); on false it is untouched.
bool RunCategorySelector(QStringList &SelectedCatList, bool MultiSelect, bool LoadFromList);
bool RunCategoryTypeSelector(QStringList &SelectedCatTypeList, bool MultiSelect, bool LoadFromList);
bool RunAccountsSelector(QStringList &SelectedAccountsList, bool MultiSelect, bool LoadFromList);
