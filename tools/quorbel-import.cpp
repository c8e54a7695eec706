// Imports a bank statement into a bank or cash account without the window,
// for scripts: books the lines the rules are sure of (matched entries, known
// payees, debtors and creditors named in the text), leaves the rest for the
// program's window, and then prints each line with what became of it.
//
// Usage: quorbel-import --account NAME --file F [--format ofx|csv] [--mapping NAME] [--dry-run]

#include "Accounting.h"
#include "AppData.h"
#include "BalanceRule.h"
#include "BooksFolder.h"
#include "Db.h"
#include "Globals.h"
#include "Log.h"
#include "Passwords.h"
#include "ServerConfig.h"
#include "SettingsFile.h"
#include "StatementMatcher.h"
#include "StatementReading.h"
#include "StatementStore.h"
#include "TerminationSignals.h"
#include "ToolBook.h"

#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QSet>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {

const QString kTool = QStringLiteral("quorbel-import");

// One stream for every report line, so the lines reach stdout in order; each line ends with
// Qt::endl, which flushes it before the next step.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Writes to stderr through Printable, because the text can carry a file name, a user's name or the
// engine's message. It returns the code so callers can write `return fail(...)`: 2 for wrong
// options, 1 otherwise.
int fail(const QString &text, int code = 1)
{
    QTextStream(stderr) << "quorbel-import: " << ToolBook::Printable(text) << Qt::endl;
    return code;
}

// Fixed two decimals without the locale's separators, e.g. -12.5 becomes "-12.50".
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
    QString user; // empty: the system's login runs the tool
};

// Returns 0 when the options hold, else the exit code after saying why.
int readOptions(const QCommandLineParser &parser, Options &o)
{
    // Trimmed because the account is looked up by trim(ACC_NAME), so " Bank " and "Bank" find the
    // same account.
    o.account = parser.value(QStringLiteral("account")).trimmed();
    o.file = parser.value(QStringLiteral("file"));
    if (o.account.isEmpty() || o.file.isEmpty())
        return fail(QStringLiteral("--account and --file are needed."), 2);
    // Without --format the file's extension decides, e.g. "march.QFX" gives "qfx" and is read as
    // OFX, and ".txt" is read as CSV. Any other extension without --format ends with code 2.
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
    // OFX files carry their own layout, so a mapping is refused for them rather than ignored.
    if (o.ofx && !o.mapping.isEmpty())
        return fail(QStringLiteral("--mapping is for CSV files."), 2);
    o.dryRun = parser.isSet(QStringLiteral("dry-run"));
    o.matchesOnly = parser.isSet(QStringLiteral("matches-only"));
    if (parser.isSet(QStringLiteral("program-folder"))) {
        // The trailing '/' matters because the folder is later joined to the book's file name with
        // a plain +.
        o.folder = QDir(parser.value(QStringLiteral("program-folder"))).absolutePath() + u'/';
    } else {
        // The books the program itself would open.
        QString error;
        if (!PrepareBooksFolder(error))
            return fail(error, 2);
        o.folder = BooksFolder();
    }
    // The demo book is always a file, so only the real book can be served.
    o.database = parser.isSet(QStringLiteral("demo")) ? DemoDatabaseFileName : RealDatabaseFileName;
    // A served book is not looked for on disk; the server says whether it exists when the
    // connection opens.
    const bool served = o.database == RealDatabaseFileName && ReadServerSettings(o.folder).served();
    if (!served && !QFileInfo::exists(o.folder + o.database))
        return fail(QStringLiteral("There is no book at %1.").arg(o.folder + o.database), 2);
    // Without --user, o.user stays empty and main names the run through RunBy. A --user of only
    // spaces is refused rather than treated as absent.
    if (parser.isSet(QStringLiteral("user"))) {
        o.user = parser.value(QStringLiteral("user")).trimmed();
        if (o.user.isEmpty())
            return fail(QStringLiteral("--user needs a user's name."), 2);
    }
    return 0;
}

// The user named by --user, when the password on standard input is theirs.
int signIn(DbConnection &db, const QString &name, QString &userName)
{
    // Only the first line of stdin is read, so a script can pipe the password in without a prompt.
    const QString password = QTextStream(stdin).readLine();
    Query q(db);
    q.setSql(QStringLiteral("select USERNAME, USERPASS from MULTIUSER where trim(USERNAME) = :Name"));
    q.bind(QStringLiteral("Name"), name);
    q.open();
    // A missing user and a wrong password give the same message, so the output does not tell which
    // of the two it was.
    if (q.isEmpty() || !PasswordMatches(password, q.text(QStringLiteral("USERPASS"))))
        return fail(QStringLiteral("--user %1: no such user, or the password on standard input is not theirs.")
                        .arg(name),
                    2);
    // The name is taken as the book stores it, not as typed, so the trail shows the user's own
    // spelling.
    userName = q.text(QStringLiteral("USERNAME"));
    return 0;
}

