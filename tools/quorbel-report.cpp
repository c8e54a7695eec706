// Writes one of the program's reports to a PDF, XLSX or CSV file without
// the preview, or the books as a plain-text ledger journal, for month-end
// scripts and tests.
//
// Usage: quorbel-report --report KIND --output FILE [--format pdf|xlsx|csv] [options]
//   KIND  accounts | transactions | incexp-accounts | incexp-categories | history | ledger

#include "Accounting.h"
#include "BooksFolder.h"
#include "Db.h"
#include "Export.h"
#include "Globals.h"
#include "HistoryQueries.h"
#include "Ledger.h"
#include "Log.h"
#include "ReportExport.h"
#include "ReportLayouts.h"
#include "ReportQueries.h"
#include "ServerConfig.h"
#include "ToolBook.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

namespace {

// Journal is chosen only for the ledger report; the other reports use one of the file formats.
enum class Output { Pdf, Xlsx, Csv, Journal };

struct Options
{
    QString kind;
    QString output;
    Output format = Output::Pdf;
    QString folder;
    QString database;
    QDate from;
    QDate to;
    QString user;
    QList<int> accountTypes;
    bool markCorrected = false;
};

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Returns false so that readOptions and readDate can `return fail(...)`; buildReport ignores the
// value and returns nullptr itself.
bool fail(const QString &text)
{
    err() << "quorbel-report: " << text << Qt::endl;
    return false;
}

// An absent option takes the fallback. A given one must parse strictly, e.g. "2024-1-5" is
// refused, since it needs two-digit month and day.
bool readDate(const QCommandLineParser &parser, const QString &name, const QDate &fallback, QDate &out)
{
    if (!parser.isSet(name)) {
        out = fallback;
        return true;
    }
    out = QDate::fromString(parser.value(name), QStringLiteral("yyyy-MM-dd"));
    // The `||` writes the message and yields false only when the date failed to parse.
    return out.isValid() || fail(QStringLiteral("--%1 wants a date written yyyy-mm-dd.").arg(name));
}

bool readOptions(const QCommandLineParser &parser, Options &o)
{
    o.kind = parser.value(QStringLiteral("report"));
    o.output = parser.value(QStringLiteral("output"));
    static const QStringList kinds{QStringLiteral("accounts"),        QStringLiteral("transactions"),
                                   QStringLiteral("incexp-accounts"), QStringLiteral("incexp-categories"),
                                   QStringLiteral("history"),         QStringLiteral("ledger")};
    if (!kinds.contains(o.kind))
        return fail(QStringLiteral("--report must be one of: %1.").arg(kinds.join(QStringLiteral(", "))));
    if (o.output.isEmpty())
        return fail(QStringLiteral("--output names the file to write."));
    // The ledger refuses --format outright, even when it names a format the other reports take.
    if (o.kind == u"ledger") {
        if (parser.isSet(QStringLiteral("format")))
            return fail(QStringLiteral("The ledger is a plain-text journal; --format is for the other reports."));
        o.format = Output::Journal;
    } else {
        // The format the option names, else the one the file's extension names.
        const QString format = parser.isSet(QStringLiteral("format")) ? parser.value(QStringLiteral("format")).toLower()
                                                                      : QFileInfo(o.output).suffix().toLower();
        // Unlike the import tool, no extension other than pdf, xlsx or csv is accepted.
        if (format == u"pdf")
            o.format = Output::Pdf;
        else if (format == u"xlsx")
            o.format = Output::Xlsx;
        else if (format == u"csv")
            o.format = Output::Csv;
        else if (parser.isSet(QStringLiteral("format")))
            return fail(QStringLiteral("--format must be pdf, xlsx or csv."));
        else
            return fail(QStringLiteral("--format is needed for %1 (pdf, xlsx or csv).").arg(o.output));
    }
    if (parser.isSet(QStringLiteral("program-folder"))) {
        o.folder = QDir(parser.value(QStringLiteral("program-folder"))).absolutePath() + u'/';
    } else {
        // The books the program itself would open.
        QString error;
        if (!PrepareBooksFolder(error))
            return fail(error);
        o.folder = BooksFolder();
    }
    o.database = parser.isSet(QStringLiteral("demo")) ? DemoDatabaseFileName : RealDatabaseFileName;
    // Only the real book can be served; the file check applies otherwise.
    const bool served = o.database == RealDatabaseFileName && ReadServerSettings(o.folder).served();
    if (!served && !QFileInfo::exists(o.folder + o.database))
        return fail(QStringLiteral("There is no book at %1.").arg(o.folder + o.database));
    o.user = parser.value(QStringLiteral("user"));
    o.markCorrected = parser.isSet(QStringLiteral("mark-corrected"));
    if (o.markCorrected && o.kind != u"transactions")
        return fail(QStringLiteral("--mark-corrected is for the transactions report."));

    // The same starting dates as the dialogs; the ledger's come from the book.
    const QDate today = QDate::currentDate();
    const bool incExp = o.kind.startsWith(QStringLiteral("incexp"));
    // Income and expense reports default to the days from yesterday to tomorrow; the others
    // default to today alone.
    if (!readDate(parser, QStringLiteral("from"), incExp ? today.addDays(-1) : today, o.from)
        || !readDate(parser, QStringLiteral("to"), incExp ? today.addDays(1) : today, o.to))
        return false;
    // Only the ledger checks the order of --from and --to, and only when both are given; its
    // defaults come from the book.
    if (o.kind == u"ledger" && parser.isSet(QStringLiteral("from")) && parser.isSet(QStringLiteral("to"))
        && o.from > o.to)
        return fail(QStringLiteral("--from must not be after --to."));

    const QString types = parser.value(QStringLiteral("account-types"));
    // Empty parts are skipped and repeats dropped, e.g. "2,,3,2" gives [2, 3]; "5" or "x" is
    // refused.
    for (const QString &part : types.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int code = part.trimmed().toInt(&ok);
        if (!ok || code < 0 || code > 4)
            return fail(QStringLiteral("--account-types takes codes 0 to 4 separated by commas."));
        if (!o.accountTypes.contains(code))
            o.accountTypes << code;
    }
    // A value with no code in it, such as ",", is refused rather than read as "all".
    if (parser.isSet(QStringLiteral("account-types")) && o.accountTypes.isEmpty())
        return fail(QStringLiteral("--account-types needs at least one code."));
    // After this, the list is the same as when --account-types is left out.
    if (o.accountTypes.size() == 5)
        o.accountTypes.clear(); // every account, whatever its type code
    return true;
}

// The report variables take the date inside single quotes, in yyyy-MM-dd form.
QString quotedDate(const QDate &date)
{
    return u'\'' + date.toString(QStringLiteral("yyyy-MM-dd")) + u'\'';
}

std::unique_ptr<TReport> buildReport(DbConnection &db, const Options &o)
{
    std::unique_ptr<TReport> report;
    if (o.kind == u"accounts") {
        // The accounts report returns early, without the FromDate and ToDate variables, since its
        // query takes no dates.
        report = AccSmryReport();
        report->setDataSet(QStringLiteral("AccDataDS"), AccountsSummaryQuery(db, o.accountTypes));
        return report;
    }
    if (o.kind == u"history") {
        // The tool reads the book as its Administrator: every user's changes,
        // or those of --user.
        report = HistoryReport();
        THistoryFilter filter;
        filter.FromDate = o.from;
        filter.ToDate = o.to;
        filter.UserName = o.user;
        report->setDataSet(QStringLiteral("HistoryDS"), HistoryReportLines(ReadHistoryRows(db, filter)));
    } else if (o.kind == u"transactions") {
        report = TransSmryReport(o.markCorrected);
        TTransSmryFilter filter;
        filter.FromDate = o.from;
        filter.ToDate = o.to;
        // Every shown account, category and category type is taken, as if all were ticked in the
        // dialog.
        filter.SelAccounts = ShownAccountIds(db);
        filter.Categories = AllCategoryIds(db);
        filter.Category_Types = AllCategoryTypeIds(db);
        filter.UserName = o.user;
        filter.MarkCorrected = o.markCorrected;
        // Any one of the three lists being empty gives nullptr after the message, and main then
        // exits with 1.
        if (filter.SelAccounts.isEmpty() || filter.Categories.isEmpty() || filter.Category_Types.isEmpty()) {
            fail(QStringLiteral("The book has no shown account, category or category type to report on."));
            return nullptr;
        }
        report->setDataSet(QStringLiteral("TransSmryDS"), TransSmryRows(db, filter));
    } else {
        // The loan accounts as the program finds them when it starts.
        Query find(db);
        // The debtors and creditors accounts found in the book are passed to each income and
        // expense query as the loan accounts.
        const TMandatoryAccounts mandatory = ReadMandatoryAccounts(find);
        const TLoanAccounts loans{mandatory.Debtors, mandatory.Creditors};
        if (o.kind == u"incexp-accounts") {
            report = IncExpCompByAccReport();
            // The same query runs twice, with 0 for the incomings dataset and 1 for the expenses
            // dataset.
            report->setDataSet(QStringLiteral("DSAccIncomings"),
                               IncExpByAccountQuery(db, 0, o.from, o.to, o.user, std::nullopt, loans));
            report->setDataSet(QStringLiteral("DSAccExpenses"),
                               IncExpByAccountQuery(db, 1, o.from, o.to, o.user, std::nullopt, loans));
        } else {
            report = IncExpCompByCatReport();
            report->setDataSet(QStringLiteral("DSCatIncomings"),
                               IncExpByCategoryQuery(db, 0, o.from, o.to, o.user, std::nullopt, loans));
            report->setDataSet(QStringLiteral("DSCatExpenses"),
                               IncExpByCategoryQuery(db, 1, o.from, o.to, o.user, std::nullopt, loans));
        }
        report->setDataSet(QStringLiteral("DSLoans"), IncExpLoansQuery(db, o.from, o.to, o.user, loans));
    }
    report->setVariable(QStringLiteral("FromDate"), quotedDate(o.from));
    report->setVariable(QStringLiteral("ToDate"), quotedDate(o.to));
    return report;
}

} // namespace

