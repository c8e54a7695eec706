#pragma once

#include <QString>

// Where the books live. Beside the program when this user can write there
// and the program is not an installed copy, as a build folder or a portable
// copy keeps them; otherwise in the user's own data folder, filled on first
// use from the books the program came with. Root can write an installed
// copy's folders, so an installed copy always uses the per-user folder.

// The books an installed copy ships, with a trailing '/': the folder
// <program folder>/../share/quorbel when it exists; empty for a program that
// is not an installed copy.
QString ShippedBooksFolder(const QString &programFolder);

// The books' folder, with a trailing '/', for a program in programFolder:
// programFolder itself when it can be written and holds no installed copy,
// else userFolder.
QString ChooseBooksFolder(const QString &programFolder, const QString &userFolder);

// Gives the per-user books' folder what it lacks: the real and the demo
// book copied from `from` (owner-only, the shipped files left as they
// are), and Deployment.ini, copied from `from` when it has one, else made
// with a new password. A file already there is never replaced. False with
// the reason when a file could not be made.
bool FillBooksFolder(const QString &from, const QString &booksFolder, QString &error);

// Chooses the books' folder of the running program, fills it when it is
// the per-user folder and makes BooksFolder() answer it. False with the
// reason when the per-user folder cannot be made or filled; BooksFolder()
// then still names it, and start-up reports what is missing there.
bool PrepareBooksFolder(QString &error);

// True for a program run from an installed copy, whose package gives the
// desktop its menu entry and icon.
bool IsInstalledCopy();
