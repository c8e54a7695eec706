/*
 * Exercises the categories manager through the one shared frmCategories, which initTestCase
 * creates, cleanup hides and cleanupTestCase deletes. Each test opens its own CategoriesBook,
 * records messages with MessageRecorder and reopens the manager with openManager so it reloads
 * from that book. It then presses buttons by object name and checks the messages, the CATEGORIES
 * rows, the tree, the stored settings and the data-changed events. Deletions are followed into
 * JOURNAL, DEBTORS_AND_CREDITORS and the category month totals. rec.answers and rec.whileAsking
 * script the confirmation question.
 */
#include "CategoriesFixture.h"
#include "DayTotals.h"
#include "FrmCategories.h"
#include "Globals.h"
#include "ModalDriver.h"
#include "SettingsFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using Message = MessageRecorder::Message;

// Finds children of the shared dialog by object name, so each name must match a widget of the
// dialog.
QTreeWidget *tree()
{
    return Child<QTreeWidget>(frmCategories, "treeCategories");
}
QComboBox *combo(const char *name)
{
    return Child<QComboBox>(frmCategories, name);
}
QLineEdit *edit(const char *name)
{
    return Child<QLineEdit>(frmCategories, name);
}
void press(const char *name)
{
    Child<QPushButton>(frmCategories, name)->click();
}

void selectCategory(int id)
{
    // A missing node stops the whole run instead of setting a null current item.
    QTreeWidgetItem *node = FindCategoryItem(tree(), id);
    if (!node)
        qFatal("no node %d", id);
    tree()->setCurrentItem(node);
}

// Opens the manager as the main window does; the show step loads it.
void openManager()
{
    // show() on a visible widget does nothing, so hiding first makes each call a real show that
    // reloads.
    frmCategories->hide();
    frmCategories->show();
}

QStringList allIds(CategoriesBook &book, const QString &sql)
{
    QStringList ids;
    for (const QVariantList &row : book.rows(sql))
        ids << row.at(0).toString();
    return ids;
}

// The deletion's question about a category.
QString askDelete(int id, const QString &text)
{
    // Lines are joined with \r\n, and the text ends with the id and the text, so the comparison is
    // exact.
    return QStringLiteral(
               "Are you sure you want to Delete this category and all sub categories?\r\n\r\n"
               "Category %1: %2")
        .arg(id)
        .arg(text);
}

