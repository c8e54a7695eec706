#pragma once

#include <QString>

#include <functional>

enum class MessageKind { Error, Information, Warning, Confirmation };

// Modal message boxes with fixed buttons (OK, or Yes and No).
void ShowError(const QString &text);
void ShowInfo(const QString &text);
void ShowWarning(const QString &text);
bool AskYesNo(const QString &text); // a warning with Yes and No; true for Yes

// Where messages go: the windows install message boxes, tests a recorder.
// With no handler a message is written to stderr and a confirmation is
// answered No. The handler's result is the answer to a confirmation.
// Returns the handler it replaced.
using MessageHandler = std::function<bool(MessageKind, const QString &)>;
MessageHandler SetMessageHandler(MessageHandler handler);
