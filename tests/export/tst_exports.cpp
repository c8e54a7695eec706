/*
 * Tests the export commands end to end on one book that initTestCase fills. Every paged grid
 * exported to XLSX or CSV must hold every row of every page, in grid order. Each report's export
 * must hold its titles, captions, list lines and totals. Texts that start like formulas must stay
 * text. Refused or failed exports, PDF included, must leave existing files, the book's own files
 * and the folder as they were. Modal dialogs are answered by WhenModalShown callbacks registered
 * before the action that opens them. Exported files are read back with ReadXlsx or ReadCsv, and
 * compareFile reports the first difference.
 */
#include "AccountsManager.h"
#include "BookCopies.h"
#include "BookFixture.h"
#include "Export.h"
#include "ExportFiles.h"
#include "FrameDebtorsAndCreditors.h"
#include "FrameTransSmry.h"
#include "FrameWidgets.h"
#include "Globals.h"
#include "GridExport.h"
#include "MessageBoxes.h"
#include "ModalDriver.h"
#include "ReportExport.h"
#include "ReportLayouts.h"
#include "ReportPreview.h"
#include "ReportQueries.h"
#include "SettingsFile.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>

#include <optional>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The settings section where the grid tests write their page sizes and selections.
const QString kSection = QStringLiteral("UMainForm");
// Used as an account name and as an invoice number, so the grids hold a text that starts like a
// formula.
const QString kFormula = QStringLiteral("=HYPERLINK(\"x\")");

using Rows = QList<QVector<QVariant>>;

// Answers the save dialog with the file; the box that says where the file
// went is closed when `done` is expected, and its text kept.
void answerExport(const QString &file, bool done, QString *doneText = nullptr)
{
    // Registered before the export is triggered, because the dialog is modal and the trigger call
    // does not return until it closes. The done box opens only after accept, so its callback is
    // registered from inside, with the dialog passed as the second argument.
    WhenModalShown([=](QWidget *window) {
        auto *dialog = qobject_cast<QFileDialog *>(window);
        if (!dialog || dialog->objectName() != u"dlgExport")
            qFatal("the export's save dialog did not open");
        if (done)
            WhenModalShown(
                [doneText](QWidget *box) {
                    if (box->objectName() != u"dlgExportDone")
                        qFatal("no word of where the export went");
                    if (doneText)
                        *doneText = qobject_cast<QMessageBox *>(box)->text();
                    qobject_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
                },
                dialog);
        // Rows reuse file names, so an overwrite confirmation would open a box that no callback
        // answers.
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
        dialog->selectFile(file);
        static_cast<QDialog *>(dialog)->accept();
    });
}

// The captions of the columns a grid shows that have one, and their indexes.
QList<int> captionedColumns(const QTableView *grid, QStringList *captions = nullptr)
{
    // Hidden columns and columns without a header text are skipped. The model order is kept, so
    // captions and shownRows line up index by index.
    QList<int> columns;
    const QAbstractItemModel *m = grid->model();
    for (int c = 0; c < m->columnCount(); ++c) {
        const QString caption = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        if (grid->isColumnHidden(c) || caption.isEmpty())
            continue;
        columns << c;
        if (captions)
            *captions << caption;
    }
    return columns;
}

// Reads GridExportValueRole rather than the display text, so numbers and dates keep their types
// for XlsxMismatch and CsvMismatch.
Rows shownRows(const QTableView *grid)
{
    Rows rows;
    const QList<int> columns = captionedColumns(grid);
    const QAbstractItemModel *m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QVector<QVariant> cells;
        for (int c : columns)
            cells << m->index(r, c).data(GridExportValueRole);
        rows << cells;
    }
    return rows;
}

// Every page a user can page through, in the order of the whole result.
Rows allPages(const QTableView *grid, QWidget *next, bool newestPageFirst)
{
    // Starts with the page on screen and clicks next until it is disabled, a page comes back
    // empty, or 100 clicks have passed.
    QList<Rows> pages{shownRows(grid)};
    for (int guard = 0; next && next->isEnabled() && guard < 100; ++guard) {
        // The debtors view pages with link labels that only signal a click.
        if (auto *button = qobject_cast<QAbstractButton *>(next))
            button->click();
        else
            QMetaObject::invokeMethod(next, "clicked");
        const Rows page = shownRows(grid);
        if (page.isEmpty())
            break;
        pages << page;
    }
    Rows all;
    if (newestPageFirst)
        std::reverse(pages.begin(), pages.end());
    for (const Rows &page : pages)
        all += page;
    return all;
}

