/*
 * Shows a prompt with two message lines, clickable e-mail and website labels, a "Don't show this
 * again" check box and a Close button. Clicking a label opens the matching address through
 * QDesktopServices, and Close accepts the dialog. This file never reads the check box, which is
 * left as a public member.
 */
#include "AskToChangeApp.h"

#include "Deployment.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

TfrmAskToChangeApp *frmAskToChangeApp = nullptr;

namespace {

// The href is only a placeholder to make the text clickable. The slots open the fixed addresses,
// and escaping makes characters such as & or < show as themselves.
QLabel *linkLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()), parent);
    label->setCursor(Qt::PointingHandCursor);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    return label;
}

} // namespace

TfrmAskToChangeApp::TfrmAskToChangeApp(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmAskToChangeApp"));
    setWindowTitle(QStringLiteral("Is this Ok?"));
    QFont large = font();
    // Both message lines use the dialog font enlarged by 4 points.
    large.setPointSize(large.pointSize() + 4);
    lbl = new QLabel(QStringLiteral("Is this software suit for your Business?"), this);
    lbl->setObjectName(QStringLiteral("lbl"));
    lbl->setFont(large);
    lbl->setStyleSheet(QStringLiteral("color: maroon;"));
    Label2 = new QLabel(QStringLiteral("If you need some changes, Please contact us."), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(large);
    Label2->setStyleSheet(QStringLiteral("color: green;"));
    lblEmail = linkLabel(SupportEmail, this);
    lblEmail->setObjectName(QStringLiteral("lblEmail"));
    lblWebsite = linkLabel(ContactWebSite, this);
    lblWebsite->setObjectName(QStringLiteral("lblWebsite"));
    chDoNotShow = new QCheckBox(QStringLiteral("Don't show this again"), this);
    chDoNotShow->setObjectName(QStringLiteral("chDoNotShow"));
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(chDoNotShow);
    bottom->addStretch();
    bottom->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->addWidget(lbl);
    layout->addWidget(Label2);
    layout->addSpacing(6);
    layout->addWidget(lblEmail);
    layout->addWidget(lblWebsite);
    layout->addSpacing(10);
    layout->addLayout(bottom);
    // Called after the layout is complete, so the fixed size fits every widget.
    setFixedSize(sizeHint());

    connect(lblEmail, &QLabel::linkActivated, this, &TfrmAskToChangeApp::lblEmailClick);
    connect(lblWebsite, &QLabel::linkActivated, this, &TfrmAskToChangeApp::lblWebsiteClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmAskToChangeApp::btnCloseClick);
}

void TfrmAskToChangeApp::lblEmailClick()
{
    // Adding the mailto scheme makes the system open a new mail to the address.
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + SupportEmail));
}

void TfrmAskToChangeApp::lblWebsiteClick()
{
    QDesktopServices::openUrl(QUrl(ContactWebSite));
}

void TfrmAskToChangeApp::btnCloseClick()
{
    // Accepting makes exec return QDialog::Accepted.
    accept();
}
