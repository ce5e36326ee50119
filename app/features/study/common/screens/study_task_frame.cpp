/*
 * Builds the common skeleton of a study task screen and hands its parts back as plain pointers. A
 * bar stays fixed at the top while the column below it scrolls, and the caller fills that column,
 * for example through addStudyTaskHeading. Ownership stays with the Qt parent tree under the
 * screen, so the returned struct owns nothing. The two page helpers find the router through the
 * page itself and accept a null page or a missing router.
 */
#include "features/study/common/screens/study_task_frame.h"
#include "core/ui/plain_text.h"

#include "core/routing/router.h"
#include "core/theme/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

StudyTaskFrame buildStudyTaskFrame(QWidget* screen, const QString& title, QRgb barIcon)
{
    StudyTaskFrame frame;
    auto* outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    frame.bar = new QWidget(screen);
    frame.bar->setObjectName(QStringLiteral("studyTaskBar"));
    frame.bar->setAttribute(Qt::WA_StyledBackground);
    frame.barRow = new QHBoxLayout(frame.bar);
    frame.barRow->setContentsMargins(AppTheme::em(screen, 0.6), AppTheme::em(screen, 0.6), AppTheme::em(screen, 0.9),
                                     AppTheme::em(screen, 0.6));
    auto* back = new QToolButton(frame.bar);
    back->setObjectName(QStringLiteral("pageBack"));
    back->setToolTip(QStringLiteral("返回"));
    back->setAccessibleName(QStringLiteral("返回"));
    back->setAutoRaise(true);
    back->setIcon(AppIcons::icon(AppIcon::arrowBack, QColor::fromRgba(barIcon)));
    // The screen is the context of this connection, so Qt drops the handler together with the
    // screen and the captured pointer is not used after that.
    QObject::connect(back, &QToolButton::clicked, screen, [screen] {
        Router* router = Router::of(screen);
        if (router && !router->pop(screen))
            router->go(QStringLiteral("/"));
    });
    frame.barRow->addWidget(back);
    // The title takes the stretch, so widgets added to barRow later end up at the right edge.
    frame.barRow->addWidget(studyTaskLabel(title, QStringLiteral("pageTitle"), TextStyle::title, frame.bar), 1);
    outer->addWidget(frame.bar);

    auto* scroll = new QScrollArea(screen);
    scroll->setObjectName(QStringLiteral("studyTaskScroll"));
    // The content follows the viewport's width; otherwise it would keep its own size and the
    // column could not adapt to the window.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    frame.content = new QWidget(scroll);
    frame.content->setObjectName(QStringLiteral("studyTaskContent"));
    auto* centring = new QHBoxLayout(frame.content);
    frame.body = new QWidget(frame.content);
    frame.body->setMaximumWidth(AppTheme::em(screen, 52));
    frame.column = new QVBoxLayout(frame.body);
    frame.column->setContentsMargins(AppTheme::em(screen, 1.2), AppTheme::em(screen, 1.5), AppTheme::em(screen, 1.2),
                                     AppTheme::em(screen, 1.5));
    frame.column->setSpacing(AppTheme::em(screen, 0.9));
    // The body has the only stretch factor, so it grows first, up to its maximum, and the side
    // spacers share the rest. Of 80 em to give out, 52 go to the body and 14 to each side.
    centring->addStretch(0);
    centring->addWidget(frame.body, 1);
    centring->addStretch(0);
    scroll->setWidget(frame.content);
    outer->addWidget(scroll, 1);
    return frame;
}

QLabel* studyTaskLabel(const QString& text, const QString& name, TextStyle style, QWidget* parent)
{
    auto* label = plainLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    setTextStyle(label, style);
    return label;
}

void addStudyTaskHeading(QVBoxLayout* column, QWidget* body, const QString& heading, Qt::Alignment alignment)
{
    QLabel* space = studyTaskLabel(QStringLiteral("YOUR LEARNING SPACE"), QStringLiteral("spaceLabel"), TextStyle::label, body);
    QLabel* title = studyTaskLabel(heading, QStringLiteral("heading"), TextStyle::headline, body);
    space->setAlignment(alignment);
    title->setAlignment(alignment);
    column->addWidget(space);
    column->addWidget(title);
}

bool isTopPage(const QWidget* page)
{
    const Router* router = page ? Router::of(page) : nullptr;
    return router && router->isOnTop(page);
}

void closePage(QWidget* page)
{
    // Unlike the back arrow, this ignores what pop reports and has no route to fall back to.
    if (Router* router = page ? Router::of(page) : nullptr)
        router->pop(page);
}

} // namespace qv
