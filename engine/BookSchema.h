#pragma once

#include <QStringList>

// The statements of core/schema.sql, the one description of a book's
// tables, in the order written. Throws DbError when the script is missing
// from the program.
QStringList SchemaStatements();
