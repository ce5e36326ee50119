/*
 * Builds the dictionary search page and runs its searches as coroutines. An edit, a new mode or a
 * new filter goes through changed(), which drops the old results, bumps m_generation and, if there
 * is something to search, starts the timer that calls search(). A reply is stored only while its
 * generation is still the current one. State lives in members and render() copies it to the
 * widgets, so a change of state needs a render() after it; the result list is rebuilt only when
 * m_resultsVersion has moved. A clicked result goes to open(), which turns further openings away
 * until it is done.
 */
#include "features/dictionary/screens/dictionary_screen.h"
#include "core/ui/plain_text.h"

#include "core/async.h"
#include "core/audio/audio_urls.h"
#include "core/errors.h"
#include "core/html/html_node.h"
#include "core/html/note_html.h"
#include "core/network/http_client.h"
#include "core/network/request_error.h"
#include "core/platform/audio_player.h"
#include "core/platform/platform.h"
#include "core/routing/page_guard.h"
#include "core/session.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/ui/incremental_rows.h"
#include "core/ui/line_limited_label.h"
#include "core/ui/plain_scroll_area.h"
#include "core/ui/safe_text_view.h"
#include "core/ui/slow_progress_bar.h"
#include "core/ui/snack_bar.h"
#include "features/dictionary/models/dictionary_modes.h"
#include "shared/pages/ticket_page.h"
#include "shared/widgets/page_frame.h"
#include "shared/widgets/page_parts.h"
#include "core/ui/zoomed_length.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr int kMaxQuery = 80;

const QString kSuggestPath = QStringLiteral("/api/v1/dictionary/suggest");

// A note's HTML shown in the safe view: no script, nothing fetched, links inert.
SafeTextView* noteView(QWidget* parent, const QString& html, const QString& name)
{
    auto* view = new SafeTextView(parent);
    view->setObjectName(name);
    view->setSafeHtml(html);
    view->setLinkHandler([](const QUrl&) {});
    return view;
}

} // namespace

