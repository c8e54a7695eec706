/*
 * Checks GridColumns::Fit. Fit turns caption widths, content widths, hidden flags, user-set
 * widths, a stretching column, the columns that may be shortened and the room available into one
 * width per column. Every row describes three columns and the widths expected for them.
 */
#include "GridColumns.h"
#include "TestSupport.h"

using UserWidths = QHash<int, int>;

class TestGridColumns : public QObject
{
    Q_OBJECT

private slots:
    void fit_data()
    {
        QTest::addColumn<QList<int>>("captions");
        QTest::addColumn<QList<int>>("contents");
        QTest::addColumn<QList<bool>>("hidden");
        QTest::addColumn<UserWidths>("user");
        QTest::addColumn<int>("room");
        QTest::addColumn<QList<int>>("widths");
        const QList<int> captions{50, 60, 40};
        const QList<bool> shown(3, false);
        // Each column needs the larger of caption and content, 80, 60 and 40, which is 180 in all;
        // the 120 left out of 300 goes to column 2, giving 160.
        QTest::newRow("room to spare: the stretching column takes it")
            << captions << QList<int>{80, 30, 0} << shown << UserWidths() << 300 << QList<int>{80, 60, 160};
        QTest::newRow("exactly enough") << captions << QList<int>{80, 30, 0} << shown << UserWidths() << 180
                                        << QList<int>{80, 60, 40};
        // The natural widths sum to 320, which is 70 too many. Columns 0 and 2 can give 100 and 60
        // above their captions, and the expected 107 and 73 give up 43 and 27. Column 1 may not
        // shrink and keeps 70.
        QTest::newRow("too narrow: the text columns give way by what they can give")
            << captions << QList<int>{150, 70, 100} << shown << UserWidths() << 250 << QList<int>{107, 70, 73};
        QTest::newRow("narrower than the captions: never below them")
            << captions << QList<int>{150, 70, 100} << shown << UserWidths() << 100 << QList<int>{50, 70, 40};
        // Column 0 keeps the user's 200, so column 2 alone drops to its caption of 40.
        QTest::newRow("a width the user set stays")
            << captions << QList<int>{150, 70, 100} << shown << UserWidths{{0, 200}} << 250 << QList<int>{200, 70, 40};
        // The user's 90 on column 2 is overridden, and the result is the same 160 as with no width
        // set.
        QTest::newRow("the user's stretching column still takes the room")
            << captions << QList<int>{80, 30, 0} << shown << UserWidths{{2, 90}} << 300 << QList<int>{80, 60, 160};
        // Column 1 gets 0, and column 2 takes the 220 left after column 0's 80.
        QTest::newRow("a hidden column takes nothing")
            << captions << QList<int>{80, 30, 0} << QList<bool>{false, true, false} << UserWidths() << 300
            << QList<int>{80, 0, 220};
    }

    // Column 2 stretches; columns 0 and 2 hold text that may be shortened.
    void fit()
    {
        QFETCH(QList<int>, captions);
        QFETCH(QList<int>, contents);
        QFETCH(QList<bool>, hidden);
        QFETCH(UserWidths, user);
        QFETCH(int, room);
        QFETCH(QList<int>, widths);
        QCOMPARE(GridColumns::Fit(captions, contents, hidden, user, 2, {0, 2}, room), widths);
    }
};

QUORBEL_TEST_MAIN(TestGridColumns)
#include "tst_gridcolumns.moc"
