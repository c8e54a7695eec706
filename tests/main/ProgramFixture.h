#pragma once

#include "BookFixture.h"
#include "Globals.h"
#include "WindowForms.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

// One started program per test: book, data module, engine and windows. The
// current folder is an empty one elsewhere: nothing may depend on it.
class Program
{
public:
    explicit Program(bool logIn = true, bool demo = false)
        : opened([this, demo](TestBook &files) {
            QDir::setCurrent(elsewhere.path());
            if (demo) {
                DatabaseFileName = DemoDatabaseFileName;
                SettingsFilePath = files.path(QStringLiteral("Demo/Settings.ini"));
                IsDemoDatabase = true;
            }
        })
    {
        LoggedUserName.clear(); // the login sets it
        CreateForms();
        if (logIn)
            show();
    }
    ~Program() { DestroyForms(); }

    void show()
    {
        ShowMainForm();
        QCoreApplication::sendPostedEvents();
    }

    QTemporaryDir elsewhere;
    MessageRecorder messages;
    OpenBook opened;
    TestBook &book = opened.book;
};
