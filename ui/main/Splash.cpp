/*
 * Builds the start-up window: a fixed 500x250 frameless splash with a picture painted in code,
 * version and status labels, and a progress bar hidden until the first progress report. ShowNow
 * shows the window and briefly pumps events until it is exposed. ChangeStatus and ChangeProgress
 * pump events after each update, because start-up work runs outside the event loop and the text
 * would otherwise not repaint. User input is excluded from that pumping. The global frmSplash
 * starts null.
 */
#include "Splash.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <algorithm>

TfrmSplash *frmSplash = nullptr;

namespace {

// Draws the backdrop at the window's 500x250 size: a vertical blue gradient, a faint translucent
// circle, the title and a subtitle.
QPixmap splashPicture()
{
    // A new pixmap's pixels are undefined; the gradient fill covers the whole picture before
    // anything else is drawn on it.
    QPixmap picture(500, 250);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 250);
    fill.setColorAt(0, QColor(28, 92, 140));
    fill.setColorAt(1, QColor(12, 40, 70));
    p.fillRect(picture.rect(), fill);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    // A circle of radius 120 centred at (430, 40) reaches past the right edge (550 > 500) and the
    // top edge (40 - 120 < 0), so only part of it shows.
    p.drawEllipse(QPointF(430, 40), 120, 120);
    QFont title(QStringLiteral("Liberation Sans"), 34, QFont::Bold);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(30, 60, 440, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quorbel"));
    QFont subtitle(QStringLiteral("Liberation Sans"), 12);
    p.setFont(subtitle);
    p.setPen(QColor(200, 225, 245));
    p.drawText(QRect(32, 120, 440, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Bookkeeping for small businesses"));
    return picture;
}

} // namespace

TfrmSplash::TfrmSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(500, 250);
    SplashImage = new QLabel(this);
    SplashImage->setObjectName(QStringLiteral("SplashImage"));
    SplashImage->setPixmap(splashPicture());
    SplashImage->setGeometry(0, 0, 500, 250);

    QFont bold = font();
    bold.setBold(true);
    lblVersion = new QLabel(QStringLiteral("Version 1.00"), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setFont(bold);
    lblVersion->setStyleSheet(QStringLiteral("color: white;"));
    lblVersion->setGeometry(32, 160, 200, 20);
    lblStatus = new QLabel(QStringLiteral("Loading..."), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setFont(bold);
    lblStatus->setStyleSheet(QStringLiteral("color: white;"));
    lblStatus->setGeometry(32, 215, 440, 20);
    barProgress = new QProgressBar(this);
    barProgress->setObjectName(QStringLiteral("barProgress"));
    barProgress->setGeometry(32, 192, 436, 16);
    barProgress->setTextVisible(false);
    barProgress->hide();

    // Centred on the primary screen's available area once, at construction.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmSplash::ShowNow()
{
    show();
    QElapsedTimer waited;
    waited.start();
    // Waits until the platform window reports that it is exposed, giving up after 500 ms; the 2 ms
    // sleeps keep the loop from spinning.
    while (!(windowHandle() && windowHandle()->isExposed()) && waited.elapsed() < 500) {
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(2);
    }
    // One more pass so the first paint after exposure is handled.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmSplash::ChangeProgress(const QString &text, int done, int total)
{
    // A total of zero or less becomes 1, so the range is never empty. Done is capped at the
    // maximum: for example, done 7 of total 5 shows a full bar, and done 0 of total 0 shows an
    // empty bar with a range of 0 to 1.
    barProgress->setRange(0, std::max(total, 1));
    barProgress->setValue(std::min(done, std::max(total, 1)));
    barProgress->show();
    // The status is set last because ChangeStatus pumps events, which paints the bar and the text
    // together.
    ChangeStatus(text);
}

void TfrmSplash::ChangeStatus(const QString &text)
{
    lblStatus->setText(text);
    // Paint the new text now: start-up work goes on without the event loop.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
