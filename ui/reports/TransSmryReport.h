#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
struct TTransSmryFilter;

// "Transactions Summary Report": the journal entries of a period, narrowed
// by user, accounts, categories and category types, printed through
// TransSmryReport. The dialog closes with the preview.
class TfrmTransSmryReport : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmTransSmryReport(QWidget *parent = nullptr);

    QComboBox *coEmployee;
    QLabel *lblFilterByDate;
    QComboBox *coDatePresets;
    QDateEdit *TransSmryFromDate;
    QDateEdit *TransSmryToDate;
    QLabel *lblOtherFilters;
    QPushButton *btnAccounts;
    QPushButton *btnCategories;
    QPushButton *btnCategoryTypes;
    QCheckBox *chMarkCorrected;
    QPushButton *btnShowReport;

    // Chosen ids (decimal texts).
    QStringList SelAccounts;
    QStringList Categories;
    QStringList Category_Types;

public slots:
    void FormShow();
    void coDatePresetsChange();
    void TransSmryFromDateChange();
    void TransSmryToDateChange();
    void btnAccountsClick();
    void btnCategoriesClick();
    void btnCategoryTypesClick();
    void btnShowReportClick();

protected:
    void showEvent(QShowEvent *event) override;
};

inline const QString TransSmryEmptyFilterMessage = QStringLiteral(
    "Please Select some Accounts, Categories and Category Types.");

// Created once at start-up; the main window shows it with exec().
extern TfrmTransSmryReport *frmTransSmryReport;
