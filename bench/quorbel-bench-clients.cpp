// Several desks posting to the same few accounts of a served book at once.
//
// Usage: quorbel-bench-clients --folder DIR --clients N --seconds S [--mix]
//   starts N copies of itself as desks, each posting for S seconds through
//   the engine, then checks the book through a connection of its own and
//   prints one row: entries per second, conflicts retried, entries that
//   failed, and entries lost or booked twice (both must be 0). With --mix
//   every fifth operation of a desk changes the amount of, or undoes, the
//   newest entry another desk posted (its own with one desk).
// A desk: quorbel-bench-clients --folder DIR --worker --tag T (--seconds S | --entries N) [--mix]
//   prints "posted=P failed=F retried=R cash=C petty=D changed=X undone=U".
// A desk racing another on the same rows (the tests):
//   quorbel-bench-clients --folder DIR --worker --race OP --ids I,J,.. --rounds N [--start-at MS]
//   runs OP on each id in turn, 0 to 80 ms apart, N rounds, from MS
//   (milliseconds since the epoch) on, and prints "done=D refused=R failed=F retried=X". OP is one of
//   amount, undo, date, category (entries), raise, pay (debtors), realize
//   (cheques); or add-account, add-category, add-type, add-debtor,
//   add-cheque, add-user, which add the name "Race N" for each id N, one
//   every 120 ms from MS on, so two desks add each name within a moment.
// DIR is a program folder whose Deployment.ini (or the environment) names
// the server.

#include "Accounting.h"
#include "AppData.h"
#include "BookInvariants.h"
#include "DateTime.h"
#include "Globals.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QTextStream>

#include <algorithm>
#include <memory>

namespace {

const QString kSales = QStringLiteral("Bench Sales");
const QString kSupplies = QStringLiteral("Bench Supplies");
constexpr int kIncome = 0;
constexpr int kExpenses = 1;

// One engine session in this process: open points the program-wide folder, file names and user at
// the book, then makes the data object and the engine and publishes each through its global
// pointer, reading StartupFailed after each so a data start that failed never gets an engine.
struct Desk
{
    std::unique_ptr<TAppData> data;
    std::unique_ptr<TAccounting> engine;

    bool open(const QString &folder)
    {
        SetBooksFolder(folder);
        DatabaseFileName = RealDatabaseFileName;
        SettingsFilePath = BooksFolder() + QStringLiteral("Settings.ini");
        LoggedUserName = QStringLiteral("Administrator");
        data = std::make_unique<TAppData>();
        AppData = data.get();
        if (StartupFailed)
            return false;
        engine = std::make_unique<TAccounting>();
        Accounting = engine.get();
        return !StartupFailed;
    }

    // Clears each global pointer before its object goes, engine before data, the reverse of open,
    // so no global is left pointing at a destroyed object.
    ~Desk()
    {
        Accounting = nullptr;
        engine.reset();
        AppData = nullptr;
        data.reset();
    }

    // The id of the account with exactly this name, or -1 when the book has none; run uses -1 to
    // know an account must be added.
    int account(const QString &name)
    {
        auto q = data->CreateQuery();
        q->setSql(QStringLiteral("select ACC_ID from ACCOUNTS where ACC_NAME = :Name"));
        q->bind(QStringLiteral("Name"), name);
        q->open();
        return q->isEmpty() ? -1 : q->value(QStringLiteral("ACC_ID")).toInt();
    }

    double balance(int accId)
    {
        auto q = data->CreateQuery();
        q->setSql(QStringLiteral("select ACC_BALANCE from ACCOUNTS where ACC_ID = :ID"));
        q->bind(QStringLiteral("ID"), accId);
        q->open();
        return q->value(QStringLiteral("ACC_BALANCE")).toDouble();
    }

