#pragma once

#include "CategoryImages.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QTreeWidget;

// Adds a debtor or creditor, or raises what an existing one owes or is owed.
class TfrmNewDebCre : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmNewDebCre(QWidget *parent = nullptr);

    QComboBox *coName;
    QDoubleSpinBox *edBalance;
    QComboBox *coAccount;
    QLabel *lblAccDisc;
    QDateEdit *dateStart;
    QDateEdit *dateEnd;
    QDateEdit *dateRem;
    QTreeWidget *treeCategories;
    QPushButton *btnUpdate;
    QPushButton *btnAdd;

    // Icons of the category tree; its CatTypeIndex maps icons to types.
    CategoryImages CategoryIcons;

public slots:
    void FormShow();
    void coNameChange(int index);
    void btnAddClick();
    void btnUpdateClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The input checks shared by add and update; false after showing the
    // first failure.
    bool inputIsValid(const QString &zeroAmountMessage);
    int selectedCategoryId() const;
};

extern TfrmNewDebCre *frmNewDebCre;
