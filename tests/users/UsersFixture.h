#pragma once

#include "AppData.h"
#include "Globals.h"
#include "TestSupport.h"

#include <QEvent>

// A fresh book with its settings and connection open; nobody logged in.
struct UsersBook
{
    TestBook book;
    TAppData data;

    UsersBook()
    {
        AppData = &data;
        LoggedUserName.clear();
        LoggedUserType = 0;
        PreferencesChanged = false;
    }
    ~UsersBook() { AppData = nullptr; }

    void addUser(const QString &name, const QString &stored, int type)
    {
        Query query(data.SQLConnection);
        query.setSql("insert into MULTIUSER (USERNAME, USERPASS, USERTYPE) values (:Name, :Pass, :Type)");
        query.bind("Name", name);
        query.bind("Pass", stored);
        query.bind("Type", type);
        query.exec();
    }

    // USERNAME -> (USERPASS, USERTYPE), exactly as stored.
    QMap<QString, QPair<QString, int>> users()
    {
        Query query(data.SQLConnection);
        query.setSql("select USERNAME, USERPASS, USERTYPE from MULTIUSER");
        query.open();
        QMap<QString, QPair<QString, int>> result;
        for (query.first(); !query.eof(); query.next())
            result.insert(query.value("USERNAME").toString(),
                          {query.value("USERPASS").toString(), query.value("USERTYPE").toInt()});
        return result;
    }
};
