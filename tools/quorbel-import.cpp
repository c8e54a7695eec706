// Imports a bank statement into a bank or cash account without the window,
// for scripts: prints each line with what it matched or would book, and books
// the lines the rules are sure of (matched entries, known payees, debtors and
// creditors named in the text); the rest are left for the program's window.
//
// Usage: quorbel-import --account NAME --file F [--format ofx|csv] [--mapping NAME] [--dry-run]

#include "Accounting.h"
#include "AppData.h"
#include "BalanceRule.h"
#include "BooksFolder.h"
#include "CsvStatementReader.h"
#include "Db.h"
#include "Globals.h"
#include "Log.h"
#include "OfxStatementReader.h"
#include "SettingsFile.h"
#include "StatementMatcher.h"
#include "StatementStore.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

int fail(const QString &text, int code = 1)
{
    QTextStream(stderr) << "quorbel-import: " << text << Qt::endl;
    return code;
}

QString money(double amount)
{
    return QString::number(amount, 'f', 2);
}

struct Options
{
    QString account;
    QString file;
    bool ofx = false;
    QString mapping;
    bool dryRun = false;
    bool matchesOnly = false;
    QString folder;
    QString database;
    QString user;
};

// Returns 0 when the options hold, else the exit code after saying why.
int readOptions(const QCommandLineParser &parser, Options &o)
{
    o.account = parser.value(QStringLiteral("account")).trimmed();
    o.file = parser.value(QStringLiteral("file"));
    if (o.account.isEmpty() || o.file.isEmpty())
        return fail(QStringLiteral("--account and --file are needed."), 2);
    const QString format = parser.isSet(QStringLiteral("format")) ? parser.value(QStringLiteral("format")).toLower()
                                                                  : QFileInfo(o.file).suffix().toLower();
    if (format == u"ofx" || format == u"qfx")
        o.ofx = true;
    else if (format != u"csv" && format != u"txt")
        return fail(parser.isSet(QStringLiteral("format"))
                        ? QStringLiteral("--format must be ofx or csv.")
                        : QStringLiteral("--format is needed for %1 (ofx or csv).").arg(o.file),
                    2);
    o.mapping = parser.value(QStringLiteral("mapping"));
    if (o.ofx && !o.mapping.isEmpty())
        return fail(QStringLiteral("--mapping is for CSV files."), 2);
    o.dryRun = parser.isSet(QStringLiteral("dry-run"));
    o.matchesOnly = parser.isSet(QStringLiteral("matches-only"));
    if (parser.isSet(QStringLiteral("program-folder"))) {
        o.folder = QDir(parser.value(QStringLiteral("program-folder"))).absolutePath() + u'/';
    } else {
        // The books the program itself would open.
        QString error;
        if (!PrepareBooksFolder(error))
            return fail(error, 2);
        o.folder = BooksFolder();
    }
    o.database = parser.isSet(QStringLiteral("demo")) ? DemoDatabaseFileName : RealDatabaseFileName;
    if (!QFileInfo::exists(o.folder + o.database))
        return fail(QStringLiteral("There is no book at %1.").arg(o.folder + o.database), 2);
    o.user = parser.isSet(QStringLiteral("user")) ? parser.value(QStringLiteral("user"))
                                                  : QStringLiteral("quorbel-import");
    return 0;
}

bool readStatement(const Options &o, int accId, TStatementFile &file, QString &error)
{
    if (o.ofx)
        return ReadOfxStatement(o.file, file, error);
    std::optional<TCsvMapping> mapping;
    if (!o.mapping.isEmpty()) {
        mapping = StatementStore::ReadMapping(AppData->SQLConnection, o.mapping);
        if (!mapping) {
            error = QStringLiteral("The book has no CSV mapping named %1.").arg(o.mapping);
            return false;
        }
    } else if (const auto saved = StatementStore::ReadAccountMapping(AppData->SQLConnection, accId)) {
        mapping = saved->second;
    } else {
        error = QStringLiteral(
                    "%1 has no CSV mapping yet: import its first CSV file in the program's \"Import "
                    "Statement\" window, or name a mapping with --mapping.")
                    .arg(o.account);
        return false;
    }
    return ReadCsvStatement(o.file, *mapping, file, error);
}

} // namespace

