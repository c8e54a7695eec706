#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

class DbConnection;

// Large books for the timing programs: a program folder (Deployment.ini and
// Database.FDB) holding a given number of journal entries spread over
// several years, written with bulk inserts that keep the engine's rules.
namespace LargeBook {

struct Options
{
    QString folder;           // made when missing; must not hold a book yet
    int entries = 10000;      // journal entries in the finished book
    QDate lastDay = QDate::currentDate();
    int years = 5;
    int debtorsAndCreditors = 300;
    quint32 randomStart = 1; // starting value of the random generator
    std::function<void(const QString &)> progress; // optional
};

struct Summary
{
    int entries = 0;
    int accounts = 0;
    int categories = 0;
    int debtorsAndCreditors = 0;
    int payments = 0;
    int cheques = 0;
    int taxPayments = 0;
    QDate firstDay;
    QDate lastDay;
};

// Makes the book; throws DbError (or std::runtime_error) on failure.
Summary Make(const Options &options);

// Checks that the book keeps the engine's rules: two postings of equal size
// and opposite sign per entry, every balance equal to what the engine would
// have booked, debtor and creditor balances equal to the amount less the
// payments, the stored day totals equal to the postings. Returns what is
// wrong; empty when the book holds.
QStringList Check(DbConnection &db);

} // namespace LargeBook
