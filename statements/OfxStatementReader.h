#pragma once

#include "StatementLine.h"
#include "StatementValues.h"

// Reads an OFX or QFX bank statement through libofx. Before libofx sees the
// file, its tags are checked on the raw text: the size, how deep elements
// nest, that every element is closed, and the date and amount of every
// transaction and of the closing balance as the bank wrote them; libofx's
// values must then agree with those. False with the reason (the line and
// its text) in `error` when the file cannot be read, is damaged or holds no
// statement. `control`, when given, follows and may stop the read; a stop
// while libofx parses takes effect when libofx returns.
bool ReadOfxStatement(const QString &path, TStatementFile &out, QString &error, TReadControl *control = nullptr);
