#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QObject;
class QWidget;

// The program's manual: HTML pages built with the program, read offline.
// A build or a portable copy keeps it beside the program (manual/), an
// installed copy in its data folder (../share/quorbel/manual from the
// program).

// The folder holding the manual's index.html, with a trailing '/'; empty
// when neither place has it.
QString ManualFolder();
// Where an installed copy keeps the manual: what the message names when it
// is missing.
QString InstalledManualFolder();

// The page (file and anchor, "new-transaction.html#income") that tells
// about the widget: the page of the nearest window, view or dialog around it
// that has one, else the main window's page.
QString ManualPageFor(const QWidget *widget);
// The page of a window class (its class name, as "TfrmNewTransaction");
// empty when the manual has none for it.
QString ManualPageOfClass(const QString &className);
// Every window class with a page of its own, for the checks of the manual.
QStringList ManualWindowClasses();

// The local file URL of a page of the manual; empty when there is no manual.
QUrl ManualUrl(const QString &page);

// Opens a page of the manual in the desktop's viewer; when there is no
// manual or no viewer starts, a message says where the manual is.
void OpenManual(const QString &page = QStringLiteral("index.html"));

// What opens the URL: the desktop's viewer; tests put a recorder in its
// place. Returns the opener it replaced.
using ManualOpener = std::function<bool(const QUrl &)>;
ManualOpener SetManualOpener(ManualOpener opener);

// F1 anywhere in the program opens the page of where the keyboard focus is;
// the key lives as long as `owner`.
void InstallManualKey(QObject *owner);
