/*
 * Drives three modal picker dialogs (categories, category types, accounts) through their blocking
 * Run functions and checks what each shows, what it returns and what it writes to the settings
 * file. Each test registers a callback with WhenModalShown before calling the Run function,
 * because that call blocks while the dialog is up. The callback inspects the tree, clicks rows and
 * dismisses the dialog with a button, a key or the close box. The Picker helpers map one enum
 * value to the global dialog, its tree's object name and its Run function, so data-driven rows can
 * share one body. The dialogs are created once for the whole run, and each test builds its own
 * CategoriesBook.
 */
#include "CategoriesFixture.h"
#include "Globals.h"
#include "ModalDriver.h"
#include "Selectors.h"
#include "SettingsFile.h"

#include <QPushButton>

namespace {

enum class Picker { Categories, CategoryTypes, Accounts };

// Accounts breaks out of the switch so the final return handles it, and every path returns a
// value.
TfrmSelectorBase *dialogOf(Picker picker)
{
    switch (picker) {
    case Picker::Categories:
        return frmCategorySelector;
    case Picker::CategoryTypes:
        return frmCategoryTypeSelector;
    case Picker::Accounts:
        break;
    }
    return frmAccountsSelector;
}

// These are the object names of each dialog's tree widget, used by listOf to find it.
const char *listNameOf(Picker picker)
{
    switch (picker) {
    case Picker::Categories:
        return "treeCategories";
    case Picker::CategoryTypes:
        return "treeCatTypes";
    case Picker::Accounts:
        break;
    }
    return "treeAccounts";
}

// The result is true when the user confirmed and false on Cancel, Escape or the close box, as the
// tests below expect.
bool runPicker(Picker picker, QStringList &list, bool multi, bool fromList)
{
    switch (picker) {
    case Picker::Categories:
        return RunCategorySelector(list, multi, fromList);
    case Picker::CategoryTypes:
        return RunCategoryTypeSelector(list, multi, fromList);
    case Picker::Accounts:
        break;
    }
    return RunAccountsSelector(list, multi, fromList);
}

QTreeWidget *listOf(QWidget *dialog, Picker picker)
{
    return Child<QTreeWidget>(dialog, listNameOf(picker));
}

// Walks every row, children included, and matches the id kept in column 0 under Qt::UserRole.
// qFatal ends the run when no row matches, so callers can use the pointer without a null check.
QTreeWidgetItem *rowWithId(QTreeWidget *tree, int id)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == id)
            return *it;
    qFatal("no row with id %d", id);
}

// Scrolling first matters because visualItemRect gives an empty rect for a row out of view. The
// click goes to the viewport, which receives the item view's mouse events.
void clickRow(QTreeWidget *tree, QTreeWidgetItem *row)
{
    tree->scrollToItem(row);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(row).center());
}

// The ids of the rows shown as chosen, in row order.
QStringList chosen(QTreeWidget *tree)
{
    QStringList ids;
    // The iterator visits a parent before its children, so "row order" is the tree's display
    // order, not the order rows were clicked.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->isSelected())
            ids << (*it)->data(0, Qt::UserRole).toString();
    return ids;
}

QStringList allIds(QTreeWidget *tree)
{
    QStringList ids;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        ids << (*it)->data(0, Qt::UserRole).toString();
    return ids;
}

// The button is found by object name, and click() runs its handler at once, so the dialog is
// dismissed before the callback returns.
void press(QWidget *dialog, const char *button)
{
    Child<QPushButton>(dialog, button)->click();
}

} // namespace

class TestSelectors : public QObject
{
    Q_OBJECT

private slots:
    // The Run functions show these global instances, so they must exist before any test calls
    // them.
    void initTestCase()
    {
        frmCategorySelector = new TfrmCategorySelector;
        frmCategoryTypeSelector = new TfrmCategoryTypeSelector;
        frmAccountsSelector = new TfrmAccountsSelector;
        QCOMPARE(frmCategorySelector->windowTitle(), QString("Category Selector"));
        QCOMPARE(frmCategoryTypeSelector->windowTitle(), QString("Category Type (Icon) Selector"));
        QCOMPARE(frmAccountsSelector->windowTitle(), QString("Accounts Selector"));
    }

