/*
 * Asks for a user and a password and records who logged in. Authenticate reads every user from
 * MULTIUSER, fills UserList and the combo in the same order, and restores the last chosen position
 * from the settings file. It opens the dialog only when some user's password does not match the
 * deployment's default password; otherwise it logs in as Administrator without asking. While the
 * dialog is open, one timer keeps it in front. Enter in the password box or OK checks the password
 * of the chosen user, and a wrong one shows a message that a second timer hides. The outcome is
 * left in Authenticated, LoggedUserName and LoggedUserType.
 */
#include "FrmLogin.h"

#include "AppData.h"
#include "DbErrorGuard.h"
#include "Deployment.h"
#include "Globals.h"
#include "Log.h"
#include "Messages.h"
#include "Passwords.h"
#include "SettingsFile.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Section and key under which the settings file keeps the combo index of the last user who logged
// in.
const QString kSection = QStringLiteral("UfrmLogin");
const QString kItemIndex = QStringLiteral("usernameItmIndex");

// Draws a 32 by 32 head-and-shoulders picture at run time: a circle for the head and a closed
// curve for the body.
QPixmap userPicture()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3a, 0x6e, 0xa5));
    p.drawEllipse(QRectF(10, 3, 12, 12));
    QPainterPath body;
    body.moveTo(4, 30);
    body.cubicTo(4, 18, 28, 18, 28, 30);
    body.closeSubpath();
    p.drawPath(body);
    return pixmap;
}

// Draws a key in gold strokes: a ring, a shaft and two teeth.
QPixmap keyPicture()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor gold(0xc8, 0x96, 0x1e);
    p.setPen(QPen(gold, 4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(4, 10, 12, 12));
    p.drawLine(QPointF(16, 16), QPointF(29, 16));
    p.drawLine(QPointF(25, 16), QPointF(25, 22));
    p.drawLine(QPointF(29, 16), QPointF(29, 21));
    return pixmap;
}

QLabel *pictureLabel(const QPixmap &pixmap, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setPixmap(pixmap);
    label->setFixedSize(32, 32);
    return label;
}

// Takes both the main Return key and the keypad Enter.
bool isEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

TfrmLogin::TfrmLogin(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Login to Quorbel"));
    // Stays on top and is not resizable; the minimise and maximise buttons are left out of the
    // flags.
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    cbUserName = new QComboBox(this);
    cbUserName->setObjectName(QStringLiteral("cbUserName"));
    cbUserName->setEditable(false);
    cbUserName->setMinimumWidth(220);

    lblDefaultPass = new QLabel(this);
    lblDefaultPass->setObjectName(QStringLiteral("lblDefaultPass"));
    lblDefaultPass->setAlignment(Qt::AlignCenter);
    lblDefaultPass->setStyleSheet(QStringLiteral("color: grey; font-style: italic;"));

    ebPassword = new QLineEdit(this);
    ebPassword->setObjectName(QStringLiteral("ebPassword"));
    ebPassword->setEchoMode(QLineEdit::Password);
    // 42 is the character code of the asterisk that stands for each typed character.
    ebPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    ebPassword->setPlaceholderText(QStringLiteral("Password"));
    ebPassword->installEventFilter(this);

    lblMessage = new QLabel(QStringLiteral("Incorrect Password"), this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setAlignment(Qt::AlignCenter);
    lblMessage->setStyleSheet(QStringLiteral("color: #8b0000; font-size: 14pt;"));
    // Keeps the message's space in the layout while it is hidden, so the dialog, fixed to its size
    // hint, does not change when the message comes and goes.
    QSizePolicy keepPlace = lblMessage->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    lblMessage->setSizePolicy(keepPlace);
    lblMessage->hide();

    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    btnLogin = new QPushButton(QStringLiteral("&OK"), this);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    btnLogin->setDefault(true);

    BringToFrontTimer = new QTimer(this);
    BringToFrontTimer->setObjectName(QStringLiteral("BringToFrontTimer"));
    // The dialog is brought forward every 500 ms, and a wrong-password message stays for 2500 ms.
    BringToFrontTimer->setInterval(500);
    IncPassTimer = new QTimer(this);
    IncPassTimer->setObjectName(QStringLiteral("IncPassTimer"));
    IncPassTimer->setInterval(2500);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->addWidget(pictureLabel(userPicture(), QStringLiteral("imgUser"), this), 0, 0);
    grid->addWidget(cbUserName, 0, 1);
    grid->addWidget(lblDefaultPass, 1, 1);
    grid->addWidget(pictureLabel(keyPicture(), QStringLiteral("imgPassword"), this), 2, 0);
    grid->addWidget(ebPassword, 2, 1);
    grid->addWidget(lblMessage, 3, 0, 1, 2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnLogin);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // Fixed once the layout is complete, so the size hint counts every row, the hidden message
    // included.
    setFixedSize(sizeHint());

    connect(btnLogin, &QPushButton::clicked, this, &TfrmLogin::btnLoginClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmLogin::btnCancelClick);
    connect(BringToFrontTimer, &QTimer::timeout, this, &TfrmLogin::BringToFrontTimerTimer);
    connect(IncPassTimer, &QTimer::timeout, this, &TfrmLogin::IncPassTimerTimer);
}

// Returns whether someone logged in. A database failure shows the error and returns false without
// opening the dialog.
bool TfrmLogin::Authenticate()
{
    Authenticated = false;
    cbUserName->clear();
    ebPassword->clear();
    // Hides any message left from an earlier use and stops its timer.
    IncPassTimerTimer();

    // The default password is shown on the form and is also what each stored password is checked
    // against.
    const QString defaultPassword = ReadDeployment(BooksFolder()).DefaultUserPassword;
    lblDefaultPass->setText(QStringLiteral("Default Password: ") + defaultPassword);

    bool someoneHasOwnPassword = false;
    try {
        const std::unique_ptr<Query> query = AppData->CreateQuery();
        query->setSql(QStringLiteral("select USERNAME, USERPASS, USERTYPE from MULTIUSER order by USERNAME"));
        query->open();
        for (query->first(); !query->eof(); query->next()) {
            const TUserEntry user{query->text(QStringLiteral("USERNAME")), query->text(QStringLiteral("USERPASS")),
                                  query->text(QStringLiteral("USERTYPE")).toInt()};
            UserList.append(user);
            cbUserName->addItem(user.Name);
            // One user of their own is enough to ask; checking a hash costs time.
            if (!someoneHasOwnPassword && !PasswordMatches(defaultPassword, user.Password))
                someoneHasOwnPassword = true;
        }
    } catch (const DbError &error) {
        UserList.clear();
        cbUserName->clear();
        ShowDbFailure(error);
        return Authenticated;
    }

    // A stored index outside the list, e.g. 5 when only 3 users remain, leaves no user chosen
    // (-1), and OK then does nothing until a user is picked.
    const int position = SettingsFile->readInteger(kSection, kItemIndex, 0);
    cbUserName->setCurrentIndex(position >= 0 && cbUserName->count() >= position + 1 ? position : -1);

    if (someoneHasOwnPassword) {
        qCInfo(lcUi) << "Asking for the login";
        // exec() blocks until the dialog closes; only btnLoginClick sets Authenticated to true.
        exec();
    } else {
        // With no user of their own password, the login falls back to Administrator with user type
        // 0.
        LoggedUserName = QStringLiteral("Administrator");
        LoggedUserType = 0;
        Authenticated = true;
        qCInfo(lcUi) << "Logged in as Administrator: no user has a password of their own";
        ShowWarning(QStringLiteral("Please add a Password to Quorbel in Settings."));
    }

    // The list is needed only while the dialog is open; each call reads the users afresh.
    UserList.clear();
    return Authenticated;
}

void TfrmLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // Centred on the primary screen only for shows that come from the program, so a window
    // restored by the user keeps its place.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    FormShow();
}

