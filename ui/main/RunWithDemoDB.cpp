/*
 * Runs a modal question, kept on top and of fixed size, asking whether to start with the demo
 * book. AskTheUser clears UserAgree, runs the dialog's own event loop with exec, and returns the
 * flag that the Yes or No slot set before closing. While the dialog shows, a half-second timer
 * pulls it back to the front whenever it loses focus. Every way of closing ends in done, which
 * stops that timer. The caller reads chDoNotShow after AskTheUser returns.
 */
#include "RunWithDemoDB.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

TfrmRunWithDemoDB::TfrmRunWithDemoDB(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmRunWithDemoDB"));
    setWindowTitle(QStringLiteral("Quorbel"));

    QFont large = font();
    // Four points above the dialog's own font; all three labels share it.
    large.setPointSize(large.pointSize() + 4);
    lbl = new QLabel(QStringLiteral("Do you want to run with the Demo Datbase?"), this);
    lbl->setObjectName(QStringLiteral("lbl"));
    lbl->setFont(large);
    lbl->setStyleSheet(QStringLiteral("color: #8b0000;"));
    Label2 = new QLabel(QStringLiteral("It will help you to see how this works."), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(large);
    Label2->setStyleSheet(QStringLiteral("color: green;"));
    Label1 = new QLabel(QStringLiteral("Demo Database has some pre-entered records. So you can play with that before "
                                       "dealing with the real Database."),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(large);
    Label1->setWordWrap(true);
    chDoNotShow = new QCheckBox(QStringLiteral("Never run with the Demo Database"), this);
    chDoNotShow->setObjectName(QStringLiteral("chDoNotShow"));
    btnNo = new QPushButton(QStringLiteral("&No"), this);
    btnNo->setObjectName(QStringLiteral("btnNo"));
    btnYes = new QPushButton(QStringLiteral("&Yes"), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    // As the default button, Yes answers an Enter key press.
    btnYes->setDefault(true);
    BringToFrontTimer = new QTimer(this);
    BringToFrontTimer->setObjectName(QStringLiteral("BringToFrontTimer"));
    // Polls every 500 ms once showEvent starts it.
    BringToFrontTimer->setInterval(500);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(chDoNotShow);
    buttons->addStretch();
    buttons->addWidget(btnNo);
    buttons->addWidget(btnYes);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(lbl);
    layout->addWidget(Label2);
    layout->addWidget(Label1);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // The width is fixed at 520 and the height at the layout's size hint, so the dialog cannot be
    // resized.
    setFixedWidth(520);
    setFixedHeight(sizeHint().height());

    connect(btnYes, &QPushButton::clicked, this, &TfrmRunWithDemoDB::btnYesClick);
    connect(btnNo, &QPushButton::clicked, this, &TfrmRunWithDemoDB::btnNoClick);
    connect(BringToFrontTimer, &QTimer::timeout, this, &TfrmRunWithDemoDB::BringToFrontTimerTimer);
}

bool TfrmRunWithDemoDB::AskTheUser()
{
    // Reset before each run. A close by Escape or the close box goes through reject, not the Yes
    // slot, so it reports no.
    UserAgree = false;
    // Blocks in the dialog's own event loop. The result code is ignored; the flag carries the
    // answer.
    exec();
    return UserAgree;
}

void TfrmRunWithDemoDB::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Restored from minimized, the prompt stays where the user left it.
    if (event->spontaneous())
        return;
    // Moves the dialog so its centre lands on the centre of the primary screen's available area.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    raise();
    activateWindow();
    BringToFrontTimer->start();
}

void TfrmRunWithDemoDB::done(int result)
{
    // Accept, reject and Escape all end here, so no timeout fires after the dialog has closed.
    BringToFrontTimer->stop();
    QDialog::done(result);
}

void TfrmRunWithDemoDB::btnYesClick()
{
    UserAgree = true;
    accept();
}

void TfrmRunWithDemoDB::btnNoClick()
{
    UserAgree = false;
    reject();
}

void TfrmRunWithDemoDB::BringToFrontTimerTimer()
{
    // Acts only when another window has focus, so an active dialog is not raised again every half
    // second.
    if (!isActiveWindow()) {
        raise();
        activateWindow();
    }
}