// The mapping a CSV file is read with; false with the reason in `error`.
bool csvMapping(const Options &o, int accId, TCsvMapping &mapping, QString &error)
{
    // A mapping named with --mapping wins over the account's own, which is used only when
    // --mapping is left out.
    if (!o.mapping.isEmpty()) {
        const auto named = StatementStore::ReadMapping(AppData->SQLConnection, o.mapping);
        if (!named) {
            error = QStringLiteral("The book has no CSV mapping named %1.").arg(o.mapping);
            return false;
        }
        mapping = *named;
        return true;
    }
    if (const auto saved = StatementStore::ReadAccountMapping(AppData->SQLConnection, accId)) {
        mapping = saved->second;
        return true;
    }
    error = QStringLiteral(
                "%1 has no CSV mapping yet: import its first CSV file in the program's \"Import "
                "Statement\" window, or name a mapping with --mapping.")
                .arg(o.account);
    return false;
}

// A request to end before anything is booked: the reading stops at its next
// step; a libofx parse, which cannot stop, ends with the process.
[[noreturn]] void endNow(TStatementReading &reading, int signal)
{
    // Cancelling only asks the reading to stop. Up to 200 ms in 10 ms steps are given for it to
    // finish before the process ends regardless.
    reading.cancel();
    for (int waited = 0; waited < 200 && !reading.finished(); waited += 10)
        QThread::msleep(10);
    fail(QStringLiteral("Stopped by a request to end; nothing was booked."));
    // Nothing was written: the book is left as a killed process leaves it
    // (detaching the engine after a signal can wait on it for long).
    std::fflush(nullptr);
    // _Exit runs no destructors and flushes no streams, hence the fflush first. The exit code
    // follows the shell's custom, e.g. a signal 15 gives 143.
    std::_Exit(128 + signal);
}

} // namespace

