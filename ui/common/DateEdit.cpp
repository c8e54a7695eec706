#include "DateEdit.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>

TDateEdit::TDateEdit(QWidget *parent)
    : QDateEdit(parent)
{
    setDisplayFormat(NumericFormat(QLocale()));
    setCalendarPopup(true);
    // Qt's calendar has no Today button: one joins its navigation bar.
    QCalendarWidget *calendar = calendarWidget();
    auto *bar = calendar->findChild<QWidget *>(QStringLiteral("qt_calendar_navigationbar"));
    auto *today = new QToolButton(calendar);
    today->setObjectName(QStringLiteral("btnToday"));
    today->setText(QStringLiteral("Today"));
    today->setAutoRaise(true);
    if (auto *layout = bar ? qobject_cast<QHBoxLayout *>(bar->layout()) : nullptr)
        layout->addWidget(today);
    connect(today, &QToolButton::clicked, this, [this, calendar] {
        setDate(QDate::currentDate());
        calendar->setSelectedDate(QDate::currentDate());
        if (QWidget *popup = calendar->window(); popup != window())
            popup->hide();
    });
}

QString TDateEdit::NumericFormat(const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // Month names cannot be typed as digits: fall back to an ISO-like order.
    if (format.contains(QStringLiteral("MMM")) || format.contains(QStringLiteral("ddd")))
        return QStringLiteral("yyyy-MM-dd");
    static const QRegularExpression day(QStringLiteral("(?<!d)d(?!d)"));
    static const QRegularExpression month(QStringLiteral("(?<!M)M(?!M)"));
    static const QRegularExpression year(QStringLiteral("(?<!y)yy(?!y)"));
    format.replace(day, QStringLiteral("dd"));
    format.replace(month, QStringLiteral("MM"));
    format.replace(year, QStringLiteral("yyyy"));
    return format;
}

void TDateEdit::focusInEvent(QFocusEvent *event)
{
    QDateEdit::focusInEvent(event);
    // After the edit has placed its cursor, so the selection stays.
    QTimer::singleShot(0, this, [this] {
        if (hasFocus())
            selectAll();
    });
}

void TDateEdit::keyPressEvent(QKeyEvent *event)
{
    // A digit typed over the whole date starts it afresh from its first
    // field; the edit then moves on from field to field by itself.
    const bool digit = event->text().size() == 1 && event->text().front().isDigit();
    if (digit && lineEdit()->hasSelectedText() && lineEdit()->selectedText() == lineEdit()->text()) {
        setCurrentSectionIndex(0);
        setSelectedSection(sectionAt(0));
    }
    QDateEdit::keyPressEvent(event);
}

TDateEdit *NewDateEdit(QWidget *parent, const QString &name, const QDate &date)
{
    auto *edit = new TDateEdit(parent);
    edit->setObjectName(name);
    edit->setDate(date);
    return edit;
}
