/*
 * Builds a read-only dialog for one journal entry. When ReadHistoryEntry finds the entry, the
 * dialog shows its header fields and a table of postings. Otherwise it shows the text kept when
 * the entry was undone, taken from HistoryUndoneText or, when that is empty, from the trail row's
 * BEFORE_TEXT. The constructor reads the database, so ShowHistoryEntry builds it inside GuardDb
 * and runs it modally only when no error occurs.
 */
#include "HistoryEntry.h"

#include "AppData.h"
#include "DbErrorGuard.h"
#include "FirstSize.h"
#include "Formats.h"
#include "HistoryQueries.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace {

// Builds a named line edit the user can select and copy from but not change.
QLineEdit *readOnly(const QString &text, const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    return edit;
}

} // namespace

TfrmHistoryEntry::TfrmHistoryEntry(int journalId, const QString &rowBefore, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHistoryEntry"));
    setWindowTitle(QStringLiteral("Entry %1").arg(journalId));
    auto *layout = new QVBoxLayout(this);
    lblEntry = new QLabel(QStringLiteral("Entry %1").arg(journalId), this);
    lblEntry->setObjectName(QStringLiteral("lblEntry"));
    QFont bold = lblEntry->font();
    bold.setBold(true);
    lblEntry->setFont(bold);
    layout->addWidget(lblEntry);

    // Every read happens here in the constructor, before the dialog is shown.
    DbConnection &db = AppData->SQLConnection;
    const std::optional<THistoryEntry> entry = ReadHistoryEntry(db, journalId);
    // Only one branch runs, so either the line edits and gridPostings are set, or lblUndone and
    // memUndone are, and the other pointers stay null.
    if (entry) {
        auto *form = new QFormLayout;
        edDate = readOnly(FormatDate(entry->Date), "edDate", this);
        edType = readOnly(entry->Type, "edType", this);
        edCategory = readOnly(entry->Category, "edCategory", this);
        edInvoice = readOnly(entry->InvoiceNo, "edInvoice", this);
        edVatAccount = readOnly(entry->VatAccount, "edVatAccount", this);
        edUser = readOnly(entry->UserName, "edUser", this);
        form->addRow(QStringLiteral("Date:"), edDate);
        form->addRow(QStringLiteral("Type:"), edType);
        form->addRow(QStringLiteral("Category:"), edCategory);
        form->addRow(QStringLiteral("Invoice No.:"), edInvoice);
        form->addRow(QStringLiteral("Tax Account:"), edVatAccount);
        form->addRow(QStringLiteral("Recorded by:"), edUser);
        layout->addLayout(form);

        // One table row per posting, with two columns: the account and the amount.
        gridPostings = new QTableWidget(static_cast<int>(entry->Postings.size()), 2, this);
        gridPostings->setObjectName(QStringLiteral("gridPostings"));
        gridPostings->setHorizontalHeaderLabels({QStringLiteral("Account"), QStringLiteral("Amount")});
        gridPostings->setEditTriggers(QAbstractItemView::NoEditTriggers);
        gridPostings->setSelectionMode(QAbstractItemView::NoSelection);
        gridPostings->verticalHeader()->hide();
        // The account column takes the spare width, and the amount keeps its natural width.
        gridPostings->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int r = 0; r < entry->Postings.size(); ++r) {
            const THistoryEntry::Posting &p = entry->Postings[r];
            // An account named "Cash" with id 4 reads "Cash (id 4)".
            gridPostings->setItem(r, 0, new QTableWidgetItem(QStringLiteral("%1 (id %2)").arg(p.AccName).arg(p.AccId)));
            auto *amount = new QTableWidgetItem(FormatMoney(p.Amount));
            amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            gridPostings->setItem(r, 1, amount);
        }
        layout->addWidget(gridPostings, 1);
    } else {
        // The newest "Undone" row holds the whole entry as it was, its
        // fields parted by "; ": a line each reads better.
        QString before = HistoryUndoneText(db, journalId);
        // Falls back on the trail row's own text when the "Undone" text comes back empty.
        if (before.isEmpty())
            before = rowBefore;
        // For example, "a; b" becomes "a" and "b" on two lines.
        before.replace(QStringLiteral("; "), QStringLiteral("\n"));
        lblUndone = new QLabel(QStringLiteral("This entry was undone."), this);
        lblUndone->setObjectName(QStringLiteral("lblUndone"));
        memUndone = new QPlainTextEdit(before, this);
        memUndone->setObjectName(QStringLiteral("memUndone"));
        memUndone->setReadOnly(true);
        layout->addWidget(lblUndone);
        layout->addWidget(memUndone, 1);
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("btnClose"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    SetFirstSize(this, QSize(460, 360));
}

void ShowHistoryEntry(int journalId, const QString &rowBefore, QWidget *parent)
{
    std::unique_ptr<TfrmHistoryEntry> dialog;
    // The dialog is not shown if building it hits a database failure. unique_ptr deletes it when
    // this function returns after exec().
    if (!GuardDb([&] { dialog = std::make_unique<TfrmHistoryEntry>(journalId, rowBefore, parent); }))
        return;
    dialog->exec();
}
