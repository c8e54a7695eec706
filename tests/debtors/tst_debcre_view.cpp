/*
 * Drives the debtors-and-creditors frame against a fresh DebtorsBook in each test and reads back
 * what its labels and its three grids show. Each test fills the book and sets the shared
 * DebCreGridFilters or the stored row count before the frame is built. It then calls
 * RefreshAllGrids, so the grids load with those settings. Later steps such as LaNewerClick,
 * OnAccountingDataChanged, a row change or a new spRowCount value are checked against the grid
 * contents. The column helper turns one model column into strings, so expectations compare
 * displayed text, including currency and dates formatted for the locale.
 */
#include "DebtorsFixture.h"
#include "FrameDebtorsAndCreditors.h"
#include "SettingsFile.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>

// Each private slot is a Qt Test function, and a slot ending in _data supplies the rows for the
// slot of the same name without that suffix.
class TestDebCreView : public QObject
{
    Q_OBJECT

    // One column of the grid's rows, as shown.
    static QStringList column(const QTableView *grid, int col)
    {
        QStringList list;
        const QAbstractItemModel *m = grid->model();
        // The data is read in the default DisplayRole, so each value comes back formatted as the
        // grid shows it. Only the rows the model currently holds are read, which is one page when
        // paging is on.
        for (int r = 0; r < m->rowCount(); ++r)
            list << m->index(r, col).data().toString();
        return list;
    }

private slots:
    void listsOutstandingOfTheModeWithTitles()
    {
        // Dan still owes 500. Zed pays 100 of 100 and so owes nothing. Cora is added with false
        // and is expected only among the creditors.
        DebtorsBook book;
        book.addDebCre(QStringLiteral("Dan"), 500, true);
        // pay takes the id that addDebCre returns.
        book.pay(book.addDebCre(QStringLiteral("Zed"), 100, true), 100);
        book.addDebCre(QStringLiteral("Cora"), 300, false);

        TframeDebtorsAndCreditors view;
        view.RefreshAllGrids();
        // Before any filter is changed the frame is in debtor mode, so all three labels say
        // Debtor.
        QCOMPARE(view.lblmainDisc->text(), QStringLiteral("List Debtors"));
        QCOMPARE(view.lblDiscTrans->text(), QStringLiteral("Transactions of the selected Debtor"));
        QCOMPARE(view.lblDiscChq->text(), QStringLiteral("Cheques of the selected Debtor"));
        // Zed is not listed, so a fully paid row leaves the outstanding list. The name is in
        // column 1.
        QCOMPARE(column(view.mainGrid, 1), QStringList{QStringLiteral("Dan")});
        // No category is given to addDebCre, so the row shows the book's default category text.
        QCOMPARE(column(view.mainGrid, 3), QStringList{QStringLiteral("Uncategorized")});
        // The balance is compared with QLocale's currency text for the running locale, so the
        // check does not depend on one locale's format.
        QCOMPARE(column(view.mainGrid, 8), QStringList{QLocale().toCurrencyString(500.0)});
        // Column 2 has an empty header and carries an icon in DecorationRole instead of text.
        QVERIFY(!view.mainGrid->model()->index(0, 2).data(Qt::DecorationRole).value<QIcon>().isNull());
        QStringList headers;
        for (int c = 0; c < view.mainGrid->model()->columnCount(); ++c)
            headers << view.mainGrid->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers,
                 (QStringList{"ID", "Name", "", "Category", "Start Date", "End Date", "Reminder Date", "Amount",
                              "Balance"}));
        // The cheque grid's amount header is upper case, unlike "Amount" in the main grid.
        QCOMPARE(view.chqGrid->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("AMOUNT"));