    void cleanupTestCase()
    {
        delete frmCategorySelector;
        delete frmCategoryTypeSelector;
        delete frmAccountsSelector;
    }

    // Restored from minimized, a picker keeps its rows and the user's clicks.
    void restoringKeepsTheClicks()
    {
        // Row 1 must already be in the book, since it is preselected below and then found by id.
        CategoriesBook book;
        const int food = book.addCategory("Food", -1);
        book.addCategory("Rent", -1);
        QStringList list{"1"};
        QStringList chosenAfterRestore;
        QStringList rowsAfterRestore;
        WhenModalShown([&](QWidget *dialog) {
            QTreeWidget *tree = listOf(dialog, Picker::Categories);
            clickRow(tree, rowWithId(tree, food));
            // In multi-select mode a click toggles a row. Food is added and row 1, preselected
            // from the list, is removed, which leaves only Food.
            clickRow(tree, rowWithId(tree, 1));
            // Added while the dialog is open. The three rows counted after restore (row 1, Food,
            // Rent) show that restoring did not reload the tree.
            book.addCategory("Added meanwhile", -1);
            dialog->setWindowState(Qt::WindowMinimized);
            dialog->setWindowState(Qt::WindowNoState);
            chosenAfterRestore = chosen(tree);
            rowsAfterRestore = allIds(tree);
            press(dialog, "btnDone");
        });
        QVERIFY(RunCategorySelector(list, true, true));
        QCOMPARE(chosenAfterRestore, QStringList{QString::number(food)});
        QCOMPARE(rowsAfterRestore.size(), 3);
        QCOMPARE(list, QStringList{QString::number(food)});
    }

    void notConfirmingLeavesTheListAlone_data()
    {
        QTest::addColumn<Picker>("picker");
        QTest::addColumn<QString>("way");
        QTest::newRow("categories, Cancel") << Picker::Categories << "cancel";
        QTest::newRow("category types, Escape") << Picker::CategoryTypes << "escape";
        QTest::newRow("accounts, close box") << Picker::Accounts << "close";
        QTest::newRow("accounts, settings file, Cancel") << Picker::Accounts << "cancel-settings";
    }

    void notConfirmingLeavesTheListAlone()
    {
        QFETCH(Picker, picker);
        QFETCH(QString, way);
        CategoriesBook book;
        // The "-settings" suffix runs the accounts picker in settings-file mode, where the
        // preselection comes from the stored key instead of the list.
        const bool fromList = !way.endsWith("-settings");
        // Seeds the stored selection with two ids, so settings-file mode preselects two rows, and
        // the last check shows Cancel left the key unchanged.
        SettingsFile->writeString("UfrmAccountsSelector", "SelectedAccountsMS", "1|2");
        // The unreadable entry and the duplicate add nothing, so in list mode only row 1 is
        // preselected. The click then makes 2 chosen rows, against 3 in settings mode (1, 2 and
        // the click), provided the last row is neither 1 nor 2.
        QStringList list{"1", "not an id", "1"};
        const QStringList before = list;

        book.addCategory("Food", -1);

        QStringList shownChosen;
        QString clicked;
        WhenModalShown([&](QWidget *dialog) {
            QTreeWidget *tree = listOf(dialog, picker);
            // The last top-level row is used instead of a fixed id, so one body fits all three
            // dialogs.
            QTreeWidgetItem *last = tree->topLevelItem(tree->topLevelItemCount() - 1);
            clicked = last->data(0, Qt::UserRole).toString();
            clickRow(tree, last);
            shownChosen = chosen(tree);
            // Both "cancel" and "cancel-settings" press btnCancel.
            if (way.startsWith("cancel"))
                press(dialog, "btnCancel");
            else if (way == "escape")
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                dialog->close();
        });
        QVERIFY(!runPicker(picker, list, true, fromList));
        QVERIFY(!dialogOf(picker)->OkPressed);
        QCOMPARE(list, before);
        QCOMPARE(shownChosen.size(), fromList ? 2 : 3); // the click added a row to the preselection
        QVERIFY(shownChosen.contains(clicked));
        QCOMPARE(SettingsFile->readString("UfrmAccountsSelector", "SelectedAccountsMS", ""), QString("1|2"));
    }

