/*
 * Shows a short message on the widget that hosts the anchor's page. open() finds the host, retires
 * the bar shown there and places a new child of the host, which follows the host's size through an
 * event filter and deletes itself when its timer ends.
 */
#include "core/ui/snack_bar.h"

#include "core/theme/app_theme.h"

#include <QEvent>
#include <QTimer>

#include <algorithm>

namespace qv {

namespace {

// The nearest marked widget wins, the anchor itself included; without one it is the window. Null
// comes back for a null anchor.
QWidget* hostOf(const QWidget* anchor)
{
    for (const QWidget* w = anchor; w; w = w->parentWidget()) {
        if (w->property(SnackBar::hostProperty).toBool())
            return const_cast<QWidget*>(w);
        if (w->isWindow())
            return const_cast<QWidget*>(w);
    }
    return nullptr;
}

} // namespace

SnackBar* SnackBar::open(QWidget* anchor, const QString& text)
{
    QWidget* host = hostOf(anchor);
    if (!host)
        return nullptr;
    if (SnackBar* previous = current(host)) {
        // Hidden at once because deleteLater() waits for the event loop, and current() passes over
        // hidden bars.
        previous->hide();
        previous->deleteLater();
    }
    auto* bar = new SnackBar(host, text);
    bar->place();
    bar->show();
    bar->raise();
    return bar;
}

SnackBar* SnackBar::current(const QWidget* anchor)
{
    const QWidget* host = hostOf(anchor);
    if (!host)
        return nullptr;
    for (auto* bar : host->findChildren<SnackBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!bar->isHidden())
            return bar;
    }
    return nullptr;
}

SnackBar::SnackBar(QWidget* host, const QString& text)
    : QLabel(text, host)
    , m_timer(new QTimer(this))
{
    setWordWrap(true);
    setSurface(this, Surface::snackBar);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    host->installEventFilter(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        hide();
        deleteLater();
    });
    m_timer->start(duration);
}

bool SnackBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        place();
    return QLabel::eventFilter(watched, event);
}

void SnackBar::place()
{
    QWidget* host = parentWidget();
    const int margin = AppTheme::em(this, 1.0);
    // With a margin of 16 and a limit of 640, a host 1000 wide gives a bar of 640 at x = 180, one
    // 400 wide a bar of 368 at x = 16.
    const int available = std::max(1, host->width() - 2 * margin);
    const int width = std::min(available, AppTheme::em(this, 40.0));
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry((host->width() - width) / 2, host->height() - height - margin, width, height);
}

} // namespace qv
