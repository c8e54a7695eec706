#include "Messages.h"

#include <QApplication>
#include <QMessageBox>

namespace {

MessageHandler &handler()
{
    static MessageHandler h;
    return h;
}

bool showBox(MessageKind kind, const QString &text)
{
    if (handler())
        return handler()(kind, text);
    QMessageBox box;
    box.setText(text);
    switch (kind) {
    case MessageKind::Error:
        box.setIcon(QMessageBox::Critical);
        box.setWindowTitle(QObject::tr("Error"));
        break;
    case MessageKind::Information:
        box.setIcon(QMessageBox::Information);
        box.setWindowTitle(QObject::tr("Information"));
        break;
    case MessageKind::Warning:
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(QObject::tr("Warning"));
        break;
    case MessageKind::Confirmation:
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(QObject::tr("Confirm"));
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return true;
}

} // namespace

void ShowError(const QString &text) { showBox(MessageKind::Error, text); }
void ShowInfo(const QString &text) { showBox(MessageKind::Information, text); }
void ShowWarning(const QString &text) { showBox(MessageKind::Warning, text); }
bool AskYesNo(const QString &text) { return showBox(MessageKind::Confirmation, text); }

MessageHandler SetMessageHandler(MessageHandler h)
{
    MessageHandler old = std::move(handler());
    handler() = std::move(h);
    return old;
}
