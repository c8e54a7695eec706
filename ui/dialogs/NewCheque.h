/*
 * Declares the New Cheque dialog and the global frmNewCheque pointer; FormShow resets every field
 * on each show made by code.
 */
#pragma once

#include <QDialog>

class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Records a cheque given by a debtor, or to a creditor.
class TfrmNewCheque : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmNewCheque(QWidget *parent = nullptr);

    QLabel *lblDebCreName;
    QComboBox *coDebCreName;
    QDateEdit *clnRecDate;
    QDateEdit *clnDepDate;
    QDoubleSpinBox *edAmount;
    QLineEdit *edChqNo;
    QPlainTextEdit *memRemarks;
    QPushButton *btnCancel;
    QPushButton *btnAdd;

public slots:
    void FormShow();
    // Copies the balance of the record at index into Amount.
    void coDebCreNameChange(int index);
    void btnAddClick();

protected:
    void showEvent(QShowEvent *event) override;
};

extern TfrmNewCheque *frmNewCheque;
