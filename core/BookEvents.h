#pragma once

#include <QObject>
#include <QTimer>

#include <memory>

class DbConnection;

// Listens on a served book's connection for the event the books' triggers
// post on every committed change (QUORBEL_BOOKS_CHANGED) and tells the main
// window WM_ACCOUNTING_DATA_CHANGED, so every view reloads. Events that
// arrive together make one reload, at most `CoalesceMs` after the first.
// Lives on the main thread; the client library calls from its own thread
// and the call hops over.
class BookEvents : public QObject
{
    Q_OBJECT
public:
    static constexpr int CoalesceMs = 250;

    // Starts listening on the open connection; throws DbError.
    explicit BookEvents(DbConnection &connection, QObject *parent = nullptr);
    ~BookEvents() override;

    // Changes told to the main window since the start.
    int reloadsPosted() const { return m_posted; }

    struct Callback;

private:
    void queue();
    void delivered(const QByteArray &counts);

    DbConnection &m_connection;
    Callback *m_callback = nullptr;
    QTimer m_coalesce;
    int m_posted = 0;
    bool m_first = true; // the client library's first delivery only gives the counts so far
};
