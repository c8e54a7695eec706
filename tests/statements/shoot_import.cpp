// Grabs the statement import on the demo book: the CSV mapping dialog, the
// lines of a statement as proposed, the account after booking them, a line
// that may have been imported before and a damaged file refused.
// The statement is written from the demo bank account's own entries (some
// a day late, as banks book them) with a debtor's payment and a new payee.
#include "BookFixture.h"
#include "CsvMappingDialog.h"
#include "FrameTransSmry.h"
#include "Globals.h"
#include "ImportStatement.h"
#include "MainWindow.h"
#include "MessageBoxes.h"
#include "Messages.h"
#include "ModalDriver.h"
#include "SettingsFile.h"
#include "StatementFiles.h"
#include "WindowForms.h"

#include <QComboBox>
#include <QMenu>
#include <QPainter>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

namespace {

// Saves the widget's grab as folder/name.png and stops the program when the image cannot be
// written, so a picture is never silently missing.
void save(QWidget *window, const QString &folder, const QString &name)
{
    if (!window->grab().save(folder + u'/' + name + QStringLiteral(".png")))
        qFatal("cannot save %s", qPrintable(name));
}

// Turns every posting of one account into an OFX transaction line, in date and then entry order,
// and raises last to the latest date written; the caller passes last in and reads it back.
QByteArray ofxOf(OpenBook &book, int accId, QDate &last)
{
    QByteArray body;
    // Each posting is joined to the other postings of its entry, whose account name becomes the
    // payee; the left joins keep a posting even when its entry has no other posting or that
    // posting has no account, leaving OTHER without a name.
    auto q = book.query(
        QStringLiteral(
            "select P.JOURNAL_ID, P.AMOUNT, J.JOURNAL_DATE, trim(A.ACC_NAME) as OTHER from POSTINGS P join JOURNAL J "
            "on "
            "J.JOURNAL_ID = P.JOURNAL_ID left join POSTINGS O on O.JOURNAL_ID = P.JOURNAL_ID and O.POSTING_ID <> "
            "P.POSTING_ID left join ACCOUNTS A on A.ACC_ID = O.ACC_ID where P.ACC_ID = :Acc order by J.JOURNAL_DATE, "
            "P.JOURNAL_ID"),
        {{"Acc", accId}});
    q->open();
    int n = 0;
    for (q->first(); !q->eof(); q->next(), ++n) {
        QDate date = q->value(QStringLiteral("JOURNAL_DATE")).toDate();
        // Every fourth row (n = 3, 7, 11, …) is dated one day after its entry, so the statement
        // holds exact dates as well as lines a day late.
        if (n % 4 == 3)
            date = date.addDays(1);
        last = std::max(last, date);
        // The FITID is Q followed by the entry id, and the amount has two decimals: an entry 42 of
        // -19.5 gives <FITID>Q42 and <TRNAMT>-19.50.
        body += QStringLiteral("<STMTTRN><TRNTYPE>OTHER<DTPOSTED>%1<TRNAMT>%2<FITID>Q%3<NAME>%4</STMTTRN>\r\n")
                    .arg(date.toString(QStringLiteral("yyyyMMdd")))
                    .arg(q->value(QStringLiteral("AMOUNT")).toDouble(), 0, 'f', 2)
                    .arg(q->value(QStringLiteral("JOURNAL_ID")).toInt())
                    .arg(q->text(QStringLiteral("OTHER")))
                    .toUtf8();
    }
    return body;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Pictures go to the folder named by the first argument, or to the working folder when none is
    // given.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // The callback points the book at the demo database before it opens, so every picture shows
    // the demo's accounts and entries.
    OpenBook book([](TestBook &) {
        DatabaseFileName = DemoDatabaseFileName;
        IsDemoDatabase = true;
    });
    MessageRecorder messages;
    // The bank is the lowest ACC_ID with ACC_TYPE 2 and FLAGS 0; its name is what SelectAccount is
    // given below.
    const int bank = book.scalar(QStringLiteral("select first 1 ACC_ID from ACCOUNTS where ACC_TYPE = 2 and FLAGS = 0 "
                                                "order by ACC_ID"))
                         .toInt();
    const QString bankName =
        book.scalar(QStringLiteral("select trim(ACC_NAME) from ACCOUNTS where ACC_ID = :A"), {{"A", bank}}).toString();
    // Only a debtor whose balance is above 100 is taken, since the statement adds a credit of 100
    // from them.
    const QString debtor = book.scalar(QStringLiteral("select first 1 trim(NAME) from DEBTORS_AND_CREDITORS where "
                                                      "IS_DEBTOR = 1 and BALANCE > 100 order by DEB_CRE_ID"))
                               .toString();
    const double balance = book.balance(bank);

    QDate last;
    QByteArray lines = ofxOf(book, bank, last);
    // Raising last to today dates both added lines on or after every entry written above, and
    // never before today.
    last = std::max(last, QDate::currentDate());
    const QString day = last.toString(QStringLiteral("yyyyMMdd"));
    lines += QStringLiteral(
                 "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>%1<TRNAMT>100.00<FITID>QD1<NAME>%2<MEMO>Part payment"
                 "</STMTTRN>\r\n")
                 .arg(day, debtor)
                 .toUtf8();
    lines += QStringLiteral(
                 "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>%1<TRNAMT>-23.80<FITID>QP1<NAME>Phone Co<MEMO>Mobile "
                 "plan</STMTTRN>\r\n")
                 .arg(day)
                 .toUtf8();
    // The closing balance is the account's balance plus the 100 credit minus the 23.80 debit, so a
    // balance of 5000.00 gives 5076.20.
    const QByteArray ofx =
        "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\nCHARSET:1252\r\n"
        "COMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n<OFX><BANKMSGSRSV1><STMTTRNRS><TRNUID>1"
        "<STATUS><CODE>0<SEVERITY>INFO</STATUS><STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>1<ACCTID>2<ACCTTYPE>CHECKING"
        "</BANKACCTFROM><BANKTRANLIST><DTSTART>20000101<DTEND>"
        + day.toUtf8() + "\r\n" + lines + "</BANKTRANLIST><LEDGERBAL><BALAMT>"
        + QByteArray::number(balance + 100 - 23.80, 'f', 2) + "<DTASOF>" + day.toUtf8()
        + "</LEDGERBAL></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";
    // Both files go into the book's folder, beside the book they are imported into.
    const QString ofxPath = StatementFiles::write(QDir(book.book.folder()), QStringLiteral("statement.ofx"), ofx);
    const QString csvPath = StatementFiles::write(QDir(book.book.folder()), QStringLiteral("statement.csv"),
                                                  StatementFiles::decemberSemicolonCsv());

    TfrmImportStatement dialog;
    dialog.show();
    dialog.SelectAccount(bankName);

    // The mapping dialog over a German bank's file, as the user sets it.
    WhenModalShown([&](QWidget *w) {
        auto *mapping = qobject_cast<TfrmCsvMapping *>(w);
        mapping->coDelimiter->setCurrentIndex(1);
        mapping->coDecimal->setCurrentIndex(1);
        mapping->coDateFormat->setCurrentText(QStringLiteral("dd.MM.yyyy"));
        // Two skipped rows pass the title line and the header of decemberSemicolonCsv.
        mapping->spSkipRows->setValue(2);
        mapping->coDate->setCurrentIndex(1);
        mapping->coAmount->setCurrentIndex(2);
        mapping->coDescription->setCurrentIndex(3);
        mapping->coBalance->setCurrentIndex(4);
        // Pending events are processed so the changed combo boxes are repainted before the grab.
        QApplication::processEvents();
        save(mapping, folder, QStringLiteral("ImportStatement-CsvMapping"));
        mapping->reject();
    });
    dialog.LoadFile(csvPath);

    // The OFX file needs no mapping, so it is read and proposed straight away.
    dialog.LoadFile(ofxPath);
    dialog.resize(1180, 640);
    QTableWidget *grid = dialog.gridLines;
    // Scrolling to the bottom brings the two added lines into the picture.
    grid->scrollToBottom();
    QApplication::processEvents();
    save(&dialog, folder, QStringLiteral("ImportStatement-proposed"));

    // The user gives the new payee an expense account and a category.
    for (int row = 0; row < grid->rowCount(); ++row) {
        auto *account = qobject_cast<QComboBox *>(grid->cellWidget(row, TfrmImportStatement::ColAccount));
        auto *category = qobject_cast<QComboBox *>(grid->cellWidget(row, TfrmImportStatement::ColCategory));
        // qobject_cast gives null for rows without combo boxes, and those rows are left alone.
        if (account && category && grid->item(row, TfrmImportStatement::ColText)->text().startsWith("Phone Co")) {
            // findText gives -1 when there is no Utilities account, and std::max turns that into
            // index 1, the first entry after index 0.
            account->setCurrentIndex(std::max(1, account->findText(QStringLiteral("Utilities"))));
            category->setCurrentIndex(std::max(0, category->findText(QStringLiteral("Utilities"), Qt::MatchContains)));
            // Category index 0 is never kept: a failed search (-1 raised to 0) and a match at
            // index 0 both end on index 1.
            category->setCurrentIndex(category->currentIndex() > 0 ? category->currentIndex() : 1);
        }
    }
    grid->scrollToBottom();
    QApplication::processEvents();
    save(&dialog, folder, QStringLiteral("ImportStatement-decided"));

    // Ticking every bookable line and booking them is what the booked picture shows.
    dialog.btnSelectAllClick();
    dialog.btnBookClick();
    grid->scrollToBottom();
    QApplication::processEvents();
    save(&dialog, folder, QStringLiteral("ImportStatement-booked"));

    // The bank sends the phone bill again under another id, and a line of
    // no money: neither is ticked, Select All leaves the first alone, and
    // ticking it by hand brings the warning into the summary.
    const QByteArray again = ofx.left(ofx.indexOf("<STMTTRN>"))
        + QStringLiteral("<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>%1<TRNAMT>-23.80<FITID>QP1-B<NAME>Phone Co<MEMO>Mobile "
                         "plan</STMTTRN>\r\n<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>%1<TRNAMT>-0.00<FITID>QZ1<NAME>Phone "
                         "Co<MEMO>Card check</STMTTRN>\r\n")
              .arg(day)
              .toUtf8()
        + ofx.mid(ofx.indexOf("</BANKTRANLIST>"));
    dialog.LoadFile(StatementFiles::write(QDir(book.book.folder()), QStringLiteral("again.ofx"), again));
    dialog.btnSelectAllClick();
    // Row 0 is the resent phone bill; ticking it by hand is what brings the warning into the
    // summary.
    grid->item(0, TfrmImportStatement::ColBook)->setCheckState(Qt::Checked);
    grid->selectRow(0);
    QApplication::processEvents();
    save(&dialog, folder, QStringLiteral("ImportStatement-doubtful"));

    // A file cut short is refused, naming its line, as the program shows it.
    {
        // Keeping 11 bytes past the match leaves "<TRNAMT>-23", so the file ends inside the phone
        // bill's amount.
        const QByteArray cut = ofx.left(ofx.indexOf("<TRNAMT>-23.80") + 11);
        // The recorder's handler is taken out and put back after LoadFile, and UseMessageBoxes
        // makes the refusal appear as a real modal box that the handler below can grab.
        MessageHandler recording = SetMessageHandler({});
        UseMessageBoxes();
        WhenModalShown([&](QWidget *box) {
            QApplication::processEvents();
            // The box is a window of its own, so its picture is drawn centred onto the dialog's to
            // show both as they appear together.
            QPixmap picture = dialog.grab();
            const QPixmap boxPicture = box->grab();
            QPainter painter(&picture);
            painter.drawPixmap((picture.width() - boxPicture.width()) / 2, (picture.height() - boxPicture.height()) / 2,
                               boxPicture);
            painter.end();
            if (!picture.save(folder + QStringLiteral("/ImportStatement-refused.png")))
                qFatal("cannot save ImportStatement-refused");
            // Accepting the box ends the modal wait, so LoadFile can return.
            qobject_cast<QDialog *>(box)->accept();
        });
        dialog.LoadFile(StatementFiles::write(QDir(book.book.folder()), QStringLiteral("cut.ofx"), cut));
        SetMessageHandler(recording);
    }
    // The account's entries in the transactions view, marked reconciled.
    SettingsFile->writeInteger(QStringLiteral("UMainForm"), QStringLiteral("TransSmrySelAcc"), bank);
    SettingsFile->writeInteger(QStringLiteral("UMainForm"), QStringLiteral("TransSmryDatePre"), 3);
    SettingsFile->writeInteger(QStringLiteral("UMainForm"), QStringLiteral("TransSmryRowCount"), 14);
    TransSmryFiltersLoaded = false;
    TframeTransSmry view;
    view.resize(1180, 520);
    view.show();
    view.OnFrameShow();
    QApplication::processEvents();
    save(&view, folder, QStringLiteral("TransactionsSummary-reconciled"));

    // Where the window is opened: the Accounting page and the tray menu.
    CreateForms();
    frmMain->ToolBarPage->setCurrentWidget(frmMain->tlbrPageAccounting);
    frmMain->ToolBarPage->resize(980, frmMain->ToolBarPage->height());
    save(frmMain->ToolBarPage, folder, QStringLiteral("MainWindow-AccountingPage"));
    frmMain->PopMenuTray->adjustSize();
    save(frmMain->PopMenuTray, folder, QStringLiteral("TrayMenu"));
    DestroyForms();

    // Every message recorded during the run is printed, so the log shows what the dialogs
    // reported.
    for (const QString &text : messages.texts())
        qInfo().noquote() << text;
    return 0;
}
