#pragma once

#include <QDateEdit>

// The program's date edit: the user's short numeric date format with every
// field at full width (so digits can be typed straight through) and a
// four-digit year, the whole date selected when the edit gets the focus,
// and a calendar with a Today button.
class TDateEdit : public QDateEdit
{
    Q_OBJECT

public:
    explicit TDateEdit(QWidget *parent = nullptr);

    // The display format used: the locale's short format, widened.
    static QString NumericFormat(const QLocale &locale);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// A named date edit showing `date` (today when not given).
TDateEdit *NewDateEdit(QWidget *parent, const QString &name, const QDate &date = QDate::currentDate());