        // The mode comes from the shared filter object, so it shows after the refresh that
        // follows, which relabels and reloads the grids.
        DebCreGridFilters.IsDebtor = false;
        view.RefreshAllGrids();
        QCOMPARE(view.lblmainDisc->text(), QStringLiteral("List Creditors"));
        QCOMPARE(view.lblDiscTrans->text(), QStringLiteral("Transactions of the selected Creditor"));
        QCOMPARE(view.lblDiscChq->text(), QStringLiteral("Cheques of the selected Creditor"));
        QCOMPARE(column(view.mainGrid, 1), QStringList{QStringLiteral("Cora")});
    }

    void nameFilter_data()
    {
        // Each row gives whether name filtering is on, the typed text, and the names expected in
        // column 1 in insertion order.
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("listed");
        // These are the same eight names, in the same order, that nameFilter inserts, so the row
        // with filtering off can expect all of them.
        const QStringList all{"Anna", "Dan", "Bob", "café", "ÉCOLE", "R&D (North)", "a+b\\c", "100% Co"};
        QTest::newRow("off ignores the text") << false << "zzz" << all;
        // "aN" is matched as a substring without regard to case. Anna matches through "An" and Dan
        // through "an"; no other name contains that pair.
        QTest::newRow("letters in either case") << true << "aN" << QStringList{"Anna", "Dan"};
        // A run of any length sits between the two A's. Only Anna has two a's with anything
        // between them, because Dan and café each have one.
        QTest::newRow("percent is a wildcard") << true << "A%A" << QStringList{"Anna"};
        // "D_N" needs exactly one character between D and N. Dan fits with "a". In "R&D (North)"
        // two characters lie between D and N, so it does not match.
        QTest::newRow("underscore is one character") << true << "D_N" << QStringList{"Dan"};
        // "é" is not folded to "É", so café matches and ÉCOLE does not.
        QTest::newRow("only a to z change case") << true << "é" << QStringList{"café"};
        QTest::newRow("upper accented stays upper") << true << "É" << QStringList{"ÉCOLE"};
        QTest::newRow("brackets are plain") << true << "(north)" << QStringList{"R&D (North)"};
        QTest::newRow("plus and backslash are plain") << true << "+B\\" << QStringList{"a+b\\c"};
        // A lone quote is taken as text. No name contains one, so the list is empty.
        QTest::newRow("quote is plain") << true << "'" << QStringList{};
        // The typed % works as a wildcard, not as a literal, so "0%" matches any name containing a
        // 0, and only "100% Co" does.
        QTest::newRow("percent typed matches anything") << true << "0%" << QStringList{"100% Co"};
    }
    void nameFilter()
    {
        QFETCH(bool, on);
        QFETCH(QString, text);
        QFETCH(QStringList, listed);
        DebtorsBook book;
        for (const char *name : {"Anna", "Dan", "Bob", "café", "ÉCOLE", "R&D (North)", "a+b\\c", "100% Co"})
            book.addDebCre(QString::fromUtf8(name), 10, true);

        // The filter is set before the frame exists, so its first refresh already applies it.
        DebCreGridFilters.FilterByName = on;
        DebCreGridFilters.FilterName = text;
        TframeDebtorsAndCreditors view;
        view.RefreshAllGrids();
        QCOMPARE(column(view.mainGrid, 1), listed);
    }

    void dateFilterIncludesBothBounds()
    {
        DebtorsBook book;
        const QDate d(2024, 6, 10);
        // The date passed last shows in the Start Date column, column 4. The rows run from the day
        // before d to the day after d+5.
        book.addDebCre(QStringLiteral("Before"), 10, true, 1, d.addDays(-1));
        book.addDebCre(QStringLiteral("From"), 10, true, 1, d);
        book.addDebCre(QStringLiteral("Inside"), 10, true, 1, d.addDays(3));
        book.addDebCre(QStringLiteral("To"), 10, true, 1, d.addDays(5));
        book.addDebCre(QStringLiteral("After"), 10, true, 1, d.addDays(6));

        // Both bounds count: the rows dated d and d+5 are listed, and d-1 and d+6 are not.
        DebCreGridFilters.FilterByDate = true;
        DebCreGridFilters.FilterFromDate = DateTimeFromQDate(d);
        DebCreGridFilters.FilterToDate = DateTimeFromQDate(d.addDays(5));
        TframeDebtorsAndCreditors view;
        view.RefreshAllGrids();
        QCOMPARE(column(view.mainGrid, 1), (QStringList{"From", "Inside", "To"}));
        // The start date shows in the locale's short format, and the first row listed is the one
        // dated d.
        QCOMPARE(column(view.mainGrid, 4).first(), QLocale().toString(d, QLocale::ShortFormat));
    }

    void paging()
    {
        DebtorsBook book;
        for (int i = 1; i <= 5; ++i)
            book.addDebCre(QStringLiteral("D%1").arg(i), 10, true);
        // The page size is stored before the frame is built, and the frame takes it from there, as
        // spRowCount showing 2 proves.
        SettingsFile->writeInteger(QStringLiteral("UMainForm"), QStringLiteral("DebCreGridRowCount"), 2);

        TframeDebtorsAndCreditors view;
        view.RefreshAllGrids();
        QCOMPARE(view.spRowCount->value(), 2);
        // The first page holds D1 and D2, in insertion order.
        QCOMPARE(column(view.mainGrid, 1), (QStringList{"D1", "D2"}));
        // On the first page Newer is enabled because later rows exist, and Older is disabled.
        QVERIFY(view.LaNewer->isEnabled());
        QVERIFY(!view.LaOlder->isEnabled());

        // Paging is tried both by a real mouse click and by calling LaNewerClick directly.
        // VisibelBlock counts pages from 1.
        QTest::mouseClick(view.LaNewer, Qt::LeftButton);
        QCOMPARE(view.VisibelBlock, 2);
        QCOMPARE(column(view.mainGrid, 1), (QStringList{"D3", "D4"}));
        QVERIFY(view.LaOlder->isEnabled());
        view.LaNewerClick();
        // Five rows at two per page make three pages. The last page holds only D5, so Newer turns
        // off there.
        QCOMPARE(column(view.mainGrid, 1), QStringList{"D5"});
        QVERIFY(!view.LaNewer->isEnabled());
        view.LaOlderClick();
        QCOMPARE(column(view.mainGrid, 1), (QStringList{"D3", "D4"}));
        QVERIFY(view.LaNewer->isEnabled());
        QVERIFY(view.LaOlder->isEnabled());
        view.LaOlderClick();
        QCOMPARE(column(view.mainGrid, 1), (QStringList{"D1", "D2"}));
        QVERIFY(!view.LaOlder->isEnabled());

        // A refresh goes back to page 1; so does a new row count, which is remembered.
        view.LaNewerClick();
        // Even from page 2, a refresh resets VisibelBlock to 1.
        view.RefreshAllGrids();
        QCOMPARE(view.VisibelBlock, 1);
        QCOMPARE(column(view.mainGrid, 1), (QStringList{"D1", "D2"}));
        view.LaNewerClick();
        // A new spinner value resets to page 1 with the new size and writes it back to the
        // settings.
        view.spRowCount->setValue(3);
        QCOMPARE(view.VisibelBlock, 1);
        QCOMPARE(column(view.mainGrid, 1), (QStringList{"D1", "D2", "D3"}));
        QCOMPARE(SettingsFile->readInteger(QStringLiteral("UMainForm"), QStringLiteral("DebCreGridRowCount"), 0), 3);
        // With 5 per page all five rows fit on one page, yet Newer stays enabled. Only a page size
        // of 6, larger than the row count, disables it.
        view.spRowCount->setValue(5);
        QVERIFY(view.LaNewer->isEnabled());
        view.spRowCount->setValue(6);
        QVERIFY(!view.LaNewer->isEnabled());
    }

    void detailsFollowTheFocusedRow()
    {
        DebtorsBook book;
        const int dan = book.addDebCre(QStringLiteral("Dan"), 500, true);
        book.addDebCre(QStringLiteral("Eve"), 300, true);
        // Payments made with a reference become rows of the transaction grid, with the reference
        // in column 0.
        book.pay(dan, 120, QStringLiteral("INV-1"));
        book.pay(dan, 30, QStringLiteral("INV-2"));
        book.addCheque(QStringLiteral("CH-A"), dan, 50, QStringLiteral("note"));
        book.addCheque(QStringLiteral("CH-B"), dan, 60);
        book.addCheque(QStringLiteral("CH-C"), dan, 70);
        // Statuses are written straight into CHEQUES, so CH-B and CH-C show different status texts
        // from CH-A in column 3.
        book.exec(QStringLiteral("update CHEQUES set STATUS = 9 where CHEQUE_ID = 'CH-B'"));
        book.exec(QStringLiteral("update CHEQUES set STATUS = 3 where CHEQUE_ID = 'CH-C'"));

        TframeDebtorsAndCreditors view;
        view.RefreshAllGrids();
        // After a refresh the first main row is focused, and both detail grids show that row's
        // data.
        QCOMPARE(view.mainGrid->currentIndex().row(), 0);
        QCOMPARE(column(view.transGrid, 0), (QStringList{"INV-1", "INV-2"}));
        QCOMPARE(column(view.transGrid, 2),
                 (QStringList{QLocale().toCurrencyString(120.0), QLocale().toCurrencyString(30.0)}));
        // Payments are dated today and shown in the locale's short date format.
        QCOMPARE(column(view.transGrid, 1).first(), QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
        QCOMPARE(column(view.chqGrid, 0), (QStringList{"CH-A", "CH-B", "CH-C"}));
        QCOMPARE(column(view.chqGrid, 3), (QStringList{"On hand", "Unknown", "No Balance"}));
        // A cheque added without a note shows an empty string in column 5.
        QCOMPARE(column(view.chqGrid, 5), (QStringList{"note", "", ""}));

        // Eve has no payments or cheques, so focusing her empties both detail grids. Focusing Dan
        // again reloads them.
        view.mainGrid->setCurrentIndex(view.mainGrid->model()->index(1, 1));
        QCOMPARE(view.transGrid->model()->rowCount(), 0);
        QCOMPARE(view.chqGrid->model()->rowCount(), 0);
        view.mainGrid->setCurrentIndex(view.mainGrid->model()->index(0, 1));
        QCOMPARE(view.chqGrid->model()->rowCount(), 3);

        // An empty list leaves both detail grids empty.
        DebCreGridFilters.IsDebtor = false;
        // No creditor exists, so no main row can be focused and the detail grids stay empty.
        view.RefreshAllGrids();
        QCOMPARE(view.mainGrid->model()->rowCount(), 0);
        QCOMPARE(view.transGrid->model()->rowCount(), 0);
        QCOMPARE(view.chqGrid->model()->rowCount(), 0);
    }

    // The books changed: the page shown is read again, and the debtor
    // focused stays focused, or none is when it left the page; the details
    // never show another debtor's rows.
    void aReloadKeepsTheFocusedDebtorOrNone()
    {
        DebtorsBook book;
        QList<int> ids;
        for (int i = 1; i <= 5; ++i)
            ids << book.addDebCre(QStringLiteral("D%1").arg(i), 100, true);
        // ids[3] is D4. Its single payment INV-D4 makes its transaction grid easy to recognise.
        book.pay(ids[3], 10, QStringLiteral("INV-D4"));
        SettingsFile->writeInteger(QStringLiteral("UMainForm"), QStringLiteral("DebCreGridRowCount"), 2);
        TframeDebtorsAndCreditors view;
        view.RefreshAllGrids();
        // At two per page the second page holds D3 and D4. The first of its rows is focused by
        // default.
        view.LaNewerClick();
        QCOMPARE(column(view.mainGrid, 1), (QStringList{"D3", "D4"}));
        QCOMPARE(view.mainGrid->currentIndex().row(), 0);
        // Selecting D4's row moves the details to D4.
        view.mainGrid->selectRow(1);
        QCOMPARE(column(view.transGrid, 0), QStringList{"INV-D4"});

        // D3 pays part of its balance and stays outstanding. The reload keeps page 2 and keeps D4
        // selected in row 1.
        book.pay(ids[2], 10);
        view.OnAccountingDataChanged();
        QCOMPARE(view.VisibelBlock, 2);
        QCOMPARE(view.mainGrid->selectionModel()->selectedRows().first().row(), 1);
        QCOMPARE(column(view.transGrid, 0), QStringList{"INV-D4"});

        // D4 pays off its balance and leaves the list: D5 takes its row, not its focus.
        book.pay(ids[3], 90);
        view.OnAccountingDataChanged();
        QCOMPARE(column(view.mainGrid, 1), (QStringList{"D3", "D5"}));
        QVERIFY(view.mainGrid->selectionModel()->selectedRows().isEmpty());
        QCOMPARE(view.transGrid->model()->rowCount(), 0);
        QCOMPARE(view.chqGrid->model()->rowCount(), 0);
    }

    void heightsAndWidths_data()
    {
        // quarter is the expected height of the transaction and cheque panels, and half is the
        // expected main height from PanelHeightsFor. Halves round to even.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("quarter");
        QTest::addColumn<int>("half");
        QTest::newRow("exact") << 870 << 400 << 100 << 200;
        QTest::newRow("half down to even") << 872 << 402 << 100 << 201;  // 100.5 -> 100
        QTest::newRow("half up to even") << 876 << 406 << 102 << 203;    // 101.5 -> 102
        QTest::newRow("quarter below half") << 871 << 401 << 100 << 200; // 100.25; 200.5 -> 200
        // 950 / 4 = 237.5 rounds to the even 238, and 950 / 2 = 475 exactly.
        QTest::newRow("maximized") << 1890 << 950 << 238 << 475;
    }
    void heightsAndWidths()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, quarter);
        QFETCH(int, half);
        DebtorsBook book;
        // A long name, a large amount, long references and a long note check that columns widen to
        // fit real content.
        const int id = book.addDebCre("Harbor Equipment Finance Limited", 1234567.89, true);
        book.pay(id, 1000.5, "RCPT-2026-000131");
        book.addCheque("CB-30041799", id, 250000, "Second instalment, handed over at the office");
        // PanelHeightsFor is static, so its arithmetic is checked before any widget exists.
        const auto h = TframeDebtorsAndCreditors::PanelHeightsFor(height);
        QCOMPARE(h.trans, quarter);
        QCOMPARE(h.cheques, quarter);
        QCOMPARE(h.main, half);

        TframeDebtorsAndCreditors view;
        view.resize(width, height);
        view.show();
        // The wait ensures the window is really shown, so OnFrameShow lays out the panels on real
        // geometry.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.OnFrameShow();
        QCOMPARE(view.panelTrans->height(), quarter);
        QCOMPARE(view.panelChq->height(), quarter);
        // The main panel gets what remains after both quarters and the two splitter handles, not
        // the computed half.
        QCOMPARE(view.panelMain->height(),
                 height - 2 * quarter - view.Splitter1->handleWidth() - view.Splitter2->handleWidth());

        // The main grid is 150 pixels narrower than the frame.
        QCOMPARE(view.mainGrid->width(), width - 150);
        view.RefreshAllGrids();
        QCOMPARE(view.chqGrid->model()->rowCount(), 1);

        // No caption is cut, figures and dates show whole, and the columns fill their grids.
        for (QTableView *grid : {view.mainGrid, view.transGrid, view.chqGrid}) {
            QHeaderView *header = grid->horizontalHeader();
            // sizeHintForColumn is protected in QTableView but public in QAbstractItemView, so the
            // cast makes it callable.
            const auto *item = static_cast<const QAbstractItemView *>(grid);
            int total = 0;
            for (int c = 0; c < header->count(); ++c) {
                const QString caption = grid->objectName() + u' '
                    + header->model()->headerData(c, Qt::Horizontal).toString();
                // Each section is at least the header's own size hint, which keeps its caption
                // whole.
                QVERIFY2(header->sectionSize(c) >= header->sectionSizeHint(c), qPrintable(caption));
                const QVariant alignment = grid->model()->index(0, c).data(Qt::TextAlignmentRole);
                // Only columns whose row 0 is right-aligned must also fit their widest cell, and
                // those are the figures and dates.
                if (alignment.toInt() & Qt::AlignRight)
                    QVERIFY2(header->sectionSize(c) >= item->sizeHintForColumn(c), qPrintable(caption));
                total += header->sectionSize(c);
            }
            // The section widths add up to exactly the viewport width, so the columns leave no gap
            // and need no scrolling.
            QCOMPARE(total, grid->viewport()->width());
        }
        // The relayout leaves the cheque grid's header text as it was.
        QCOMPARE(view.chqGrid->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("AMOUNT"));
    }
};

// The Q_OBJECT class is declared in this .cpp, so its moc output is included after the entry
// macro.
QUORBEL_TEST_MAIN(TestDebCreView)
#include "tst_debcre_view.moc"
