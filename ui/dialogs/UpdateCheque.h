#pragma once

#include <QDialog>

class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TCheque;

// Edits a cheque that is not realized yet; realizing it books the payment.
class TfrmUpdateCheque : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmUpdateCheque(QWidget *parent = nullptr);

    QComboBox *coChqNo;
    QLineEdit *edNewChqNo;
    QLabel *lblDebCreName;
    QComboBox *coDebCreName;
    QDateEdit *clnRecDate;
    QDateEdit *clnDepDate;
    QDateEdit *clnRealized;
    QComboBox *coStatus;
    QDoubleSpinBox *edAmount;
    QComboBox *coAccount;
    QLabel *lblAccDisc;
    QPlainTextEdit *memRemarks;
    QPushButton *btnCancel;
    QPushButton *btnUpdate;

    // The cheque a list entry holds; nullptr for no entry.
    TCheque *ChequeAt(int index) const;

public slots:
    void FormShow();
    void coStatusChange();
    void coChqNoChange(int index);
    void btnUpdateClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillCheques(bool isDebtor);
};

extern TfrmUpdateCheque *frmUpdateCheque;
