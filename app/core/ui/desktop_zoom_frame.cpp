/*
 * Puts a zoom bar above a page and keeps both in step with the shared zoom. Buttons and zoom keys
 * only call DesktopZoom::change; its percentChanged signal then leads to follow(), which updates
 * the bar and restyles the page. Keys are caught by an event filter on the whole application,
 * which lives as long as the frame.
 */
#include "core/ui/desktop_zoom_frame.h"

#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/ui/desktop_zoom.h"
#include "core/ui/plain_text.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace qv {

DesktopZoomFrame::DesktopZoomFrame(QWidget* child, QWidget* parent)
    : QWidget(parent)
    , m_child(child)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("zoomBar"));
    setSurface(bar, Surface::zoomBar);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(AppTheme::em(bar, 1.0), AppTheme::em(bar, 0.15), AppTheme::em(bar, 0.6),
                            AppTheme::em(bar, 0.15));
    row->setSpacing(AppTheme::em(bar, 0.3));
    row->addStretch(1);
    auto* caption = new QLabel(QStringLiteral("页面缩放"), bar);
    setTextStyle(caption, TextStyle::caption);
    row->addWidget(caption);

    const QColor iconColour(AppColors::onSurfaceVariant);
    m_minus = new QToolButton(bar);
    m_minus->setIcon(AppIcons::icon(AppIcon::remove, iconColour));
    setPlainToolTip(m_minus, QStringLiteral("缩小"));
    m_minus->setAccessibleName(QStringLiteral("缩小"));
    m_percent = new QPushButton(bar);
    setButtonStyle(m_percent, ButtonStyle::text);
    setPlainToolTip(m_percent, QStringLiteral("恢复 100%"));
    m_plus = new QToolButton(bar);
    m_plus->setIcon(AppIcons::icon(AppIcon::add, iconColour));
    setPlainToolTip(m_plus, QStringLiteral("放大"));
    m_plus->setAccessibleName(QStringLiteral("放大"));
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(m_minus), static_cast<QAbstractButton*>(m_percent),
                                    static_cast<QAbstractButton*>(m_plus)}) {
        // The bar never takes the focus away from the page's fields.
        button->setFocusPolicy(Qt::NoFocus);
        row->addWidget(button);
    }
    connect(m_minus, &QToolButton::clicked, this, [] { DesktopZoom::change(-DesktopZoom::step); });
    connect(m_percent, &QPushButton::clicked, this, [] { DesktopZoom::change(0); });
    connect(m_plus, &QToolButton::clicked, this, [] { DesktopZoom::change(DesktopZoom::step); });
    column->addWidget(bar);

    // The frame becomes the child's parent and so deletes it with itself; without a child only the
    // bar is shown.
    if (child) {
        child->setParent(this);
        column->addWidget(child, 1);
    }

    connect(&DesktopZoom::instance(), &DesktopZoom::percentChanged, this, &DesktopZoomFrame::follow);
    // The signal reports only later changes, so the percent already in force has to be applied
    // once by hand.
    follow(DesktopZoom::percent());
    qApp->installEventFilter(this);
}

DesktopZoomFrame::~DesktopZoomFrame()
{
    // The application object may already be gone when the frame is destroyed.
    if (qApp)
        qApp->removeEventFilter(this);
}

QWidget* DesktopZoomFrame::child() const
{
    return m_child;
}

std::optional<int> DesktopZoomFrame::zoomDelta(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // Qt reports the Command key as ControlModifier on macOS. Combinations with Alt are left
    // alone, since AltGr can arrive as Control plus Alt while a character is typed.
    if (!(modifiers & Qt::ControlModifier) || (modifiers & Qt::AltModifier))
        return std::nullopt;
    switch (event.key()) {
    // Shift is not checked, so the key zooms in whether the layout reports it as "=" or as "+".
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        return DesktopZoom::step;
    case Qt::Key_Minus:
        return -DesktopZoom::step;
    case Qt::Key_0:
        // Zero is a real answer, the reset, so callers must test whether the optional holds a
        // value and not the number itself.
        return 0;
    default:
        break;
    }
    // Catches layouts where the key that types "+" has another key code.
    if (event.text() == QLatin1String("+"))
        return DesktopZoom::step;
    return std::nullopt;
}

bool DesktopZoomFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Claim the zoom keys, so that no shortcut takes them before the key press arrives here.
        if (zoomDelta(*static_cast<QKeyEvent*>(event))) {
            // Accepting the override makes Qt deliver the key as an ordinary KeyPress, which the
            // branch below handles; the zoom is not changed here, or one press would count twice.
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        if (const auto delta = zoomDelta(*static_cast<QKeyEvent*>(event))) {
            DesktopZoom::change(*delta);
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DesktopZoomFrame::follow(int percent)
{
    // Each button is disabled at its limit only: at 195 plus still works and leads to 200.
    m_minus->setEnabled(percent > DesktopZoom::minimum);
    m_plus->setEnabled(percent < DesktopZoom::maximum);
    m_percent->setText(QStringLiteral("%1%").arg(percent));
    if (m_child)
        m_child->setStyleSheet(AppTheme::styleSheet(percent / 100.0));
}

} // namespace qv