QString compareXlsx(const QString &file, const QStringList &titles, const QStringList &captions, const Rows &rows)
{
    const ReadSheet sheet = ReadXlsx(file);
    if (!sheet.error.isEmpty())
        return sheet.error;
    // The file must hold exactly the title lines, one caption row and the data rows. With two
    // titles and 10 rows, that is 13 sheet rows.
    if (sheet.rows.size() != titles.size() + 1 + rows.size())
        return QStringLiteral("%1 rows instead of %2").arg(sheet.rows.size()).arg(titles.size() + 1 + rows.size());
    for (qsizetype t = 0; t < titles.size(); ++t)
        if (sheet.rows[t].value(0).value.toString() != titles[t] || !sheet.rows[t].value(0).bold)
            return QStringLiteral("title line %1: %2").arg(t).arg(sheet.rows[t].value(0).value.toString());
    const QList<ReadCell> &head = sheet.rows[titles.size()];
    for (qsizetype c = 0; c < captions.size(); ++c) {
        if (head.value(c).value.toString() != captions[c] || !head.value(c).bold)
            return QStringLiteral("caption %1: %2").arg(c).arg(head.value(c).value.toString());
        // The column letter comes from its index, which spells A to Z; each column must be at
        // least as wide as its caption has characters.
        if (sheet.widths.value(QString(QChar(char16_t(u'A' + c)))) < captions[c].size())
            return QStringLiteral("column %1 is narrower than its caption").arg(c);
    }
    // The frozen cell is the first one below the captions. With two title lines the captions sit
    // on row 3, so the freeze must be "A4".
    if (sheet.freeze != QStringLiteral("A%1").arg(titles.size() + 2))
        return QStringLiteral("frozen at %1").arg(sheet.freeze);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QList<ReadCell> &cells = sheet.rows[titles.size() + 1 + r];
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            const ReadCell cell = cells.value(c);
            const QString why = XlsxMismatch(rows[r][c], cell);
            if (!why.isEmpty())
                return QStringLiteral("row %1, column %2: %3").arg(r).arg(c).arg(why);
            // Every double must carry the two-decimal thousands format, either alone or followed
            // by a quoted suffix.
            if (rows[r][c].metaType().id() == QMetaType::Double && cell.format != u"#,##0.00"
                && !cell.format.startsWith(u"#,##0.00\""))
                return QStringLiteral("row %1, column %2: number format %3").arg(r).arg(c).arg(cell.format);
        }
    }
    return {};
}

QString compareCsv(const QString &file, const QStringList &titles, const QStringList &captions, const Rows &rows)
{
    const QList<QStringList> records = ReadCsv(file);
    // The same layout as the spreadsheet: each title is a record of one field, then the captions
    // exactly, then one record per row.
    if (records.size() != titles.size() + 1 + rows.size())
        return QStringLiteral("%1 records instead of %2").arg(records.size()).arg(titles.size() + 1 + rows.size());
    for (qsizetype t = 0; t < titles.size(); ++t)
        if (records[t] != QStringList{titles[t]})
            return QStringLiteral("title line %1: %2").arg(t).arg(records[t].join(u'|'));
    if (records[titles.size()] != captions)
        return QStringLiteral("captions: %1").arg(records[titles.size()].join(u'|'));
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QStringList &fields = records[titles.size() + 1 + r];
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            const QString why = CsvMismatch(rows[r][c], fields.value(c));
            if (!why.isEmpty())
                return QStringLiteral("row %1, column %2: %3").arg(r).arg(c).arg(why);
        }
    }
    return {};
}

QString compareFile(const QString &format, const QString &file, const QStringList &titles, const QStringList &captions,
                    const Rows &rows)
{
    // Any format other than "xlsx" is read as CSV.
    return format == u"xlsx" ? compareXlsx(file, titles, captions, rows) : compareCsv(file, titles, captions, rows);
}

// A SHA-256 of the whole file, or an empty array when it cannot be opened.
QByteArray digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A folder the user may not write into, also when the test runs as root:
// for its life this thread does without root's power to pass permission
// checks (CAP_DAC_OVERRIDE), as a desktop user has none.
class UnwritableFolder
{
public:
    // Leaves the owner read and search rights only and drops the override for this thread. It then
    // probes by opening a file: ready is true only when that open fails, and the probe is removed
    // in case it was created.
    explicit UnwritableFolder(const QString &path)
        : m_path(path)
    {
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        overridePermissions(false);
        QFile probe(m_path + QStringLiteral("/probe"));
        m_ready = !probe.open(QIODevice::WriteOnly);
        probe.remove();
    }
    // Restores the override and the owner's write right, so the temporary folder can be emptied
    // and removed.
    ~UnwritableFolder()
    {
        overridePermissions(true);
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    UnwritableFolder(const UnwritableFolder &) = delete;
    UnwritableFolder &operator=(const UnwritableFolder &) = delete;

    bool ready() const { return m_ready; }

private:
    // Reads the thread's capability sets and changes only the effective bit of CAP_DAC_OVERRIDE,
    // which lies in the first 32-bit word. The bit is turned on only when the permitted set holds
    // it, and nothing changes when the read fails.
    static void overridePermissions(bool on)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
        if (::syscall(SYS_capget, &header, data) != 0)
            return;
        constexpr quint32 bit = 1u << CAP_DAC_OVERRIDE;
        if (on && !(data[0].permitted & bit))
            return;
        data[0].effective = on ? data[0].effective | bit : data[0].effective & ~bit;
        ::syscall(SYS_capset, &header, data);
    }

