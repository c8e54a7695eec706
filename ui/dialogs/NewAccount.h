#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Creates one account through the engine. Created once; starts clean at
// each AddNewAccount.
class TfrmNewAccount : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmNewAccount(QWidget *parent = nullptr);

    // Shows the dialog modally; true when it added an account.
    bool AddNewAccount();

    bool NewAccountAdded = false;

    QLabel *lblAddNew;
    QRadioButton *rBtnBankAcc;
    QRadioButton *rBtnIncome;
    QRadioButton *rBtnExpence;
    QRadioButton *rBtnCash;
    QRadioButton *rBtnVAT;
    QLineEdit *edAccountName;
    QLabel *lblIniBal;
    QDoubleSpinBox *edIniBalance;
    QLabel *lblVATPercentage;
    QDoubleSpinBox *edVATPercentage;
    QCheckBox *ChIsHidden;
    QCheckBox *ChIsDisabled;
    QPushButton *btnCancel;
    QPushButton *btnAdd;

public slots:
    void rBtnClick();
    void btnAddClick();
    void btnCancelClick();

private:
    QButtonGroup *kinds;
};

extern TfrmNewAccount *frmNewAccount;