int main(int argc, char *argv[])
{
    // The tool tells its own failures on stderr; the log goes there too, when asked.
    InstallLog({.toFile = false});
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorbel-report"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a Quorbel report to a PDF, XLSX or CSV file, or the books as a ledger journal."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("report"),
         QStringLiteral("accounts, transactions, incexp-accounts, incexp-categories, history or ledger."),
         QStringLiteral("kind")},
        {QStringLiteral("output"), QStringLiteral("The file to write."), QStringLiteral("file")},
        {QStringLiteral("format"), QStringLiteral("pdf, xlsx or csv; by the output file's extension when left out."),
         QStringLiteral("format")},
        {QStringLiteral("from"),
         QStringLiteral("First day (yyyy-mm-dd); as the report's dialog when left out, the first entry's for the "
                        "ledger."),
         QStringLiteral("date")},
        {QStringLiteral("to"),
         QStringLiteral("Last day (yyyy-mm-dd); as the report's dialog when left out, the last entry's for the "
                        "ledger."),
         QStringLiteral("date")},
        {QStringLiteral("user"),
         QStringLiteral("Only the entries recorded (or, for history, the changes made) by this user."),
         QStringLiteral("name")},
        {QStringLiteral("mark-corrected"),
         QStringLiteral("Transactions report: mark the entries whose amount, date or category was changed since.")},
        {QStringLiteral("account-types"),
         QStringLiteral("Accounts report: type codes to list, e.g. 2,3 (0 income, 1 expenses, 2 bank, 3 cash, 4 tax)."),
         QStringLiteral("codes")},
        {QStringLiteral("program-folder"),
         QStringLiteral("The folder holding the books (default: the program's own, as it would open them)."),
         QStringLiteral("folder")},
        {QStringLiteral("demo"), QStringLiteral("Use the demo book Demo/Database.FDB.")},
    });
    parser.process(app);

    Options o;
    if (!readOptions(parser, o))
        return 2;

    SetBooksFolder(o.folder);
    DbConnection db;
    // Runs before each connect, so every connection this tool opens is set up for the chosen
    // folder and book, whether a file or a served one.
    db.beforeConnect = [&o](DbConnection &c) {
        SetBookConnection(c, o.folder, o.database, o.database == DemoDatabaseFileName);
    };
    std::unique_ptr<TReport> report;
    QString error;
    try {
        db.open();
        if (o.format == Output::Journal) {
            const TLedgerPeriod book = LedgerBookPeriod(db);
            const QDate from = parser.isSet(QStringLiteral("from")) ? o.from : book.from;
            // Without --to, the end is the book's last day, but never before `from`. For example,
            // a --from after the last entry gives a one-day journal instead of a reversed range.
            const QDate to = parser.isSet(QStringLiteral("to")) ? o.to : std::max(book.to, from);
            if (!WriteLedger(db, from, to, o.output, error)) {
                fail(error);
                return 1;
            }
            QTextStream(stdout) << o.output << ": journal from " << from.toString(Qt::ISODate) << " to "
                                << to.toString(Qt::ISODate) << Qt::endl;
            return 0;
        }
        // buildReport can throw DbError while it queries, so it is called inside the same try as
        // the open.
        report = buildReport(db, o);
    } catch (const DbError &e) {
        // The embedded engine lets one process open a book file at a time.
        fail(ToolBook::OpenFailureText(e));
        return 1;
    }
    if (!report)
        return 1;

    // A report that fails to prepare writes no file.
    if (!report->prepare(error)) {
        fail(error);
        return 1;
    }
    if (o.format == Output::Pdf) {
        if (!report->exportPdf(o.output, error)) {
            fail(error);
            return 1;
        }
        QTextStream(stdout) << o.output << ": " << report->pageCount() << " pages" << Qt::endl;
        return 0;
    }
    // XLSX and CSV are written from the prepared report's table, not from the pages, so the
    // summary below counts rows instead of pages.
    const TExportTable table = ReportExportTable(*report);
    if (!ExportTable(table, o.format == Output::Xlsx ? TExportFormat::Xlsx : TExportFormat::Csv, o.output, error)) {
        fail(error);
        return 1;
    }
    QTextStream(stdout) << o.output << ": " << table.rowCount << " rows" << Qt::endl;
    return 0;
}
