// Grabs the whole screen with each of the largest windows open over the
// main window, on the demo book: shoot_screen <folder>. Run it on a small
// virtual screen, e.g. xvfb-run -s "-screen 0 1024x600x24", to see what a
// small screen shows of them.
#include "MainWindow.h"
#include "ModalDriver.h"
#include "ProgramFixture.h"
#include "WindowForms.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QScreen>
#include <QThread>

namespace {

void shootScreen(QWidget *window, const QString &file)
{
    window->activateWindow();
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    if (!window->screen()->grabWindow(0).save(file))
        qFatal("cannot save %s", qPrintable(file));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    Program program(true, true);
    shootScreen(frmMain, folder + QStringLiteral("/frmMain.png"));
    for (const char *name : {"frmHistory", "frmImportStatement", "frmCsvMapping", "frmCategories"}) {
        auto *dialog = frmMain->findChild<QDialog *>(QString::fromLatin1(name));
        if (!dialog)
            qFatal("no window %s", name);
        dialog->show();
        shootScreen(dialog, folder + QStringLiteral("/%1.png").arg(QString::fromLatin1(name)));
        dialog->hide();
    }
    // The Accounts Summary Report opens the preview over itself.
    WhenModalShown([&](QWidget *reportDialog) {
        WhenModalShown(
            [&](QWidget *preview) {
                shootScreen(preview, folder + QStringLiteral("/ReportPreview.png"));
                preview->close();
            },
            reportDialog);
        Child<QPushButton>(reportDialog, "btnShowReport")->click();
    });
    ExecForm(Form::AccountsReport);
    return 0;
}
