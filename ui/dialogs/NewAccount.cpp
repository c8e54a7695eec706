/*
 * Builds the New Account dialog and passes its input to Accounting->AddAccount. AddNewAccount
 * resets every field, runs the dialog modally and returns NewAccountAdded. Only btnAddClick sets
 * that flag, after the engine accepts the account. The radio buttons pick one of five kinds, and
 * the tax field is visible only for the tax kind.
 */
#include "NewAccount.h"

#include "Accounting.h"
#include "ColumnLengths.h"
#include "Messages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Starts null; this file never assigns it.
TfrmNewAccount *frmNewAccount = nullptr;

namespace {

// Names a widget and hands back the same pointer, so creation and naming fit in one expression.
template <typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Grey italic caption created without a parent; it becomes a child of the dialog once its layout
// is installed.
QLabel *captionLabel(const QString &text, const char *name)
{
    auto *label = named(new QLabel(text), name);
    label->setStyleSheet(QStringLiteral("color: grey; font-style: italic;"));
    return label;
}

// Builds a right-aligned number field without arrow buttons. decimals is 2 for the balance and 4
// for the tax percentage, so a rate such as 7.6543 keeps all its digits.
QDoubleSpinBox *numberEdit(const char *name, int decimals)
{
    auto *edit = named(new QDoubleSpinBox, name);
    edit->setDecimals(decimals);
    // No range rule of our own: negative balances and any percentage are stored as typed.
    edit->setRange(-999999999999.99, 999999999999.99);
    edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

} // namespace

TfrmNewAccount::TfrmNewAccount(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNewAccount"));
    setWindowTitle(QStringLiteral("New Account"));

    lblAddNew = named(new QLabel(QStringLiteral("Add New:")), "lblAddNew");
    QFont large = lblAddNew->font();
    // Half again the font's size, e.g. 10 points become 15.
    large.setPointSizeF(large.pointSizeF() * 1.5);
    large.setBold(true);
    lblAddNew->setFont(large);

    rBtnBankAcc = named(new QRadioButton(QStringLiteral("Bank Account")), "rBtnBankAcc");
    rBtnIncome = named(new QRadioButton(QStringLiteral("Income Method")), "rBtnIncome");
    rBtnExpence = named(new QRadioButton(QStringLiteral("Expence Method")), "rBtnExpence");
    rBtnCash = named(new QRadioButton(QStringLiteral("Cashbox")), "rBtnCash");
    rBtnVAT = named(new QRadioButton(QStringLiteral("Tax Account")), "rBtnVAT");
    // The group keeps the five kinds mutually exclusive, so exactly one is checked once the
    // constructor checks Bank Account.
    kinds = new QButtonGroup(this);
    auto *kindGrid = new QGridLayout;
    int position = 0;
    for (QRadioButton *button : {rBtnBankAcc, rBtnIncome, rBtnExpence, rBtnCash, rBtnVAT}) {
        kinds->addButton(button);
        // Two per row in order: Bank and Income on row 0, Expence and Cashbox on row 1, Tax alone
        // at row 2 column 0.
        kindGrid->addWidget(button, position / 2, position % 2);
        ++position;
        // clicked fires only on user clicks, not on setChecked, so the constructor calls rBtnClick
        // itself after checking Bank Account.
        connect(button, &QRadioButton::clicked, this, &TfrmNewAccount::rBtnClick);
    }

    edAccountName = named(new QLineEdit, "edAccountName");
    edAccountName->setMaxLength(ColumnLength::AccountName);
    edAccountName->setPlaceholderText(QStringLiteral("Account name"));
    edAccountName->setToolTip(QStringLiteral("Account name"));

    lblIniBal = captionLabel(QStringLiteral("Initial Balance"), "lblIniBal");
    edIniBalance = numberEdit("edIniBalance", 2);
    lblVATPercentage = captionLabel(QStringLiteral("% Tax"), "lblVATPercentage");
    edVATPercentage = numberEdit("edVATPercentage", 4);
    // The tax field comes and goes with the kind; the form keeps its shape.
    for (QWidget *w : {static_cast<QWidget *>(lblVATPercentage), static_cast<QWidget *>(edVATPercentage)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    auto *amounts = new QGridLayout;
    amounts->addWidget(lblIniBal, 0, 0);
    amounts->addWidget(edIniBalance, 1, 0);
    amounts->addWidget(lblVATPercentage, 0, 1);
    amounts->addWidget(edVATPercentage, 1, 1);

    ChIsHidden = named(new QCheckBox(QStringLiteral("Hidden")), "ChIsHidden");
    ChIsDisabled = named(new QCheckBox(QStringLiteral("Disabled")), "ChIsDisabled");
    auto *flags = new QHBoxLayout;
    flags->addWidget(ChIsHidden);
    flags->addWidget(ChIsDisabled);
    flags->addStretch();

    btnCancel = named(new QPushButton(QStringLiteral("&Cancel")), "btnCancel");
    btnCancel->setAutoDefault(false);
    btnAdd = named(new QPushButton(QStringLiteral("&Add")), "btnAdd");
    btnAdd->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnAdd);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblAddNew);
    layout->addLayout(kindGrid);
    layout->addSpacing(6);
    layout->addWidget(edAccountName);
    layout->addLayout(amounts);
    layout->addLayout(flags);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    setFixedWidth(360);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmNewAccount::btnAddClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmNewAccount::btnCancelClick);