    // The id of the top-level category whose text is Uncategorized; the postings here and the
    // debtor and category races all use it.
    int uncategorized()
    {
        auto q = data->CreateQuery();
        q->setSql(
            QStringLiteral("select CATEGORY_ID from CATEGORIES where PARENT_CATEGORY is null and "
                           "CATEGORY_TEXT = 'Uncategorized'"));
        q->open();
        return q->value(QStringLiteral("CATEGORY_ID")).toInt();
    }
};

// Income, expense and transfer in turn, all on "Cash Book": every entry
// moves the same balance row the other desks move.
int worker(const QString &folder, const QString &tag, int entries, int seconds, bool mix)
{
    QTextStream out(stdout);
    Desk desk;
    if (!desk.open(folder))
        return 1;
    // Both accounts are added by run before it starts the desks; a desk started by hand on a book
    // without them stops here with 1.
    const int sales = desk.account(kSales);
    const int supplies = desk.account(kSupplies);
    const int category = desk.uncategorized();
    if (sales < 0 || supplies < 0) {
        QTextStream(stderr) << "quorbel-bench-clients: the book has no " << kSales << " or " << kSupplies << Qt::endl;
        return 1;
    }
    const TDateTime today = Today();
    int posted = 0;
    int failed = 0;
    double cash = 0;
    double petty = 0;
    int changed = 0;
    int undone = 0;
    // The run's entries are "<run>d<desk>-<n>"; a lone desk corrects its own.
    const QString run = tag.left(tag.lastIndexOf(u'd') + 1);
    const bool alone = tag.contains(QStringLiteral("c1d"));
    // One query object serves every correction, its statement set again each time because the two
    // forms bind different markers.
    auto corrections = desk.data->CreateQuery();
    QElapsedTimer clock;
    clock.start();
    // With --entries the loop counts entries, else it runs for the seconds given; seconds * 1000LL
    // keeps the product in 64 bits.
    for (int i = 0; entries > 0 ? i < entries : clock.elapsed() < seconds * 1000LL; ++i) {
        // Amounts cycle 1 to 10: i = 13 posts 4.
        const double amount = 1 + i % 10;
        const QString invoice = QStringLiteral("%1-%2").arg(tag).arg(i, 6, 10, QLatin1Char('0'));
        bool ok = false;
        // With --mix, i = 4, 9, 14, 19 and so on are corrections in place of a posting: i % 10 ==
        // 4 (4, 14, ...) changes the amount, the rest (9, 19, ...) undo. The target is the run's
        // newest entry, or with several desks the newest whose invoice is not this desk's.
        if (mix && i % 5 == 4) {
            corrections->setSql(alone ? QStringLiteral("select first 1 JOURNAL_ID from JOURNAL where INVOICE_NO "
                                                       "starting with :Run order by JOURNAL_ID desc")
                                      : QStringLiteral("select first 1 JOURNAL_ID from JOURNAL where INVOICE_NO "
                                                       "starting with :Run and not INVOICE_NO starting with :Tag "
                                                       "order by JOURNAL_ID desc"));
            corrections->bind(QStringLiteral("Run"), run);
            if (!alone)
                corrections->bind(QStringLiteral("Tag"), tag + u'-');
            corrections->open();
            // Early in a run there may be nothing to correct yet; the turn is then skipped and
            // counted nowhere.
            if (corrections->isEmpty())
                continue;
            const int entry = corrections->value(QStringLiteral("JOURNAL_ID")).toInt();
            // A change the other desk's undo beat is refused, as at a desk: not a failure.
            if (i % 10 == 4) {
                if (desk.engine->ChangeAmount(entry, amount))
                    ++changed;
                else if (desk.engine->LastAccountingError.ErrorTitle == u"Books Busy")
                    ++failed;
            } else {
                if (desk.engine->UndoTransaction(entry))
                    ++undone;
                else if (desk.engine->LastAccountingError.ErrorTitle == u"Books Busy")
                    ++failed;
            }
            // A correction never counts as posted, so posted stays the number of entries this desk
            // added.
            continue;
        }
        // Postings go income, expense, transfer by i % 3, each on the Cash Book; cash and petty
        // sum only what the engine accepted, for run to set against the stored balances.
        switch (i % 3) {
        case 0:
            ok = desk.engine->PostIncome(CashBookAccID, sales, category, 0, 0, amount, today, invoice, false);
            if (ok)
                cash += amount;
            break;
        case 1:
            ok = desk.engine->PostExpense(CashBookAccID, supplies, category, 1, 0, amount, today, invoice, false);
            if (ok)
                cash -= amount;
            break;
        default:
            ok = desk.engine->PostInternalTransfer(CashBookAccID, PettyCashAccID, category, 2, amount, today, invoice);
            if (ok) {
                cash -= amount;
                petty += amount;
            }
            break;
        }
        // A posting the engine turns down, for any reason, counts as failed.
        ok ? ++posted : ++failed;
    }
    // One line of name=value pairs, read back by parseDesk; RetriedConflicts is read from the
    // engine after the loop.
    out << "posted=" << posted << " failed=" << failed << " retried=" << desk.engine->RetriedConflicts
        << " cash=" << cash << " petty=" << petty << " changed=" << changed << " undone=" << undone << Qt::endl;
    return 0;
}

// Each operation as a window calls it: the row as the window read it
// beforehand, then the engine.
int race(const QString &folder, const QString &op, const QList<int> &ids, int rounds, qint64 startAt)
{
    Desk desk;
    if (!desk.open(folder))
        return 1;
    TAccounting &engine = *desk.engine;
    auto q = desk.data->CreateQuery();
    const int category = desk.uncategorized();
    const TDateTime today = Today();
    LoggedUserType = 0;
    // The first category type and the first debtor or creditor by id are the fixed partners of the
    // add-category and add-cheque races.
    q->setSql(QStringLiteral("select min(CATEGORY_TYPE_ID) as T from CATEGORY_TYPES"));
    q->open();
    const int categoryType = q->value(QStringLiteral("T")).toInt();
    q->setSql(QStringLiteral("select min(DEB_CRE_ID) as D from DEBTORS_AND_CREDITORS"));
    q->open();
    const int debtor = q->value(QStringLiteral("D")).toInt();
    const bool adds = op.startsWith(QStringLiteral("add-"));
    int turn = 0;
    // Each desk its own amounts, so the two desks' changes differ.
    const int seed = static_cast<int>(QCoreApplication::applicationPid() % 97);
    int done = 0;
    int refused = 0;
    int failed = 0;
    // Both desks of a race get the same --start-at, so sleeping until then lines up their first
    // operations; a start already past is not waited for.
    const qint64 wait = startAt - QDateTime::currentMSecsSinceEpoch();
    if (wait > 0)
        QThread::msleep(static_cast<unsigned long>(wait));
    for (int round = 0; round < rounds; ++round) {
        for (int id : ids) {
            // With seed 10, id 3 and round 1, amount is 1 + (10 + 7 + 3) % 50 = 21; amounts stay
            // within 1 to 50.
            const double amount = 1 + (seed + round * 7 + id) % 50;
            const QString name = QStringLiteral("Race %1").arg(id);
            if (adds) {
                // Adds keep a fixed schedule, turn n at startAt + 120n ms: the fourth add (turn 3)
                // waits until 360 ms past the start on both desks, so each name is tried by both
                // at nearly the same moment.
                const qint64 until = startAt + 120LL * turn++ - QDateTime::currentMSecsSinceEpoch();
                if (until > 0)
                    QThread::msleep(static_cast<unsigned long>(until));
            }
            bool ok = false;
            if (op == u"add-account") {
                ok = engine.AddAccount(name, 0, 0, 0, 0);
            } else if (op == u"add-category") {
                ok = engine.AddCategory(name, -1, categoryType);
            } else if (op == u"add-type") {
                ok = engine.AddNewCategoryType(name, QString());
            } else if (op == u"add-debtor") {
                ok = engine.Add_Debtor_or_Creditor(name, today, today + 30, today + 20, 10, category, CashBookAccID,
                                                   true);
            } else if (op == u"add-cheque") {
                ok = engine.Add_Pending_Cheque(today, today, 10, name, QString(), debtor);
            } else if (op == u"add-user") {
                ok = engine.AddUser(name, QStringLiteral("Race-Secret-1"), 1);
            } else if (op == u"amount") {
                ok = engine.ChangeAmount(id, amount);
            } else if (op == u"undo") {
                ok = engine.UndoTransaction(id);
            } else if (op == u"date") {
                ok = engine.ChangeDate(id, today - (seed + round) % 5);
            } else if (op == u"category") {
                ok = engine.ChangeCategory(id, category);
            } else if (op == u"raise" || op == u"pay") {
                // The row is read as a window would show it, then handed back: raise passes the
                // read balance plus amount, so a row another desk changed in between goes back
                // with a stale balance. The read happens for pay too, though only raise uses it.
                q->setSql(QStringLiteral("select NAME, START_DATE, END_DATE, REM_DATE, BALANCE, CATEGORY_ID, ACC_ID, "
                                         "IS_DEBTOR from DEBTORS_AND_CREDITORS where DEB_CRE_ID = :ID"));
                q->bind(QStringLiteral("ID"), id);
                q->open();
                const auto day = [&](const char *column) {
                    return DateTimeFromQDate(q->value(QLatin1String(column)).toDate());
                };
                ok = op == u"pay"
                    ? engine.Cre_Deb_Transaction(id, CashBookAccID, today, 1, QString())
                    : engine.Update_Debtor_or_Creditor(
                          q->text(QStringLiteral("NAME")), day("START_DATE"), day("END_DATE"), day("REM_DATE"),
                          q->value(QStringLiteral("BALANCE")).toDouble() + amount,
                          q->value(QStringLiteral("CATEGORY_ID")).toInt(), q->value(QStringLiteral("ACC_ID")).toInt(),
                          q->value(QStringLiteral("IS_DEBTOR")).toInt() == 1);
            } else if (op == u"realize") {
                q->setSql(QStringLiteral("select CHEQUE_ID, DEB_CRE_ID, DEPOSIT_DATE, RECEIVED_DATE, AMOUNT, REMARKS "
                                         "from CHEQUES where CHEQUE_ID_INT = :ID"));
                q->bind(QStringLiteral("ID"), id);
                q->open();
                // The cheque is found by CHEQUE_ID_INT, and its CHEQUE_ID text goes in both number
                // places, with the other values as read and today as the third date.
                const QString number = q->text(QStringLiteral("CHEQUE_ID"));
                ok = engine.Update_Cheque(DateTimeFromQDate(q->value(QStringLiteral("DEPOSIT_DATE")).toDate()),
                                          DateTimeFromQDate(q->value(QStringLiteral("RECEIVED_DATE")).toDate()), today,
                                          q->value(QStringLiteral("AMOUNT")).toDouble(), number, number,
                                          q->text(QStringLiteral("REMARKS")),
                                          q->value(QStringLiteral("DEB_CRE_ID")).toInt(), 2, CashBookAccID);
            } else {
                // The same op is tried for every id, so an unknown one is caught at the first id
                // of the first round, before anything has changed.
                QTextStream(stderr) << "quorbel-bench-clients: no such race: " << op << Qt::endl;
                return 2;
            }
            // The next click comes 0 to 80 ms later, as at an office's desks.
            if (!adds)
                QThread::msleep(QRandomGenerator::global()->bounded(81));
            // A false return counts as failed when the engine reports the books busy or carries a
            // database message, and as refused when the engine turned the operation down without
            // either.
            if (ok)
                ++done;
            else if (engine.LastAccountingError.ErrorTitle == u"Books Busy"
                     || !engine.LastAccountingError.DatabaseMessage.isEmpty())
                ++failed;
            else
                ++refused;
        }
    }
    QTextStream(stdout) << "done=" << done << " refused=" << refused << " failed=" << failed
                        << " retried=" << engine.RetriedConflicts << Qt::endl;
    return 0;
}

// Reads a desk's line back into a map: "posted=12 failed=0" gives posted 12 and failed 0. Pieces
// without = or with nothing before it are dropped, and a key a desk did not print reads as 0
// through value().
QHash<QString, double> parseDesk(const QString &line)
{
    QHash<QString, double> values;
    for (const QString &pair : line.trimmed().split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(u'=');
        if (equals > 0)
            values.insert(pair.left(equals), pair.mid(equals + 1).toDouble());
    }
    return values;
}

int run(const QString &folder, int clients, int seconds, bool mix)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    Desk desk;
    if (!desk.open(folder))
        return 1;
    // The accounts the desks need are added here if missing, one as income and one as expense,
    // before any desk starts, so no two desks add them at once.
    if (desk.account(kSales) < 0)
        desk.engine->AddAccount(kSales, kIncome, 0, 0, 0);
    if (desk.account(kSupplies) < 0)
        desk.engine->AddAccount(kSupplies, kExpenses, 0, 0, 0);
    // Balances before the run, so only what this run's desks moved is set against their sums.
    const double cashBefore = desk.balance(CashBookAccID);
    const double pettyBefore = desk.balance(PettyCashAccID);
    // Every invoice of this run starts with r and the seconds since the epoch; the counts below
    // take only entries whose invoice starts with this mark.
    const QString run = QStringLiteral("r%1").arg(QDateTime::currentSecsSinceEpoch());

