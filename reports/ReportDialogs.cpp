/*
 * Helpers for report dialogs: a date picker that opens a calendar and starts at today, and a user
 * combo whose first entry stands for all users.
 */
#include "ReportDialogs.h"

#include "AppData.h"
#include "Messages.h"
#include "ReportQueries.h"

#include <QComboBox>
#include <QDateEdit>

QDateEdit *ReportDatePicker(const char *name, QWidget *parent)
{
    auto *picker = new QDateEdit(QDate::currentDate(), parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setCalendarPopup(true);
    return picker;
}

void FillUserChoice(QComboBox *combo)
{
    combo->addItem(AllUsersItem);
    try {
        combo->addItems(UserNames(AppData->SQLConnection));
    } catch (const DbError &e) {
        ShowError(e.text());
    }
    combo->setCurrentIndex(0);
}

QString ChosenUser(const QComboBox *combo)
{
    // Index 0 is the all-users entry, so choosing it gives an empty name.
    return combo->currentIndex() > 0 ? combo->currentText() : QString();
}
