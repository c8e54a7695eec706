#pragma once

#include "CategoryImages.h"
#include "Records.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// Records an income, an expense, an internal transfer or a tax payment.
// Created once and reused; the settings file remembers the last choices.
class TfrmNewTransaction : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmNewTransaction(QWidget *parent = nullptr);

    // Category-type icons and the (icon index, CATEGORY_TYPE_ID) pairs.
    CategoryImages CategoryIcons;

    QFrame *pnlGeneral;
    QLabel *lblTransType;
    QComboBox *CoTranType;
    QLabel *lblAcc1;
    QComboBox *coAcc1;
    QLabel *lblBalance;
    QLabel *lblAcc2;
    QComboBox *coAcc2;
    QLabel *lblInvoiceNo;
    QLineEdit *edInvNumber;
    QLabel *lblAmount;
    QDoubleSpinBox *edAmount;
    QLabel *lblDate;
    QDateEdit *clnDate;
    QLabel *lblCategory;
    QTreeWidget *treeCategories;

    QFrame *pnlTaxDetails;
    QLabel *lblVATAccount;
    QComboBox *coVATAcc;

    QFrame *pnlTaxPaymentDuration;
    QLabel *lblVATPayFor;
    QDateEdit *dateVATPayForFrom;
    QLabel *lblVATPayTo;
    QDateEdit *dateVATPayForTo;

    QFrame *pnlAction;
    QPushButton *btnClose;
    QPushButton *btnAdd;
    // Shown beside the account lists while one of them is empty.
    QPushButton *btnAccountsManager;

signals:
    // The user asks for the accounts manager to create a missing account.
    void accountsManagerRequested();

public slots:
    void FormShow();
    void FormClose();
    void CoTranTypeChange();
    void coAcc1Change();
    void btnAddClick();
    void btnCloseClick();
    void btnAccountsManagerClick();

public:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The type change; throws DbError.
    void applyTransactionType();
    void refillAccountLists(int kind);
    void showMissingAccounts(int kind);
    void fitHeight();
    void fillTaxAccounts();
    void selectRemembered(QComboBox *list, int position);

    // One record per item of coAcc1, in the same order.
    std::vector<TAccountDetails> acc1Details;
};

extern TfrmNewTransaction *frmNewTransaction;
