#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <stdexcept>

// A thin layer over the Firebird OO API: one attachment, statements with
// :Name parameters, whole result sets fetched at once, and explicit
// transactions that every statement on the connection joins while open.
// Statements are prepared once per connection and kept by their text;
// outside a transaction a select runs in a read-only one.

namespace Firebird {
class IAttachment;
}

class DbError : public std::runtime_error
{
public:
    // `codes`: the engine's error codes (isc_...), outermost first; empty
    // for failures of this layer.
    explicit DbError(const QString &text, const QList<qint64> &codes = {});
    QString text() const { return QString::fromUtf8(what()); }
    const QList<qint64> &codes() const { return m_codes; }
    bool hasCode(qint64 code) const { return m_codes.contains(code); }

private:
    QList<qint64> m_codes;
};

// True when `e` says the server is gone: the network failed, or the server
// ended the connection (it was stopped or restarted).
bool IsConnectionLost(const std::exception &e);
// True when the server refused the user name or the password.
bool IsLoginRefused(const std::exception &e);

struct RowSet
{
    QStringList columns; // upper-case names as the engine reports them
    QVector<QVector<QVariant>> rows;

    int columnIndex(const QString &name) const; // -1 when missing; case-insensitive
};

class DbConnection
{
public:
    DbConnection();
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    void setDatabase(const QString &path) { m_database = path; }
    QString database() const { return m_database; }
    void setUserName(const QString &user) { m_user = user; }
    void setPassword(const QString &password) { m_password = password; }

    // Runs before every connect; it sets the path and the password.
    std::function<void(DbConnection &)> beforeConnect;
    // Runs before every statement with its text and bound values; the
    // timing programs in bench/ replay what a window ran with it.
    std::function<void(const QString &sql, const QHash<QString, QVariant> &values)> statementObserver;

    // Runs after a connect that replaces one the server dropped (drop()),
    // e.g. to listen for the book's events again.
    std::function<void(DbConnection &)> afterReconnect;

    void open(); // throws DbError
    void close();
    // Forgets a connection the server no longer answers on, without asking
    // it: its open transaction is lost, and the next statement connects
    // again. The statements that meet a lost connection call it.
    void drop();
    bool connected() const;
    bool inTransaction() const;

    // Creates an empty dialect-3 UTF8 database file; throws DbError.
    static void createDatabase(const QString &path, const QString &user, const QString &password);

    // The open attachment, for the event listener; null while closed.
    Firebird::IAttachment *attachment() const;

    struct Impl;
    Impl *impl() const { return d.get(); }

private:
    std::unique_ptr<Impl> d;
    QString m_database;
    QString m_user = QStringLiteral("SYSDBA");
    QString m_password;
    bool m_dropped = false;
};

// Every statement run while a Transaction is alive joins it. Without
// commit() the work is rolled back when the object goes away. A nested
// Transaction joins the outer one; leaving it uncommitted dooms the outer.
class Transaction
{
public:
    explicit Transaction(DbConnection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit(); // throws DbError

private:
    DbConnection &m_connection;
    bool m_owner = false;
    bool m_done = false;
};

class Query
{
public:
    explicit Query(DbConnection &connection);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    // Replacing the text closes the query and forgets the bound values.
    void setSql(const QString &sql);
    // The text goes to the engine as written, without parameters: for
    // procedure and trigger bodies, whose :names are their own variables.
    void setSqlAsWritten(const QString &sql);
    QString sql() const { return m_sql; }

    // Values: int, qint64, double, bool, QString, QDate, QDateTime, QTime,
    // QByteArray (blob), or an invalid QVariant for null.
    void bind(const QString &name, const QVariant &value);

    void open(); // runs the statement and fetches every row; throws DbError
    int exec();  // runs it; returns the rows changed; RETURNING rows are kept
    // The engine's access plan for the statement, in the explained form
    // when `detailed`; throws DbError.
    QString plan(bool detailed = false);
    void close();
    bool isOpen() const { return m_open; }

    int recordCount() const { return static_cast<int>(m_rows.rows.size()); }
    bool isEmpty() const { return m_rows.rows.isEmpty(); }
    bool eof() const { return m_current >= recordCount(); }
    void first() { m_current = 0; }
    void next() { ++m_current; }
    int row() const { return m_current; }
    void setRow(int row) { m_current = row; }

    bool hasColumn(const QString &column) const { return m_rows.columnIndex(column) >= 0; }
    // The current row's value; throws DbError for an unknown column.
    QVariant value(const QString &column) const;
    QVariant value(int row, const QString &column) const;
    // Text values trimmed of blanks at both ends.
    QString text(const QString &column) const { return value(column).toString().trimmed(); }

    const RowSet &rows() const { return m_rows; }
    RowSet takeRows();

private:
    void run();

    DbConnection &m_connection;
    QString m_sql;
    QString m_translated;
    QStringList m_paramOrder; // upper-case names, one per '?'
    QHash<QString, QVariant> m_values;
    RowSet m_rows;
    int m_current = 0;
    bool m_open = false;
    int m_affected = 0;
};
