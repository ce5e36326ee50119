/*
 * Puts a title bar over an embedded viewer and recolours both when the viewer reports its theme. A
 * report comes in through the callback given to the player, is kept in m_reportedDark by
 * darkChanged and reaches the screen through applyLook. The constructor also ends with applyLook,
 * so the page has its light look before there is a report. The close button pops the route
 * directly and does not go through the player's back request.
 */
#include "shared/pages/read_lecture_page.h"

#include "core/routing/router.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/ui/plain_text.h"
#include "shared/pages/read_lecture_player.h"
#include "core/pages/page_contract.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr QRgb darkForeground = 0xFFE4EAF1;

} // namespace

ReadLecturePage::ReadLecturePage(QString title, QUrl url, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("readLecturePage"));
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("readLectureBar"));
    m_bar->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(m_bar);
    row->setContentsMargins(AppTheme::em(m_bar, 1.2), AppTheme::em(m_bar, 0.6), AppTheme::em(m_bar, 0.6),
                            AppTheme::em(m_bar, 0.6));
    m_title = new QLabel(title, m_bar);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    setTextStyle(m_title, TextStyle::title);
    row->addWidget(m_title, 1);
    m_close = new QToolButton(m_bar);
    m_close->setObjectName(QStringLiteral("closePage"));
    setPlainToolTip(m_close, QStringLiteral("关闭"));
    m_close->setAccessibleName(QStringLiteral("关闭"));
    m_close->setAutoRaise(true);
    connect(m_close, &QToolButton::clicked, this, [this] {
        // A listener of the signal may delete this page, so the guard is checked before `this` is
        // used for the router.
        const QPointer<ReadLecturePage> self(this);
        Q_EMIT closeRequested();
        if (!self)
            return;
        if (Router* router = Router::of(this))
            router->pop(this);
    });
    row->addWidget(m_close);
    column->addWidget(m_bar);

    // The player keeps this callback, so it holds a guarded pointer and does nothing once the page
    // is gone.
    const QPointer<ReadLecturePage> self(this);
    m_player = new ReadLecturePlayer(std::move(url), [self](bool dark) {
        if (self)
            self->darkChanged(dark);
    }, this);
    column->addWidget(m_player, 1);
    applyLook();
}

bool ReadLecturePage::isDark() const
{
    // The app has one light theme, so before the page reports, the page is light.
    return m_reportedDark.value_or(false);
}

void ReadLecturePage::darkChanged(bool dark)
{
    // An empty optional equals neither true nor false, so a first report of light still gets
    // through; a second equal report stops here.
    if (m_reportedDark == dark)
        return;
    m_reportedDark = dark;
    applyLook();
}

void ReadLecturePage::applyLook()
{
    const bool dark = isDark();
    const QColor background = dark ? QColor::fromRgba(page_contract::darkPageColor) : QColor::fromRgba(AppColors::pageBackground);
    const QColor foreground = dark ? QColor::fromRgba(darkForeground) : QColor::fromRgba(AppColors::onSurface);
    // In the dark look the bar shares the page's colour; in the light look it has its own.
    const QColor barBackground = dark ? background : QColor::fromRgba(AppColors::surface);
    setStyleSheet(QStringLiteral("#readLecturePage { background: %1; } #readLectureBar { background: %2; } "
                                 "#readLectureBar QLabel#pageTitle { color: %3; }")
                      .arg(background.name(), barBackground.name(), foreground.name()));
    // The style sheet does not recolour the icon, so it is made anew in the foreground colour.
    m_close->setIcon(AppIcons::icon(AppIcon::close, foreground));
}

} // namespace qv
