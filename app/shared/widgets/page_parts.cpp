/*
 * Builds the widgets that screens share and hands back the pointers they need to fill and update
 * them, while Qt parents and layouts keep ownership. For a list page the order of calls matters:
 * listPage() makes the stack with the full-page state in it, the screen fills the body, addList()
 * completes the content and puts it on the stack, and show() then switches between the two. Names
 * are derived from a prefix, so one screen's widgets can be found by object name. Pronunciation
 * playback keeps no state here; the player lives with the caller.
 */
#include "shared/widgets/page_parts.h"
#include "core/ui/plain_text.h"

#include "shared/widgets/app_background.h"
#include "shared/widgets/page_frame.h"

#include "core/ui/text_limit.h"
#include "core/audio/audio_urls.h"
#include "core/platform/audio_player.h"
#include "core/platform/platform.h"
#include "core/ui/circular_progress_indicator.h"
#include "core/ui/plain_scroll_area.h"
#include "core/ui/snack_bar.h"
#include "core/input/quillavern_input_formatter.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace qv::pageParts {

// Installs its own layout on `screen`, which therefore must not have one yet.
QVBoxLayout* backgroundPage(QWidget* screen, QWidget** page, std::optional<int> spacing)
{
    auto* outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* background = new AppBackground;
    outer->addWidget(background);
    auto* content = new QWidget;
    background->setChild(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    // The test is for presence, not value: a spacing of 0 is applied, and only a missing one
    // leaves the style's default.
    if (spacing)
        column->setSpacing(*spacing);
    // `page` may be null when the caller needs only the column.
    if (page)
        *page = content;
    return column;
}

// `refresh` is written only when `refreshName` is given; otherwise it keeps its old value, so the
// caller should initialise it.
QWidget* appBar(QWidget* parent, const QString& title, const QString& refreshName, QPushButton** refresh)
{
    const PageBar bar = pageBar(parent, PageBarLook::surface, title);
    if (!refreshName.isEmpty()) {
        QAbstractButton* button = bar.addButton(AppIcon::refresh, QStringLiteral("刷新"), refreshName);
        if (refresh)
            *refresh = qobject_cast<QPushButton*>(button);
    }
    return bar.bar;
}

ListPage listPage(QWidget* screen, const QString& prefix, const QString& title)
{
    ListPage page;
    auto* outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* background = new AppBackground;
    outer->addWidget(background);
    auto* holder = new QWidget;
    background->setChild(holder);
    page.stack = new QStackedLayout(holder);
    page.full = fullPageState(holder, prefix);
    // The first widget added to a stacked layout becomes the current one, so the full-page state
    // is what a new page displays until show() says otherwise.
    page.stack->addWidget(page.full.page);

    // A child of the holder but not yet in the stack; addList() adds it there.
    page.content = new QWidget(holder);
    auto* column = new QVBoxLayout(page.content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(appBar(page.content, title, prefix + QStringLiteral("Refresh"), &page.refresh));
    page.body = new QVBoxLayout;
    const int margin = AppTheme::em(screen, 1.0);
    page.body->setContentsMargins(margin, 0, margin, 0);
    column->addLayout(page.body, 1);
    return page;
}

// Call this once, after the body has been filled, because the scroll area goes to the end of the
// body.
void ListPage::addList(const QString& prefix)
{
    QScrollArea* scroll = plainScrollArea(content);
    list = new QWidget;
    list->setObjectName(prefix + QStringLiteral("List"));
    listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(12, 12, 12, 12);
    scroll->setWidget(list);
    // Must follow setWidget(), which turns the automatic fill on; set earlier, it would be undone
    // and the list would cover the background.
    list->setAutoFillBackground(false);
    // The stretch gives the list the height that the widgets above it leave over.
    body->addWidget(scroll, 1);
    stack->addWidget(content);
}

// The content can be made current only after addList() has put it on the stack.
void ListPage::show(bool fullPage, bool loading, const QString& errorText) const
{
    stack->setCurrentWidget(fullPage ? full.page : content);
    // Runs in both cases, so the spinner, error and retry button are already up to date when the
    // full page comes back.
    full.show(loading, errorText);
}

QPushButton* chip(QWidget* parent, const QString& label, const QString& name)
{
    auto* button = new QPushButton(label, parent);
    button->setObjectName(name);
    // Each chip toggles on its own; no exclusive group is made here, so a screen that allows one
    // choice has to uncheck the others.
    button->setCheckable(true);
    setButtonStyle(button, ButtonStyle::outlined);
    // The chosen chip is filled.
    button->setStyleSheet(QStringLiteral("QPushButton:checked { background: %1; color: %2; border-color: %1; }")
                              .arg(QColor(AppColors::secondaryContainer).name(), QColor(AppColors::onSecondaryContainer).name()));
    return button;
}

QLineEdit* searchField(QWidget* parent, const QString& name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->addAction(AppIcons::icon(AppIcon::search, QColor(AppColors::onSurfaceVariant)), QLineEdit::LeadingPosition);
    QuillavernInputFormatter::install(field);
    return field;
}

QVBoxLayout* card(QWidget* card, double margin)
{
    setSurface(card, Surface::card);
    // Without this attribute a QWidget subclass does not paint a style sheet background unless its
    // own paintEvent does so.
    card->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(card);
    const int m = AppTheme::em(card, margin);
    column->setContentsMargins(m, m, m, m);
    column->setSpacing(AppTheme::em(card, 0.5));
    return column;
}

// `row` is written without a check and must not be null.
QWidget* sideways(QWidget* parent, QHBoxLayout** row)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // The inner widget grows to the viewport's width but never shrinks below its minimum, so
    // scrolling starts only when the row does not fit.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget;
    *row = new QHBoxLayout(inner);
    (*row)->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(inner);
    // After setWidget() for the same reason as in addList().
    inner->setAutoFillBackground(false);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height is fixed in ems of the parent's font, and with the vertical bar off, anything
    // taller is cut.
    scroll->setFixedHeight(AppTheme::em(parent, 3.0));
    return scroll;
}

QLabel* wrapped(QWidget* parent, const QString& text, TextStyle style, const QString& name)
{
    auto* label = plainLabel(labelText(text), parent);
    label->setWordWrap(true);
    label->setObjectName(name);
    setTextStyle(label, style);
    return label;
}

QPushButton* textButton(QWidget* parent, const QString& text, const QString& name, std::optional<AppIcon> icon)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    if (icon)
        button->setIcon(AppIcons::icon(*icon, QColor(AppColors::primary)));
    setButtonStyle(button, ButtonStyle::text);
    return button;
}

