#pragma once

#include "Accounting.h"
#include "AppData.h"
#include "TestSupport.h"

#include <QObject>
#include <QVariantMap>

#include <functional>
#include <memory>

// Stands in for the main window and counts what the program posts to it.
class EventCounter : public QObject
{
public:
    int dataChanged = 0;
    int statusText = 0;

    void flush();          // delivers what is still posted
    void reset();          // flushes, then forgets the counts
    int takeDataChanged(); // flushes; the data-changed count, which starts again at 0

protected:
    bool event(QEvent *e) override;
};

// A private copy of the template book opened as start-up does, with its
// engine, the Administrator logged in and `events` as the main window.
class OpenBook
{
public:
    // prepare runs on the book's files and settings before they are opened.
    explicit OpenBook(const std::function<void(TestBook &)> &prepare = {});
    ~OpenBook();
    // Closes the book, keeping its files, e.g. for another process to open them.
    void close();
    OpenBook(const OpenBook &) = delete;
    OpenBook &operator=(const OpenBook &) = delete;

    TestBook book;
    EventCounter events;
    std::unique_ptr<TAppData> data;
    std::unique_ptr<TAccounting> engine;

    // A statement with its values bound, not run yet.
    std::unique_ptr<Query> query(const QString &sql, const QVariantMap &values = {});
    void exec(const QString &sql, const QVariantMap &values = {});
    // Runs a select, or a statement with RETURNING: the first column of its
    // first row, null when there is none.
    QVariant scalar(const QString &sql, const QVariantMap &values = {});
    int count(const QString &table, const QString &where = QString(), const QVariantMap &values = {});

    int accountId(const QString &name);
    double balance(int accId);
    // Adds an account through the engine; its id.
    int addAccount(const QString &name, int type, int flags = 0, double balance = 0, double vat = 0);
};
