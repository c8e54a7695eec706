// Times the program on a large book made by quorbel-bench-book: start-up,
// the three views, the dashboard, the reports and posting. Every figure is
// the median of repeated runs, next to the same statements run bare
// through the database layer.
//
// Usage: quorbel-bench --book DIR [--runs N] [--output FILE.md] [--plans]

#include "Accounting.h"
#include "AppData.h"
#include "Db.h"
#include "Deployment.h"
#include "FrameDebtorsAndCreditors.h"
#include "FrameTransSmry.h"
#include "FrameWidgets.h"
#include "Globals.h"
#include "MainWindow.h"
#include "Messages.h"
#include "ReportLayouts.h"
#include "ReportQueries.h"
#include "SettingsFile.h"
#include "Splash.h"
#include "WindowForms.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QSysInfo>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <functional>
#include <memory>

#include <unistd.h>

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

struct Statement
{
    QString sql;
    QHash<QString, QVariant> values;
};

// The statements a piece of the program runs, as it runs them.
QVector<Statement> capture(DbConnection &db, const std::function<void()> &work)
{
    QVector<Statement> list;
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

double milliseconds(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

double median(QVector<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString figure(double ms)
{
    if (ms <= 0)
        return QStringLiteral("–");
    return ms < 10 ? QString::number(ms, 'f', 2) : ms < 1000 ? QString::number(ms, 'f', 1) : QString::number(ms, 'f', 0);
}

struct Row
{
    QString section;
    QString name;
    double program = 0;
    double bare = 0;
    int runs = 0;
    QString note;
};

class Harness
{
public:
    Harness(const QString &folder, int runs, bool plans, const QStringList &parts)
        : m_folder(QDir(folder).absolutePath() + u'/'), m_runs(runs), m_plans(plans), m_parts(parts)
    {
    }

    static inline const QStringList Parts{QStringLiteral("startup"),   QStringLiteral("transactions"),
                                          QStringLiteral("debtors"),   QStringLiteral("dashboard"),
                                          QStringLiteral("reports"),   QStringLiteral("posting")};

    void run();
    QString table() const;

private:
    QString m_folder;
    int m_runs;
    bool m_plans;
    QStringList m_parts; // empty: all
    QVector<Row> m_rows;
    QString m_section;
    QStringList m_planTexts;
    QDate m_firstDay;
    QDate m_lastDay;
    qint64 m_entries = 0;
    QString m_book;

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
    void measurePosting();
    bool wanted(const QString &part) const { return m_parts.isEmpty() || m_parts.contains(part); }
};

void Harness::useFolder(const QString &folder)
{
    SetProgramFolder(folder);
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
    StartupFailed = false;
    m_data = std::make_unique<TAppData>();
    AppData = m_data.get();
    if (StartupFailed)
        throw DbError(QStringLiteral("The data module could not start on %1.").arg(m_folder));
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
    QApplication::processEvents();
    m_data->SQLConnection.statementObserver = nullptr;
    if (!frmMain->isVisible())
        throw DbError(QStringLiteral("The main window did not show."));
}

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

void Harness::readBook()
{
    DbConnection db;
    db.beforeConnect = [this](DbConnection &c) {
        c.setDatabase(m_folder + RealDatabaseFileName);
        c.setPassword(ReadDeployment(m_folder).DatabasePassword);
    };
    Query q(db);
    q.setSql(QStringLiteral("select min(JOURNAL_DATE) as FIRST_DAY, max(JOURNAL_DATE) as LAST_DAY, count(*) as N "
                            "from JOURNAL"));
    q.open();
    m_firstDay = q.value(QStringLiteral("FIRST_DAY")).toDate();
    m_lastDay = q.value(QStringLiteral("LAST_DAY")).toDate();
    m_entries = q.value(QStringLiteral("N")).toLongLong();
    m_book = QStringLiteral("%1 journal entries from %2 to %3, %4 MB")
                 .arg(QLocale(QLocale::English).toString(m_entries), m_firstDay.toString(Qt::ISODate),
                      m_lastDay.toString(Qt::ISODate))
                 .arg(QFileInfo(m_folder + RealDatabaseFileName).size() / (1024 * 1024));
}

// The transactions view opens on the book's newest day, as "Today" does on
// the day the book was made.
void Harness::prepareSettings()
{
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
    m_rows << row;
    out() << QStringLiteral("%1 / %2: %3 ms, bare %4 ms%5")
                 .arg(row.section, row.name, figure(row.program), figure(row.bare),
                      row.note.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(row.note))
          << Qt::endl;
}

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
    for (int i = 0; i < runs; ++i) {
        setUp();
        timesProgram << milliseconds(program);
        timesBare << milliseconds([&] { replay(db, statements); });
    }
    add({m_section, name, median(timesProgram), median(timesBare), runs,
         note.isEmpty() ? QStringLiteral("%1 statements").arg(statements.size()) : note});
}

void Harness::measureStartup()
{
    m_section = QStringLiteral("Start-up");
    QVector<Statement> statements;
    QVector<double> timesProgram;
    QVector<double> timesBare;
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
    add({m_section, QStringLiteral("data module, engine, windows, main window shown with its three views"),
         median(timesProgram), median(timesBare), m_runs,
         QStringLiteral("%1 statements; bare: attach and the same statements").arg(statements.size())});
}

void Harness::measureTransactionsView()
{
    m_section = QStringLiteral("Transactions view");
    TframeTransSmry *view = frmMain->frameTransSmry;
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
    Query q(AppData->SQLConnection);
    q.setSql(QStringLiteral("select first 1 A.ACC_ID from ACCOUNTS A where A.FLAGS in (0, 1) "
                            "order by (select count(*) from POSTINGS P where P.ACC_ID = A.ACC_ID), A.ACC_ID"));
    q.open();
    int quiet = busy;
    for (int i = 0; i < view->AccountDetails.size(); ++i)
        if (view->AccountDetails[i].AccID == q.value(QStringLiteral("ACC_ID")).toInt())
            quiet = i;
    for (int index : {busy, quiet}) {
        view->tbTransSmryCoAcc->setCurrentIndex(index);
        const QString account = view->tbTransSmryCoAcc->currentText();
        for (const Range &r : ranges)
            measure(QStringLiteral("page %1, %2").arg(r.page).arg(r.name), m_runs, [&] { filter(r.from, r.to, r.page); },
                    load, account);
        measure(QStringLiteral("page 100, all five years"), m_runs, [&] { filter(m_firstDay, m_lastDay, 100); }, load,
                account);
    }
    view->tbTransSmryCoAcc->setCurrentIndex(busy);
    filter(m_lastDay, m_lastDay, 1);
    load();
}

void Harness::measureDebtorsView()
{
    m_section = QStringLiteral("Debtors and creditors view");
    TframeDebtorsAndCreditors *view = frmMain->frameDebtorsAndCreditors;
    measure(QStringLiteral("page 1 with the first one's payments and cheques"), m_runs,
            [view] { view->VisibelBlock = 1; },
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
    auto range = [dashboard](int index) {
        const QSignalBlocker block(dashboard->wigTransSmryCoDRange);
        dashboard->wigTransSmryCoDRange->setCurrentIndex(index);
    };
    measure(QStringLiteral("full refresh, six widgets, chart \"Today's\""), m_runs, [&] { range(0); }, refresh);
    measure(QStringLiteral("full refresh, six widgets, chart \"Last Year's\""), m_runs, [&] { range(4); }, refresh);
    range(0);
    measure(QStringLiteral("the chart alone, \"Today's\""), m_runs, [] {},
            [dashboard] {
                dashboard->wigTransSmryLoadChart();
                QApplication::processEvents();
            });
    m_section = QStringLiteral("Main window");
    measure(QStringLiteral("reload of the three views after a change"), m_runs, [] {},
            [] {
                frmMain->OnMessageAccountingDataChanged();
                QApplication::processEvents();
            });
}

void Harness::measureReports()
{
    m_section = QStringLiteral("Reports");
    DbConnection &db = AppData->SQLConnection;
    const QString pdf = QDir::tempPath() + QStringLiteral("/quorbel-bench-%1.pdf").arg(QCoreApplication::applicationPid());
    struct Period
    {
        QString name;
        QDate from;
        int runs;
    };
    const QVector<Period> periods = {
        {QStringLiteral("one month"), m_lastDay.addMonths(-1).addDays(1), std::max(1, m_runs / 2)},
        {QStringLiteral("one year"), m_lastDay.addYears(-1).addDays(1), std::max(1, m_runs / 4)},
        {QStringLiteral("five years"), m_firstDay, 1},
    };
    const QString quoted = QStringLiteral("'%1'");

    // Each report as the report tool writes it: its layout, its datasets
    // bound to the period, prepared and written to PDF.
    using Build = std::function<std::unique_ptr<TReport>(const QDate &, const QDate &)>;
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
             r->setDataSet(QStringLiteral("TransSmryDS"), TransSmryQuery(db, f),
                           [&db](RowSet &rows) { AddCategoryTypeIcons(db, rows); });
             r->setVariable(QStringLiteral("FromDate"), quoted.arg(from.toString(Qt::ISODate)));
             r->setVariable(QStringLiteral("ToDate"), quoted.arg(to.toString(Qt::ISODate)));
             return r;
         }},
        {QStringLiteral("incomings and expenses by account"), true,
         [&](const QDate &from, const QDate &to) {
             auto r = IncExpCompByAccReport();
             r->setDataSet(QStringLiteral("DSAccIncomings"), IncExpByAccountQuery(db, 0, from, to, {}, std::nullopt, loans));
             r->setDataSet(QStringLiteral("DSAccExpenses"), IncExpByAccountQuery(db, 1, from, to, {}, std::nullopt, loans));
             r->setDataSet(QStringLiteral("DSLoans"), IncExpLoansQuery(db, from, to, {}, loans));
             r->setVariable(QStringLiteral("FromDate"), quoted.arg(from.toString(Qt::ISODate)));
             r->setVariable(QStringLiteral("ToDate"), quoted.arg(to.toString(Qt::ISODate)));
             return r;
         }},
        {QStringLiteral("incomings and expenses by category"), true,
         [&](const QDate &from, const QDate &to) {
             auto r = IncExpCompByCatReport();
             r->setDataSet(QStringLiteral("DSCatIncomings"), IncExpByCategoryQuery(db, 0, from, to, {}, std::nullopt, loans));
             r->setDataSet(QStringLiteral("DSCatExpenses"), IncExpByCategoryQuery(db, 1, from, to, {}, std::nullopt, loans));
             r->setDataSet(QStringLiteral("DSLoans"), IncExpLoansQuery(db, from, to, {}, loans));
             r->setVariable(QStringLiteral("FromDate"), quoted.arg(from.toString(Qt::ISODate)));
             r->setVariable(QStringLiteral("ToDate"), quoted.arg(to.toString(Qt::ISODate)));
             return r;
         }},
    };

    for (const auto &report : reports) {
        for (const Period &period : periods) {
            if (!report.dated && period.from != periods.first().from)
                continue;
            const QString name = report.dated ? QStringLiteral("%1, %2").arg(report.name, period.name) : report.name;
            std::unique_ptr<TReport> r;
            QVector<Statement> statements;
            QVector<double> prepared;
            QVector<double> bare;
            QVector<double> written;
            int pages = 0;
            int lines = 0;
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
                pages = r->pageCount();
                lines = 0;
                for (const QString &set : {QStringLiteral("AccDataDS"), QStringLiteral("TransSmryDS"),
                                           QStringLiteral("DSAccIncomings"), QStringLiteral("DSAccExpenses"),
                                           QStringLiteral("DSCatIncomings"), QStringLiteral("DSCatExpenses")})
                    if (const RowSet *rows = r->dataSetRows(set))
                        lines += static_cast<int>(rows->rows.size());
                r.reset();
            }
            add({m_section, name + QStringLiteral(": dataset and layout"), median(prepared), median(bare),
                 period.runs, QStringLiteral("%1 lines, %2 pages").arg(lines).arg(pages)});
            add({m_section, name + QStringLiteral(": written to PDF"), median(written), 0, period.runs,
                 QStringLiteral("prepared + PDF: %1 ms").arg(figure(median(prepared) + median(written)))});
        }
    }
    QFile::remove(pdf);
}