    QString m_path;
    bool m_ready = false;
};

} // namespace

class TestExports : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void gridsExportEveryRowTheyPageThrough_data();
    void gridsExportEveryRowTheyPageThrough();
    void reportsExportWhatTheyPrint_data();
    void reportsExportWhatTheyPrint();
    void textsThatLookLikeFormulasStayText_data();
    void textsThatLookLikeFormulasStayText();
    void aFailedExportLeavesTheFileAsItWas();
    void pdfNeverReplacesAFileOfTheBooks_data();
    void pdfNeverReplacesAFileOfTheBooks();
    void aFailedPdfLeavesTheFileAsItWas_data();
    void aFailedPdfLeavesTheFileAsItWas();

private:
    std::unique_ptr<TReport> accountsReport(bool prepared = true);

    // One book shared by every test, filled once in initTestCase.
    std::unique_ptr<OpenBook> m_book;
    // Where the grid, report and formula tests write their files; it is removed with the test
    // object.
    QTemporaryDir m_out;
    int m_vat = 0;
};

// Enough rows for two pages of every paged grid, a taxed entry, debtors and
// creditors with payments and cheques, and texts that look like formulas.
void TestExports::initTestCase()
{
    UseMessageBoxes();
    m_book = std::make_unique<OpenBook>();
    OpenBook &b = *m_book;
    const int sales = b.addAccount(QStringLiteral("Sales"), 0);
    const int rent = b.addAccount(QStringLiteral("Rent"), 1);
    const int bank = b.addAccount(QStringLiteral("Main Bank"), 2, 0, 1000);
    b.addAccount(kFormula, 2, 0, 5.5);
    m_vat = b.addAccount(QStringLiteral("VAT 15%"), 4, 0, 0, 15);
    const TDateTime today = Today();
    // Thirty incomes into the cash book, of 10.25 times i (10.25 up to 307.50). The seventh
    // carries the formula-like invoice "-5 off", and every third passes true as the last flag.
    for (int i = 1; i <= 30; ++i)
        QVERIFY(Accounting->PostIncome(CashBookAccID, sales, 1, 0, m_vat, 10.25 * i, today,
                                       i == 7 ? QStringLiteral("-5 off") : QStringLiteral("INV-%1").arg(i),
                                       i % 3 == 0));
    // Three rent expenses from the bank, dated one to three days back; only the second passes true
    // as the last flag.
    for (int i = 1; i <= 3; ++i)
        QVERIFY(Accounting->PostExpense(bank, rent, 1, 1, m_vat, 400.4 * i, today - i, QStringLiteral("R-%1").arg(i),
                                        i == 2));
    // "@Bob" puts a formula-like name into the debtor grids.
    for (const QString &name : {QStringLiteral("Anna"), QStringLiteral("@Bob"), QStringLiteral("Carl")})
        QVERIFY(Accounting->Add_Debtor_or_Creditor(name, today, today + 30, today + 10, 100, 1, CashBookAccID, true));
    // Nine creditors plus three debtors give twelve people, six pages at the two rows per page set
    // in the grid test.
    for (int i = 1; i <= 9; ++i)
        QVERIFY(Accounting->Add_Debtor_or_Creditor(QStringLiteral("Lender %1").arg(i), today, today + 60,
                                                   today + 20 + i, 50.0 * i, 1, bank, false));
    const int anna = b.scalar(QStringLiteral("select DEB_CRE_ID from DEBTORS_AND_CREDITORS where NAME = 'Anna'"))
                         .toInt();
    QVERIFY(Accounting->Cre_Deb_Transaction(anna, CashBookAccID, today, 40, QStringLiteral("P-1")));
    // A payment whose invoice number is the formula text, and below, a cheque whose note is
    // "=1+1", so the payment and cheque grids hold formula-like text too.
    QVERIFY(Accounting->Cre_Deb_Transaction(anna, CashBookAccID, today, 15.5, kFormula));
    QVERIFY(
        Accounting->Add_Pending_Cheque(today + 7, today, 20, QStringLiteral("CHQ-1"), QStringLiteral("=1+1"), anna));
    QVERIFY(Accounting->Add_Pending_Cheque(today + 9, today, 25, QStringLiteral("CHQ-2"), QString(), anna));
    // The setup's events are cleared before any test counts them.
    m_book->events.reset();
}