    void categoriesComeBackInTreeOrder()
    {
        CategoriesBook book;
        // A type inserted by plain SQL, returning its new id, gives Rice a type that shows no
        // icon, while type 2 gives Food one.
        const int noIconType = book.scalar(
                                       "insert into CATEGORY_TYPES (TEXT) values ('Plain') "
                                       "returning CATEGORY_TYPE_ID")
                                   .toInt();
        // The padded name comes back as "Food" in the expected shape, so names are shown trimmed.
        const int food = book.addCategory("  Food ", -1, 2);
        const int rice = book.addCategory("Rice", food, noIconType);
        const int rent = book.addCategory("Rent", -1, 5);
        // Bread is added after Rent but is expected under Food, before Rent, because rows are
        // grouped by parent and not by insertion order.
        const int bread = book.addCategory("Bread", food, 2);
        // The list is out of tree order and holds the unknown id 999. The preselection and the
        // result both come back in tree order (Rice, Bread, Rent), and 999 is dropped.
        QStringList list{QString::number(rent), QString::number(bread), "999", QString::number(rice)};

        QStringList shape, preselected;
        bool riceHasIcon = true, foodHasIcon = false, allExpanded = false;
        QSize iconSize;
        WhenModalShown([&](QWidget *dialog) {
            QTreeWidget *tree = listOf(dialog, Picker::Categories);
            shape = treeShape(tree);
            preselected = chosen(tree);
            riceHasIcon = !rowWithId(tree, rice)->icon(0).isNull();
            foodHasIcon = !rowWithId(tree, food)->icon(0).isNull();
            allExpanded = rowWithId(tree, food)->isExpanded();
            iconSize = tree->iconSize();
            clickRow(tree, rowWithId(tree, rent)); // toggles Rent off
            press(dialog, "btnDone");
        });
        QVERIFY(RunCategorySelector(list, true, true));
        QCOMPARE(shape, QStringList({"Uncategorized", "Food", "Rice<Food", "Bread<Food", "Rent"}));
        QCOMPARE(preselected, QStringList({QString::number(rice), QString::number(bread), QString::number(rent)}));
        QVERIFY(foodHasIcon);
        QVERIFY(!riceHasIcon);
        QVERIFY(allExpanded);
        QCOMPARE(iconSize, QSize(32, 32));
        // Rent was toggled off, so only Rice and Bread remain, still in tree order.
        QCOMPARE(list, QStringList({QString::number(rice), QString::number(bread)}));
    }

    void confirmingNothingGivesAnEmptyList_data()
    {
        QTest::addColumn<Picker>("picker");
        QTest::newRow("categories") << Picker::Categories;
        QTest::newRow("category types") << Picker::CategoryTypes;
        QTest::newRow("accounts") << Picker::Accounts;
    }

    void confirmingNothingGivesAnEmptyList()
    {
        QFETCH(Picker, picker);
        CategoriesBook book;
        QStringList list;
        int rows = 0;
        // The placeholder makes the isEmpty check fail if the callback never ran.
        QStringList preselected{"not run"};
        WhenModalShown([&](QWidget *dialog) {
            QTreeWidget *tree = listOf(dialog, picker);
            rows = allIds(tree).size();
            preselected = chosen(tree);
            QTest::keyClick(tree, Qt::Key_Return); // Enter presses "&Done"
        });
        QVERIFY(runPicker(picker, list, true, true));
        // A non-empty tree shows that the empty result comes from an empty list, not from a dialog
        // with no rows.
        QVERIFY(rows > 0);
        QVERIFY(preselected.isEmpty());
        QVERIFY(list.isEmpty());
    }

    void oneRowFromTheCallersList()
    {
        CategoriesBook book;
        QStringList list{"5"};
        QStringList preselected, afterClicks;
        QAbstractItemView::SelectionMode mode{};
        WhenModalShown([&](QWidget *dialog) {
            QTreeWidget *tree = listOf(dialog, Picker::CategoryTypes);
            mode = tree->selectionMode();
            preselected = chosen(tree);
            clickRow(tree, rowWithId(tree, 2));
            clickRow(tree, rowWithId(tree, 3));
            afterClicks = chosen(tree);
            press(dialog, "btnDone");
        });
        // With multi false the tree is single-selection, so the click on 3 replaces 2 and only one
        // id is returned.
        QVERIFY(RunCategoryTypeSelector(list, false, true));
        QCOMPARE(mode, QAbstractItemView::SingleSelection);
        QCOMPARE(preselected, QStringList({"5"}));
        QCOMPARE(afterClicks, QStringList({"3"}));
        QCOMPARE(list, QStringList({"3"}));
    }

