/*
 * Checks three helpers with Qt Test: GetNextNumber, which steps the number at the end of a
 * document name; FormatMoney and FormatDate, which follow the default QLocale; and
 * CreateDesktopShortcut, which writes a desktop link, a menu entry and a 256x256 icon and will not
 * overwrite an existing link. Each slot ending in _data fills a table whose rows the slot of the
 * same name reads back with QFETCH, once per row.
 */
#include "Formats.h"
#include "Helpers.h"
#include "TestSupport.h"

#include <QFile>
#include <QImage>
#include <QStandardPaths>

class TestHelpers : public QObject
{
    Q_OBJECT

private slots:
    void nextNumber_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        // Only the trailing run of digits is stepped, and it keeps its width: "009" carries to
        // "010" without losing the zero padding.
        QTest::newRow("first invoice") << "Invoice_001"
                                       << "Invoice_002";
        QTest::newRow("carry keeps width") << "Invoice_009"
                                           << "Invoice_010";
        // When the carry needs one more digit, the number grows, so "99" becomes "100" rather than
        // wrapping to "00".
        QTest::newRow("longer number not cut") << "INV-99"
                                               << "INV-100";
        // A name whose last character is not a digit gets "001" appended; the trailing blank row
        // shows that a space counts as such a character.
        QTest::newRow("ends with a letter") << "A7B"
                                            << "A7B001";
        QTest::newRow("leading zeros") << "0099"
                                       << "0100";
        QTest::newRow("digits only") << "123"
                                     << "124";
        QTest::newRow("trailing blank") << "INV 5 "
                                        << "INV 5 001";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blanks only") << "   "
                                     << "";
        // A trailing run of eleven digits gives an empty result, while the next row requires
        // 2147483647 to step to 2147483648, so the count must be held wider than a 32-bit int.
        QTest::newRow("eleven digits") << "INV12345678901"
                                       << "";
        QTest::newRow("largest 32-bit value") << "N2147483647"
                                              << "N2147483648";
    }
    void nextNumber()
    {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        QCOMPARE(GetNextNumber(given), expected);
    }

    // Money and dates read the same in every grid, line and report.
    void moneyAndDatesLookTheSameEverywhere_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("money");
        QTest::addColumn<QString>("date");
        QTest::newRow("en_US") << "en_US" << 1234567.891 << "$1,234,567.89"
                               << "12/15/2026";
        // The expected text has a no-break space (U+00A0) before the euro sign, and the comparison
        // is exact, so an ordinary space fails this row.
        QTest::newRow("de_DE") << "de_DE" << -1234.5 << "-1.234,50\u00a0\u20ac"
                               << "15.12.2026";
        QTest::newRow("C") << "C" << 23541.78 << "23,541.78"
                           << "15 Dec 2026";
        QTest::newRow("rounds to nothing") << "en_US" << -0.001 << "$0.00"
                                           << "12/15/2026";
    }
    void moneyAndDatesLookTheSameEverywhere()
    {
        QFETCH(QString, locale);
        QFETCH(double, value);
        QFETCH(QString, money);
        QFETCH(QString, date);
        QLocale::setDefault(QLocale(locale));
        const QString gotMoney = FormatMoney(value);
        const QString gotDate = FormatDate(QDate(2026, 12, 15));
        // The default is restored before comparing because a failing QCOMPARE returns from the
        // slot at once, which would leave this row's locale set for later rows and slots.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(gotMoney, money);
        QCOMPARE(gotDate, date);
    }

    void desktopShortcutIsMadeOnceAndNeverOverwritten()
    {
        const QString desktop = GetSpecialFolderPath(CSIDL_DESKTOP);
        QVERIFY(desktop.endsWith(u'/'));
        const QString link = desktop + QStringLiteral("quorbel.desktop");
        // Where the desktop's menus look for a user's programs.
        const QString menuEntry = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation)
            + QStringLiteral("/quorbel.desktop");
        const QString icon = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/icons/hicolor/256x256/apps/quorbel.png");
        // Files from an earlier run are removed first, since an existing link makes
        // CreateDesktopShortcut return false, as the end of this slot shows.
        QFile::remove(link);
        QFile::remove(menuEntry);

        QVERIFY(CreateDesktopShortcut(QStringLiteral("/opt/quorbel/quorbel")));
        // A missing or unreadable icon loads as a null QImage and fails the size check.
        QCOMPARE(QImage(icon).size(), QSize(256, 256));
        for (const QString &path : {link, menuEntry}) {
            QFile entry(path);
            QVERIFY2(entry.open(QIODevice::ReadOnly), qPrintable(path));
            const QString text = QString::fromUtf8(entry.readAll());
            QVERIFY(text.contains(QStringLiteral("Exec=\"/opt/quorbel/quorbel\"")));
            QVERIFY(text.contains(QStringLiteral("Path=/opt/quorbel")));
            QVERIFY(text.contains(QStringLiteral("Icon=") + icon));
        }
        QFile made(link);

        // The link is overwritten with a user's own bytes; the second call must return false and
        // leave them exactly as they are.
        QVERIFY(made.open(QIODevice::WriteOnly | QIODevice::Truncate));
        made.write("mine");
        made.close();
        QVERIFY(!CreateDesktopShortcut(QStringLiteral("/opt/quorbel/quorbel")));
        QVERIFY(made.open(QIODevice::ReadOnly));
        QCOMPARE(made.readAll(), QByteArray("mine"));
    }
};

QUORBEL_TEST_MAIN(TestHelpers)
#include "tst_helpers.moc"
