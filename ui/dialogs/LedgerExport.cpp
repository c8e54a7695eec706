/*
 * Builds the Ledger Journal dialog and writes one period to a journal file. Each show made by code
 * resets the two date fields through btnWholeBookClick, which asks LedgerBookPeriod for the book's
 * span. Export checks the period and asks for a file name in a save dialog. It then hands the
 * period and file to WriteLedger, which either writes the journal or fills the error that is shown
 * to the user.
 */
#include "LedgerExport.h"

#include "AppData.h"
#include "DateEdit.h"
#include "DbErrorGuard.h"
#include "FirstSize.h"
#include "GridExport.h"
#include "Ledger.h"
#include "Messages.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// Sets an object name from a Latin-1 literal and returns the same pointer, so a widget can be
// created, named and stored in one expression.
template <typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

TfrmLedgerExport::TfrmLedgerExport(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLedgerExport"));
    setWindowTitle(QStringLiteral("Ledger Journal"));

    lblLedgerDesc = named(new QLabel(QStringLiteral("The books of a period as a plain-text journal that hledger "
                                                    "and ledger read, with the balances at its start as an opening "
                                                    "entry."),
                                     this),
                          "lblLedgerDesc");
    lblLedgerDesc->setWordWrap(true);
    dateFrom = NewDateEdit(this, QStringLiteral("dateFrom"));
    dateTo = NewDateEdit(this, QStringLiteral("dateTo"));
    btnWholeBook = named(new QPushButton(QStringLiteral("&Whole Book"), this), "btnWholeBook");
    // Whole Book and Close never become default when focused, so Enter always runs Export, the one
    // default button.
    btnWholeBook->setAutoDefault(false);
    btnExport = named(new QPushButton(QStringLiteral("&Export..."), this), "btnExport");
    btnExport->setDefault(true);
    btnClose = named(new QPushButton(QStringLiteral("&Close"), this), "btnClose");
    btnClose->setAutoDefault(false);

    auto *period = new QFormLayout;
    period->addRow(QStringLiteral("From:"), dateFrom);
    period->addRow(QStringLiteral("To:"), dateTo);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnWholeBook);
    buttons->addStretch(1);
    buttons->addWidget(btnExport);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblLedgerDesc);
    layout->addLayout(period);
    layout->addLayout(buttons);

    connect(btnWholeBook, &QPushButton::clicked, this, &TfrmLedgerExport::btnWholeBookClick);
    connect(btnExport, &QPushButton::clicked, this, &TfrmLedgerExport::btnExportClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The width starts at 420 while the height follows the layout's size hint.
    SetFirstSize(this, QSize(420, sizeHint().height()));
}

// Each opening shows the whole book as it is now; a show by the window
// manager keeps what the user chose.
void TfrmLedgerExport::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        btnWholeBookClick();
}

void TfrmLedgerExport::btnWholeBookClick()
{
    // Starts as today to today, so the date fields get that one-day period whenever the assignment
    // inside GuardDb does not happen.
    TLedgerPeriod book{QDate::currentDate(), QDate::currentDate()};
    GuardDb([&] { book = LedgerBookPeriod(AppData->SQLConnection); });
    dateFrom->setDate(book.from);
    dateTo->setDate(book.to);
}

void TfrmLedgerExport::btnExportClick()
{
    const QDate from = dateFrom->date();
    const QDate to = dateTo->date();
    // Equal dates pass, giving a one-day journal; only a start after the end is refused, and the
    // dialog stays open.
    if (from > to) {
        ShowError(QStringLiteral("The first day must not be after the last day."));
        return;
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The proposed name sits in the documents folder and carries both ends of the period in ISO
    // form, so an export of another period gets a different name.
    QFileDialog dialog(
        this, QStringLiteral("Export Ledger Journal"),
        QDir(folder).filePath(
            QStringLiteral("Quorbel %1 to %2.journal").arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate))),
        QStringLiteral("Journal Files (*.journal *.ledger)"));
    dialog.setObjectName(QStringLiteral("dlgExport"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension is saved with .journal added.
    dialog.setDefaultSuffix(QStringLiteral("journal"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString file = dialog.selectedFiles().constFirst();

    // WriteLedger reports failure by returning false and putting its message in error.
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool written = WriteLedger(AppData->SQLConnection, from, to, file, error);
    // The normal cursor comes back before any message box, on success as on failure.
    QApplication::restoreOverrideCursor();
    if (!written) {
        ShowError(error);
        return;
    }
    ShowExportDone(this, file);
}
