#pragma once

#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;

// "Ledger Journal": writes the books of a period as a plain-text journal
// for hledger and ledger. Opens on the whole book, from its first entry
// to its last.
class TfrmLedgerExport : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmLedgerExport(QWidget *parent = nullptr);

    QLabel *lblLedgerDesc;
    QDateEdit *dateFrom;
    QDateEdit *dateTo;
    QPushButton *btnWholeBook;
    QPushButton *btnExport;
    QPushButton *btnClose;

public slots:
    void btnWholeBookClick();
    void btnExportClick();

protected:
    void showEvent(QShowEvent *event) override;
};
