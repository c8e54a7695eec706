#pragma once

#include "DateTime.h"

#include <QString>

struct TLastAccountingError
{
    QString ErrorTitle;
    QString ErrorMessage;
    // The failure's own text (the database's message) behind an unexpected
    // failure; empty when the engine refused the input itself.
    QString DatabaseMessage;
};

struct TDebCreGridFilters
{
    bool IsDebtor = true;
    bool FilterByName = false;
    QString FilterName;
    bool FilterByDate = false;
    TDateTime FilterFromDate = 0;
    TDateTime FilterToDate = 0;
};

// Row holders attached to list entries; each is owned by its entry.
class TDebCre
{
public:
    explicit TDebCre(int aID)
        : ID(aID)
    {
    }
    int ID = 0;
    TDateTime StartDate = 0;
    double Amount = 0;
    int CategoryID = 0;
    int AccID = 0;
    int IsDebtor = 0;
    TDateTime RemDate = 0;
    QString Name;
    TDateTime EndDate = 0;
    double Balance = 0;
};

class TCheque
{
public:
    explicit TCheque(int aCheque_ID_Int)
        : Cheque_ID_Int(aCheque_ID_Int)
    {
    }
    QString Cheque_ID;
    int DebCre_ID = 0;
    TDateTime DepositDate = 0;
    double Amount = 0;
    int Status = 0;
    int Cheque_ID_Int = 0;
    TDateTime ReceivedDate = 0;
    QString Remarks;
    int Acc_ID = 0;
};

class TAccountDetails
{
public:
    explicit TAccountDetails(int aAccID)
        : AccID(aAccID)
    {
    }
    QString AccName;
    int AccID = 0;
    int AccType = 0;
    double Balance = 0;
    int Flags = 0;
};