// On a copy of the book, so the book stays as it was made.
void Harness::measurePosting()
{
    m_section = QStringLiteral("Posting");
    const QString scratch = m_folder + QStringLiteral("posting/");
    QDir(scratch).removeRecursively();
    QDir().mkpath(scratch);
    if (!QFile::copy(m_folder + RealDatabaseFileName, scratch + RealDatabaseFileName)
        || !QFile::copy(m_folder + DeploymentFileName, scratch + DeploymentFileName))
        throw DbError(QStringLiteral("Cannot copy the book to %1.").arg(scratch));
    QFile::copy(m_folder + QStringLiteral("Settings.ini"), scratch + QStringLiteral("Settings.ini"));
    // The copy reaches the disk first, or its writing would be timed with the postings.
    {
        QFile copy(scratch + RealDatabaseFileName);
        if (copy.open(QIODevice::ReadWrite))
            ::fsync(copy.handle());
    }
    useFolder(scratch);
    {
        TAppData data;
        AppData = &data;
        TAccounting engine;
        Accounting = &engine;
        LoggedUserName = QStringLiteral("Administrator");
        const TDateTime day = DateTimeFromQDate(m_lastDay);
        Query find(data.SQLConnection);
        find.setSql(QStringLiteral("select first 1 ACC_ID from ACCOUNTS where ACC_TYPE = 0 and FLAGS = 0 "
                                   "and ACC_ID <> :Debtors order by ACC_ID"));
        find.bind(QStringLiteral("Debtors"), DebtorsAccID);
        find.open();
        if (find.isEmpty())
            throw DbError(QStringLiteral("The book has no income account."));
        const int incomeAcc = find.value(QStringLiteral("ACC_ID")).toInt();
        int invoice = 0;
        auto post = [&] {
            if (!engine.PostIncome(CashBookAccID, incomeAcc, 1, 0, 0, 125.5, day,
                                   QStringLiteral("BENCH-%1").arg(++invoice), false))
                throw DbError(engine.LastAccountingError.ErrorMessage);
        };
        const QVector<Statement> one = capture(data.SQLConnection, post);
        explain(QStringLiteral("one income"), one);
        constexpr int kPerRound = 50;
        QVector<double> program;
        QVector<double> bare;
        for (int round = 0; round < m_runs; ++round) {
            program << milliseconds([&] {
                for (int i = 0; i < kPerRound; ++i)
                    post();
            }) / kPerRound;
            bare << milliseconds([&] {
                for (int i = 0; i < kPerRound; ++i) {
                    Transaction t(data.SQLConnection);
                    replay(data.SQLConnection, one);
                    t.commit();
                }
            }) / kPerRound;
        }
        add({m_section, QStringLiteral("one income through TAccounting::PostIncome"), median(program), median(bare),
             m_runs,
             QStringLiteral("%1 incomes per second; %2 statements in one transaction")
                 .arg(1000.0 / median(program), 0, 'f', 0)
                 .arg(one.size())});
        Accounting = nullptr;
        AppData = nullptr;
    }
    QDir(scratch).removeRecursively();
    useFolder(m_folder);
}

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
    if (wanted(QStringLiteral("posting")))
        measurePosting();
}