    void settingsFileModeWritesOnlyItsKey_data()
    {
        QTest::addColumn<bool>("multi");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("preselected");
        QTest::addColumn<int>("click");
        QTest::addColumn<QString>("written");
        // Columns are: mode, stored value, rows expected preselected, id to click, value expected
        // in the key. For example "2|9" preselects 2 and 9, the click adds 4, and "2|4|9" is
        // written in tree order. In single mode an unknown stored id preselects nothing.
        QTest::newRow("several rows, 2|9") << true << "2|9" << QStringList{"2", "9"} << 4 << "2|4|9";
        QTest::newRow("several rows, empty") << true << "" << QStringList{} << 9 << "9";
        QTest::newRow("one row") << false << "9" << QStringList{"9"} << 1 << "1";
        QTest::newRow("one row, unknown id") << false << "77" << QStringList{} << 2 << "2";
    }

    void settingsFileModeWritesOnlyItsKey()
    {
        QFETCH(bool, multi);
        QFETCH(QString, stored);
        QFETCH(QStringList, preselected);
        QFETCH(int, click);
        QFETCH(QString, written);
        CategoriesBook book;
        for (int i = 5; i <= 9; ++i)
            QCOMPARE(book.addAccount(QString("Account %1").arg(i), 0, i == 7 ? 1 : 0), i);

        const QString section = "UfrmAccountsSelector";
        const QString key = multi ? "SelectedAccountsMS" : "SelectedAccounts";
        const QString otherKey = multi ? "SelectedAccounts" : "SelectedAccountsMS";
        SettingsFile->writeString(section, key, stored);
        // The key for the other mode is set to "3", and the later check shows only the current
        // mode's key is written.
        SettingsFile->writeString(section, otherKey, "3");

        QStringList list{"1", "2", "3"}; // not used for the preselection in this mode
        QStringList shown;
        WhenModalShown([&](QWidget *dialog) {
            QTreeWidget *tree = listOf(dialog, Picker::Accounts);
            shown = chosen(tree);
            clickRow(tree, rowWithId(tree, click));
            press(dialog, "btnDone");
        });
        QVERIFY(RunAccountsSelector(list, multi, false));
        QCOMPARE(shown, preselected);
        QCOMPARE(SettingsFile->readString(section, key, "missing"), written);
        QCOMPARE(SettingsFile->readString(section, otherKey, "missing"), QString("3"));
        // In this mode the caller's list is replaced by the written ids, split on '|'.
        QCOMPARE(list, written.split(u'|'));
    }

    void hiddenAccountsAreNeverListed()
    {
        CategoriesBook book;
        const int active = book.addAccount("Bank", 0, 0);
        const int deactivated = book.addAccount("Old Bank", 0, 1);
        // Flags 2 and 3 are the ones left out of the expected ids. Flag 1 (deactivated) is still
        // listed after the active account.
        const int hidden = book.addAccount("Hidden", 0, 2);
        const int hiddenDeactivated = book.addAccount("Hidden & Old", 0, 3);
        // Hidden ids in the caller's list are neither preselected nor returned, so only the active
        // account survives.
        QStringList list{QString::number(hidden), QString::number(hiddenDeactivated), QString::number(active)};

        QStringList ids, preselected;
        WhenModalShown([&](QWidget *dialog) {
            QTreeWidget *tree = listOf(dialog, Picker::Accounts);
            ids = allIds(tree);
            preselected = chosen(tree);
            press(dialog, "btnDone");
        });
        QVERIFY(RunAccountsSelector(list, true, true));
        QCOMPARE(ids, QStringList({"1", "2", "3", "4", QString::number(active), QString::number(deactivated)}));
        QCOMPARE(preselected, QStringList({QString::number(active)}));
        QCOMPARE(list, QStringList({QString::number(active)}));
    }
};

QUORBEL_TEST_MAIN(TestSelectors)
#include "tst_selectors.moc"
