/*
 * Checks TDateEdit in two ways. NumericFormat must turn a locale's short date format into an
 * all-digit one. An edit made by NewDateEdit must take typed digits straight through its sections
 * and offer a today button in its calendar popup.
 */
#include "DateEdit.h"
#include "TestSupport.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QToolButton>

class TestDateEdit : public QObject
{
    Q_OBJECT

private slots:
    // Each expected format keeps the locale's order of day, month and year, with two-digit day and
    // month and a four-digit year; the C locale gives year first.
    void formatIsTheLocalesWidenedToDigits_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("format");
        QTest::newRow("en_US") << "en_US"
                               << "MM/dd/yyyy";
        QTest::newRow("de_DE") << "de_DE"
                               << "dd.MM.yyyy";
        QTest::newRow("en_GB") << "en_GB"
                               << "dd/MM/yyyy";
        QTest::newRow("C, month names") << "C"
                                        << "yyyy-MM-dd";
    }
    void formatIsTheLocalesWidenedToDigits()
    {
        QFETCH(QString, locale);
        QFETCH(QString, format);
        QCOMPARE(TDateEdit::NumericFormat(QLocale(locale)), format);
    }

    void digitsTypedStraightThroughAndToday()
    {
        // The default locale is en_US only while the edit is made and is reset right after, so the
        // selected text checked below shows the edit keeps the format it was made with.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        QWidget window;
        TDateEdit *edit = NewDateEdit(&window, QStringLiteral("edDate"), QDate(2001, 2, 3));
        QLocale::setDefault(QLocale::c());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        edit->setFocus();
        QTRY_COMPARE(edit->findChild<QLineEdit *>()->selectedText(), QStringLiteral("02/03/2001"));
        // Eight digits with no separators, 12, 15 and 2026, fill month, day and year in turn.
        QTest::keyClicks(edit, QStringLiteral("12152026"));
        QCOMPARE(edit->date(), QDate(2026, 12, 15));

        auto *today = edit->calendarWidget()->findChild<QToolButton *>(QStringLiteral("btnToday"));
        QVERIFY(today);
        today->click();
        QCOMPARE(edit->date(), QDate::currentDate());
    }
};

QUORBEL_TEST_MAIN(TestDateEdit)
#include "tst_dateedit.moc"
