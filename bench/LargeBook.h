#pragma once

#include <QDate>
#include <QString>

#include <functional>

// Large books for the timing programs: a program folder (Deployment.ini and
// Database.FDB) holding a given number of journal entries spread over
// several years, written with bulk inserts that keep the engine's rules.
namespace LargeBook {

struct Options
{
    QString folder;      // made when missing; must not hold a book yet
    int entries = 10000; // journal entries in the finished book
    QDate lastDay = QDate::currentDate();
    int years = 5;
    int debtorsAndCreditors = 300;
    quint32 randomStart = 1;                       // starting value of the random generator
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

} // namespace LargeBook