void TestExports::gridsExportEveryRowTheyPageThrough_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("format");
    // Ten grids in two formats make twenty rows.
    for (const char *format : {"xlsx", "csv"})
        for (const char *grid :
             {"transactions", "dashboard balances", "dashboard tax", "dashboard payments", "dashboard cheques",
              "dashboard last transactions", "debtors", "debtor payments", "debtor cheques", "accounts manager"})
            QTest::addRow("%s, %s", grid, format) << QString::fromLatin1(grid) << QString::fromLatin1(format);
}

// The export holds every row of every page the grid pages through, in the
// grid's columns and order, whichever page is shown.
void TestExports::gridsExportEveryRowTheyPageThrough()
{
    QFETCH(QString, grid);
    QFETCH(QString, format);
    // Written before any frame is built. Twenty-five rows per page for transactions and two for
    // the debtors grid give each paged grid more than one page.
    SettingsFile->writeInteger(kSection, QStringLiteral("TransSmrySelAcc"), CashBookAccID);
    SettingsFile->writeInteger(kSection, QStringLiteral("TransSmryRowCount"), 25);
    SettingsFile->writeInteger(kSection, QStringLiteral("TransSmryDatePre"), 0);
    SettingsFile->writeInteger(kSection, QStringLiteral("DebCreGridRowCount"), 2);
    // The filters are reset so each row starts from the same state, whatever an earlier row
    // changed.
    DebCreGridFilters = TDebCreGridFilters();
    TransSmryFiltersLoaded = false;

    std::unique_ptr<QWidget> window;
    QTableView *view = nullptr;
    QWidget *next = nullptr;
    bool newestPageFirst = false;
    if (grid == u"transactions") {
        auto frame = std::make_unique<TframeTransSmry>();
        frame->OnFrameShow();
        view = frame->tbTransSmryGrid;
        next = frame->tbTransSmryLblOlder;
        newestPageFirst = true;
        window = std::move(frame);
    } else if (grid.startsWith(u"dashboard")) {
        auto frame = std::make_unique<TframeWidgets>();
        frame->OnFrameShow();
        if (grid == u"dashboard balances")
            view = frame->wigAccbalGrid;
        else if (grid == u"dashboard tax")
            view = frame->wigVatAccGrid;
        else if (grid == u"dashboard cheques")
            view = frame->wigChqToDepGrid;
        else if (grid == u"dashboard payments") {
            view = frame->wigDebCreGrid;
            next = frame->wigDebCreLaShNewer;
        } else {
            view = frame->wigLastTransGrid;
            next = frame->wigLastTransShOlder;
        }
        window = std::move(frame);
    } else if (grid.startsWith(u"debtor")) {
        auto frame = std::make_unique<TframeDebtorsAndCreditors>();
        frame->RefreshAllGrids();
        view = grid == u"debtors" ? frame->mainGrid : grid == u"debtor payments" ? frame->transGrid : frame->chqGrid;
        if (grid == u"debtors")
            next = frame->LaNewer;
        window = std::move(frame);
    } else {
        auto manager = std::make_unique<TfrmAccountsManager>();
        manager->show();
        view = manager->AccManagerGrid;
        window = std::move(manager);
    }
    // An empty grid would make the comparison pass with nothing in it.
    QVERIFY(view->model()->rowCount() > 0);
    QVERIFY2(view->window()->findChild<QPushButton *>(view->objectName() + QStringLiteral("Export")),
             "the grid has no export button");

    const QString file = m_out.filePath(grid + u'.' + format);
    QString done;
    answerExport(file, true, &done);
    // The export actions are children of the grid, named after it with ExportXlsx or ExportCsv.
    view->findChild<QAction *>(view->objectName()
                               + (format == u"xlsx" ? QStringLiteral("ExportXlsx") : QStringLiteral("ExportCsv")))
        ->trigger();
    // The done box must name the written file, in the platform's separators.
    QVERIFY2(done.contains(QDir::toNativeSeparators(file)), qPrintable(done));

    QStringList captions;
    captionedColumns(view, &captions);
    // The pages are collected after the export, which ran while only the first page was on screen.
    const Rows rows = allPages(view, next, newestPageFirst);
    // With a next control, the rows collected must outnumber those of one page, or the paging went
    // untested.
    if (next)
        QVERIFY2(rows.size() > view->model()->rowCount(), "the grid shows everything on one page");
    // Grid exports carry no title lines.
    const QString why = compareFile(format, file, {}, captions, rows);
    QVERIFY2(why.isEmpty(), qPrintable(why));
}

