#include "Messages.h"

#include <cstdio>

namespace {

MessageHandler &handler()
{
    static MessageHandler h;
    return h;
}

// Without windows (the tools, a test without a recorder) a message goes to
// stderr and a question is answered No, the answer that changes nothing.
bool writeToStderr(MessageKind kind, const QString &text)
{
    const char *label = "";
    switch (kind) {
    case MessageKind::Error:
        label = "Error: ";
        break;
    case MessageKind::Warning:
    case MessageKind::Confirmation:
        label = "Warning: ";
        break;
    case MessageKind::Information:
        break;
    }
    std::fprintf(stderr, "%s%s\n", label, text.toLocal8Bit().constData());
    return false;
}

bool show(MessageKind kind, const QString &text)
{
    if (handler())
        return handler()(kind, text);
    return writeToStderr(kind, text);
}

} // namespace

void ShowError(const QString &text)
{
    show(MessageKind::Error, text);
}
void ShowInfo(const QString &text)
{
    show(MessageKind::Information, text);
}
void ShowWarning(const QString &text)
{
    show(MessageKind::Warning, text);
}
bool AskYesNo(const QString &text)
{
    return show(MessageKind::Confirmation, text);
}

MessageHandler SetMessageHandler(MessageHandler h)
{
    MessageHandler old = std::move(handler());
    handler() = std::move(h);
    return old;
}