DictionaryScreen::DictionaryScreen(QWidget* parent)
    : QWidget(parent)
    , m_debounce(new QTimer(this))
{
    setObjectName(QStringLiteral("dictionaryScreen"));
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(250);

    const PageFrame frame = pageFrame(this, PageBarLook::surface, QStringLiteral("词典"));
    QWidget* page = frame.page;
    QVBoxLayout* pageColumn = frame.column;

    auto* bodyRow = new QHBoxLayout;
    auto* body = new QWidget(page);
    body->setMaximumWidth(680);
    bodyRow->addStretch(1);
    bodyRow->addWidget(body, 100);
    bodyRow->addStretch(1);
    pageColumn->addLayout(bodyRow, 1);
    auto* column = new QVBoxLayout(body);
    column->setSpacing(AppTheme::em(this, 0.6));

    auto* chips = new QHBoxLayout;
    // The chips are appended in the order of kModes, and render() pairs the two lists by index.
    for (const QString& mode : dictionary::kModes) {
        auto* chip = pageParts::chip(body, QString(), QStringLiteral("mode_") + mode);
        connect(chip, &QPushButton::clicked, this, [this, mode] { switchMode(mode); });
        chips->addWidget(chip);
        m_modeChips.append(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);

    m_field = pageParts::searchField(body, QStringLiteral("dictionaryField"));
    m_field->setMaxLength(kMaxQuery);
    m_field->setClearButtonEnabled(true);
    m_field->installEventFilter(this);
    column->addWidget(m_field);
    m_count = new QLabel(body);
    m_count->setObjectName(QStringLiteral("dictionaryCount"));
    m_count->setAlignment(Qt::AlignRight);
    setTextStyle(m_count, TextStyle::caption);
    column->addWidget(m_count);

    // Only the scroll area is kept in a member. render() reaches the inner layout through it, so
    // sideways() must go on returning a QScrollArea whose widget has a QHBoxLayout.
    QHBoxLayout* posRow = nullptr;
    m_posRow = pageParts::sideways(body, &posRow);
    m_posRow->setObjectName(QStringLiteral("partOfSpeechRow"));
    column->addWidget(m_posRow);

    m_progress = new SlowProgressBar(body);
    m_progress->setObjectName(QStringLiteral("dictionaryProgress"));
    column->addWidget(m_progress);
    m_messageButton = new QPushButton(body);
    m_messageButton->setObjectName(QStringLiteral("dictionaryMessage"));
    setButtonStyle(m_messageButton, ButtonStyle::text);
    connect(m_messageButton, &QPushButton::clicked, this, &DictionaryScreen::changed);
    column->addWidget(m_messageButton);
    m_emptyText = pageParts::wrapped(body, QString(), TextStyle::body, QStringLiteral("dictionaryEmpty"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    column->addWidget(m_emptyText);

    QScrollArea* scroll = plainScrollArea(body);
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("dictionaryResults"));
    m_listColumn = new QVBoxLayout(m_list);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    // This stretch stays the last item: it keeps the rows at the top, and render() stops removing
    // items when it alone is left.
    m_listColumn->addStretch(1);
    scroll->setWidget(m_list);
    m_list->setAutoFillBackground(false);
    m_rows = new IncrementalRows(m_listColumn, this);
    column->addWidget(scroll, 1);

    // Every change of the value (text, caret, selection) asks again.
    connect(m_field, &QLineEdit::textChanged, this, &DictionaryScreen::changed);
    connect(m_field, &QLineEdit::cursorPositionChanged, this, &DictionaryScreen::changed);
    connect(m_field, &QLineEdit::selectionChanged, this, &DictionaryScreen::changed);
    // m_lastQuery and m_generation are read when the timer fires. They still belong together,
    // because changed() stops the timer before it alters either.
    connect(m_debounce, &QTimer::timeout, this, [this] {
        fireAndForget(search(m_lastQuery, m_generation), "dictionary search");
    });
    render();
    fireAndForget(loadLanguage(), "dictionary language");
}

DictionaryScreen::~DictionaryScreen()
{
    // A request may still be under way when the page closes, so it is cancelled here; coroutines
    // resumed later test their guard before touching a member.
    m_debounce->stop();
    m_cancelToken.cancel();
    if (m_player)
        m_player->release();
}

bool DictionaryScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::InputMethod) {
        const bool composing = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
        const bool was = m_composing;
        // Stored before the field handles the event, so the textChanged that follows a commit
        // already sees composing as over. changed() itself is put off to a later event loop pass,
        // when the field holds the new text.
        m_composing = composing;
        // A commit reaches textChanged; a change of the composing range alone is a change too.
        if (was != composing || composing)
            QTimer::singleShot(0, this, &DictionaryScreen::changed);
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<void> DictionaryScreen::loadLanguage()
{
    // The screen can be closed while the request runs, so the guard is tested before any member is
    // touched.
    const PageGuard guard(this);
    try {
        const HttpResponse reply = co_await ApiClient::dio().get(QStringLiteral("/api/v1/dictionary/language"));
        if (!guard)
            co_return;
        const Json* json = reply.jsonObject();
        if (!json)
            co_return;
        m_language = jsonOptionalString(*json, "language");
        render();
    } catch (...) {
        // The labels show "外" until a search names the language.
    }
}

// Starts over after a change of text, caret, filter or mode. It stops what was waiting, clears
// what was shown, renders the loading state and arms the timer if there is a query and nothing is
// being composed. Raising the generation is what shuts out a late reply, even when cancelling
// comes too late to stop it.
void DictionaryScreen::changed()
{
    m_debounce->stop();
    m_cancelToken.cancel();
    ++m_generation;
    const QString query = m_field->text().trimmed();
    // Trimmed texts are compared: going from "Haus" to "Haus " searches again but keeps the
    // filter, while "Hau" drops it, because the offered parts of speech belong to one query.
    if (query != m_lastQuery) {
        m_lastQuery = query;
        m_partOfSpeech.reset();
        m_partsOfSpeech.clear();
    }
    m_results.clear();
    ++m_resultsVersion;
    m_message.reset();
    m_loading = !query.isEmpty() && !m_composing;
    render();
    // The timer searches the query of this generation; any later change restarts it.
    if (m_loading)
        m_debounce->start();
}

QCoro::Task<void> DictionaryScreen::search(QString query, int generation)
{
    // changed() has cancelled the token held so far, so each search takes a new one for the next
    // changed() or the destructor to cancel.
    m_cancelToken = CancelToken();
    const CancelToken cancel = m_cancelToken;
    const PageGuard guard(this);
    QUrlQuery params;
    // QUrlQuery leaves a bare plus as it is, and form decoding reads that as a space, so the text
    // is encoded beforehand: "C+" is added as "C%2B".
    params.addQueryItem(QStringLiteral("q"), QString::fromUtf8(QUrl::toPercentEncoding(query)));
    params.addQueryItem(QStringLiteral("mode"), m_mode);
    if (m_mode == QLatin1String("chinese") && m_partOfSpeech)
        params.addQueryItem(QStringLiteral("partOfSpeech"), QString::fromUtf8(QUrl::toPercentEncoding(*m_partOfSpeech)));
    RequestOptions options;
    options.cancel = cancel;
    const QString path = kSuggestPath + QLatin1Char('?') + params.toString(QUrl::FullyEncoded);
    try {
        const HttpResponse reply = co_await ApiClient::dio().get(path, options);
        // Checked before anything is stored. A reply to generation 7 is dropped when changed() has
        // moved on to 8, so old results cannot appear under a new query.
        if (!guard || generation != m_generation)
            co_return;
        const Json* json = reply.jsonObject();
        // A null reply or one without a list of results throws here, so the dereferences below are
        // reached only with an object; the last handler turns the error into the message.
        m_results = dictionary::resultsOf(json);
        ++m_resultsVersion;
        if (const auto language = jsonOptionalString(*json, "language"))
            m_language = language;
        m_loading = false;
        m_partsOfSpeech = m_mode == QLatin1String("chinese") ? dictionary::offeredPartsOfSpeech(*json) : QStringList();
        // The new list must be in place first. A filter the reply does not offer is dropped: with
        // "noun" chosen and only "verb" offered, the chip for all is checked again.
        if (m_partOfSpeech && !m_partsOfSpeech.contains(*m_partOfSpeech))
            m_partOfSpeech.reset();
        render();
    } catch (const RequestError& error) {
        // If cancelling makes the request throw, it ends up here; changed() has by then raised the
        // generation, so no message is shown for it.
        if (!guard || generation != m_generation)
            co_return;
        m_loading = false;
        std::optional<QString> text;
        if (error.response() && error.response()->jsonObject())
            text = jsonOptionalString(*error.response()->jsonObject(), "message");
        m_message = text.value_or(QStringLiteral("查询失败，请重试。"));
        render();
    } catch (...) {
        if (!guard || generation != m_generation)
            co_return;
        m_loading = false;
        m_message = QStringLiteral("查询失败，请重试。");
        render();
    }
}

void DictionaryScreen::switchMode(const QString& mode)
{
    // A click on the active chip unchecks it without changing the mode, and render() checks it
    // again.
    if (mode == m_mode) {
        render();
        return;
    }
    m_mode = mode;
    // Cleared here because changed() drops the filter only for a new query, and the query stays
    // the same across modes.
    m_partOfSpeech.reset();
    m_partsOfSpeech.clear();
    changed();
}

// Opens the article page of a word through a ticket. The entry is taken by value, since the
// results may be cleared while the coroutine waits. Only one opening runs at a time: m_opening
// turns further calls away, and render() disables the buttons that lead here.
QCoro::Task<void> DictionaryScreen::open(Json entry)
{
    if (m_opening)
        co_return;
    const QPointer<DictionaryScreen> self(this);
    const QString token = activeAuthToken();
    m_opening = true;
    render();
    QString title = html::valueText(entry, "word");
    if (title.isEmpty())
        title = QStringLiteral("单词详情");
    TicketPageRequest request;
    request.ticketPath = QStringLiteral("/api/v1/article/word-ticket");
    request.body = {{"wordId", toStd(html::valueText(entry, "_id"))}, {"language", "Chinese"}};
    request.openPath = QStringLiteral("/api/v1/article/open");
    request.title = title;
    co_await openTicketPageOrSay(this, token, request, QStringLiteral("无法打开词条，请稍后重试。"));
    // The screen may have been deleted during the wait; the pointer is null then and no member may
    // be touched.
    if (!self)
        co_return;
    m_opening = false;
    render();
}

void DictionaryScreen::render()
{
    const dictionary::ModeTexts texts = dictionary::modeTexts(m_mode, m_language);
    for (qsizetype i = 0; i < m_modeChips.size(); ++i) {
        const QString mode = dictionary::kModes.at(i);
        m_modeChips.at(i)->setText(dictionary::modeTexts(mode, m_language).chip);
        m_modeChips.at(i)->setChecked(mode == m_mode);
    }
    m_field->setPlaceholderText(texts.fieldLabel);
    m_field->setAccessibleName(texts.fieldLabel);
    m_count->setText(QStringLiteral("%1/%2").arg(m_field->text().size()).arg(kMaxQuery));

    // The part-of-speech row.
    auto* posRow = static_cast<QHBoxLayout*>(static_cast<QScrollArea*>(m_posRow)->widget()->layout());
    // The filter chips are rebuilt each time. takeAt() hands over the layout item but not its
    // widget, so both are deleted; for the stretch the widget is null, and deleting null does
    // nothing.
    while (QLayoutItem* item = posRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const bool showPos = m_mode == QLatin1String("chinese") && !m_partsOfSpeech.isEmpty();
    m_posRow->setVisible(showPos);
    if (showPos) {
        QWidget* inner = static_cast<QScrollArea*>(m_posRow)->widget();
        auto* all = pageParts::chip(inner, QStringLiteral("全部"), QStringLiteral("pos_all"));
        all->setChecked(!m_partOfSpeech);
        connect(all, &QPushButton::clicked, this, [this] {
            m_partOfSpeech.reset();
            changed();
        });
        posRow->addWidget(all);
        for (const QString& value : m_partsOfSpeech) {
            auto* chip = pageParts::chip(inner, dictionary::partOfSpeechLabel(value), QStringLiteral("pos_") + value.trimmed());
            chip->setChecked(m_partOfSpeech == value);
            // The signal carries the new check state: a second click on the chosen filter unchecks
            // it and so removes the filter. The query stays the same, so changed() keeps the
            // offered values.
            connect(chip, &QPushButton::clicked, this, [this, value](bool checked) {
                if (checked)
                    m_partOfSpeech = value;
                else
                    m_partOfSpeech.reset();
                changed();
            });
            posRow->addWidget(chip);
        }
        posRow->addStretch(1);
    }

    m_progress->setVisible(m_loading || m_opening);
    m_messageButton->setVisible(m_message.has_value());
    m_messageButton->setText(m_message.value_or(QString()));
    // A search that is unfinished or has failed is not an empty one, so neither may show the text
    // for no results.
    const bool empty = !m_loading && !m_message && m_results.empty();
    m_emptyText->setVisible(empty);
    m_emptyText->setText(m_field->text().trimmed().isEmpty() ? texts.emptyField : texts.nothingFound);

    if (m_shownResults == m_resultsVersion) {
        // The same results: only what opening a result changes.
        for (QWidget* card : m_list->findChildren<QWidget*>(QStringLiteral("wordResult")))
            card->setEnabled(!m_opening);
        for (QWidget* button : m_list->findChildren<QWidget*>(QStringLiteral("noteOpenWord")))
            button->setEnabled(!m_opening);
        return;
    }
    m_shownResults = m_resultsVersion;
    // Stopped first, because rows still to be added would otherwise go into a list that is being
    // emptied.
    m_rows->stop();
    while (m_listColumn->count() > 1) {
        QLayoutItem* item = m_listColumn->takeAt(0);
        delete item->widget();
        delete item;
    }
    // A row reads m_results by index when it is made, which may be after this call. That holds
    // because a change of m_results is followed by a render() that stops the builder.
    m_rows->start(qsizetype(m_results.size()), 0, [this](qsizetype index, QWidget* parent) {
        const Json& entry = m_results.at(size_t(index));
        return m_mode == QLatin1String("notes")     ? noteCard(entry, parent)
               : m_mode == QLatin1String("lecture") ? lectureCard(entry, parent)
                                                     : wordCard(entry, parent);
    });
}

QWidget* DictionaryScreen::wordCard(const Json& entry, QWidget* parent)
{
    auto* card = new QPushButton(parent);
    // The object name ties the style sheet selectors below to the lookup in render(); renaming it
    // in one place breaks the others.
    card->setObjectName(QStringLiteral("wordResult"));
    card->setStyleSheet(QStringLiteral("QPushButton#wordResult { background: %1; border: 1px solid %2; border-radius: 12px; }"
                                       "QPushButton#wordResult:hover { background: %3; }")
                            .arg(QColor(AppColors::surface).name(), QColor(AppColors::outlineVariant).name(),
                                 QColor(AppColors::surfaceContainer).name()));
    card->setEnabled(!m_opening);
    auto* row = new QHBoxLayout(card);
    auto* texts = new QVBoxLayout;
    texts->addWidget(pageParts::wrapped(card, html::valueText(entry, "word"), TextStyle::subtitle, QStringLiteral("wordTitle")));
    auto* subtitle = new LineLimitedLabel(dictionary::wordSubtitle(entry), 2, card);
    subtitle->setObjectName(QStringLiteral("wordSubtitle"));
    setTextStyle(subtitle, TextStyle::body);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    auto* arrow = new QLabel(card);
    setZoomedIcon(arrow, AppIcon::arrowForward, QColor(AppColors::onSurfaceVariant), 20);
    row->addWidget(arrow);
    // As tall as its texts, and again after the zoom has changed their fonts.
    followZoom(card, [card] { card->setMinimumHeight(card->sizeHint().height() + AppTheme::em(card, 3.2)); });
    connect(card, &QPushButton::clicked, this, [this, entry] { fireAndForget(open(entry), "dictionary open"); });
    return card;
}

QWidget* DictionaryScreen::noteCard(const Json& entry, QWidget* parent)
{
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("noteResult"));
    QVBoxLayout* column = pageParts::card(card, 1.0);
    QStringList audio;
    // The field still holds the searched text here: an edit runs changed(), which stops the row
    // builder and drops the old rows.
    const QString query = m_field->text().trimmed();
    const QString message = html::prepareNoteHtml(html::valueText(entry, "message"), audio, query);
    const QString reply = html::prepareNoteHtml(html::valueText(entry, "reply"), audio, query);
    column->addWidget(noteView(card, message, QStringLiteral("noteMessage")));
    if (!reply.isEmpty())
        column->addWidget(noteView(card, QStringLiteral("答：") + reply, QStringLiteral("noteReply")));
    for (const QString& url : audio) {
        auto* play = new QPushButton(AppIcons::icon(AppIcon::volumeUp, QColor(AppColors::primary)),
                                     QStringLiteral("播放发音"), card);
        play->setObjectName(QStringLiteral("notePlay"));
        setButtonStyle(play, ButtonStyle::text);
        connect(play, &QPushButton::clicked, this, [this, url] { pageParts::playPronunciation(m_player, this, url); });
        column->addWidget(play, 0, Qt::AlignLeft);
    }
    if (html::valueText(entry, "type") == QLatin1String("word")) {
        auto* original = new QPushButton(QStringLiteral("打开原词条"), card);
        original->setObjectName(QStringLiteral("noteOpenWord"));
        setButtonStyle(original, ButtonStyle::text);
        original->setEnabled(!m_opening);
        // open() reads only _id and word, so a note can pass as a word result with its objectId
        // and a fixed title. The braces make a JSON object, since every element is a pair that
        // starts with a string.
        const Json word = {{"_id", toStd(html::valueText(entry, "objectId"))}, {"word", "单词详情"}};
        connect(original, &QPushButton::clicked, this, [this, word] { fireAndForget(open(word), "dictionary open"); });
        column->addWidget(original, 0, Qt::AlignLeft);
    }
    return card;
}

QWidget* DictionaryScreen::lectureCard(const Json& entry, QWidget* parent)
{
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("lectureResult"));
    QVBoxLayout* column = pageParts::card(card, 1.0);
    const QString kind = dictionary::coursewareKindLabel(html::valueText(entry, "type"));
    column->addWidget(pageParts::wrapped(card, kind, TextStyle::caption, QStringLiteral("lectureKind")));
    const QString query = m_field->text().trimmed();
    const Json* name = jsonMember(entry, "name");
    // A missing or null name gives way to the kind label, so courseware of an unknown type without
    // a name is titled 《课件》.
    const QString title = name && !name->is_null() ? html::fragmentText(html::valueText(entry, "name")) : kind;
    auto* titleView = noteView(card, QString(), QStringLiteral("lectureTitle"));
    titleView->setDefaultStyles({{QStringLiteral("body"), QStringLiteral("font-weight:bold; font-size:20px")}});
    titleView->setSafeHtml(html::highlightText(QStringLiteral("《") + title + QStringLiteral("》"), query));
    column->addWidget(titleView);
    const QString matched = html::fragmentText(html::valueText(entry, "matchedText"));
    if (!matched.isEmpty())
        column->addWidget(noteView(card, html::highlightText(matched, query), QStringLiteral("lectureMatch")));
    return card;
}

} // namespace qv