void TestExports::reportsExportWhatTheyPrint_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("format");
    for (const char *format : {"xlsx", "csv"})
        for (const char *report : {"accounts", "transactions", "incexp-accounts", "incexp-categories"})
            QTest::addRow("%s, %s", report, format) << QString::fromLatin1(report) << QString::fromLatin1(format);
}

// Title lines, captions, every line of every list and the totals, with
// numbers as numbers and dates as dates.
void TestExports::reportsExportWhatTheyPrint()
{
    QFETCH(QString, report);
    QFETCH(QString, format);
    DbConnection &db = AppData->SQLConnection;
    // The period covers the last five days; every entry in the book is dated today or up to three
    // days back, so all of them fall inside it.
    const QDate from = QDate::currentDate().addDays(-5);
    const QDate to = QDate::currentDate();
    const QString period = QStringLiteral("For %1 to %2").arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate));
    const TLoanAccounts loans{DebtorsAccID, CreditorsAccID};

    std::unique_ptr<TReport> r;
    QStringList titles;
    QStringList captions;
    // Each list of the report: its heading (none for a single list), dataset and fields.
    struct List
    {
        QString heading;
        QString dataSet;
        QStringList fields;
    };
    QList<List> lists;
    if (report == u"accounts") {
        r = AccSmryReport();
        r->setDataSet(QStringLiteral("AccDataDS"), AccountsSummaryQuery(db, {}));
        titles = {QStringLiteral("Accounts Summary")};
        captions = {"ID", "Name", "Type", "Status", "Balance"};
        lists = {{{}, "AccDataDS", {"ACC_ID", "ACC_NAME", "ACC_TYPE", "ACC_STATUS", "ACC_BALANCE"}}};
    } else if (report == u"transactions") {
        r = TransSmryReport();
        TTransSmryFilter filter{from, to, ShownAccountIds(db), AllCategoryIds(db), AllCategoryTypeIds(db), {}};
        r->setDataSet(QStringLiteral("TransSmryDS"), TransSmryRows(db, filter));
        titles = {QStringLiteral("Transactions Summary Report"), period};
        captions = {"Category", "Invoice No.", "Date", "From Account", "To Account", "Amount", "Tax"};
        lists = {{{},
                  "TransSmryDS",
                  {"CATEGORY_TEXT", "INVOICE_NO", "JOURNAL_DATE", "FROMACCOUNT", "TOACCOUNT", "AMOUNT", "VAT"}}};
    } else {
        const bool byAccount = report == u"incexp-accounts";
        r = byAccount ? IncExpCompByAccReport() : IncExpCompByCatReport();
        const QString in = byAccount ? QStringLiteral("DSAccIncomings") : QStringLiteral("DSCatIncomings");
        const QString out = byAccount ? QStringLiteral("DSAccExpenses") : QStringLiteral("DSCatExpenses");
        // Type 0 fills the incomings dataset and type 1 the expenses dataset.
        for (int type : {0, 1})
            r->setDataSet(type == 0 ? in : out,
                          byAccount ? IncExpByAccountQuery(db, type, from, to, {}, std::nullopt, loans)
                                    : IncExpByCategoryQuery(db, type, from, to, {}, std::nullopt, loans));
        r->setDataSet(QStringLiteral("DSLoans"), IncExpLoansQuery(db, from, to, {}, loans));
        titles = {byAccount ? QStringLiteral("Incomings and Expenses") : QStringLiteral("Incomings And Expenses"),
                  period};
        captions = {"Source", "Amount"};
        const QStringList fields = byAccount ? QStringList{"AccName", "AccTotalValue"}
                                             : QStringList{"CategoryName", "CatTotal"};
        lists = {{"Incomings", in, fields}, {"Expenses", out, fields}};
    }
    SetReportPeriod(*r, from, to);
    QString error;
    QVERIFY2(r->prepare(error), qPrintable(error));

    Rows rows;
    QList<double> totals;
    // The expected rows are built from the prepared datasets: a heading row before each list when
    // there are two, then the named fields of each row. The list's total is the sum of each row's
    // last field.
    for (const List &list : lists) {
        if (!list.heading.isEmpty())
            rows << QVector<QVariant>{list.heading};
        const RowSet &data = *r->dataSetRows(list.dataSet);
        QVERIFY(!data.rows.isEmpty());
        double total = 0;
        for (const auto &row : data.rows) {
            QVector<QVariant> cells;
            for (const QString &field : list.fields) {
                QVariant v = row[data.columnIndex(field)];
                // From-account names are expected trimmed of surrounding blanks.
                if (field == u"FROMACCOUNT")
                    v = v.toString().trimmed();
                cells << v;
            }
            total += cells.last().toDouble();
            rows << cells;
        }
        totals << total;
    }
    // The income and expense reports end with four total rows. Profit is incomings minus expenses,
    // for example 100 and 40 give 60, and the loans line is the first cell of the first DSLoans
    // row.
    if (lists.size() == 2) {
        const double loansNet = r->dataSetRows(QStringLiteral("DSLoans"))->rows.value(0).value(0).toDouble();
        rows << QVector<QVariant>{QStringLiteral("Total Incomings"), totals[0]}
             << QVector<QVariant>{QStringLiteral("Total Expenses"), totals[1]}
             << QVector<QVariant>{QStringLiteral("Profit"), totals[0] - totals[1]}
             << QVector<QVariant>{QStringLiteral("Loans, Net Money In"), loansNet};
    }

    const QString file = m_out.filePath(report + QStringLiteral("-report.") + format);
    // Exports straight through ExportTable, with no dialog in between.
    QVERIFY2(
        ExportTable(ReportExportTable(*r), format == u"xlsx" ? TExportFormat::Xlsx : TExportFormat::Csv, file, error),
        qPrintable(error));
    const QString why = compareFile(format, file, titles, captions, rows);
    QVERIFY2(why.isEmpty(), qPrintable(why));
}

