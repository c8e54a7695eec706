#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;

// "Accounts Summary Report": the user ticks the kinds of account to list
// and gets AccSmryReport in the preview; the dialog closes with the preview.
class TfrmAccountsReport : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmAccountsReport(QWidget *parent = nullptr);

    QLabel *lblSelectTypes;
    QCheckBox *chkIncome;
    QCheckBox *chkExpenses;
    QCheckBox *chkBank;
    QCheckBox *chkCash;
    QCheckBox *chkVAT;
    QPushButton *btnShowReport;

public slots:
    void btnShowReportClick();
};

// Shown when no kind of account is ticked; nothing is printed then.
inline const QString NoAccountTypeMessage = QStringLiteral("Please Select at least one Account Type to Include.");

// Created once at start-up; the main window shows it with exec().
extern TfrmAccountsReport *frmAccountsReport;
