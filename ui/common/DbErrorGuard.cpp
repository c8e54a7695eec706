/*
 * Sends window database failures to one place: GuardDb turns a thrown DbError into false, and
 * ShowEngineFailure takes the database path only when the engine recorded a database message.
 */
#include "DbErrorGuard.h"

#include "Db.h"
#include "Log.h"
#include "Messages.h"
#include "Records.h"

void ShowDbFailure(const DbError &error)
{
    qCWarning(lcUi).noquote() << "database failure in a window:" << error.text();
    ShowError(error.text());
}

bool GuardDb(const std::function<void()> &work)
{
    try {
        work();
    } catch (const DbError &e) {
        ShowDbFailure(e);
        return false;
    }
    return true;
}

void ShowEngineFailure(const TLastAccountingError &error)
{
    if (error.DatabaseMessage.isEmpty())
        ShowError(error.ErrorMessage);
    else
        ShowDbFailure(DbError(error.DatabaseMessage));
}