void TestExports::textsThatLookLikeFormulasStayText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("guarded");
    // Only texts whose first character is one of the guarded ones expect the guard; "Rent = 5"
    // starts with a letter.
    QTest::newRow("a formula") << kFormula << true;
    QTest::newRow("a sum") << QStringLiteral("+1+2") << true;
    QTest::newRow("a minus") << QStringLiteral("-5 off") << true;
    QTest::newRow("an at sign") << QStringLiteral("@SUM(A1)") << true;
    QTest::newRow("a tab") << QStringLiteral("\t=1") << true;
    QTest::newRow("plain text") << QStringLiteral("Rent = 5") << false;
}

// A text cell formatted as text in a spreadsheet (typing over it keeps it
// text), behind an apostrophe in a CSV file; never a formula.
void TestExports::textsThatLookLikeFormulasStayText()
{
    QFETCH(QString, text);
    QFETCH(bool, guarded);
    TExportTable table;
    table.name = QStringLiteral("Texts");
    // A one-row table: the text under test and the number -5.
    table.columns = {{QStringLiteral("Text"), {}}, {QStringLiteral("Number"), {}}};
    table.rowCount = 1;
    table.row = [text](qsizetype) { return TExportRow{TExportRowKind::Data, {text, -5.0}}; };
    QString error;
    const QString xlsx = m_out.filePath(QStringLiteral("texts.xlsx"));
    const QString csv = m_out.filePath(QStringLiteral("texts.csv"));
    QVERIFY2(ExportTable(table, TExportFormat::Xlsx, xlsx, error), qPrintable(error));
    QVERIFY2(ExportTable(table, TExportFormat::Csv, csv, error), qPrintable(error));

    const ReadSheet sheet = ReadXlsx(xlsx);
    QVERIFY2(sheet.error.isEmpty(), qPrintable(sheet.error));
    // Sheet row 0 holds the captions, so row 1 is the data row.
    const ReadCell cell = sheet.rows.value(1).value(0);
    QCOMPARE(cell.type, QStringLiteral("s"));
    QCOMPARE(cell.value.toString(), text);
    // Guarded texts get the text format "@"; other texts keep "General".
    QCOMPARE(cell.format, guarded ? QStringLiteral("@") : QStringLiteral("General"));
    // A negative number is still a number.
    QCOMPARE(sheet.rows.value(1).value(1).type, QStringLiteral("n"));
    QCOMPARE(sheet.rows.value(1).value(1).value.toDouble(), -5.0);

    const QList<QStringList> records = ReadCsv(csv);
    // The CSV writes the number with two decimals, and the guarded text behind an apostrophe.
    QCOMPARE(records.value(1), (QStringList{guarded ? u'\'' + text : text, QStringLiteral("-5.00")}));
}