int main(int argc, char *argv[])
{
    // Without a log file, the log goes to the console with the tool's own messages.
    InstallLog({.toFile = false});
    // The offscreen platform lets the tool run with no display, unless the caller already chose a
    // platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(kTool);
    // Created before any work, so a request to end that comes while the file is read or proposed
    // is caught.
    TerminationSignals termination;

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
        {QStringLiteral("user"),
         QStringLiteral("Book as this user of the book, whose password is read from standard input (default: "
                        "\"quorbel-import by\" and your login)."),
         QStringLiteral("name")},
        {QStringLiteral("program-folder"),
         QStringLiteral("The folder holding the books (default: the books the program opens)."),
         QStringLiteral("folder")},
        {QStringLiteral("demo"), QStringLiteral("Use the demo book Demo/Database.FDB.")},
    });
    // process() itself ends the tool on --help or on an unknown option.
    parser.process(app);

    Options o;
    if (const int code = readOptions(parser, o))
        return code;
    if (!QFileInfo(o.file).isFile())
        return fail(QStringLiteral("Cannot read %1: no such file.").arg(o.file));

    // The data module wants a settings file it accepts as is; the book's
    // own settings belong to the program.
    QTemporaryDir settingsFolder;
    // The temporary folder and its settings file are removed when main returns.
    if (!settingsFolder.isValid())
        return fail(QStringLiteral("No temporary folder for the settings."));
    SettingsFilePath = settingsFolder.filePath(QStringLiteral("Settings.ini"));
    if (!TSettingsFile(SettingsFilePath)
             .writeInteger(SettingsSentinelSection, SettingsSentinelKey, SettingsSentinelValue))
        return fail(QStringLiteral("Cannot write a temporary settings file."));
    // These globals are set before the data module below is constructed.
    SetBooksFolder(o.folder);
    DatabaseFileName = o.database;
    IsDemoDatabase = o.database == DemoDatabaseFileName;

    // The data module says only that the book did not open; a first
    // connection says why, plainly when the program holds the book.
    {
        // The probe lives only inside this block, so its connection is gone before the data module
        // opens its own.
        DbConnection probe;
        probe.beforeConnect = [&o](DbConnection &c) {
            SetBookConnection(c, o.folder, o.database, o.database == DemoDatabaseFileName);
        };
        try {
            probe.open();
        } catch (const DbError &e) {
            return fail(ToolBook::OpenFailureText(e));
        }
    }
    TAppData data;
    // Constructing the data module reports failure through StartupFailed, not by throwing, so it
    // is checked right after.
    if (StartupFailed)
        return fail(QStringLiteral("The book could not be opened."));
    // AppData points to the stack object, which lives until main returns; the engine and
    // csvMapping use it.
    AppData = &data;

    try {
        // LoggedUserName is set before the engine is built, so every change it books carries this
        // name.
        if (o.user.isEmpty())
            LoggedUserName = ToolBook::RunBy(kTool);
        else if (const int code = signIn(data.SQLConnection, o.user, LoggedUserName))
            return code;
    } catch (const DbError &e) {
        return fail(e.text());
    }
    TAccounting engine;
    if (StartupFailed)
        return fail(QStringLiteral("The book could not be prepared."));
    Accounting = &engine;

    try {
        Query q(data.SQLConnection);
        // Duplicate names are not refused: the first row the query returns is used.
        q.setSql(QStringLiteral("select ACC_ID, ACC_TYPE from ACCOUNTS where trim(ACC_NAME) = :Name"));
        q.bind(QStringLiteral("Name"), o.account);
        q.open();
        if (q.isEmpty())
            return fail(QStringLiteral("The book has no account named %1.").arg(o.account), 2);
        const int accId = q.value(QStringLiteral("ACC_ID")).toInt();
        const int accType = q.value(QStringLiteral("ACC_TYPE")).toInt();
        if (accType != AccountType::Bank && accType != AccountType::Cash)
            return fail(QStringLiteral("%1 is not a bank or cash account.").arg(o.account), 2);

        // The mapping is left empty here; for CSV, csvMapping fills it below.
        TStatementSource source{o.file, o.ofx, {}, accId};
        QString error;
        if (!o.ofx && !csvMapping(o, accId, source.Mapping, error))
            return fail(error);

        // The file is read on a thread of its own, so a request to end is
        // heard at once.
        TStatementReading reading(source, data.SQLConnection.beforeConnect);
        // The loop quits either when the reading is done or when a request to end comes in;
        // `ended` holds the signal number, and 0 means none came.
        QEventLoop loop;
        int ended = 0;
        QObject::connect(&reading, &TStatementReading::done, &loop, &QEventLoop::quit);
        QObject::connect(&termination, &TerminationSignals::terminationRequested, &loop, [&](int signal) {
            ended = signal;
            loop.quit();
        });
        reading.start();
        // If the reading already finished before the loop runs, its done signal has passed, and
        // exec() would wait with nothing left to quit it.
        if (!reading.finished())
            loop.exec();
        if (ended)
            endNow(reading, ended);
        const TStatementRead &read = reading.result();
        if (!read.Ok)
            return fail(read.Error);
        const TStatementFile &file = read.File;
        const QList<TLineProposal> &proposals = read.Proposals;

        // With --matches-only only lines that are Matched and ready count; otherwise every line
        // the proposal is confident of counts. The same test picks the lines to book and labels
        // the report.
        auto chosen = [&](qsizetype i) {
            const TLineProposal &p = proposals.at(i);
            return o.matchesOnly ? p.status == TLineProposal::Matched && p.ready() : p.confident();
        };
        qsizetype chosenCount = 0;
        for (qsizetype i = 0; i < file.Lines.size(); ++i)
            chosenCount += chosen(i) ? 1 : 0;

        // A request that came while the lines were proposed: nothing is booked.
        QCoreApplication::processEvents();
        if (ended)
            endNow(reading, ended);
        TStatementBooked done;
        QString refused;
        // With zero chosen lines BookStatement is not called at all, and the summary says nothing
        // was booked.
        const bool booking = !o.dryRun && chosenCount > 0;
        if (booking
            && !engine.BookStatement(StatementBookingOf(accId, file, o.file, file.Lines, proposals, chosen), &done)) {
            // The engine's message and the database's message are joined, so the reason is not
            // lost when the database adds detail.
            refused = engine.LastAccountingError.ErrorMessage;
            if (!engine.LastAccountingError.DatabaseMessage.isEmpty())
                refused += u' ' + engine.LastAccountingError.DatabaseMessage;
        }

        // Each line with what became of it, once the booking has committed.
        const QSet<QString> booked(done.Done.cbegin(), done.Done.cend());
        for (qsizetype i = 0; i < file.Lines.size(); ++i) {
            const TStatementLine &line = file.Lines.at(i);
            const TLineProposal &p = proposals.at(i);
            QString what = p.describe();
            if (chosen(i)) {
                if (o.dryRun)
                    what += QStringLiteral(" [would book]");
                else if (!refused.isEmpty())
                    what += QStringLiteral(" [not booked]");
                else if (booked.contains(line.Fingerprint))
                    what += QStringLiteral(" [booked]");
                else
                    what += QStringLiteral(" [skipped: imported meanwhile, or its entry changed]");
            } else if (p.ready() || p.status == TLineProposal::Ambiguous || p.status == TLineProposal::Unknown) {
                what += QStringLiteral(" [left for the window]");
            }
            // One line per statement line: ISO date, amount right-aligned in 12 columns, e.g. "
            // -12.50", then the bank's text and the outcome, both made printable.
            out() << line.Date.toString(Qt::ISODate) << "  " << money(line.Amount).rightJustified(12) << "  "
                  << ToolBook::Printable(line.text()) << "  ->  " << ToolBook::Printable(what) << Qt::endl;
        }
        // On refusal every line has already been printed as not booked; the exit code is then 1.
        if (!refused.isEmpty())
            return fail(QStringLiteral("Nothing was booked: ") + refused);
        if (booking)
            out() << done.Matched << " matched, " << done.Booked << " booked, " << done.Skipped << " skipped"
                  << Qt::endl;
        else
            out() << (o.dryRun ? QStringLiteral("Dry run: ") : QString()) << chosenCount
                  << " lines to book; nothing was booked." << Qt::endl;

        // Read after any booking, so the balance includes what was just reconciled. The difference
        // appears only when the book holds the bank's closing balance.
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
