// Times the program on a large book made by quorbel-bench-book: start-up,
// the three views, the dashboard, the reports, deleting a category, the
// first start of a book without its day totals and posting. Every figure is
// the median of repeated runs with the fastest and slowest run, next to the
// same statements run bare through the database layer, with the process's
// peak memory while it ran.
//
// Usage: quorbel-bench --book DIR [--runs N] [--output FILE.md] [--plans] [--only PARTS]

#include "Accounting.h"
#include "AppData.h"
#include "DayTotals.h"
#include "Db.h"
#include "Deployment.h"
#include "FrameDebtorsAndCreditors.h"
#include "FrameTransSmry.h"
#include "FrameWidgets.h"
#include "FrmCategories.h"
#include "Globals.h"
#include "IoCounts.h"
#include "MainWindow.h"
#include "Messages.h"
#include "ReportLayouts.h"
#include "ReportQueries.h"
#include "SettingsFile.h"
#include "Splash.h"
#include "WindowForms.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSysInfo>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <functional>
#include <memory>

#include <malloc.h>
#include <unistd.h>

namespace {

// One stream on stdout, made on first use and shared by every progress line and the final table,
// so their output keeps its order.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// One statement as the database layer reported it: its text and the values bound by name, which is
// all replay needs to run it again.
struct Statement
{
    QString sql;
    QHash<QString, QVariant> values;
};

// The statements a piece of the program runs, as it runs them.
QVector<Statement> capture(DbConnection &db, const std::function<void()> &work)
{
    QVector<Statement> list;
    // Each statement db runs while work does is appended in order. The observer is cleared on both
    // the normal and the throwing path, because it refers to a local list that is gone once this
    // returns.
    db.statementObserver = [&list](const QString &sql, const QHash<QString, QVariant> &values) {
        list.append({sql, values});
    };
    try {
        work();
    } catch (...) {
        db.statementObserver = nullptr;
        throw;
    }
    db.statementObserver = nullptr;
    return list;
}

// Runs each captured statement again, in order, on a fresh Query, binding every value by its name
// and opening it. No results are read, so the time is the database's work without the program's
// handling around it.
void replay(DbConnection &db, const QVector<Statement> &statements)
{
    for (const Statement &s : statements) {
        Query q(db);
        q.setSql(s.sql);
        for (auto it = s.values.cbegin(); it != s.values.cend(); ++it)
            q.bind(it.key(), it.value());
        q.open();
    }
}

// Wall time of one call of work, turned from nanoseconds into fractional milliseconds: 2 500 000
// ns gives 2.5.
double milliseconds(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// Takes a copy so that sorting leaves the caller's runs in their order. An empty list gives 0,
// which figure shows as a dash. With {4, 1, 3} the sorted list is {1, 3, 4} and n = 3 gives
// values[1] = 3; with {4, 1, 3, 2} it gives (2 + 3) / 2 = 2.5.
double median(QVector<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The process's peak resident memory since the last reset, in MB: Linux
// keeps it per process and lets a process reset its own.
void resetPeakMemory()
{
    // Memory freed by the figure before gives itself back first.
    malloc_trim(0);
    // If the file cannot be opened, nothing is reset, and the next reading covers the whole life
    // of the process so far.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Reads the VmHWM line, which is in kB, and divides by 1024. "VmHWM:   204800 kB" becomes "204800
// kB" after mid and trimmed, and its first word gives 200 MB. It returns 0 when the file or the
// line is missing, and add prints that as 0.
double peakMemoryMb()
{
    // /proc files report no size, so they are read line by line.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // readLine keeps the newline on each line, so only the end of the file gives an empty line.
    for (QByteArray line = f.readLine(); !line.isEmpty(); line = f.readLine())
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The longest the event loop went without turning while it watched: how
// long a window stayed frozen. A timer ticks every 5 ms; each tick notes
// the time since the one before.
class FreezeWatch
{
public:
    // The first gap is counted from construction. Ticks need the event loop, so during blocking
    // work none fire at all. If work blocks for 800 ms and processes no events, there are no
    // ticks, and longestMs still reports about 800 through its own final tick.
    FreezeWatch()
    {
        m_timer.setInterval(5);
        // The timer is a member, so the connection, which captures this, ends when the watch is
        // destroyed.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_since.start();
        m_timer.start();
    }
    // Ticks once more so that the stretch since the last timer tick counts too.
    double longestMs()
    {
        tick();
        return m_longest;
    }

private:
    void tick()
    {
        // The gap since the previous tick, or since construction. The restart begins the next gap.
        m_longest = std::max(m_longest, static_cast<double>(m_since.nsecsElapsed()) / 1e6);
        m_since.restart();
    }
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_longest = 0;
};

// Zero or less shows as a dash: bare is 0 for rows with no replay, and median is 0 for no runs.
// Precision falls as values grow: 3.14159 gives "3.14", 123.456 gives "123.5" and 2345.6 gives
// "2346".
QString figure(double ms)
{
    if (ms <= 0)
        return QStringLiteral("–");
    return ms < 10  ? QString::number(ms, 'f', 2)
        : ms < 1000 ? QString::number(ms, 'f', 1)
                    : QString::number(ms, 'f', 0);
}

// One line of the table. bare is the median of the bare replays, or 0 when there is none. fastest
// and slowest cover the program runs, and runs is their count.
struct Row
{
    QString section;
    QString name;
    double program = 0; // median
    double bare = 0;
    int runs = 0;
    QString note;
    double fastest = 0;
    double slowest = 0;
    double peakMb = 0;
};

// Median, fastest and slowest of the runs.
Row timed(const QString &section, const QString &name, const QVector<double> &times, double bare, const QString &note,
          double peakMb)
{
    // The first six fields are filled in order. fastest and slowest stay 0 when there are no
    // times.
    Row r{section, name, median(times), bare, static_cast<int>(times.size()), note};
    if (!times.isEmpty()) {
        r.fastest = *std::min_element(times.begin(), times.end());
        r.slowest = *std::max_element(times.begin(), times.end());
    }
    r.peakMb = peakMb;
    return r;
}

// Drives the parts in the order run gives them: add stores each Row, and table writes them all out
// at the end. Between startProgram and stopProgram it owns the data module and engine that the
// globals AppData and Accounting point at.
class Harness
{
public:
    // The folder is made absolute with a trailing slash, because every path is built by appending
    // a file name to it.
    Harness(const QString &folder, int runs, bool plans, const QStringList &parts)
        : m_folder(QDir(folder).absolutePath() + u'/')
        , m_runs(runs)
        , m_plans(plans)
        , m_parts(parts)
    {
    }

    // The names --only accepts, in the order run measures them. main checks each given name
    // against this list.
    static inline const QStringList Parts{QStringLiteral("startup"), QStringLiteral("transactions"),
                                          QStringLiteral("debtors"), QStringLiteral("dashboard"),
                                          QStringLiteral("reports"), QStringLiteral("categories"),
                                          QStringLiteral("totals"),  QStringLiteral("posting")};

    void run();
    QString table() const;

private:
    QString m_folder;
    int m_runs;
    bool m_plans;
    QStringList m_parts; // empty: all
    QVector<Row> m_rows;
    // Set by each measure* function before its rows; measure and timed take it as the row's
    // section.
    QString m_section;
    // Markdown blocks appended by explain and emitted by table under "Plans".
    QStringList m_planTexts;
    // Filled by readBook from JOURNAL. Every range the views and reports are timed over is derived
    // from these two days.
    QDate m_firstDay;
    QDate m_lastDay;
    qint64 m_entries = 0;
    // A one-line description of the book, printed first and repeated at the head of the table.
    QString m_book;

    // Hold only the program that startProgram starts. The category, totals and posting parts build
    // their own data module and engine on the stack.
    std::unique_ptr<TAppData> m_data;
    std::unique_ptr<TAccounting> m_engine;

    void useFolder(const QString &folder);
    void startProgram(QVector<Statement> *seen = nullptr);
    void stopProgram();
    void readBook();
    void prepareSettings();

    // Times `program` and the bare replay of the statements it ran, in
    // turns, after one run that is not counted.
    void measure(const QString &name, int runs, const std::function<void()> &setUp,
                 const std::function<void()> &program, const QString &note = {});
    void add(const Row &row);
    void explain(const QString &name, const QVector<Statement> &statements);

    void measureStartup();
    void measureTransactionsView();
    void measureDebtorsView();
    void measureDashboard();
    void measureReports();
    void measureCategoryDeletion();
    void measureFirstStartWithoutDayTotals();
    void measurePosting();
    // A copy of the book in a folder of its own, on the disk before it is
    // timed; the program then runs on it.
    QString copyOfBook(const QString &name);
    void leaveCopy(const QString &scratch);
    // With no --only given, every part is wanted.
    bool wanted(const QString &part) const { return m_parts.isEmpty() || m_parts.contains(part); }
};

// Points the program's globals at folder: its books folder, its database file and its settings
// file. It clears the demo and failure flags and makes the folder the working directory. It is
// used for the book, for each scratch copy and again to return to the book.
void Harness::useFolder(const QString &folder)
{
    SetBooksFolder(folder);
    DatabaseFileName = RealDatabaseFileName;
    SettingsFilePath = folder + QStringLiteral("Settings.ini");
    IsDemoDatabase = false;
    StartupFailed = false;
    QDir::setCurrent(folder);
}

// As RunApplication does after the single-instance lock and the
// demo-book question, up to a shown main window with its views loaded.
void Harness::startProgram(QVector<Statement> *seen)
{
    // The data module and the engine report failure through StartupFailed rather than by throwing.
    // It is cleared first, so that a flag left by an earlier start is not taken for this one, and
    // it is checked after each constructor.
    StartupFailed = false;
    m_data = std::make_unique<TAppData>();
    AppData = m_data.get();
    if (StartupFailed)
        throw DbError(QStringLiteral("The data module could not start on %1.").arg(m_folder));
    // The observer is set only after the data module is built, so statements from its constructor
    // are not in seen. It is cleared once the main window is up, so seen holds the rest of
    // start-up.
    if (seen)
        m_data->SQLConnection.statementObserver = [seen](const QString &sql, const QHash<QString, QVariant> &v) {
            seen->append({sql, v});
        };
    m_engine = std::make_unique<TAccounting>();
    Accounting = m_engine.get();
    if (StartupFailed)
        throw DbError(QStringLiteral("The engine could not start on %1.").arg(m_folder));
    CreateForms();
    frmSplash->show();
    frmSplash->ChangeStatus(QStringLiteral("Loading..."));
    ShowMainForm();
    // Lets events queued by showing the windows run before the check and before the timer stops.
    QApplication::processEvents();
    m_data->SQLConnection.statementObserver = nullptr;
    if (!frmMain->isVisible())
        throw DbError(QStringLiteral("The main window did not show."));
}

// Undoes startProgram in reverse order: forms, then engine, then data module, with each global
// nulled before its object is freed. The user name is cleared so the next start begins from the
// same state.
void Harness::stopProgram()
{
    DestroyForms();
    Accounting = nullptr;
    m_engine.reset();
    AppData = nullptr;
    m_data.reset();
    LoggedUserName.clear();
    QApplication::processEvents();
}

// Uses a connection of its own, which takes the file and the password from the folder's deployment
// when it connects. The aggregate always returns one row; on an empty JOURNAL both days are null
// and N is 0.
void Harness::readBook()
{
    DbConnection db;
    db.beforeConnect = [this](DbConnection &c) {
        c.setDatabase(m_folder + RealDatabaseFileName);
        c.setPassword(ReadDeployment(m_folder).DatabasePassword);
    };
    Query q(db);
    q.setSql(
        QStringLiteral("select min(JOURNAL_DATE) as FIRST_DAY, max(JOURNAL_DATE) as LAST_DAY, count(*) as N "
                       "from JOURNAL"));
    q.open();
    m_firstDay = q.value(QStringLiteral("FIRST_DAY")).toDate();
    m_lastDay = q.value(QStringLiteral("LAST_DAY")).toDate();
    m_entries = q.value(QStringLiteral("N")).toLongLong();
    // The first arg fills %1 to %3, and the second fills %4 with the file size in whole MB, so a
    // 900 KB file shows 0. The English locale groups thousands with commas.
    m_book = QStringLiteral("%1 journal entries from %2 to %3, %4 MB")
                 .arg(QLocale(QLocale::English).toString(m_entries), m_firstDay.toString(Qt::ISODate),
                      m_lastDay.toString(Qt::ISODate))
                 .arg(QFileInfo(m_folder + RealDatabaseFileName).size() / (1024 * 1024));
}

// The transactions view opens on the book's newest day, as "Today" does on
// the day the book was made.
void Harness::prepareSettings()
{
    // A data module is built and checked through StartupFailed before SettingsFile is written, and
    // it is freed on return. The three values are written under the main form's group.
    TAppData data;
    if (StartupFailed)
        throw DbError(QStringLiteral("Cannot open %1.").arg(m_folder));
    const QString main = QStringLiteral("UMainForm");
    SettingsFile->writeInteger(main, QStringLiteral("TransSmryDatePre"), -1);
    SettingsFile->writeDate(main, QStringLiteral("TransSmryFromDate"), m_lastDay);
    SettingsFile->writeDate(main, QStringLiteral("TransSmryToDate"), m_lastDay);
}

void Harness::add(const Row &row)
{
    // Each row is printed as soon as it is made, for example "Dashboard / name: 12.34 ms
    // (11.90-13.02), bare 4.10 ms, peak 210 MB (8 statements)".
    m_rows << row;
    out() << QStringLiteral("%1 / %2: %3 ms (%4-%5), bare %6 ms, peak %7 MB%8")
                 .arg(row.section, row.name, figure(row.program), figure(row.fastest), figure(row.slowest),
                      figure(row.bare), QString::number(row.peakMb, 'f', 0),
                      row.note.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(row.note))
          << Qt::endl;
}

// Does nothing without --plans. Each distinct SQL text is explained once per call; seen is local,
// so the same text under another name is explained again. The plan comes from AppData's connection
// with no values bound, so a data module must be running, and the posting part sets AppData to its
// own.
void Harness::explain(const QString &name, const QVector<Statement> &statements)
{
    if (!m_plans)
        return;
    QSet<QString> seen;
    for (const Statement &s : statements) {
        if (seen.contains(s.sql))
            continue;
        seen.insert(s.sql);
        Query q(AppData->SQLConnection);
        q.setSql(s.sql);
        m_planTexts << QStringLiteral("### %1\n\n```sql\n%2\n```\n\n```\n%3\n```\n").arg(name, s.sql, q.plan(true));
    }
}

// The order matters. setUp runs, then one program run is captured and its plans taken, then one
// replay warms the bare path. Only then is the peak reset and the timed loop started, with setUp
// before each program run. The bare figure always replays the first run's statements, even if
// later runs issue others.
void Harness::measure(const QString &name, int runs, const std::function<void()> &setUp,
                      const std::function<void()> &program, const QString &note)
{
    DbConnection &db = AppData->SQLConnection;
    setUp();
    const QVector<Statement> statements = capture(db, program);
    explain(name, statements);
    replay(db, statements);
    QVector<double> timesProgram;
    QVector<double> timesBare;
    resetPeakMemory();
    for (int i = 0; i < runs; ++i) {
        setUp();
        timesProgram << milliseconds(program);
        timesBare << milliseconds([&] { replay(db, statements); });
    }
    // The peak is read after the loop, so it covers the timed runs alone. Without a given note,
    // the row notes how many statements were captured.
    add(timed(m_section, name, timesProgram, median(timesBare),
              note.isEmpty() ? QStringLiteral("%1 statements").arg(statements.size()) : note, peakMemoryMb()));
}

// Makes m_runs + 1 starts and drops the first. Each start's statements replace those of the one
// before, so the note and the bare run use the latest start's. stopProgram runs outside the timer.
void Harness::measureStartup()
{
    m_section = QStringLiteral("Start-up");
    QVector<Statement> statements;
    QVector<double> timesProgram;
    QVector<double> timesBare;
    resetPeakMemory();
    // The first start is not counted.
    for (int i = 0; i <= m_runs; ++i) {
        QVector<Statement> seen;
        const double program = milliseconds([&] { startProgram(&seen); });
        stopProgram();
        statements = seen;
        // Bare: attach, then the same statements.
        const double bare = milliseconds([&] {
            DbConnection db;
            db.beforeConnect = [this](DbConnection &c) {
                c.setDatabase(m_folder + RealDatabaseFileName);
                c.setPassword(ReadDeployment(m_folder).DatabasePassword);
            };
            db.open();
            replay(db, statements);
        });
        if (i > 0) {
            timesProgram << program;
            timesBare << bare;
        }
    }
    add(timed(m_section, QStringLiteral("data module, engine, windows, main window shown with its three views"),
              timesProgram, median(timesBare),
              QStringLiteral("%1 statements; bare: attach and the same statements").arg(statements.size()),
              peakMemoryMb()));
}

// Needs the program started by run, with its main window and views.
void Harness::measureTransactionsView()
{
    m_section = QStringLiteral("Transactions view");
    TframeTransSmry *view = frmMain->frameTransSmry;
    // Sets up a range without loading it. The preset is cleared so the two dates alone give the
    // range; TransSmryGridLoading is true around the widget changes and false again before the
    // page is set into TransSmrycurrVisibelBlock.
    auto filter = [view](const QDate &from, const QDate &to, int page) {
        view->TransSmryGridLoading = true;
        view->tbTransSmryCoDatePresets->setCurrentIndex(-1);
        view->tbTransSmryFromDate->setDate(from);
        view->tbTransSmryToDate->setDate(to);
        view->TransSmryGridLoading = false;
        view->TransSmrycurrVisibelBlock = page;
    };
    auto load = [view] {
        view->LoadTransSmryGrid();
        QApplication::processEvents();
    };
    struct Range
    {
        QString name;
        QDate from;
        QDate to;
        int page;
    };
    // The ranges include both ends. "The last week" is 8 days, from m_lastDay − 7 to m_lastDay.
    // "One month a year back" ends on yearBack: if yearBack is the 15th, it starts on the 16th of
    // the month before. The day after m_lastDay is after the newest entry readBook found, so it
    // has none.
    const QDate yearBack = m_lastDay.addYears(-1);
    const QVector<Range> ranges = {
        {QStringLiteral("opening filter (newest day)"), m_lastDay, m_lastDay, 1},
        {QStringLiteral("a day without entries"), m_lastDay.addDays(1), m_lastDay.addDays(1), 1},
        {QStringLiteral("the last week"), m_lastDay.addDays(-7), m_lastDay, 1},
        {QStringLiteral("one month a year back"), yearBack.addMonths(-1).addDays(1), yearBack, 1},
        {QStringLiteral("a quarter three years back"), m_lastDay.addYears(-3).addMonths(-3).addDays(1),
         m_lastDay.addYears(-3), 1},
        {QStringLiteral("the first year"), m_firstDay, m_firstDay.addYears(1).addDays(-1), 1},
        {QStringLiteral("all five years"), m_firstDay, m_lastDay, 1},
    };
    // The busiest account (the view's first) and the shown one with the fewest postings.
    const int busy = view->tbTransSmryCoAcc->currentIndex();
    // The account with the fewest postings among those with FLAGS 0 or 1, ties going to the lowest
    // ACC_ID. The loop finds its index in AccountDetails; if it is not listed there, quiet stays
    // the busy account.
    Query q(AppData->SQLConnection);
    q.setSql(
        QStringLiteral("select first 1 A.ACC_ID from ACCOUNTS A where A.FLAGS in (0, 1) "
                       "order by (select count(*) from POSTINGS P where P.ACC_ID = A.ACC_ID), A.ACC_ID"));
    q.open();
    int quiet = busy;
    for (int i = 0; i < view->AccountDetails.size(); ++i)
        if (view->AccountDetails[i].AccID == q.value(QStringLiteral("ACC_ID")).toInt())
            quiet = i;
    // For each account, every range is timed on page 1, then page 100 over all five years. The
    // account's shown name is the note. If busy and quiet are the same index, the same account is
    // measured twice.
    for (int index : {busy, quiet}) {
        view->tbTransSmryCoAcc->setCurrentIndex(index);
        const QString account = view->tbTransSmryCoAcc->currentText();
        for (const Range &r : ranges)
            measure(
                QStringLiteral("page %1, %2").arg(r.page).arg(r.name), m_runs, [&] { filter(r.from, r.to, r.page); },
                load, account);
        measure(
            QStringLiteral("page 100, all five years"), m_runs, [&] { filter(m_firstDay, m_lastDay, 100); }, load,
            account);
    }
    view->tbTransSmryCoAcc->setCurrentIndex(busy);
    const QString account = view->tbTransSmryCoAcc->currentText();
    const int accId = view->AccountDetails[busy].AccID;

    // Every kind of filter the view offers, on the busiest account.
    const QStringList allCategories = view->TransSmrySelCatList;
    const QStringList allTypes = view->TransSmrySelCatTypeList;
    // Categories are ordered by how many of the busy account's postings they carry, ascending,
    // then by ID. The first row is the rarest, which may have none, and the last row is the
    // commonest.
    q.setSql(
        QStringLiteral("select C.CATEGORY_ID, C.CATEGORY_TYPE_ID, (select count(*) from POSTINGS P "
                       "join JOURNAL J on J.JOURNAL_ID = P.JOURNAL_ID where P.ACC_ID = :AccID "
                       "and J.CATEGORY_ID = C.CATEGORY_ID) as N from CATEGORIES C order by 3, 1"));
    q.bind(QStringLiteral("AccID"), accId);
    q.open();
    const QString rare = q.text(QStringLiteral("CATEGORY_ID"));
    const QString rareType = q.text(QStringLiteral("CATEGORY_TYPE_ID"));
    q.setRow(q.recordCount() - 1);
    const QString common = q.text(QStringLiteral("CATEGORY_ID"));
    QString otherType;
    // The last type in the list that differs from rareType. It stays empty when the book has only
    // one type.
    for (const QString &type : allTypes)
        if (type != rareType)
            otherType = type;
    QStringList allButCommon = allCategories;
    allButCommon.removeAll(common);
    struct Choice
    {
        QString name;
        QStringList categories;
        QStringList types;
    };
    const QVector<Choice> choices = {
        {QStringLiteral("one category, the account's rarest"), {rare}, allTypes},
        {QStringLiteral("every category but the account's commonest"), allButCommon, allTypes},
        {QStringLiteral("one category type"), allCategories, {rareType}},
        {QStringLiteral("a category with a type it does not have (nothing matches)"), {rare}, {otherType}},
    };
    // "The last week" and "all five years".
    const QVector<Range> periods = {ranges[2], ranges[6]};
    for (const Choice &c : choices)
        for (const Range &r : periods)
            measure(
                QStringLiteral("page 1, %1, %2").arg(r.name, c.name), m_runs,
                [&] {
                    filter(r.from, r.to, 1);
                    // The lists are set after filter, in setUp, so each timed load sees this
                    // choice. They are restored once the loop ends.
                    view->TransSmrySelCatList = c.categories;
                    view->TransSmrySelCatTypeList = c.types;
                },
                load, account);
    view->TransSmrySelCatList = allCategories;
    view->TransSmrySelCatTypeList = allTypes;

    // Deep pages over all five years: loaded again after a change to the
    // books, and reached from the page before or after.
    q.setSql(
        QStringLiteral("select count(*) as N from POSTINGS A join POSTINGS O on O.JOURNAL_ID = A.JOURNAL_ID "
                       "and O.ACC_ID <> A.ACC_ID where A.ACC_ID = :AccID"));
    q.bind(QStringLiteral("AccID"), accId);
    q.open();
    const int rowCount = view->tbTransSmrySpRowCount->value();
    // Rounds up. With N = 2501 and 25 rows a page, (2501 + 24) / 25 gives 101. With N = 0 the
    // result is 0, which max raises to 1.
    const int lastPage = std::max(1, (q.value(QStringLiteral("N")).toInt() + rowCount - 1) / rowCount);
    auto reload = [] {
        frmMain->frameTransSmry->OnAccountingDataChanged();
        QApplication::processEvents();
    };
    auto older = [view] {
        view->tbTransSmryLblOlderClick();
        QApplication::processEvents();
    };
    auto newer = [view] {
        view->tbTransSmryLblNewerClick();
        QApplication::processEvents();
    };
    // Returns a setUp that filters to the page and loads it, so the timed step starts from that
    // page. page is captured by value because it changes with the loop.
    auto onPage = [&](int page) {
        return [&, page] {
            filter(m_firstDay, m_lastDay, page);
            load();
        };
    };
    // Page 1000 is skipped when the account has fewer pages.
    for (int page : {1000, lastPage}) {
        if (page > lastPage)
            continue;
        const QString name = page == lastPage ? QStringLiteral("the last page (%1)").arg(page)
                                              : QStringLiteral("page %1").arg(page);
        measure(
            QStringLiteral("%1, all five years, loaded again after a change").arg(name), m_runs,
            [&] { filter(m_firstDay, m_lastDay, page); }, reload, account);
        measure(QStringLiteral("%1, all five years, \"<Older\" from the page before").arg(name), m_runs,
                onPage(page - 1), older, account);
        // Only when there is a page after. By the labels, "<Older" from page reaches page + 1, and
        // "Newer>" then comes back to page.
        if (page < lastPage)
            measure(
                QStringLiteral("%1, all five years, \"Newer>\" from the page after").arg(name), m_runs,
                [&] {
                    onPage(page)();
                    older();
                },
                newer, account);
    }
    // Leaves the view on its opening filter for the parts timed after it.
    filter(m_lastDay, m_lastDay, 1);
    load();
}

void Harness::measureDebtorsView()
{
    m_section = QStringLiteral("Debtors and creditors view");
    TframeDebtorsAndCreditors *view = frmMain->frameDebtorsAndCreditors;
    // Each run starts again from page 1.
    measure(
        QStringLiteral("page 1 with the first one's payments and cheques"), m_runs, [view] { view->VisibelBlock = 1; },
        [view] {
            view->LoadDebCreGrid();
            QApplication::processEvents();
        });
}

void Harness::measureDashboard()
{
    m_section = QStringLiteral("Dashboard");
    TframeWidgets *dashboard = frmMain->frameWidgets;
    auto refresh = [dashboard] {
        dashboard->RefreshWigDataSets();
        QApplication::processEvents();
    };
    // Signals are blocked while the index changes, so setting the range loads nothing itself and
    // only the timed refresh does.
    auto range = [dashboard](int index) {
        const QSignalBlocker block(dashboard->wigTransSmryCoDRange);
        dashboard->wigTransSmryCoDRange->setCurrentIndex(index);
    };
    measure(
        QStringLiteral("full refresh, six widgets, chart \"Today's\""), m_runs, [&] { range(0); }, refresh);
    measure(
        QStringLiteral("full refresh, six widgets, chart \"Last Year's\""), m_runs, [&] { range(4); }, refresh);
    // Back to index 0, so the chart alone is timed on "Today's".
    range(0);
    measure(
        QStringLiteral("the chart alone, \"Today's\""), m_runs, [] {},
        [dashboard] {
            dashboard->wigTransSmryLoadChart();
            QApplication::processEvents();
        });
    // Filed under its own section, but timed here because it needs the running program.
    m_section = QStringLiteral("Main window");
    measure(
        QStringLiteral("reload of the three views after a change"), m_runs, [] {},
        [] {
            frmMain->OnMessageAccountingDataChanged();
            QApplication::processEvents();
        });
}

void Harness::measureReports()
{
    m_section = QStringLiteral("Reports");
    DbConnection &db = AppData->SQLConnection;
    // Unique per process, and removed after the last report.
    const QString pdf = QDir::tempPath()
        + QStringLiteral("/quorbel-bench-%1.pdf").arg(QCoreApplication::applicationPid());
    struct Period
    {
        QString name;
        QDate from;
        int runs;
    };
    // Longer periods get fewer runs: with 11 runs, one month gets 5 and one year 2. Five years
    // always gets 1.
    const QVector<Period> periods = {
        {QStringLiteral("one month"), m_lastDay.addMonths(-1).addDays(1), std::max(1, m_runs / 2)},
        {QStringLiteral("one year"), m_lastDay.addYears(-1).addDays(1), std::max(1, m_runs / 4)},
        {QStringLiteral("five years"), m_firstDay, 1},
    };
    const QString quoted = QStringLiteral("'%1'");

    // Each report as the report tool writes it: its layout, its datasets
    // bound to the period, prepared and written to PDF.
    using Build = std::function<std::unique_ptr<TReport>(const QDate &, const QDate &)>;
    // Every shown account, category and type. The dated reports copy it and set only the two
    // dates.
    const TTransSmryFilter everything{{}, {}, ShownAccountIds(db), AllCategoryIds(db), AllCategoryTypeIds(db), {}};
    const TLoanAccounts loans{DebtorsAccID, CreditorsAccID};
    const struct
    {
        QString name;
        bool dated;
        Build build;
    } reports[] = {
        {QStringLiteral("accounts summary"), false,
         [&](const QDate &, const QDate &) {
             auto r = AccSmryReport();
             r->setDataSet(QStringLiteral("AccDataDS"), AccountsSummaryQuery(db, {}));
             return r;
         }},
        {QStringLiteral("transactions summary"), true,
         [&](const QDate &from, const QDate &to) {
             auto r = TransSmryReport();
             TTransSmryFilter f = everything;
             f.FromDate = from;
             f.ToDate = to;
             r->setDataSet(QStringLiteral("TransSmryDS"), TransSmryRows(db, f));
             r->setVariable(QStringLiteral("FromDate"), quoted.arg(from.toString(Qt::ISODate)));
             r->setVariable(QStringLiteral("ToDate"), quoted.arg(to.toString(Qt::ISODate)));
             return r;
         }},
        {QStringLiteral("incomings and expenses by account"), true,
         [&](const QDate &from, const QDate &to) {
             auto r = IncExpCompByAccReport();
             r->setDataSet(QStringLiteral("DSAccIncomings"),
                           IncExpByAccountQuery(db, 0, from, to, {}, std::nullopt, loans));
             r->setDataSet(QStringLiteral("DSAccExpenses"),
                           IncExpByAccountQuery(db, 1, from, to, {}, std::nullopt, loans));
             r->setDataSet(QStringLiteral("DSLoans"), IncExpLoansQuery(db, from, to, {}, loans));
             r->setVariable(QStringLiteral("FromDate"), quoted.arg(from.toString(Qt::ISODate)));
             r->setVariable(QStringLiteral("ToDate"), quoted.arg(to.toString(Qt::ISODate)));
             return r;
         }},
        {QStringLiteral("incomings and expenses by category"), true,
         [&](const QDate &from, const QDate &to) {
             auto r = IncExpCompByCatReport();
             r->setDataSet(QStringLiteral("DSCatIncomings"),
                           IncExpByCategoryQuery(db, 0, from, to, {}, std::nullopt, loans));
             r->setDataSet(QStringLiteral("DSCatExpenses"),
                           IncExpByCategoryQuery(db, 1, from, to, {}, std::nullopt, loans));
             r->setDataSet(QStringLiteral("DSLoans"), IncExpLoansQuery(db, from, to, {}, loans));
             r->setVariable(QStringLiteral("FromDate"), quoted.arg(from.toString(Qt::ISODate)));
             r->setVariable(QStringLiteral("ToDate"), quoted.arg(to.toString(Qt::ISODate)));
             return r;
         }},
    };

    for (const auto &report : reports) {
        for (const Period &period : periods) {
            // A report without dates is timed once, on the first period, and its name carries no
            // period.
            if (!report.dated && period.from != periods.first().from)
                continue;
            const QString name = report.dated ? QStringLiteral("%1, %2").arg(report.name, period.name) : report.name;
            std::unique_ptr<TReport> r;
            QVector<Statement> statements;
            QVector<double> prepared;
            QVector<double> bare;
            QVector<double> written;
            QVector<double> whole;
            int pages = 0;
            int lines = 0;
            resetPeakMemory();
            // Each run builds a fresh report. On the first run, prepare runs once untimed under
            // capture to get the statements and plans, and the report is then built again so the
            // timed prepare starts from a new one. Each run times the bare replay, the prepare and
            // the PDF export separately, and whole is the sum of the last two.
            for (int i = 0; i < period.runs; ++i) {
                r = report.build(period.from, m_lastDay);
                QString error;
                bool ok = false;
                if (statements.isEmpty()) {
                    statements = capture(db, [&] { ok = r->prepare(error); });
                    explain(name, statements);
                    r = report.build(period.from, m_lastDay);
                }
                bare << milliseconds([&] { replay(db, statements); });
                prepared << milliseconds([&] { ok = r->prepare(error); });
                if (!ok)
                    throw DbError(QStringLiteral("%1: %2").arg(name, error));
                written << milliseconds([&] { ok = r->exportPdf(pdf, error); });
                if (!ok)
                    throw DbError(QStringLiteral("%1: %2").arg(name, error));
                whole << prepared.last() + written.last();
                // pages and lines come from the last run. lines sums the rows of every dataset
                // name any of the four reports uses.
                pages = r->pageCount();
                lines = 0;
                for (const QString &set : {QStringLiteral("AccDataDS"), QStringLiteral("TransSmryDS"),
                                           QStringLiteral("DSAccIncomings"), QStringLiteral("DSAccExpenses"),
                                           QStringLiteral("DSCatIncomings"), QStringLiteral("DSCatExpenses")})
                    lines += static_cast<int>(r->dataSetRowCount(set));
                r.reset();
            }
            const double peak = peakMemoryMb();
            // The three rows share one peak; only the first has a bare figure.
            add(timed(m_section, name + QStringLiteral(": dataset and layout"), prepared, median(bare),
                      QStringLiteral("%1 lines, %2 pages").arg(lines).arg(pages), peak));
            add(timed(m_section, name + QStringLiteral(": written to PDF"), written, 0, {}, peak));
            add(timed(m_section, name + QStringLiteral(": prepared and written to PDF"), whole, 0, {}, peak));
        }
    }
    QFile::remove(pdf);
}

QString Harness::copyOfBook(const QString &name)
{
    // Leftovers of an earlier copy with the same name are removed first. Missing database or
    // deployment files throw; the settings file is copied when there is one, and its result is not
    // checked.
    const QString scratch = m_folder + name + u'/';
    QDir(scratch).removeRecursively();
    QDir().mkpath(scratch);
    if (!QFile::copy(m_folder + RealDatabaseFileName, scratch + RealDatabaseFileName)
        || !QFile::copy(m_folder + DeploymentFileName, scratch + DeploymentFileName))
        throw DbError(QStringLiteral("Cannot copy the book to %1.").arg(scratch));
    QFile::copy(m_folder + QStringLiteral("Settings.ini"), scratch + QStringLiteral("Settings.ini"));
    // The copy reaches the disk first, or its writing would be timed with the work.
    {
        QFile copy(scratch + RealDatabaseFileName);
        if (copy.open(QIODevice::ReadWrite))
            ::fsync(copy.handle());
    }
    // From here the program's globals point at the copy; leaveCopy points them back at the book.
    useFolder(scratch);
    return scratch;
}

void Harness::leaveCopy(const QString &scratch)
{
    // Deletes the copy and points the globals back at the book.
    QDir(scratch).removeRecursively();
    useFolder(m_folder);
}

// Through the categories manager, as the user deletes it, on a copy of the
// book for each run.
void Harness::measureCategoryDeletion()
{
    m_section = QStringLiteral("Categories");
    QVector<double> times;
    QVector<double> frozen;
    QString note;
    // With 11 runs this gives 2; it is always at least 1.
    const int runs = std::max(1, m_runs / 4);
    resetPeakMemory();
    // A fresh copy each run, since the deletion changes the book.
    for (int run = 0; run < runs; ++run) {
        const QString scratch = copyOfBook(QStringLiteral("categories"));
        {
            // The data module and engine live in this block, so they are freed before the copy is
            // removed.
            TAppData data;
            AppData = &data;
            TAccounting engine;
            Accounting = &engine;
            LoggedUserName = QStringLiteral("Administrator");
            // The root category with the most entries below it, its own included.
            Query q(data.SQLConnection);
            q.setSql(QStringLiteral(
                "select first 1 R.CATEGORY_ID, trim(R.CATEGORY_TEXT) as NAME, (select count(*) from JOURNAL J "
                "where J.CATEGORY_ID = R.CATEGORY_ID or J.CATEGORY_ID in (select C.CATEGORY_ID from CATEGORIES C "
                "where C.PARENT_CATEGORY = R.CATEGORY_ID)) as N from CATEGORIES R where R.PARENT_CATEGORY is null "
                "and trim(R.CATEGORY_TEXT) <> 'Uncategorized' order by 3 desc"));
            q.open();
            const int root = q.value(QStringLiteral("CATEGORY_ID")).toInt();
            note = QStringLiteral("\"%1\" and the categories below it, %2 entries moved")
                       .arg(q.text(QStringLiteral("NAME")))
                       .arg(q.value(QStringLiteral("N")).toInt());
            TfrmCategories dialog;
            dialog.LoadCategories();
            QTreeWidgetItem *node = nullptr;
            // The top-level item with the root's name; if several match, the last one wins.
            for (QTreeWidgetItemIterator it(dialog.treeCategories); *it; ++it)
                if ((*it)->text(0) == q.text(QStringLiteral("NAME")) && !(*it)->parent())
                    node = *it;
            if (!node || root <= 0)
                throw DbError(QStringLiteral("The book has no category to delete."));
            dialog.treeCategories->setCurrentItem(node);
            // The difference in writes between before and after is the number of pages the
            // deletion wrote.
            const IoCounts before = ReadIoCounts(data.SQLConnection);
            // Made just before the click, so the longest gap covers the deletion and whatever the
            // dialog does in the event loop meanwhile.
            FreezeWatch watch;
            times << milliseconds([&] { dialog.btnDelCategoryClick(); });
            frozen << watch.longestMs();
            const IoCounts after = ReadIoCounts(data.SQLConnection);
            // The run counts only if the root's row is gone from CATEGORIES.
            Query left(data.SQLConnection);
            left.setSql(QStringLiteral("select count(*) as N from CATEGORIES where CATEGORY_ID = :Root"));
            left.bind(QStringLiteral("Root"), root);
            left.open();
            if (left.value(QStringLiteral("N")).toInt() != 0)
                throw DbError(QStringLiteral("The category was not deleted."));
            // The note is rebuilt on every run, so the table shows the last run's note.
            note += QStringLiteral("; %1 pages written").arg(after.writes - before.writes);
            Accounting = nullptr;
            AppData = nullptr;
        }
        leaveCopy(scratch);
    }
    const double peak = peakMemoryMb();
    add(timed(m_section, QStringLiteral("deleting the busiest root category"), times, 0, note, peak));
    add(timed(m_section, QStringLiteral("the longest the window went without handling its events meanwhile"), frozen, 0,
              {}, peak));
}

// The data module on a copy of the book from which stored totals were
// taken, as on the first start of a book made before them, with the splash
// start-up shows meanwhile.
void Harness::measureFirstStartWithoutDayTotals()
{
    m_section = QStringLiteral("Stored totals");
    // The first book drops both groups and should show the splash. The second drops only the month
    // totals and should not.
    const QStringList dayTotals{
        QStringLiteral("drop trigger POSTINGS_DAY_TOTALS"), QStringLiteral("drop trigger JOURNAL_DAY_TOTALS"),
        QStringLiteral("drop procedure ADD_ACC_DAY_TOTAL"), QStringLiteral("drop table ACC_DAY_TOTALS")};
    const QStringList monthTotals{
        QStringLiteral("drop trigger POSTINGS_CATEGORY_MONTHS"), QStringLiteral("drop trigger JOURNAL_CATEGORY_MONTHS"),
        QStringLiteral("drop table ACC_CATEGORY_MONTHS"), QStringLiteral("drop table CATEGORY_MONTHS_VALID")};
    // A book without day totals has them counted behind the splash; the
    // category month totals are counted when a report first asks for them.
    const struct
    {
        QString name;
        QStringList drop;
        bool splash;
    } books[] = {
        {QStringLiteral("first start of a book without day and category month totals"), dayTotals + monthTotals, true},
        {QStringLiteral("first start of a book with day totals, without category month totals"), monthTotals, false},
    };
    for (const auto &book : books) {
        QVector<double> times;
        QVector<double> frozen;
        const int runs = std::max(1, m_runs / 4);
        resetPeakMemory();
        for (int run = 0; run < runs; ++run) {
            // A fresh copy each run, because building the totals changes the book.
            const QString scratch = copyOfBook(QStringLiteral("totals"));
            {
                // This connection is freed at the end of the block, before the timed start opens
                // the copy.
                DbConnection db;
                db.setDatabase(scratch + RealDatabaseFileName);
                db.setPassword(ReadDeployment(scratch).DatabasePassword);
                Query q(db);
                for (const QString &sql : book.drop) {
                    q.setSqlAsWritten(sql);
                    q.exec();
                }
            }
            std::unique_ptr<TfrmSplash> splash;
            // The first progress report makes and shows the splash, and later ones update it. So
            // the splash exists only if start-up reported progress.
            DayTotals::StartupProgress = [&splash](int done, int total) {
                if (!splash) {
                    splash = std::make_unique<TfrmSplash>();
                    splash->ShowNow();
                }
                splash->ChangeProgress(QStringLiteral("Preparing the Database for this version..."), done, total);
            };
            FreezeWatch watch;
            // data goes out of scope inside the lambda, so its destruction is timed along with its
            // construction.
            times << milliseconds([&] {
                StartupFailed = false;
                TAppData data;
                if (StartupFailed)
                    throw DbError(QStringLiteral("The data module could not start on %1.").arg(scratch));
            });
            frozen << watch.longestMs();
            DayTotals::StartupProgress = nullptr;
            // Compared as booleans: this throws when the splash showed but the book should not
            // have needed it, or did not show when it should have.
            if (!splash != !book.splash)
                throw DbError(QStringLiteral("The splash did not show as it should: %1.").arg(book.name));
            splash.reset();
            leaveCopy(scratch);
        }
        const double peak = peakMemoryMb();
        add(timed(m_section, book.name + QStringLiteral(": the data module with the totals made"), times, 0, {}, peak));
        add(timed(m_section, book.name + QStringLiteral(": the longest the splash went without handling events"),
                  frozen, 0, {}, peak));
    }
}

// On a copy of the book, so the book stays as it was made.
void Harness::measurePosting()
{
    m_section = QStringLiteral("Posting");
    // One copy serves every round of both figures.
    const QString scratch = copyOfBook(QStringLiteral("posting"));
    {
        TAppData data;
        AppData = &data;
        TAccounting engine;
        Accounting = &engine;
        LoggedUserName = QStringLiteral("Administrator");
        const TDateTime day = DateTimeFromQDate(m_lastDay);
        Query find(data.SQLConnection);
        // The lowest ACC_ID with ACC_TYPE 0 and FLAGS 0, other than the debtors account.
        find.setSql(
            QStringLiteral("select first 1 ACC_ID from ACCOUNTS where ACC_TYPE = 0 and FLAGS = 0 "
                           "and ACC_ID <> :Debtors order by ACC_ID"));
        find.bind(QStringLiteral("Debtors"), DebtorsAccID);
        find.open();
        if (find.isEmpty())
            throw DbError(QStringLiteral("The book has no income account."));
        const int incomeAcc = find.value(QStringLiteral("ACC_ID")).toInt();
        int invoice = 0;
        // Each call uses the next invoice text, BENCH-1, BENCH-2 and so on, for 125.5 on the
        // newest day. A failed posting throws with the engine's message.
        auto post = [&] {
            if (!engine.PostIncome(CashBookAccID, incomeAcc, 1, 0, 0, 125.5, day,
                                   QStringLiteral("BENCH-%1").arg(++invoice), false))
                throw DbError(engine.LastAccountingError.ErrorMessage);
        };
        // This first posting, BENCH-1, is captured untimed. Every bare replay reruns its
        // statements with the same values, each time inside a Transaction of its own.
        const QVector<Statement> one = capture(data.SQLConnection, post);
        explain(QStringLiteral("one income"), one);
        constexpr int kPerRound = 50;
        QVector<double> program;
        QVector<double> bare;
        QVector<double> written;
        resetPeakMemory();
        // Each round times 50 postings and divides, so 400 ms gives 8 ms a posting. It then times
        // 50 bare replays, and finally makes one more posting to count its page writes.
        for (int round = 0; round < m_runs; ++round) {
            program << milliseconds([&] {
                           for (int i = 0; i < kPerRound; ++i)
                               post();
                       })
                    / kPerRound;
            bare << milliseconds([&] {
                        for (int i = 0; i < kPerRound; ++i) {
                            Transaction t(data.SQLConnection);
                            replay(data.SQLConnection, one);
                            t.commit();
                        }
                    })
                    / kPerRound;
            const IoCounts before = ReadIoCounts(data.SQLConnection);
            post();
            written << static_cast<double>(ReadIoCounts(data.SQLConnection).writes - before.writes);
        }
        // Sorted so that first and last are the fewest and the most writes.
        std::sort(written.begin(), written.end());
        // Incomes per second come from the median: 8 ms gives 125.
        add(timed(m_section, QStringLiteral("one income through TAccounting::PostIncome"), program, median(bare),
                  QStringLiteral("%1 incomes per second; %2 statements in one transaction; pages written per "
                                 "commit: median %3, %4-%5")
                      .arg(1000.0 / median(program), 0, 'f', 0)
                      .arg(one.size())
                      .arg(median(written))
                      .arg(written.first())
                      .arg(written.last()),
                  peakMemoryMb()));

        // A batch in one transaction, as an import of a bank statement books it.
        constexpr int kBatch = 1000;
        QVector<double> batch;
        QVector<double> batchWritten;
        resetPeakMemory();
        // Half the runs, at least one: with 11 runs this gives 5. Each batch commits 1000 postings
        // at once, and its writes are counted for the whole batch.
        for (int round = 0; round < std::max(1, m_runs / 2); ++round) {
            const IoCounts before = ReadIoCounts(data.SQLConnection);
            batch << milliseconds([&] {
                Transaction t(data.SQLConnection);
                for (int i = 0; i < kBatch; ++i)
                    post();
                t.commit();
            });
            batchWritten << static_cast<double>(ReadIoCounts(data.SQLConnection).writes - before.writes);
        }
        add(timed(m_section,
                  QStringLiteral("%1 incomes through TAccounting::PostIncome in one transaction").arg(kBatch), batch, 0,
                  QStringLiteral("pages written: median %1").arg(median(batchWritten)), peakMemoryMb()));
        Accounting = nullptr;
        AppData = nullptr;
    }
    leaveCopy(scratch);
}

// The book is read and the settings written before any start. Start-up is measured with its own
// starts and stops. One started program then serves the four parts that need windows, and it is
// stopped before the parts that build their own data module on copies. That program is started
// even when none of those parts are wanted.
void Harness::run()
{
    useFolder(m_folder);
    readBook();
    out() << m_book << Qt::endl;
    prepareSettings();

    if (wanted(QStringLiteral("startup")))
        measureStartup();
    startProgram();
    if (wanted(QStringLiteral("transactions")))
        measureTransactionsView();
    if (wanted(QStringLiteral("debtors")))
        measureDebtorsView();
    if (wanted(QStringLiteral("dashboard")))
        measureDashboard();
    if (wanted(QStringLiteral("reports")))
        measureReports();
    stopProgram();
    if (wanted(QStringLiteral("categories")))
        measureCategoryDeletion();
    if (wanted(QStringLiteral("totals")))
        measureFirstStartWithoutDayTotals();
    if (wanted(QStringLiteral("posting")))
        measurePosting();
}

// Rows appear in the order they were added. The ratio is shown only when there is a bare figure:
// 12 ms against 4 ms gives 3.00. The spread is shown only for more than one run.
QString Harness::table() const
{
    QString text;
    QTextStream t(&text);
    t << "Book: " << m_book << "  \n";
    t << "Machine: " << QThread::idealThreadCount() << " cores, " << QSysInfo::prettyProductName() << ", Qt "
      << qVersion() << "  \n";
    t << "Figures: medians in milliseconds, with the fastest and the slowest run; ratio = program / bare "
         "statements; peak: the process's largest resident memory while the figure ran.\n\n";
    t << "| Part | Measurement | Program (ms) | Fastest-slowest (ms) | Bare SQL (ms) | Ratio | Peak (MB) | Runs | Note "
         "|\n";
    t << "|---|---|---:|---:|---:|---:|---:|---:|---|\n";
    for (const Row &r : m_rows) {
        const QString ratio = r.bare > 0 ? QString::number(r.program / r.bare, 'f', 2) : QStringLiteral("–");
        const QString spread = r.runs > 1 ? QStringLiteral("%1-%2").arg(figure(r.fastest), figure(r.slowest))
                                          : QStringLiteral("–");
        t << "| " << r.section << " | " << r.name << " | " << figure(r.program) << " | " << spread << " | "
          << figure(r.bare) << " | " << ratio << " | " << QString::number(r.peakMb, 'f', 0) << " | " << r.runs << " | "
          << r.note << " |\n";
    }
    if (!m_planTexts.isEmpty())
        t << "\n## Plans\n\n" << m_planTexts.join(u'\n');
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    // Offscreen unless a platform is given, so the windows can show without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorbel"));
    QApplication::setOrganizationName(QStringLiteral("Vistrel"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times Quorbel on a large book."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("book"), QStringLiteral("Program folder made by quorbel-bench-book."), QStringLiteral("dir")},
        {QStringLiteral("runs"), QStringLiteral("Timed runs per figure (default 11)."), QStringLiteral("n")},
        {QStringLiteral("output"), QStringLiteral("Markdown file for the table."), QStringLiteral("file")},
        {QStringLiteral("plans"), QStringLiteral("Add the engine's plan of every statement to the output.")},
        {QStringLiteral("only"),
         QStringLiteral("Measure only these parts, separated by commas: %1.")
             .arg(Harness::Parts.join(QStringLiteral(", "))),
         QStringLiteral("parts")},
    });
    parser.process(app);
    const QString book = parser.value(QStringLiteral("book"));
    // A value that is not a number gives 0 and is rejected below.
    const int runs = parser.isSet(QStringLiteral("runs")) ? parser.value(QStringLiteral("runs")).toInt() : 11;
    // The book must be a folder holding the database file. Bad options exit with 2, a database
    // error with 1.
    if (book.isEmpty() || runs < 1 || !QFile::exists(book + QStringLiteral("/") + RealDatabaseFileName)) {
        QTextStream(stderr) << "quorbel-bench: --book names a folder holding a book; --runs is at least 1." << Qt::endl;
        return 2;
    }
    // Empty items are skipped, so "reports,,posting" names two parts; an unknown name ends the
    // program.
    const QStringList parts = parser.value(QStringLiteral("only")).split(u',', Qt::SkipEmptyParts);
    for (const QString &part : parts)
        if (!Harness::Parts.contains(part)) {
            QTextStream(stderr) << "quorbel-bench: --only takes " << Harness::Parts.join(QStringLiteral(", "))
                                << Qt::endl;
            return 2;
        }

    // The program's message boxes would wait for a click; they are noted instead.
    SetMessageHandler([](MessageKind, const QString &) { return true; });

    Harness harness(book, runs, parser.isSet(QStringLiteral("plans")), parts);
    try {
        harness.run();
    } catch (const DbError &e) {
        QTextStream(stderr) << "quorbel-bench: " << e.text() << Qt::endl;
        return 1;
    }
    // The table always goes to stdout, and also to the file when --output is given.
    const QString table = harness.table();
    out() << Qt::endl << table;
    if (parser.isSet(QStringLiteral("output"))) {
        QFile file(parser.value(QStringLiteral("output")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            QTextStream(stderr) << "quorbel-bench: cannot write " << file.fileName() << Qt::endl;
            return 1;
        }
        file.write(table.toUtf8());
    }
    return 0;
}
