#pragma once

#include "BookFixture.h"
#include "Globals.h"

#include <QMap>
#include <QPair>

// The shared open book with nobody logged in yet.
struct UsersBook : OpenBook
{
    // prepare runs on the book's files before they are opened.
    explicit UsersBook(const std::function<void(TestBook &)> &prepare = {})
        : OpenBook(prepare)
    {
        LoggedUserName.clear();
        LoggedUserType = 0;
        PreferencesChanged = false;
    }

    void addUser(const QString &name, const QString &stored, int type)
    {
        exec(QStringLiteral("insert into MULTIUSER (USERNAME, USERPASS, USERTYPE) values (:Name, :Pass, :Type)"),
             {{"Name", name}, {"Pass", stored}, {"Type", type}});
    }

    // USERNAME -> (USERPASS, USERTYPE), exactly as stored.
    QMap<QString, QPair<QString, int>> users()
    {
        auto q = query(QStringLiteral("select USERNAME, USERPASS, USERTYPE from MULTIUSER"));
        q->open();
        QMap<QString, QPair<QString, int>> result;
        for (q->first(); !q->eof(); q->next())
            result.insert(
                q->value(QStringLiteral("USERNAME")).toString(),
                {q->value(QStringLiteral("USERPASS")).toString(), q->value(QStringLiteral("USERTYPE")).toInt()});
        return result;
    }
};
