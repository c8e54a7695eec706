/*
 * Checks that entry dialogs cap text at the size of the database column it feeds. Each data row
 * names a dialog kind and an edit. makeDialog builds the dialog and lineEdit finds the edit, then
 * the test types past the limit and expects exactly the limit to remain. The remarks test does the
 * same for the cheque dialogs' remarks box, reading back through RemarksText, which counts a line
 * break as CR LF. Every test opens a book before building its dialog.
 */
#include "BookFixture.h"
#include "DebCreCommon.h"
#include "DebCreTransaction.h"
#include "FrmCategories.h"
#include "FrmPreferences.h"
#include "NewAccount.h"
#include "NewCheque.h"
#include "NewDebCre.h"
#include "NewTransaction.h"
#include "UpdateCheque.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <memory>

namespace {

// Maps a row's dialog kind to a fresh dialog; any text not matched, "preferences" included, falls
// through to the preferences form.
std::unique_ptr<QDialog> makeDialog(const QString &kind)
{
    if (kind == u"new transaction")
        return std::make_unique<TfrmNewTransaction>();
    if (kind == u"new account")
        return std::make_unique<TfrmNewAccount>();
    if (kind == u"categories")
        return std::make_unique<TfrmCategories>();
    if (kind == u"debtor payment")
        return std::make_unique<TfrmDebCreTransaction>();
    if (kind == u"new debtor")
        return std::make_unique<TfrmNewDebCre>();
    if (kind == u"new cheque")
        return std::make_unique<TfrmNewCheque>();
    if (kind == u"update cheque")
        return std::make_unique<TfrmUpdateCheque>();
    return std::make_unique<TfrmPreferences>();
}

// A combo box with the name wins over a plain line edit, and its inner edit is returned. For a
// non-editable combo that is null, which QVERIFY2 then reports with the edit's name.
QLineEdit *lineEdit(QDialog *dialog, const QString &name)
{
    if (auto *combo = dialog->findChild<QComboBox *>(name))
        return combo->lineEdit();
    return dialog->findChild<QLineEdit *>(name);
}

} // namespace

class TestTextLimits : public QObject
{
    Q_OBJECT

private slots:
    // Every edit that feeds a column takes no more than the column holds.
    void editsStopAtTheirColumn_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("length");
        QTest::newRow("invoice number") << "new transaction"
                                        << "edInvNumber" << 100;
        QTest::newRow("account name") << "new account"
                                      << "edAccountName" << 100;
        QTest::newRow("category name") << "categories"
                                       << "edNewCatName" << 100;
        QTest::newRow("category type name") << "categories"
                                            << "edNewCatTypeName" << 100;
        QTest::newRow("payment's invoice number") << "debtor payment"
                                                  << "edInvNumber" << 100;
        QTest::newRow("debtor or creditor name") << "new debtor"
                                                 << "coName" << 200;
        QTest::newRow("cheque number") << "new cheque"
                                       << "edChqNo" << 100;
        QTest::newRow("new cheque number") << "update cheque"
                                           << "edNewChqNo" << 100;
        QTest::newRow("user name") << "preferences"
                                   << "edNewUser" << 100;
    }

    void editsStopAtTheirColumn()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, edit);
        QFETCH(int, length);
        OpenBook book;
        const std::unique_ptr<QDialog> d = makeDialog(dialog);
        QLineEdit *line = lineEdit(d.get(), edit);
        QVERIFY2(line, qPrintable(edit));
        // Types three characters beyond the limit, e.g. 103 for a 100 column, so a cap that is off
        // by one or two still fails.
        QTest::keyClicks(line, QString(length + 3, u'x'));
        QCOMPARE(line->text(), QString(length, u'x'));
    }

    // The remarks hold 2000 characters as stored, a line break counting two
    // (CR LF): what is typed or pasted beyond that is cut off, the rest stays.
    void remarksStopAtTheirColumn_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("new cheque") << "new cheque";
        QTest::newRow("update cheque") << "update cheque";
    }

    void remarksStopAtTheirColumn()
    {
        QFETCH(QString, dialog);
        OpenBook book;
        const std::unique_ptr<QDialog> d = makeDialog(dialog);
        auto *memo = d->findChild<QPlainTextEdit *>(QStringLiteral("memRemarks"));
        QVERIFY(memo);

        // Insertion, not typing: a 2100-character paste must be cut to 2000. The following
        // keystrokes must then add nothing at all.
        memo->insertPlainText(QString(2100, u'r'));
        QCOMPARE(RemarksText(memo), QString(2000, u'r'));
        QTest::keyClicks(memo, QStringLiteral("more"));
        QCOMPARE(RemarksText(memo), QString(2000, u'r'));

        memo->clear();
        memo->insertPlainText(QStringLiteral("first\n"));
        // Stored as CR LF, "first" takes 7 characters and each "x" line takes 3, so 7 + 3 × 664 =
        // 1999. One slot is left, which a lone "x" may or may not take, hence the accepted range
        // 1999 to 2000.
        memo->insertPlainText(QStringLiteral("x\n").repeated(1000));
        const QString stored = RemarksText(memo);
        QVERIFY2(stored.size() <= 2000 && stored.size() >= 1999, qPrintable(QString::number(stored.size())));
        QVERIFY(stored.startsWith(QStringLiteral("first\r\nx\r\n")));
    }
};

QUORBEL_TEST_MAIN(TestTextLimits)
#include "tst_textlimits.moc"