QString writeBitmap(const QString &path, QColor color)
{
    // A 16 by 12 image of one colour, saved as BMP so that it can be loaded as an icon.
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(color);
    if (!image.save(path, "BMP"))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace

class TestCategories : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        frmCategories = new TfrmCategories;
        // The dialog starts with the root tick set.
        QVERIFY(Child<QCheckBox>(frmCategories, "chRootCategory")->isChecked());
        QCOMPARE(frmCategories->windowTitle(), QString("Categories"));
    }
    void cleanupTestCase() { delete frmCategories; }
    // Hiding after every test lets the next openManager reload.
    void cleanup() { frmCategories->hide(); }

    void addingACategoryChecksItsInputFirst_data()
    {
        QTest::addColumn<bool>("iconsUnusable");
        QTest::addColumn<bool>("root");
        QTest::addColumn<bool>("nodeSelected");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // Each row leaves one input unusable: no type with a usable icon, no parent while not
        // marked root, or a name of only spaces.
        QTest::newRow("no type with an icon") << true << true << false << "Food"
                                              << "Please select a Category Type";
        QTest::newRow("no parent and not root") << false << false << false << "Food"
                                                << "Please select a parent category or mark as a Root category.";
        QTest::newRow("blank name") << false << false << true << "   "
                                    << "Please enter the category name.";
    }

    void addingACategoryChecksItsInputFirst()
    {
        QFETCH(bool, iconsUnusable);
        QFETCH(bool, root);
        QFETCH(bool, nodeSelected);
        QFETCH(QString, name);
        QFETCH(QString, message);
        CategoriesBook book;
        if (iconsUnusable) {
            // One icon that does not decode, the rest without an icon.
            book.exec("update CATEGORY_TYPES set ICON = null where CATEGORY_TYPE_ID > 1");
            book.exec("update CATEGORY_TYPES set ICON = :Icon where CATEGORY_TYPE_ID = 1",
                      {{"Icon", QByteArray("BM not really a bitmap")}});
        }
        MessageRecorder rec;
        openManager();
        // With no usable icon no type is offered, so both type combos end empty. Otherwise they
        // hold the six template types.
        QCOMPARE(combo("coCategoryTypes")->count(), iconsUnusable ? 0 : 6);
        QCOMPARE(combo("coCategoryTypes2")->count(), iconsUnusable ? 0 : 6);
        QCOMPARE(tree()->topLevelItem(0)->icon(0).isNull(), iconsUnusable);
        if (nodeSelected)
            selectCategory(1);
        Child<QCheckBox>(frmCategories, "chRootCategory")->setChecked(root);
        edit("edNewCatName")->setText(name);
        press("btnAddCategory");

        // One error, nothing inserted, the name left as typed and no data-changed event.
        QCOMPARE(rec.texts(), QStringList{message});
        QCOMPARE(rec.messages.first().kind, MessageKind::Error);
        QCOMPARE(book.categoryTexts(), QStringList{"Uncategorized"});
        QCOMPARE(edit("edNewCatName")->text(), name);
        QCOMPARE(book.events.takeDataChanged(), 0);
    }

    void addingCategories()
    {
        CategoriesBook book;
        // The stored selection holds only category 1, so that the new id can be seen to be
        // appended.
        SettingsFile->writeString("UMainForm", "TransSmrySelectedCat", "1");
        MessageRecorder rec;
        openManager();
        auto *root = Child<QCheckBox>(frmCategories, "chRootCategory");
        root->setChecked(true);

        // The tick wins over the selected node; the name is trimmed.
        selectCategory(1);
        edit("edNewCatName")->setText("  Food  ");
        // Index 1 of this combo is stored as type 2.
        combo("coCategoryTypes2")->setCurrentIndex(1);
        // Set to true so the add can be seen to clear it.
        TransSmryFiltersLoaded = true;
        press("btnAddCategory");
        QCOMPARE(rec.texts(), QStringList{"New Category Added."});
        QCOMPARE(book.rows("select CATEGORY_TEXT, PARENT_CATEGORY, CATEGORY_TYPE_ID from CATEGORIES "
                           "where CATEGORY_ID > 1"),
                 QList<QVariantList>({{"Food", QVariant(), 2}}));
        const int food = book.scalar("select CATEGORY_ID from CATEGORIES where CATEGORY_TEXT = 'Food'").toInt();
        QVERIFY(!TransSmryFiltersLoaded);
        QCOMPARE(book.events.takeDataChanged(), 1);
        // The new id is appended with '|', so "1" becomes "1|" followed by Food's id.
        QCOMPARE(SettingsFile->readString("UMainForm", "TransSmrySelectedCat", ""), QString("1|%1").arg(food));
        QCOMPARE(treeShape(tree()), QStringList({"Uncategorized", "Food"}));
        QCOMPARE(FindCategoryItem(tree(), food)->icon(0).isNull(), false);
        // The field keeps the untrimmed text after the add.
        QCOMPARE(edit("edNewCatName")->text(), QString("  Food  "));

        // Unticked: a child of the selected node.
        rec.clear();
        root->setChecked(false);
        selectCategory(food);
        QCOMPARE(Child<QLabel>(frmCategories, "lblSelectedCategory")->text(), QString("Food"));
        edit("edNewCatName")->setText("Rice");
        press("btnAddCategory");
        QCOMPARE(rec.texts(), QStringList{"New Category Added."});
        QCOMPARE(treeShape(tree()), QStringList({"Uncategorized", "Food", "Rice<Food"}));
        // Rice's id is appended as well, giving three ids.
        QCOMPARE(SettingsFile->readString("UMainForm", "TransSmrySelectedCat", "").split('|').size(), 3);

        // The same name under the same parent is the engine's refusal.
        rec.clear();
        // Drains pending events so the refusal can be shown to send none.
        book.events.takeDataChanged();
        selectCategory(food);
        // The name field still says Rice and Food is selected again, so this repeats the same name
        // under the same parent.
        press("btnAddCategory");
        QCOMPARE(rec.texts(), QStringList{"Thsi category is alredy Exist."});
        QCOMPARE(book.events.takeDataChanged(), 0);
        QCOMPARE(book.categoryTexts().size(), 3);

        // The tick and the name outlive a closing of the dialog.
        frmCategories->close();
        openManager();
        QVERIFY(!root->isChecked());
        QCOMPARE(edit("edNewCatName")->text(), QString("Rice"));
        // On reopening, the selection label goes back to its placeholder.
        QCOMPARE(Child<QLabel>(frmCategories, "lblSelectedCategory")->text(), QString("[Selected Category]"));
    }

    void deletingASubtreeMovesItsEntriesToUncategorized()
    {
        CategoriesBook book;
        // Tree: A holds B and D, B holds C, and E is a second root.
        const int a = book.addCategory("A", -1);
        const int b = book.addCategory("B", a);
        const int c = book.addCategory("C", b);
        const int d = book.addCategory("D", a);
        const int e = book.addCategory("E", -1);
        // Below A but with the protected name: an ordinary category.
        const int fake = book.addCategory("Uncategorized", a);
        // Journal entries sit in A, B, C, the fake Uncategorized, E and the real category 1.
        // Debtors sit in C, D and E.
        const QList<int> journal{book.addJournal(a),    book.addJournal(b), book.addJournal(c),
                                 book.addJournal(fake), book.addJournal(e), book.addJournal(1)};
        const QList<int> debtors{book.addDebtor(c), book.addDebtor(d), book.addDebtor(e)};
        MessageRecorder rec;
        openManager();

        selectCategory(a);
        // Answering no deletes nothing, and all seven categories remain: the template's one plus
        // six added.
        rec.answers = {false};
        press("btnDelCategory");
        QCOMPARE(rec.texts(), QStringList{askDelete(a, "A")});
        QCOMPARE(book.categoryTexts().size(), 7);

        rec.clear();
        TransSmryFiltersLoaded = true;
        selectCategory(a);
        press("btnDelCategory");
        QCOMPARE(rec.texts(), QStringList({askDelete(a, "A"), "Categories are Deleted."}));
        QCOMPARE(book.categoryTexts(), QStringList({"Uncategorized", "E"}));
        // Entries in A, B, C and the fake Uncategorized all move to 1, while E's entry stays in E.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(book.categoryOf("JOURNAL", "JOURNAL_ID", journal[i]), 1);
        QCOMPARE(book.categoryOf("JOURNAL", "JOURNAL_ID", journal[4]), e);
        QCOMPARE(book.categoryOf("DEBTORS_AND_CREDITORS", "DEB_CRE_ID", debtors[0]), 1);
        QCOMPARE(book.categoryOf("DEBTORS_AND_CREDITORS", "DEB_CRE_ID", debtors[1]), 1);
        QCOMPARE(book.categoryOf("DEBTORS_AND_CREDITORS", "DEB_CRE_ID", debtors[2]), e);
        QVERIFY(!TransSmryFiltersLoaded);
        QCOMPARE(book.events.takeDataChanged(), 1);
        QCOMPARE(treeShape(tree()), QStringList({"Uncategorized", "E"}));

        // A leaf moves only its own rows.
        rec.clear();
        selectCategory(e);
        press("btnDelCategory");
        QCOMPARE(rec.texts().last(), QString("Categories are Deleted."));
        QCOMPARE(book.categoryOf("JOURNAL", "JOURNAL_ID", journal[4]), 1);
        QCOMPARE(book.categoryOf("DEBTORS_AND_CREDITORS", "DEB_CRE_ID", debtors[2]), 1);
        // Entries are moved, never deleted, so the journal still has all six rows.
        QCOMPARE(book.rows("select count(*) from JOURNAL").first().first().toInt(), journal.size());
    }

    // The category is fixed when Delete is pressed: a selection that moves
    // while the question is open does not move the deletion.
    void deletionActsOnTheCategoryChosen()
    {
        CategoriesBook book;
        const int a = book.addCategory("A", -1);
        const int e = book.addCategory("E", -1);
        MessageRecorder rec;
        // The selection jumps to E while the question is open, yet A is still the one deleted.
        rec.whileAsking = [&](const QString &) { selectCategory(e); };
        openManager();
        selectCategory(a);
        press("btnDelCategory");
        QCOMPARE(rec.texts(), QStringList({askDelete(a, "A"), "Categories are Deleted."}));
        QCOMPARE(book.categoryTexts(), QStringList({"Uncategorized", "E"}));
    }

    // Another desk deleted the category while the question was open: the
    // deletion says so instead of "Categories are Deleted.".
    void deletionOfACategoryGoneMeanwhileIsRefused()
    {
        CategoriesBook book;
        const int a = book.addCategory("A", -1);
        MessageRecorder rec;
        rec.whileAsking = [&](const QString &) {
            // Another connection's deletion is imitated by removing A during the question.
            book.exec("delete from CATEGORIES where CATEGORY_ID = :Id", {{"Id", a}});
        };
        openManager();
        selectCategory(a);
        press("btnDelCategory");
        // The question plus one refusal message.
        QCOMPARE(rec.texts().size(), 2);
        QVERIFY2(rec.texts().last().startsWith(QStringLiteral("Category %1 was removed since it was chosen").arg(a)),
                 qPrintable(rec.texts().last()));
        QCOMPARE(book.categoryTexts(), QStringList({"Uncategorized"}));
    }

    // A long book moves a range of journal ids at a time; every entry of the
    // subtree moves, whatever range it is in, and none outside it does.
    // The category month totals move with them and stay valid.
    void entriesFarApartMoveInSteps()
    {
        CategoriesBook book;
        const int a = book.addCategory("A", -1);
        const int b = book.addCategory("B", a);
        const int e = book.addCategory("E", -1);
        // Journal ids lie far apart, each paired with its category. Entry 101001 is in category 1
        // from the start.
        const QList<QPair<int, int>> entries{{7, a}, {26000, b}, {51000, e}, {76000, a}, {101000, b}, {101001, 1}};
        for (const auto &[id, category] : entries) {
            book.exec(
                "insert into JOURNAL (JOURNAL_ID, TRANSACTION_TYPE, JOURNAL_DATE, CATEGORY_ID) "
                "values (:Id, 0, :Date, :Category)",
                {{"Id", id}, {"Date", QDate(2024, 3, id % 28 + 1)}, {"Category", category}});
            // Each entry posts +5 to account 1 and -5 to account 2.
            book.exec("insert into POSTINGS (ACC_ID, JOURNAL_ID, AMOUNT) values (1, :Id, 5)", {{"Id", id}});
            book.exec("insert into POSTINGS (ACC_ID, JOURNAL_ID, AMOUNT) values (2, :Id, -5)", {{"Id", id}});
        }
        // The month totals are built before the deletion, so the test can see whether they follow
        // the moved entries.
        DayTotals::ValidateCategoryMonths(AppData->SQLConnection, QDate(2024, 3, 1), QDate(2024, 3, 1));
        MessageRecorder rec;
        openManager();
        selectCategory(a);
        press("btnDelCategory");
        QCOMPARE(rec.texts().last(), QString("Categories are Deleted."));
        for (const auto &[id, category] : entries)
            QCOMPARE(book.categoryOf("JOURNAL", "JOURNAL_ID", id), category == e ? e : 1);
        QCOMPARE(book.rows("select count(*) from CATEGORY_MONTHS_VALID").first().first().toInt(), 1);
        // Category 1 now holds entries 7, 26000, 76000 and 101000, all moved, plus 101001, so five
        // entries give 5 × 5 = 25 on account 1 and -25 on account 2. E keeps its single entry's 5
        // and -5.
        QCOMPARE(book.rows("select CATEGORY_ID, ACC_ID, TOTAL from ACC_CATEGORY_MONTHS order by 1, 2"),
                 (QList<QVariantList>{{1, 1, 25.0}, {1, 2, -25.0}, {e, 1, 5.0}, {e, 2, -5.0}}));
    }

    void uncategorizedIsProtected()
    {
        CategoriesBook book;
        const int a = book.addCategory("A", -1);
        const int entry = book.addJournal(a);
        MessageRecorder rec;
        openManager();
        // On load the dialog finds id 1 as the root Uncategorized.
        QCOMPARE(frmCategories->UncategorizedCatID, 1);

        selectCategory(1);
        press("btnDelCategory");
        QCOMPARE(rec.texts(), QStringList{"Cannot Delete \"Uncategorized\" category."});

        // Without a root "Uncategorized" nothing can be deleted.
        book.exec("update CATEGORIES set CATEGORY_TEXT = 'Misc' where CATEGORY_ID = 1");
        openManager();
        // After the rename to Misc and a reload, no root Uncategorized exists, shown by -1.
        QCOMPARE(frmCategories->UncategorizedCatID, -1);
        rec.clear();
        selectCategory(a);
        press("btnDelCategory");
        // The question is asked first and the deletion is refused after it. Nothing is removed or
        // moved and no event is sent.
        QCOMPARE(rec.texts(),
                 QStringList(
                     {askDelete(a, "A"), "Cannot delete Categories. Please add a category named \"Uncategorized\"."}));
        QCOMPARE(book.categoryTexts(), QStringList({"Misc", "A"}));
        QCOMPARE(book.categoryOf("JOURNAL", "JOURNAL_ID", entry), a);
        QCOMPARE(book.events.takeDataChanged(), 0);

        rec.clear();
        // With nothing selected the dialog asks for a selection and asks no question.
        tree()->clearSelection();
        press("btnDelCategory");
        QCOMPARE(rec.texts(), QStringList{"Please select a category to Delete."});
    }

    void aFailedDeletionChangesNothing()
    {
        // The parent chain below B loops back through C: found before
        // anything is deleted, X (B's first child) included.
        CategoriesBook book;
        const int a = book.addCategory("A", -1);
        const int b = book.addCategory("B", a);
        const int x = book.addCategory("X", b);
        const int c = book.addCategory("C", b);
        // A's parent becomes C, so A, B and C form a loop: A above B, B above C, C above A.
        book.exec("update CATEGORIES set PARENT_CATEGORY = :C where CATEGORY_ID = :A", {{"C", c}, {"A", a}});
        const int entry = book.addJournal(x);
        MessageRecorder rec;
        openManager();
        selectCategory(b);
        press("btnDelCategory");
        // The question plus one error. Categories, X's entry and events all stay as they were.
        QCOMPARE(rec.messages.size(), 2);
        QCOMPARE(rec.messages.last().kind, MessageKind::Error);
        QCOMPARE(book.categoryTexts(), QStringList({"Uncategorized", "A", "B", "X", "C"}));
        QCOMPARE(book.categoryOf("JOURNAL", "JOURNAL_ID", entry), x);
        QCOMPARE(book.events.takeDataChanged(), 0);
    }

    void changingTheTypeOfACategory()
    {
        CategoriesBook book;
        const int a = book.addCategory("A", -1, 1);
        MessageRecorder rec;
        openManager();
        QComboBox *types = combo("coCategoryTypes");

        tree()->clearSelection();
        // activated is emitted by hand, as a user's pick would emit it. With nothing selected the
        // dialog only asks for a category.
        emit types->activated(2);
        QCOMPARE(rec.texts(), QStringList{"Please select a category."});

        rec.clear();
        selectCategory(a);
        // A has type 1, which the combo shows at index 0.
        QCOMPARE(types->currentIndex(), 0);
        types->setCurrentIndex(3);
        emit types->activated(3);
        QVERIFY(rec.messages.isEmpty());
        // CatTypeIndex pairs each combo index with a type id in .second, and A must now hold the
        // id paired with index 3.
        QCOMPARE(book.scalar("select CATEGORY_TYPE_ID from CATEGORIES where CATEGORY_ID = :A", {{"A", a}}).toInt(),
                 frmCategories->CatTypeIndex.at(3).second);
        QCOMPARE(book.events.takeDataChanged(), 1);
        // After the change, A is still the selected item and the combo still shows index 3.
        QCOMPARE(tree()->selectedItems().value(0), FindCategoryItem(tree(), a));
        QCOMPARE(types->currentIndex(), 3);
    }

    void addingACategoryType()
    {
        CategoriesBook book;
        // Both bitmaps are written into the book's own folder.
        const QString red = writeBitmap(book.book.path("red.bmp"), Qt::red);
        const QString blue = writeBitmap(book.book.path("blue.bmp"), Qt::blue);
        MessageRecorder rec;
        openManager();
        auto *preview = Child<QLabel>(frmCategories, "imgSelIcon");
        // The preview stays hidden until an icon is chosen.
        QVERIFY(preview->isHidden());

        edit("edNewCatTypeName")->setText("  Travel ");
        press("btnAddCategoryType");
        QCOMPARE(rec.texts(), QStringList{"Please select an Image for the New Categoty Type."});

        // A second browse that is cancelled keeps the first choice.
        AnswerFileDialog(red, frmCategories);
        press("btnBrowse");
        QCOMPARE(frmCategories->NewIconPath, red);
        QVERIFY(!preview->isHidden());
        AnswerFileDialog(QString(), frmCategories);
        press("btnBrowse");
        QCOMPARE(frmCategories->NewIconPath, red);
        AnswerFileDialog(blue, frmCategories);
        press("btnBrowse");
        QCOMPARE(frmCategories->NewIconPath, blue);
        // The preview shows the chosen file's pixels, so its corner is blue.
        QCOMPARE(preview->pixmap().toImage().pixelColor(0, 0), QColor(Qt::blue));

        rec.clear();
        TransSmryFiltersLoaded = true;
        press("btnAddCategoryType");
        QCOMPARE(rec.texts(), QStringList{"New Category Type Added."});
        // The type name is stored as typed.
        QCOMPARE(book.rows("select TEXT from CATEGORY_TYPES where CATEGORY_TYPE_ID > 6"),
                 QList<QVariantList>({{"  Travel "}}));
        QCOMPARE(combo("coCategoryTypes")->count(), 7);
        // The combo shows the name trimmed, as the seventh item after the six template types.
        QCOMPARE(combo("coCategoryTypes2")->itemText(6), QString("Travel"));
        QVERIFY(preview->isHidden());
        QVERIFY(frmCategories->NewIconPath.isEmpty());
        QVERIFY(!TransSmryFiltersLoaded);
        QCOMPARE(book.events.takeDataChanged(), 1);
        // The stored type selection becomes every type id joined by '|', the new one included.
        QCOMPARE(SettingsFile->readString("UMainForm", "TransSmrySelectedCatTypes", ""),
                 allIds(book, "select CATEGORY_TYPE_ID from CATEGORY_TYPES").join('|'));

        rec.clear();
        AnswerFileDialog(red, frmCategories);
        press("btnBrowse");
        // Adding the same name again with red chosen is refused as a duplicate. A blank name is
        // refused next.
        press("btnAddCategoryType");
        edit("edNewCatTypeName")->setText("   ");
        press("btnAddCategoryType");
        QCOMPARE(rec.texts(),
                 QStringList({"This category type already Exist.", "Please enter a Name for the New Categoty Type."}));
        // Both refusals keep the chosen path.
        QCOMPARE(frmCategories->NewIconPath, red);
    }

    // Restored from minimized, the manager keeps the chosen icon; an opening
    // starts afresh.
    void restoringKeepsTheChosenIcon()
    {
        CategoriesBook book;
        const QString red = writeBitmap(book.book.path("red.bmp"), Qt::red);
        openManager();
        AnswerFileDialog(red, frmCategories);
        press("btnBrowse");
        // Minimizing and restoring keep the choice. Only openManager's hide and show clears it.
        frmCategories->setWindowState(Qt::WindowMinimized);
        frmCategories->setWindowState(Qt::WindowNoState);
        QCOMPARE(frmCategories->NewIconPath, red);
        QVERIFY(!Child<QLabel>(frmCategories, "imgSelIcon")->isHidden());
        openManager();
        QVERIFY(frmCategories->NewIconPath.isEmpty());
    }

    void aFileThatIsNoBitmapIsRefused()
    {
        CategoriesBook book;
        // A file with a .bmp name but plain text inside.
        const QString text = book.book.path("notes.bmp");
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("just text");
        file.close();
        MessageRecorder rec;
        openManager();
        AnswerFileDialog(text, frmCategories);
        press("btnBrowse");
        // The load fails with one message and the dialog keeps no path.
        QCOMPARE(rec.texts(), QStringList{"Failed to load the Icon file."});
        QVERIFY(frmCategories->NewIconPath.isEmpty());
    }
};

// The Q_OBJECT class lives in this .cpp, so its moc output is included here.
QUORBEL_TEST_MAIN(TestCategories)
#include "tst_categories.moc"
