#include "FirstSize.h"

#include <QDialog>
#include <QEvent>
#include <QScreen>

#include <algorithm>
#include <optional>

namespace {

// What the desktop draws around a window, once it has framed it.
std::optional<QMargins> measuredFrame(const QWidget *window)
{
    if (!window || !window->isVisible())
        return std::nullopt;
    const QRect inside = window->geometry();
    const QRect frame = window->frameGeometry();
    if (frame == inside)
        return std::nullopt;
    return QMargins(inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
                    frame.bottom() - inside.bottom());
}

// Belongs to the dialog and fits it at each opening, before the dialog's
// own show handler would place it (Qt's placement leaves the right and
// bottom borders out of its sums).
class ScreenFit : public QObject
{
public:
    explicit ScreenFit(QDialog *dialog)
        : QObject(dialog)
        , m_dialog(dialog)
    {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_dialog && event->type() == QEvent::Show && !event->spontaneous())
            fit();
        return false;
    }

private:
    void fit()
    {
        const QWidget *over = m_dialog->parentWidget() ? m_dialog->parentWidget()->window() : nullptr;
        if (over && !over->isVisible())
            over = nullptr;
        const QScreen *screen = over ? over->screen() : m_dialog->screen();
        if (!screen)
            return;
        const QRect room = screen->availableGeometry();
        // The dialog's own frame is known from its second opening on; before
        // that the frame of the window it opens over, or a title bar and
        // borders as Qt assumes when it places a dialog.
        const QMargins frame = measuredFrame(m_dialog).value_or(measuredFrame(over).value_or(QMargins(10, 40, 10, 10)));
        m_dialog->resize(m_dialog->size().boundedTo(room.marginsRemoved(frame).size()));
        QRect outer = QRect(QPoint(), m_dialog->size()).marginsAdded(frame);
        outer.moveCenter(over ? over->frameGeometry().center() : room.center());
        outer.moveLeft(std::clamp(outer.left(), room.left(), room.right() - outer.width() + 1));
        outer.moveTop(std::clamp(outer.top(), room.top(), room.bottom() - outer.height() + 1));
        m_dialog->move(outer.topLeft());
    }

    QDialog *m_dialog;
};

} // namespace

void SetFirstSize(QDialog *dialog, const QSize &wanted)
{
    dialog->resize(wanted);
    new ScreenFit(dialog);
}
