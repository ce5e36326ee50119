/*
 * Nests a centred column in a scroll area on the page background and keeps its measures in step
 * with the font. Pages fill the layout that column() returns, and addBrandHeader appends to that
 * same layout, so it must be called first for the brand to stand on top. applyMetrics runs once at
 * the end of the constructor and again on each font change.
 */
#include "features/auth/screens/auth_page_frame.h"

#include "core/theme/app_theme.h"
#include "shared/widgets/app_background.h"
#include "shared/widgets/app_logo.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

namespace {
constexpr int logoWidth = 200;
} // namespace

// m_column starts without a parent; adding its row to the layout of `content` gives it one, and
// with it an owner.
AuthPageFrame::AuthPageFrame(double columnEms, QWidget* parent)
    : QWidget(parent)
    , m_columnEms(columnEms)
    , m_column(new QWidget)
    , m_layout(new QVBoxLayout(m_column))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("authPageScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content grows to fill the viewport, which gives the stretches room to centre the column;
    // a taller column scrolls.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);

    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    auto* centred = new QHBoxLayout;
    centred->setContentsMargins(0, 0, 0, 0);
    // The column takes the width up to its limit; the two stretches share what is left.
    centred->addStretch(1);
    m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // With 1000 parts against 1 and 1, the column gets nearly the whole width until its maximum
    // stops it.
    centred->addWidget(m_column, 1000);
    centred->addStretch(1);
    rows->addStretch(1);
    rows->addLayout(centred);
    rows->addStretch(1);
    scroll->setWidget(content);
    // After setWidget, which turns it on: the page background shows through.
    content->setAutoFillBackground(false);

    outer->addWidget(new AppBackground(scroll, this));
    applyMetrics();
}

void AuthPageFrame::addBrandHeader()
{
    m_layout->addWidget(new AppLogo(logoWidth, m_column), 0, Qt::AlignHCenter);

    auto* name = new QLabel(QStringLiteral("Quillavern"), m_column);
    name->setObjectName(QStringLiteral("brandName"));
    name->setAlignment(Qt::AlignCenter);
    setTextStyle(name, TextStyle::title);
    name->setStyleSheet(QStringLiteral("font-weight: 700;"));
    m_layout->addWidget(name);

    auto* slogan = new QLabel(QStringLiteral("AI科技让学习语言更高效"), m_column);
    slogan->setObjectName(QStringLiteral("brandSlogan"));
    slogan->setAlignment(Qt::AlignCenter);
    slogan->setWordWrap(true);
    setTextStyle(slogan, TextStyle::caption);
    m_layout->addWidget(slogan);
}

void AuthPageFrame::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // applyMetrics changes sizes and margins but no font, so it does not set off another round.
    if (event->type() == QEvent::FontChange)
        applyMetrics();
}

void AuthPageFrame::applyMetrics()
{
    const int side = AppTheme::em(this, 1.7);
    // The limit given by the page is for the fields alone, so both side margins are added: 26 ems
    // at 10 pixels make 260 + 2 x 17 = 294.
    m_column->setMaximumWidth(AppTheme::em(this, m_columnEms) + 2 * side);
    m_layout->setContentsMargins(side, AppTheme::em(this, 2.0), side, AppTheme::em(this, 2.0));
    m_layout->setSpacing(AppTheme::em(this, 0.6));
}

} // namespace qv