int main(int argc, char *argv[])
{
    InstallLog({.toFile = false});
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorbel-import"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Imports a bank statement (OFX, QFX or CSV) into a bank or cash account of a Quorbel book."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("account"), QStringLiteral("The bank or cash account, by name."), QStringLiteral("name")},
        {QStringLiteral("file"), QStringLiteral("The statement file."), QStringLiteral("file")},
        {QStringLiteral("format"), QStringLiteral("ofx or csv; by the file's extension when left out."),
         QStringLiteral("format")},
        {QStringLiteral("mapping"),
         QStringLiteral("CSV: the saved mapping to read the file with (default: the account's own)."),
         QStringLiteral("name")},
        {QStringLiteral("dry-run"), QStringLiteral("Show what would be matched and booked; book nothing.")},
        {QStringLiteral("matches-only"),
         QStringLiteral("Only reconcile the lines that match entries already in the books; book no new entry.")},
        {QStringLiteral("user"), QStringLiteral("The name the new entries carry (default: quorbel-import)."),
         QStringLiteral("name")},
        {QStringLiteral("program-folder"),
         QStringLiteral("The folder holding the books (default: the books the program opens)."),
         QStringLiteral("folder")},
        {QStringLiteral("demo"), QStringLiteral("Use the demo book Demo/Database.FDB.")},
    });
    parser.process(app);

    Options o;
    if (const int code = readOptions(parser, o))
        return code;
    if (!QFileInfo(o.file).isFile())
        return fail(QStringLiteral("Cannot read %1: no such file.").arg(o.file));

    // The data module wants a settings file it accepts as is; the book's
    // own settings belong to the program.
    QTemporaryDir settingsFolder;
    if (!settingsFolder.isValid())
        return fail(QStringLiteral("No temporary folder for the settings."));
    SettingsFilePath = settingsFolder.filePath(QStringLiteral("Settings.ini"));
    if (!TSettingsFile(SettingsFilePath)
             .writeInteger(SettingsSentinelSection, SettingsSentinelKey, SettingsSentinelValue))
        return fail(QStringLiteral("Cannot write a temporary settings file."));
    SetBooksFolder(o.folder);
    DatabaseFileName = o.database;
    IsDemoDatabase = o.database == DemoDatabaseFileName;
    LoggedUserName = o.user;

    TAppData data;
    if (StartupFailed)
        return fail(QStringLiteral("The book could not be opened."));
    AppData = &data;
    TAccounting engine;
    if (StartupFailed)
        return fail(QStringLiteral("The book could not be prepared."));
    Accounting = &engine;

    try {
        Query q(data.SQLConnection);
        q.setSql(QStringLiteral("select ACC_ID, ACC_TYPE from ACCOUNTS where trim(ACC_NAME) = :Name"));
        q.bind(QStringLiteral("Name"), o.account);
        q.open();
        if (q.isEmpty())
            return fail(QStringLiteral("The book has no account named %1.").arg(o.account), 2);
        const int accId = q.value(QStringLiteral("ACC_ID")).toInt();
        const int accType = q.value(QStringLiteral("ACC_TYPE")).toInt();
        if (accType != AccountType::Bank && accType != AccountType::Cash)
            return fail(QStringLiteral("%1 is not a bank or cash account.").arg(o.account), 2);

        TStatementFile file;
        QString error;
        if (!readStatement(o, accId, file, error))
            return fail(error);
        AssignFingerprints(accId, file.Lines);
        const QList<TLineProposal> proposals = TStatementMatcher(data.SQLConnection).propose(accId, file.Lines);

        auto chosen = [&](qsizetype i) {
            const TLineProposal &p = proposals.at(i);
            return o.matchesOnly ? p.status == TLineProposal::Matched && p.ready() : p.confident();
        };
        int chosenCount = 0;
        for (qsizetype i = 0; i < file.Lines.size(); ++i) {
            const TStatementLine &line = file.Lines.at(i);
            const TLineProposal &p = proposals.at(i);
            QString what = p.describe();
            if (chosen(i)) {
                ++chosenCount;
                what += o.dryRun ? QStringLiteral(" [would book]") : QStringLiteral(" [booked]");
            } else if (p.ready() || p.status == TLineProposal::Ambiguous || p.status == TLineProposal::Unknown) {
                what += QStringLiteral(" [left for the window]");
            }
            out() << line.Date.toString(Qt::ISODate) << "  " << money(line.Amount).rightJustified(12) << "  "
                  << line.text() << "  ->  " << what << Qt::endl;
        }

        if (!o.dryRun && chosenCount > 0) {
            const TStatementBooking booking = StatementBookingOf(accId, file, o.file, file.Lines, proposals, chosen);
            TStatementBooked done;
            if (!engine.BookStatement(booking, &done)) {
                QString reason = engine.LastAccountingError.ErrorMessage;
                if (!engine.LastAccountingError.DatabaseMessage.isEmpty())
                    reason += u' ' + engine.LastAccountingError.DatabaseMessage;
                return fail(QStringLiteral("Nothing was booked: ") + reason);
            }
            out() << done.Matched << " matched, " << done.Booked << " booked, " << done.Skipped << " skipped"
                  << Qt::endl;
        } else {
            out() << (o.dryRun ? QStringLiteral("Dry run: ") : QString()) << chosenCount
                  << " lines to book; nothing was booked." << Qt::endl;
        }

        const TReconciliation r = StatementStore::ReadReconciliation(data.SQLConnection, accId);
        out() << "Reconciled balance " << money(r.ReconciledBalance);
        if (r.BankBalance)
            out() << ", bank's closing balance " << money(*r.BankBalance) << " on "
                  << r.StatementDate.toString(Qt::ISODate) << ", difference " << money(*r.difference());
        out() << Qt::endl;
    } catch (const DbError &e) {
        return fail(e.text());
    }
    return 0;
}
