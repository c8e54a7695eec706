#pragma once

#include "StatementLine.h"

// Reads an OFX or QFX bank statement through libofx. False with the reason
// in `error` when the file cannot be read or holds no statement.
bool ReadOfxStatement(const QString &path, TStatementFile &out, QString &error);
