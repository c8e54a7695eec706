#pragma once

#include "CategoryImages.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QDateEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;
class QWidget;

// "Incomings and Expenses Report": incomings against expenses of a period,
// per account (IncExpCompByAccReport) or per category
// (IncExpCompByCatReport). The dialog closes with the preview.
class TfrmIncExpReport : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmIncExpReport(QWidget *parent = nullptr);

    QRadioButton *rbtnCompAccount;
    QRadioButton *rbtnCompCategory;
    QDateEdit *clndrFrom;
    QDateEdit *clndrTo;
    QStackedWidget *PageControl;
    QWidget *tabCompByAcc;
    QWidget *tabCompByCat;
    QTreeWidget *treeIncAccounts;
    QTreeWidget *treeExpAccounts;
    QTreeWidget *treeCategories;
    QComboBox *coEmployee;
    QPushButton *btnShowReport;

    // The icons of treeCategories and their CatTypeIndex.
    CategoryImages CategoryIcons;

public slots:
    void FormShow();
    void rbtnCompAccountClick();
    void rbtnCompCategoryClick();
    void btnShowReportClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillAccounts(QTreeWidget *tree, int accountType);
    void showChosenPage();
};

// Created once at start-up; the main window shows it with exec().
extern TfrmIncExpReport *frmIncExpReport;