QString Harness::table() const
{
    QString text;
    QTextStream t(&text);
    t << "Book: " << m_book << "  \n";
    t << "Machine: " << QThread::idealThreadCount() << " cores, " << QSysInfo::prettyProductName() << ", Qt "
      << qVersion() << "  \n";
    t << "Figures: medians in milliseconds; ratio = program / bare statements.\n\n";
    t << "| Part | Measurement | Program (ms) | Bare SQL (ms) | Ratio | Runs | Note |\n";
    t << "|---|---|---:|---:|---:|---:|---|\n";
    for (const Row &r : m_rows) {
        const QString ratio = r.bare > 0 ? QString::number(r.program / r.bare, 'f', 2) : QStringLiteral("–");
        t << "| " << r.section << " | " << r.name << " | " << figure(r.program) << " | " << figure(r.bare) << " | "
          << ratio << " | " << r.runs << " | " << r.note << " |\n";
    }
    if (!m_planTexts.isEmpty())
        t << "\n## Plans\n\n" << m_planTexts.join(u'\n');
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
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
         QStringLiteral("Measure only these parts, separated by commas: %1.").arg(Harness::Parts.join(QStringLiteral(", "))),
         QStringLiteral("parts")},
    });
    parser.process(app);
    const QString book = parser.value(QStringLiteral("book"));
    const int runs = parser.isSet(QStringLiteral("runs")) ? parser.value(QStringLiteral("runs")).toInt() : 11;
    if (book.isEmpty() || runs < 1 || !QFile::exists(book + QStringLiteral("/") + RealDatabaseFileName)) {
        QTextStream(stderr) << "quorbel-bench: --book names a folder holding a book; --runs is at least 1." << Qt::endl;
        return 2;
    }
    const QStringList parts = parser.value(QStringLiteral("only")).split(u',', Qt::SkipEmptyParts);
    for (const QString &part : parts)
        if (!Harness::Parts.contains(part)) {
            QTextStream(stderr) << "quorbel-bench: --only takes " << Harness::Parts.join(QStringLiteral(", ")) << Qt::endl;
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
