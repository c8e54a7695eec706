/*
 * Modal dialog that records one debtor or creditor payment against one bank or cash account; the
 * program reaches its single instance through frmDebCreTransaction.
 */
#pragma once

#include <QDialog>

class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Records a payment by a debtor, or to a creditor.
class TfrmDebCreTransaction : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmDebCreTransaction(QWidget *parent = nullptr);

    QComboBox *coName;
    QDateEdit *dateTrans;
    QDoubleSpinBox *edAmount;
    QComboBox *coAccount;
    QLabel *lblAccDisc;
    QLineEdit *edInvNumber;
    QPushButton *btnCancel;
    QPushButton *btnDone;

    // Overridden so that every way of closing saves the invoice number.
    void done(int result) override;

public slots:
    void FormShow();
    void FormClose();
    void coNameChange(int index);
    void btnDoneClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent *event) override;
};

extern TfrmDebCreTransaction *frmDebCreTransaction;
