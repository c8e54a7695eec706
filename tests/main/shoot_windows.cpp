// Grabs every window of the program on the demo book and on a new book:
// shoot_windows <folder>. Each dialog is shown as its opening shows it.
#include "BookFixture.h"
#include "Globals.h"
#include "MainWindow.h"
#include "Splash.h"
#include "WindowForms.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>

namespace {

// Shows the window, runs five rounds of pending events so it can lay itself out and paint, and
// grabs only that widget into the file. It then hides the window so the next shot is taken without
// it. A failed save ends the whole run through qFatal.
void shoot(QWidget *window, const QString &file)
{
    window->show();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    if (!window->grab().save(file))
        qFatal("cannot save %s", qPrintable(file));
    window->hide();
}

// Sets a logged-in user before CreateForms, then shoots the splash and every direct dialog child
// of the main window. The suffix keeps the two books' files apart, e.g. frmHistory.png and
// frmHistory-empty.png. DestroyForms lets the next book build its forms anew.
void shootAll(const QString &folder, const QString &suffix)
{
    LoggedUserName = QStringLiteral("Administrator");
    CreateForms();
    shoot(frmSplash, folder + QStringLiteral("/frmSplash%1.png").arg(suffix));
    const QList<QDialog *> dialogs = frmMain->findChildren<QDialog *>(Qt::FindDirectChildrenOnly);
    for (QDialog *dialog : dialogs) {
        // File dialogs are skipped, and so are unnamed dialogs, whose file would be named by the
        // suffix alone.
        if (qobject_cast<QFileDialog *>(dialog) || dialog->objectName().isEmpty())
            continue;
        shoot(dialog, folder + QStringLiteral("/%1%2.png").arg(dialog->objectName(), suffix));
    }
    DestroyForms();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    {
        // The callback points the globals at the demo book and its settings.
        OpenBook demo([](TestBook &files) {
            DatabaseFileName = DemoDatabaseFileName;
            SettingsFilePath = files.path(QStringLiteral("Demo/Settings.ini"));
            IsDemoDatabase = true;
        });
        shootAll(folder, QString());
    }
    {
        // Each book has a block of its own, so one OpenBook is gone before the next is made.
        OpenBook empty;
        shootAll(folder, QStringLiteral("-empty"));
    }
    return 0;
}
