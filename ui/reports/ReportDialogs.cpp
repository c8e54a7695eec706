/*
 * Builds the controls the report dialogs share: date pickers made through NewDateEdit, and a user
 * choice whose first item, AllUsersItem, ChosenUser turns into empty text.
 */
#include "ReportDialogs.h"

#include "AppData.h"
#include "DateEdit.h"
#include "DbErrorGuard.h"
#include "ReportQueries.h"

#include <QComboBox>
#include <QDateEdit>

QDateEdit *ReportDatePicker(const char *name, QWidget *parent)
{
    return NewDateEdit(parent, QString::fromLatin1(name));
}

void FillUserChoice(QComboBox *combo)
{
    combo->addItem(AllUsersItem);
    GuardDb([&] { combo->addItems(UserNames(AppData->SQLConnection)); });
    combo->setCurrentIndex(0);
}

QString ChosenUser(const QComboBox *combo)
{
    return combo->currentIndex() > 0 ? combo->currentText() : QString();
}