    QList<QProcess *> desks;
    for (int i = 0; i < clients; ++i) {
        auto *p = new QProcess;
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Each desk gets a tag such as r123c3d2: the run, c with the number of desks, then d with
        // its own index, which worker splits again.
        QStringList arguments{QStringLiteral("--worker"), QStringLiteral("--folder"), folder, QStringLiteral("--tag"),
                              QStringLiteral("%1c%2d%3").arg(run).arg(clients).arg(i), QStringLiteral("--seconds"),
                              QString::number(seconds)};
        if (mix)
            arguments << QStringLiteral("--mix");
        // The desks are this same executable started with --worker, all at once; their stderr is
        // forwarded, their stdout kept for the result line.
        p->start(QCoreApplication::applicationFilePath(), arguments);
        desks << p;
    }
    double posted = 0, failed = 0, retried = 0, cash = 0, petty = 0, changed = 0, undone = 0;
    bool ok = true;
    for (QProcess *p : std::as_const(desks)) {
        // Each desk gets its seconds plus a minute to finish; ok comes last so a failed desk does
        // not cut short the wait on the ones after it.
        ok = p->waitForFinished(seconds * 1000 + 60000) && p->exitCode() == 0 && ok;
        const auto values = parseDesk(QString::fromUtf8(p->readAllStandardOutput()));
        posted += values.value(QStringLiteral("posted"));
        failed += values.value(QStringLiteral("failed"));
        retried += values.value(QStringLiteral("retried"));
        cash += values.value(QStringLiteral("cash"));
        petty += values.value(QStringLiteral("petty"));
        changed += values.value(QStringLiteral("changed"));
        undone += values.value(QStringLiteral("undone"));
    }
    qDeleteAll(desks);
    if (!ok) {
        err << "quorbel-bench-clients: a desk failed" << Qt::endl;
        return 1;
    }

