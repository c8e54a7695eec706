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
        QTest::newRow("first invoice") << "Invoice_001" << "Invoice_002";
        QTest::newRow("carry keeps width") << "Invoice_009" << "Invoice_010";
        QTest::newRow("longer number not cut") << "INV-99" << "INV-100";
        QTest::newRow("ends with a letter") << "A7B" << "A7B001";
        QTest::newRow("leading zeros") << "0099" << "0100";
        QTest::newRow("digits only") << "123" << "124";
        QTest::newRow("trailing blank") << "INV 5 " << "INV 5 001";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blanks only") << "   " << "";
        QTest::newRow("eleven digits") << "INV12345678901" << "";
        QTest::newRow("largest 32-bit value") << "N2147483647" << "N2147483648";
    }
    void nextNumber()
    {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        QCOMPARE(GetNextNumber(given), expected);
    }

    void desktopShortcutIsMadeOnceAndNeverOverwritten()
    {
        const QString desktop = GetSpecialFolderPath(CSIDL_DESKTOP);
        QVERIFY(desktop.endsWith(u'/'));
        const QString link = desktop + QStringLiteral("quorbel.desktop");
        // Where the desktop's menus look for a user's programs.
        const QString menuEntry =
            QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) + QStringLiteral("/quorbel.desktop");
        const QString icon = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                             + QStringLiteral("/icons/hicolor/256x256/apps/quorbel.png");
        QFile::remove(link);
        QFile::remove(menuEntry);

        QVERIFY(CreateDesktopShortcut(QStringLiteral("/opt/quorbel/quorbel")));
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