FullPageState fullPageState(QWidget* parent, const QString& prefix)
{
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    // This stretch and the one at the end share the free height equally, which keeps the group
    // centred.
    column->addStretch(1);
    auto* spinner = new CircularProgressIndicator(page);
    spinner->setObjectName(prefix + QStringLiteral("Loading"));
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    QLabel* error = wrapped(page, QString(), TextStyle::body, prefix + QStringLiteral("Error"));
    error->setAlignment(Qt::AlignCenter);
    column->addWidget(error);
    column->addSpacing(12);
    auto* retry = new QPushButton(QStringLiteral("重新请求"), page);
    retry->setObjectName(prefix + QStringLiteral("Retry"));
    setButtonStyle(retry, ButtonStyle::outlined);
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // The order must match the fields of FullPageState. Nothing has been hidden yet; show()
    // chooses what is seen.
    return {page, spinner, error, retry};
}

// The spinner is the exact opposite of the error and retry pair, so the two never appear together.
// The text is replaced even while loading, when it is hidden.
void FullPageState::show(bool loading, const QString& errorText) const
{
    spinner->setVisible(loading);
    error->setVisible(!loading);
    retry->setVisible(!loading);
    error->setText(errorText);
}

void playPronunciation(std::unique_ptr<AudioPlayer>& player, QWidget* anchor, const QString& url)
{
    try {
        // The player is made once and reused. If making it throws, `player` stays null and the
        // next call tries again.
        if (!player)
            player = Platform::createAudioPlayer();
    } catch (...) {
        showSnackBar(anchor, QStringLiteral("无法播放发音"));
        return;
    }
    // A failure can be reported after the page is gone; the QPointer is null by then, where a
    // plain pointer would dangle.
    const QPointer<QWidget> page(anchor);
    AudioPlayer::Callbacks callbacks;
    callbacks.failed = [page](const QString&) {
        if (page)
            showSnackBar(page, QStringLiteral("无法播放发音"));
    };
    // Set before play(), so that a failure right at the start is reported too.
    player->setCallbacks(std::move(callbacks));
    player->stop();
    player->setSource(QUrl(normalizeAudioUrl(url)));
    player->play();
}

} // namespace qv::pageParts