void TfrmLogin::FormShow()
{
    ebPassword->setFocus();
    BringToFrontTimer->start();
}

// Accept, reject, Escape and the close button all end here, so the timer always stops and the
// password is always cleared.
void TfrmLogin::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TfrmLogin::FormClose()
{
    BringToFrontTimer->stop();
    ebPassword->clear();
}

// Raises and activates the dialog on each tick while another window is active.
void TfrmLogin::BringToFrontTimerTimer()
{
    if (!isActiveWindow()) {
        raise();
        activateWindow();
    }
}

void TfrmLogin::btnLoginClick()
{
    // Nothing happens when no user is chosen (-1) or the index lies outside the list.
    const int position = cbUserName->currentIndex();
    if (position < 0 || position >= UserList.size())
        return;
    // UserList and the combo were filled in the same order, so the combo index is also the list
    // index.
    const TUserEntry &user = UserList.at(position);
    if (!PasswordMatches(ebPassword->text(), user.Password)) {
        qCInfo(lcUi).noquote() << "Login refused for" << user.Name << "- wrong password";
        lblMessage->show();
        // Restarting the timer on each failure keeps the message up for the full 2.5 s after the
        // latest attempt.
        IncPassTimer->start();
        // Selecting the text makes the next typing replace the wrong password.
        ebPassword->selectAll();
        ebPassword->setFocus();
        return;
    }
    LoggedUserName = user.Name;
    LoggedUserType = user.Type;
    Authenticated = true;
    qCInfo(lcUi).noquote() << "Logged in:" << user.Name;
    // Saved only after a successful login, so the next opening starts on this user.
    SettingsFile->writeInteger(kSection, kItemIndex, position);
    accept();
}

void TfrmLogin::btnCancelClick()
{
    reject();
}

void TfrmLogin::ebPasswordKeyUp(int key)
{
    if (isEnterKey(key))
        btnLoginClick();
}

void TfrmLogin::IncPassTimerTimer()
{
    IncPassTimer->stop();
    lblMessage->hide();
}

bool TfrmLogin::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ebPassword && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Both the press and the release of Enter are swallowed; only a release that is not an
        // auto-repeat tries to log in, so holding Enter down tries just once.
        if (isEnterKey(key->key())) {
            // The press is swallowed so the default button does not fire as well.
            if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat())
                ebPasswordKeyUp(key->key());
            return true;
        }
    }
    // Every other event, and every other key in the password box, goes on as usual.
    return QDialog::eventFilter(watched, event);
}
