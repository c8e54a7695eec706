/*
 * Shows the program's messages as modal QMessageBox dialogs. UseMessageBoxes registers showBox as
 * the message handler, and showBox picks the icon, title and buttons by message kind. Only a
 * confirmation returns the user's answer; every other kind shows OK and returns true.
 */
#include "MessageBoxes.h"

#include "Messages.h"

#include <QMessageBox>

namespace {

bool showBox(MessageKind kind, const QString &text)
{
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
        // No is the default, so pressing Enter answers No.
        box.setDefaultButton(QMessageBox::No);
        // Any way of closing other than clicking Yes returns false.
        return box.exec() == QMessageBox::Yes;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return true;
}

} // namespace

void UseMessageBoxes()
{
    SetMessageHandler(showBox);
}
