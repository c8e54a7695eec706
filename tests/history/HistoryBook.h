#pragma once

#include "BookFixture.h"
#include "Globals.h"

#include <QDateTime>

// A row of the trail as the engine would write it, with the time, user and
// kind the test needs; its AUDIT_ID.
inline int AddTrail(OpenBook &b, const QDateTime &at, const QString &user, const QString &kind,
                    const QVariant &journalId = {}, const QString &subject = {}, const QString &before = {},
                    const QString &after = {})
{
    return b
        .scalar(QStringLiteral("insert into AUDIT_LOG (CHANGED_AT, USERNAME, OPERATION, JOURNAL_ID, SUBJECT, "
                               "BEFORE_TEXT, AFTER_TEXT) values (:At, :User, :Kind, :Journal, :Subject, :Before, "
                               ":After) returning AUDIT_ID"),
                {{"At", at},
                 {"User", user},
                 {"Kind", kind},
                 {"Journal", journalId},
                 {"Subject", subject},
                 {"Before", before},
                 {"After", after}})
        .toInt();
}

// A time on a day counted from today.
inline QDateTime TrailTime(int daysFromToday, const QTime &time)
{
    return QDateTime(QDate::currentDate().addDays(daysFromToday), time);
}

// An open book whose reader goes back to the Administrator afterwards.
class HistoryBook : public OpenBook
{
public:
    ~HistoryBook()
    {
        LoggedUserType = 0;
        LoggedUserName.clear();
    }

    int addTrail(const QDateTime &at, const QString &user, const QString &kind, const QVariant &journalId = {},
                 const QString &subject = {}, const QString &before = {}, const QString &after = {})
    {
        return AddTrail(*this, at, user, kind, journalId, subject, before, after);
    }
};