    // The book as stored, through this process's own connection.
    auto q = desk.data->CreateQuery();
    q->setSql(
        QStringLiteral("select count(*) as ENTRIES, count(distinct INVOICE_NO) as INVOICES from JOURNAL "
                       "where INVOICE_NO starting with :Run"));
    q->bind(QStringLiteral("Run"), run);
    q->open();
    const double stored = q->value(QStringLiteral("ENTRIES")).toDouble();
    const double distinct = q->value(QStringLiteral("INVOICES")).toDouble();
    // An undone entry is gone on purpose; with corrections the balances are
    // checked against the postings as stored (the invariants) instead of
    // the desks' sums.
    const double kept = posted - undone;
    // With 100 posted and 10 undone, 90 should be kept: 88 distinct invoices means 2 lost; 91
    // stored rows over 90 distinct means 1 booked twice, and distinct invoices beyond kept, stored
    // entries a desk counted as failed, count as doubled too.
    const double lost = std::max(0.0, kept - distinct);
    const double doubled = stored - distinct + std::max(0.0, distinct - kept);
    const bool balances = mix
        || (qAbs(desk.balance(CashBookAccID) - cashBefore - cash) < 1e-6
            && qAbs(desk.balance(PettyCashAccID) - pettyBefore - petty) < 1e-6);
    // The rules are checked on this process's connection in every case, mixed or not.
    const QStringList problems = BookInvariants::Check(desk.data->SQLConnection);
    // One Markdown table row: desks, seconds, posted, entries per second, with --mix the changes
    // and undos, then retried, failed, lost, doubled and whether balances and rules held.
    out << "| " << clients << " | " << seconds << " | " << posted << " | " << QString::number(posted / seconds, 'f', 1);
    if (mix)
        out << " | " << changed << " | " << undone;
    out << " | " << retried << " | " << failed << " | " << lost << " | " << doubled << " | "
        << (balances && problems.isEmpty() ? "exact" : "WRONG") << " |" << Qt::endl;
    for (const QString &problem : problems)
        err << problem << Qt::endl;
    // Exit 0 only when nothing was lost or doubled, the balances matched and the rules held.
    return lost == 0 && doubled == 0 && balances && problems.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // The application is a QGuiApplication; with no QT_QPA_PLATFORM set it uses the offscreen
    // platform, so no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorbel-bench-clients"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Desks posting to one served book at once."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("folder"), QStringLiteral("Program folder naming the served book."), QStringLiteral("dir")},
        {QStringLiteral("clients"), QStringLiteral("Desks to start."), QStringLiteral("n")},
        {QStringLiteral("seconds"), QStringLiteral("How long each desk posts."), QStringLiteral("s")},
        {QStringLiteral("entries"), QStringLiteral("A desk: how many entries it posts."), QStringLiteral("n")},
        {QStringLiteral("worker"), QStringLiteral("Run as one desk.")},
        {QStringLiteral("mix"), QStringLiteral("Every fifth operation corrects another desk's entry.")},
        {QStringLiteral("tag"), QStringLiteral("A desk: the start of its invoice numbers."), QStringLiteral("text")},
        {QStringLiteral("race"), QStringLiteral("A desk: the operation it races with."), QStringLiteral("op")},
        {QStringLiteral("ids"), QStringLiteral("A racing desk: the rows, by id."), QStringLiteral("i,j,...")},
        {QStringLiteral("rounds"), QStringLiteral("A racing desk: rounds over the rows."), QStringLiteral("n")},
        {QStringLiteral("start-at"), QStringLiteral("A racing desk: when to start, in ms since the epoch."),
         QStringLiteral("ms")},
    });
    parser.process(app);
    const QString folder = parser.value(QStringLiteral("folder"));
    const int seconds = parser.value(QStringLiteral("seconds")).toInt();
    if (folder.isEmpty()) {
        QTextStream(stderr) << "quorbel-bench-clients: --folder is needed." << Qt::endl;
        return 2;
    }
    // The mode follows the flags: --worker with --race races, --worker alone posts, and neither
    // runs the whole measure, which wants positive --clients and --seconds.
    if (parser.isSet(QStringLiteral("worker")) && parser.isSet(QStringLiteral("race"))) {
        QList<int> ids;
        for (const QString &id : parser.value(QStringLiteral("ids")).split(u',', Qt::SkipEmptyParts))
            ids << id.toInt();
        return race(folder, parser.value(QStringLiteral("race")), ids, parser.value(QStringLiteral("rounds")).toInt(),
                    parser.value(QStringLiteral("start-at")).toLongLong());
    }
    if (parser.isSet(QStringLiteral("worker")))
        return worker(folder, parser.value(QStringLiteral("tag")), parser.value(QStringLiteral("entries")).toInt(),
                      seconds, parser.isSet(QStringLiteral("mix")));
    const int clients = parser.value(QStringLiteral("clients")).toInt();
    if (clients <= 0 || seconds <= 0) {
        QTextStream(stderr) << "quorbel-bench-clients: --clients and --seconds want positive numbers." << Qt::endl;
        return 2;
    }
    return run(folder, clients, seconds, parser.isSet(QStringLiteral("mix")));
}