    rBtnBankAcc->setChecked(true);
    rBtnClick();
}

bool TfrmNewAccount::AddNewAccount()
{
    NewAccountAdded = false;
    rBtnBankAcc->setChecked(true);
    edAccountName->clear();
    edIniBalance->setValue(0);
    edVATPercentage->setValue(0);
    ChIsHidden->setChecked(false);
    ChIsDisabled->setChecked(false);
    // Hidden here for the same reason: checking Bank Account above emitted no clicked.
    lblVATPercentage->hide();
    edVATPercentage->hide();
    edAccountName->setFocus();
    // Blocks until btnAddClick accepts or the dialog is cancelled or closed; in the latter cases
    // NewAccountAdded stays false from the reset above.
    exec();
    return NewAccountAdded;
}

void TfrmNewAccount::rBtnClick()
{
    const bool tax = rBtnVAT->isChecked();
    lblVATPercentage->setVisible(tax);
    edVATPercentage->setVisible(tax);
}

void TfrmNewAccount::btnAddClick()
{
    const QString name = edAccountName->text().trimmed();
    // A blank or all-space name is refused before the engine is called, and the dialog stays open.
    if (name.isEmpty()) {
        ShowError(QStringLiteral("Please enter the New Account name."));
        return;
    }
    // Kind codes sent to the engine: Income 0, Expence 1, Bank Account 2 (also the fallback),
    // Cashbox 3, Tax 4.
    int kind = 2;
    if (rBtnVAT->isChecked())
        kind = 4;
    else if (rBtnCash->isChecked())
        kind = 3;
    else if (rBtnExpence->isChecked())
        kind = 1;
    else if (rBtnIncome->isChecked())
        kind = 0;
    // Flag bits: Hidden adds 2 and Disabled adds 1, so both checked give 3.
    const int flags = (ChIsHidden->isChecked() ? 2 : 0) + (ChIsDisabled->isChecked() ? 1 : 0);

    // Balance and tax percentage are passed for every kind. On refusal the engine's last error
    // message is shown and the input stays for correction.
    if (!Accounting->AddAccount(name, kind, flags, edIniBalance->value(), edVATPercentage->value())) {
        ShowError(Accounting->LastAccountingError.ErrorMessage);
        return;
    }
    // Set before accept so AddNewAccount returns true once exec ends.
    NewAccountAdded = true;
    ShowInfo(QStringLiteral("New Account Added."));
    accept();
}

void TfrmNewAccount::btnCancelClick()
{
    reject();
}
