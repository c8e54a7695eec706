// Grabs the categories manager and the three pickers on a small book.
#include "BookFixture.h"
#include "FrmCategories.h"
#include "ModalDriver.h"
#include "Selectors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

// Renders the widget as it stands now and writes a PNG named after it. A failed write stops the
// program.
void save(QWidget *window, const QString &folder, const QString &name)
{
    if (!window->grab().save(folder + u'/' + name + QStringLiteral(".png")))
        qFatal("cannot save %s", qPrintable(name));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // An optional first argument names the output folder, and the current directory is used
    // otherwise.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    OpenBook book;
    // Looks up the id of the category with exactly that text.
    const auto categoryId = [&book](const QString &text) {
        return book
            .scalar(QStringLiteral("select CATEGORY_ID from CATEGORIES where CATEGORY_TEXT = :Text"), {{"Text", text}})
            .toInt();
    };

    // Types: 1 General, 2 Sales, 3 Utilities, 4 Salary, 5 Rent, 6 Taxes.
    const struct
    {
        const char *text;
        const char *parent;
        int type;
    } categories[] = {{"Sales", nullptr, 2},        {"Shop sales", "Sales", 2},   {"Online sales", "Sales", 2},
                      {"Office", nullptr, 1},       {"Electricity", "Office", 3}, {"Water", "Office", 3},
                      {"Internet", "Office", 3},    {"Staff", nullptr, 4},        {"Wages", "Staff", 4},
                      {"Office rent", "Office", 5}, {"Taxes", nullptr, 6},        {"VAT", "Taxes", 6}};
    // Each parent is listed before its children, so its id already exists when a child looks it
    // up. A null parent adds a root.
    for (const auto &c : categories)
        Accounting->AddCategory(QString::fromLatin1(c.text), c.parent ? categoryId(QString::fromLatin1(c.parent)) : -1,
                                c.type);
    book.addAccount(QStringLiteral("City Bank"), 2, 0, 1500);
    book.addAccount(QStringLiteral("Shop Income"), 0);
    book.addAccount(QStringLiteral("Old Savings"), 2, 1);
    book.addAccount(QStringLiteral("Closed Account"), 2, 2);
    book.addAccount(QStringLiteral("VAT 15%"), 4, 0, 0, 15);

    TfrmCategories categoriesManager;
    categoriesManager.show();
    // Electricity is selected, the root tick is cleared and both name fields are filled, so the
    // picture shows a form ready to use.
    categoriesManager.treeCategories->setCurrentItem(
        FindCategoryItem(categoriesManager.treeCategories, categoryId(QStringLiteral("Electricity"))));
    categoriesManager.chRootCategory->setChecked(false);
    categoriesManager.edNewCatName->setText(QStringLiteral("Gas"));
    categoriesManager.edNewCatTypeName->setText(QStringLiteral("Travel"));
    save(&categoriesManager, folder, QStringLiteral("Categories"));
    categoriesManager.hide();

    // The three picker globals are created here and deleted before the program returns.
    frmCategorySelector = new TfrmCategorySelector;
    frmCategoryTypeSelector = new TfrmCategoryTypeSelector;
    frmAccountsSelector = new TfrmAccountsSelector;
    // Arms a handler for the next modal dialog. The handler saves the dialog's picture and closes
    // it, so the Run call that opened it can return.
    const auto grabAndClose = [&](const QString &name) {
        WhenModalShown([=](QWidget *dialog) {
            save(dialog, folder, name);
            dialog->close();
        });
    };
    // Ids are passed as text, and these two are meant to show as chosen in the category picker.
    QStringList cats{QString::number(categoryId(QStringLiteral("Shop sales"))),
                     QString::number(categoryId(QStringLiteral("Water")))};
    // Each handler is armed just before the Run call whose modal dialog it captures.
    grabAndClose(QStringLiteral("CategorySelector"));
    RunCategorySelector(cats, true, true);
    QStringList types{QStringLiteral("2"), QStringLiteral("5")};
    grabAndClose(QStringLiteral("CategoryTypeSelector"));
    RunCategoryTypeSelector(types, true, true);
    QStringList accounts{QStringLiteral("1")};
    grabAndClose(QStringLiteral("AccountsSelector"));
    RunAccountsSelector(accounts, false, true);

    delete frmCategorySelector;
    delete frmCategoryTypeSelector;
    delete frmAccountsSelector;
    return 0;
}