// Refused targets and failed writes leave every file as it was and no
// temporary file behind.
void TestExports::aFailedExportLeavesTheFileAsItWas()
{
    TExportTable small;
    small.name = QStringLiteral("Small");
    small.columns = {{QStringLiteral("A"), {}}};
    small.rowCount = 1;
    small.row = [](qsizetype) { return TExportRow{TExportRowKind::Data, {1}}; };
    TExportTable huge = small;
    // With its caption row this is one row more than the 1048576 a sheet holds.
    huge.rowCount = 1048576; // one more than a sheet holds with its captions
    QString error;

    QTemporaryDir folder;
    const QString existing = folder.filePath(QStringLiteral("kept.xlsx"));
    QFile f(existing);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("old content");
    f.close();
    // The oversized export is refused before anything is written. The old content stays, and the
    // folder listing, hidden files included, shows no leftover temporary file.
    QVERIFY(!ExportTable(huge, TExportFormat::Xlsx, existing, error));
    QVERIFY2(error.contains(QStringLiteral("export it to CSV")), qPrintable(error));
    QFile kept(existing);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("old content"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.xlsx")});

    // A path below a regular file cannot be created, so the write fails with the standard message.
    QVERIFY(!ExportTable(small, TExportFormat::Csv, existing + QStringLiteral("/inside.csv"), error));
    QVERIFY2(error.startsWith(QStringLiteral("Cannot write the file")), qPrintable(error));

    // The book itself is never a target, whatever the user types.
    const QString book = m_book->book.path(QStringLiteral("Database.FDB"));
    QVERIFY(IsFileOfTheBooks(book));
    QFile bookFile(book);
    QVERIFY(bookFile.open(QIODevice::ReadOnly));
    const QByteArray before = QCryptographicHash::hash(bookFile.readAll(), QCryptographicHash::Sha256);
    bookFile.close();
    MessageRecorder recorder;
    auto manager = std::make_unique<TfrmAccountsManager>();
    manager->show();
    // No done box is expected. The refusal must arrive as exactly one error message, which the
    // recorder captures.
    answerExport(book, false);
    manager->AccManagerGrid->findChild<QAction *>(QStringLiteral("AccManagerGridExportCsv"))->trigger();
    QCOMPARE(recorder.messages.size(), 1);
    QCOMPARE(recorder.messages.first().kind, MessageKind::Error);
    QVERIFY2(recorder.messages.first().text.contains(QStringLiteral("a file of the books")),
             qPrintable(recorder.messages.first().text));
    QVERIFY(bookFile.open(QIODevice::ReadOnly));
    // The book's hash must match the one taken before the attempt.
    QCOMPARE(QCryptographicHash::hash(bookFile.readAll(), QCryptographicHash::Sha256), before);
}

// The accounts report, prepared unless the preview is to prepare it.
std::unique_ptr<TReport> TestExports::accountsReport(bool prepared)
{
    // With prepared false, ShowReport is left to prepare the report.
    auto report = AccSmryReport();
    report->setDataSet(QStringLiteral("AccDataDS"), AccountsSummaryQuery(AppData->SQLConnection, {}));
    QString error;
    if (prepared && !report->prepare(error))
        qFatal("the accounts report: %s", qPrintable(error));
    return report;
}

void TestExports::pdfNeverReplacesAFileOfTheBooks_data()
{
    // Eight rows: the book, the demo book, the deployment values and the settings named directly,
    // the book through a symbolic link and a hard link, and two targets chosen from the preview.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("fromPreview");
    QTest::newRow("the book") << "Database.FDB"
                              << "" << false;
    QTest::newRow("the demo book") << "Demo/Database.FDB"
                                   << "" << false;
    QTest::newRow("the deployment values") << "Deployment.ini"
                                           << "" << false;
    QTest::newRow("the settings") << "Settings.ini"
                                  << "" << false;
    QTest::newRow("a symbolic link to the book") << "Database.FDB"
                                                 << "symbolic" << false;
    QTest::newRow("a second name of the book") << "Database.FDB"
                                               << "hard" << false;
    // The save dialog's "replace?" answered Yes.
    QTest::newRow("the book from the preview") << "Database.FDB"
                                               << "" << true;
    QTest::newRow("the deployment values from the preview") << "Deployment.ini"
                                                            << "" << true;
}

// The PDF is refused where the spreadsheet and CSV are: the book, its
// settings and deployment values stay as they were, also through a link and
// after the user agreed to replace the file in the preview's dialog.
void TestExports::pdfNeverReplacesAFileOfTheBooks()
{
    QFETCH(QString, name);
    QFETCH(QString, link);
    QFETCH(bool, fromPreview);
    const QString file = m_book->book.path(name);
    QVERIFY(QFile::exists(file));
    QString target = file;
    // The link is made in the output folder, after removing any link an earlier row left there.
    // "symbolic" uses QFile::link and "hard" uses ::link, which gives the same file a second name.
    if (!link.isEmpty()) {
        target = m_out.filePath(QStringLiteral("link-to-book.pdf"));
        QFile::remove(target);
        QVERIFY(link == u"symbolic"
                    ? QFile::link(file, target)
                    : ::link(QFile::encodeName(file).constData(), QFile::encodeName(target).constData()) == 0);
    }
    // The digest and the listing are taken of the real file and its folder, not of the link.
    const QByteArray before = digest(file);
    const QStringList filesBefore = QDir(m_book->book.folder()).entryList(QDir::Files | QDir::Hidden);
    auto report = accountsReport(!fromPreview);
    QString error;
    if (fromPreview) {
        MessageRecorder recorder;
        // The preview is modal, so its callback registers the file dialog's callback, clicks
        // Export PDF and then closes the preview. ShowReport returns only after that close.
        WhenModalShown([&](QWidget *preview) {
            WhenModalShown(
                [&](QWidget *window) {
                    auto *dialog = qobject_cast<QFileDialog *>(window);
                    if (!dialog || dialog->objectName() != u"dlgExportPdf")
                        qFatal("the preview's Export PDF dialog did not open");
                    dialog->setOption(QFileDialog::DontConfirmOverwrite);
                    dialog->selectFile(target);
                    static_cast<QDialog *>(dialog)->accept();
                },
                preview);
            Child<QPushButton>(preview, "btnExportPdf")->click();
            Child<QPushButton>(preview, "btnClose")->click();
        });
        QVERIFY(ShowReport(*report, nullptr));
        QCOMPARE(recorder.messages.size(), 1);
        QCOMPARE(recorder.messages.first().kind, MessageKind::Error);
        error = recorder.messages.first().text;
    } else {
        // A prepared report's direct PDF export must be refused with the same words.
        QVERIFY(!report->exportPdf(target, error));
    }
    QVERIFY2(error.contains(QStringLiteral("It is a file of the books")), qPrintable(error));
    QCOMPARE(digest(file), before);
    // The book folder's listing must be unchanged, with no temporary file left.
    QCOMPARE(QDir(m_book->book.folder()).entryList(QDir::Files | QDir::Hidden), filesBefore);
    if (!link.isEmpty())
        QFile::remove(target);
}

void TestExports::aFailedPdfLeavesTheFileAsItWas_data()
{
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("a folder the user cannot write") << false;
    QTest::newRow("a disk that fills up midway") << true;
}

// The older PDF stays whole, the failure is reported and no part of the new
// one is left behind.
void TestExports::aFailedPdfLeavesTheFileAsItWas()
{
    QFETCH(bool, fullDisk);
    const QByteArray older = "%PDF-1.4 an older report";
    auto report = accountsReport();
    QString error;
    QString folder;
    bool failed = false;
    QTemporaryDir dir;
    std::optional<SmallFilesystem> disk;
    if (fullDisk) {
        // A 256 KiB filesystem for the full-disk row.
        disk.emplace(256 * 1024);
        QUORBEL_NEED_SMALL_FILESYSTEM(*disk);
        folder = disk->folder();
        // The older PDF is written before the disk is filled.
        writeFile(folder + QStringLiteral("accounts.pdf"), older);
        // Room for the first part of the PDF only.
        disk->fill();
        const QString filler = folder + QStringLiteral("filler");
        // Shrinking the filler by 8192 bytes leaves 8 KiB free, enough for the start of the PDF
        // but not all of it.
        QVERIFY(QFile::resize(filler, QFileInfo(filler).size() - 8192));
        failed = !report->exportPdf(folder + QStringLiteral("accounts.pdf"), error);
        // The filler goes right after the attempt, so the checks and the retry below have room.
        QFile::remove(filler);
    } else {
        folder = dir.path() + u'/';
        writeFile(folder + QStringLiteral("accounts.pdf"), older);
        // Scoped to this branch: the destructor restores write access before the checks below,
        // which only read.
        UnwritableFolder unwritable(dir.path());
        if (!unwritable.ready())
            QSKIP("this test cannot make a folder it may not write into");
        failed = !report->exportPdf(folder + QStringLiteral("accounts.pdf"), error);
    }
    QVERIFY2(failed, "the export said it was written");
    QVERIFY2(error.startsWith(QStringLiteral("Cannot write the file ")), qPrintable(error));
    QFile kept(folder + QStringLiteral("accounts.pdf"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), older);
    // Only the older file may remain; no partial or temporary PDF is left behind.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("accounts.pdf")});

    // With room again the same export goes through.
    if (fullDisk)
        QVERIFY2(report->exportPdf(folder + QStringLiteral("accounts.pdf"), error), qPrintable(error));
}

QTEST_MAIN(TestExports)
#include "tst_exports.moc"
