#pragma once

#include <QDate>
#include <QString>
#include <QVector>

class TAccounting;

// The demo book: about six months of a small shop with a consulting side,
// posted through the engine so that every balance agrees with its postings.
// The same day always gives the same book: the random generator always starts
// from the same value, and every date is counted back from that day.
namespace DemoBook {

struct DemoAccount
{
    QString name;
    int type = 0;
    int flags = 0;
    double openingBalance = 0;
    double vat = 0;
};

// The accounts the demo adds to the mandatory ones, in the order added.
QVector<DemoAccount> Accounts();

// Posts the whole demo book through the engine (AppData must be open on the
// book). Throws DbError with the engine's message when it refuses anything.
void Fill(TAccounting &engine, const QDate &today);

// Fills the freshly created book at programFolder + DemoDatabaseFileName,
// opened through a data module and engine of its own; the program-wide state
// is put back afterwards. Throws DbError.
void FillDemoFile(const QString &programFolder);

} // namespace DemoBook
