/*
 * Dialog for the accounts summary: five boxes, all ticked at first, stand for account types. The
 * button turns the ticked boxes into type codes and runs AccountsSummaryQuery with them. It then
 * shows AccSmryReport in the preview and accepts the dialog.
 */
#include "AccountsReport.h"

#include "AppData.h"
#include "Messages.h"
#include "ReportLayouts.h"
#include "ReportPreview.h"
#include "ReportQueries.h"

#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAccountsReport *frmAccountsReport = nullptr;

TfrmAccountsReport::TfrmAccountsReport(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAccountsReport"));
    setWindowTitle(QStringLiteral("Accounts Summary Report"));
    setModal(true);

    lblSelectTypes = new QLabel(QStringLiteral("Select Account Types to Include"), this);
    lblSelectTypes->setObjectName(QStringLiteral("lblSelectTypes"));
    // The heading uses the dialog's default font at one and a half times the size, in bold.
    QFont large = lblSelectTypes->font();
    large.setPointSizeF(large.pointSizeF() * 1.5);
    large.setBold(true);
    lblSelectTypes->setFont(large);

    auto box = [this](const char *name, const QString &caption) {
        auto *b = new QCheckBox(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // Every box starts ticked, so an untouched dialog lists all accounts.
        b->setChecked(true);
        return b;
    };
    chkIncome = box("chkIncome", QStringLiteral("Incomings"));
    chkExpenses = box("chkExpenses", QStringLiteral("Expenses"));
    chkBank = box("chkBank", QStringLiteral("Bank Transactions"));
    chkCash = box("chkCash", QStringLiteral("Cash"));
    chkVAT = box("chkVAT", QStringLiteral("Tax"));

    btnShowReport = new QPushButton(QStringLiteral("&Show Report"), this);
    btnShowReport->setObjectName(QStringLiteral("btnShowReport"));
    btnShowReport->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblSelectTypes);
    layout->addSpacing(8);
    for (QCheckBox *b : {chkIncome, chkExpenses, chkBank, chkCash, chkVAT}) {
        auto *row = new QHBoxLayout;
        // Each box is indented 24 pixels under the heading.
        row->addSpacing(24);
        row->addWidget(b);
        layout->addLayout(row);
    }
    layout->addSpacing(12);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnShowReport);
    layout->addLayout(buttons);

    connect(btnShowReport, &QPushButton::clicked, this, &TfrmAccountsReport::btnShowReportClick);
}

void TfrmAccountsReport::btnShowReportClick()
{
    // Codes in the order of the boxes: income, expenses, bank, cash, tax.
    const QList<QCheckBox *> boxes{chkIncome, chkExpenses, chkBank, chkCash, chkVAT};
    QList<int> types;
    // A code is the box's position in the list, so reordering the list changes the codes. For
    // example, ticking only Bank Transactions and Tax sends {2, 4}.
    for (qsizetype code = 0; code < boxes.size(); ++code)
        if (boxes[code]->isChecked())
            types << static_cast<int>(code);
    // With nothing ticked, the error is shown and the dialog stays open without running a query.
    if (types.isEmpty()) {
        ShowError(NoAccountTypeMessage);
        return;
    }
    // Every box ticked lists every account, unknown type codes included.
    if (types.size() == boxes.size())
        types.clear();

    auto report = AccSmryReport();
    // When all five boxes are ticked, the type list handed over here is empty.
    report->setDataSet(QStringLiteral("AccDataDS"), AccountsSummaryQuery(AppData->SQLConnection, types));
    ShowReport(*report, this);
    // The dialog is accepted only after the report has been passed to the preview.
    accept();
}
