/*
 * Gives tests an open book and a way to count the events the program posts to its main window.
 * EventCounter counts events of two types as they are delivered to it. OpenBook runs the optional
 * preparation on the book's files, then points the globals AppData, MainWindowHandle and
 * Accounting at objects it owns. close() clears those globals before it destroys what they pointed
 * to. The query helpers bind a map of named values and run SQL against the open book.
 */
#include "BookFixture.h"

#include "Events.h"
#include "Globals.h"

#include <QCoreApplication>
#include <QEvent>

#include <utility>

void EventCounter::flush()
{
    // Delivers the events still queued for this object, so the counters include everything posted
    // so far.
    QCoreApplication::sendPostedEvents(this);
}

void EventCounter::reset()
{
    flush();
    // The flush has to come first: without it, events posted before the reset would be delivered
    // later and counted afterwards.
    dataChanged = statusText = 0;
}

int EventCounter::takeDataChanged()
{
    flush();
    return std::exchange(dataChanged, 0);
}

bool EventCounter::event(QEvent *e)
{
    if (e->type() == AccountingDataChangedEvent())
        ++dataChanged;
    else if (e->type() == ShowStatusBarTextEvent())
        ++statusText;
    return QObject::event(e);
}

OpenBook::OpenBook(const std::function<void(TestBook &)> &prepare)
{
    // The preparation runs before TAppData is created, so whatever it changes is in place when the
    // book is opened.
    if (prepare)
        prepare(book);
    LoggedUserName = QStringLiteral("Administrator");
    data = std::make_unique<TAppData>();
    AppData = data.get();
    MainWindowHandle = &events;
    engine = std::make_unique<TAccounting>();
    Accounting = engine.get();
    // Start-up may post events, so the counts are cleared here to leave only what the test itself
    // causes.
    events.reset();
}

OpenBook::~OpenBook()
{
    // close() also works when called a second time: flushing an empty queue and resetting null
    // pointers do nothing.
    close();
}

void OpenBook::close()
{
    events.flush();
    // Each global is cleared before the object it points to is destroyed, and the engine is
    // destroyed before the data.
    Accounting = nullptr;
    engine.reset();
    MainWindowHandle = nullptr;
    AppData = nullptr;
    data.reset();
}

std::unique_ptr<Query> OpenBook::query(const QString &sql, const QVariantMap &values)
{
    auto q = data->CreateQuery();
    q->setSql(sql);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        q->bind(it.key(), it.value());
    return q;
}

void OpenBook::exec(const QString &sql, const QVariantMap &values)
{
    query(sql, values)->exec();
}

QVariant OpenBook::scalar(const QString &sql, const QVariantMap &values)
{
    auto q = query(sql, values);
    q->open();
    return q->isEmpty() ? QVariant() : q->rows().rows.first().first();
}

int OpenBook::count(const QString &table, const QString &where, const QVariantMap &values)
{
    QString sql = QStringLiteral("select count(*) from ") + table;
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where;
    return scalar(sql, values).toInt();
}

int OpenBook::accountId(const QString &name)
{
    return scalar(QStringLiteral("select ACC_ID from ACCOUNTS where ACC_NAME = :Name"), {{"Name", name}}).toInt();
}

double OpenBook::balance(int accId)
{
    return scalar(QStringLiteral("select ACC_BALANCE from ACCOUNTS where ACC_ID = :Id"), {{"Id", accId}}).toDouble();
}

int OpenBook::addAccount(const QString &name, int type, int flags, double balance, double vat)
{
    if (!engine->AddAccount(name, type, flags, balance, vat))
        qFatal("cannot add the account %s: %s", qPrintable(name), qPrintable(engine->LastAccountingError.ErrorMessage));
    return accountId(name);
}
