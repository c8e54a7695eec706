#pragma once

#include "ServerConfig.h"

#include <QString>
#include <QStringList>

// Makes the files a program folder needs: Deployment.ini, Database.FDB and
// Demo/Database.FDB. Existing files are never touched: they hold books.
namespace BookFiles {

// Creates a new book at path: the tables, the four mandatory accounts, the
// root "Uncategorized" category and a few category types with icons.
// Throws DbError; a file that exists is refused.
void CreateEmptyBook(const QString &path, const QString &password);

// Creates a new book on the server `server` names, as its user, who then
// owns it; the server refuses a file that exists. Throws DbError.
void CreateServedBook(const ServerSettings &server, const QString &password);

// Creates what is missing in folder, a new demo book filled with the demo
// business; the report says what was done.
// Returns false when something could not be created.
bool EnsureProgramFiles(const QString &folder, QStringList &report);

} // namespace BookFiles
