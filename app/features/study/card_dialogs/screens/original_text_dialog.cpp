/*
 * Shows the course text behind a card page by page, fills in missing sentence translations one at
 * a time and can open the whole courseware. The state lives in the dialog's members, and render()
 * rebuilds the body from them. load() starts a new generation, stores the reply and starts
 * translateMissing(), which passes the rows in order to translateRow(). After a wait, pages and
 * translations are used only if the dialog is still shown and both generation and session token
 * are unchanged. Closing raises the generation, which makes replies still under way stale.
 */
#include "features/study/card_dialogs/screens/original_text_dialog.h"

#include "core/async.h"
#include "core/session.h"
#include "core/theme/app_theme.h"
#include "core/ui/await_dialog.h"
#include "core/ui/circular_progress_indicator.h"
#include "core/ui/plain_scroll_area.h"
#include "features/study/card_dialogs/screens/dialog_page.h"
#include "shared/pages/read_lecture_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace qv {

namespace {

const QString kLoadFailed = QStringLiteral("原文加载失败。");
const QString kOpenFailed = QStringLiteral("课件打开失败，请重试。");

// "page" and "total": an integer, else 0.
int integerOf(const Json& reply, std::string_view key)
{
    const Json* value = jsonMember(reply, key);
    // A string or a fraction counts as absent: "3" and 2.0 both give 0.
    if (!value || !value->is_number_integer())
        return 0;
    const qint64 number = value->get<qint64>();
    // The range is tested on 64 bits before narrowing: 1000001 and -1 give 0, 7 stays 7. It also
    // keeps the callers' page + 1 from overflowing.
    return number < 0 || number > 1000000 ? 0 : int(number);
}

} // namespace

OriginalTextDialog::OriginalTextDialog(OriginalTextSource source, bool dark, QWidget* parent)
    : CardDialog(QStringLiteral("originalTextDialog"), QStringLiteral("显示全文"), dark, parent)
    , m_source(std::move(source))
    , m_dark(dark)
{
    auto* outer = new QVBoxLayout(this);
    m_title = new QLabel(QStringLiteral("显示全文"), this);
    m_title->setObjectName(QStringLiteral("originalTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    setTextStyle(m_title, TextStyle::title);
    outer->addWidget(m_title);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("originalBody"));
    body->setMaximumWidth(620);
    // render() casts this layout back to QVBoxLayout, so its type must not be changed here alone.
    new QVBoxLayout(body);
    m_scroll = plainScrollArea(this, body);
    m_scroll->setMinimumWidth(640);
    outer->addWidget(m_scroll, 1);

    auto* paging = new QHBoxLayout;
    m_previous = new QPushButton(QStringLiteral("上一段"), this);
    m_previous->setObjectName(QStringLiteral("originalPrevious"));
    m_next = new QPushButton(QStringLiteral("下一段"), this);
    m_next->setObjectName(QStringLiteral("originalNext"));
    m_close = new QPushButton(QStringLiteral("关闭"), this);
    m_close->setObjectName(QStringLiteral("originalClose"));
    for (QPushButton* button : {m_previous, m_next, m_close}) {
        setButtonStyle(button, ButtonStyle::outlined);
        // Push buttons in a QDialog are auto-default, so without this Enter could press one of
        // them.
        button->setAutoDefault(false);
        paging->addWidget(button, 1);
    }
    outer->addLayout(paging);
    m_openMessageLabel = new QLabel(this);
    m_openMessageLabel->setObjectName(QStringLiteral("originalOpenMessage"));
    m_openMessageLabel->setWordWrap(true);
    m_openMessageLabel->setStyleSheet(QStringLiteral("color:#BA1A1A;"));
    outer->addWidget(m_openMessageLabel);
    m_open = new QPushButton(QStringLiteral("打开完整课件"), this);
    m_open->setObjectName(QStringLiteral("originalOpenCourse"));
    m_open->setAutoDefault(false);
    outer->addWidget(m_open);
    resize(680, 640);

    // The coroutines take a QPointer because the dialog can be destroyed while they wait.
    QPointer<OriginalTextDialog> self(this);
    connect(m_previous, &QPushButton::clicked, this, [self] {
        // render() enables the paging buttons only with content on show, so `m_content` has a
        // value here. Pages count from 0: on page 2 this button asks for 1 and the next one for 3.
        const int page = integerOf(*self->m_content, "page");
        fireAndForget(load(self, page - 1), "original text");
    });
    connect(m_next, &QPushButton::clicked, this, [self] {
        const int page = integerOf(*self->m_content, "page");
        fireAndForget(load(self, page + 1), "original text");
    });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_open, &QPushButton::clicked, this, [self] { fireAndForget(openCourse(self), "courseware"); });
    // Comes last, since load() calls render(), which needs the widgets made above.
    fireAndForget(load(self, std::nullopt), "original text");
}

OriginalTextDialog::~OriginalTextDialog()
{
    // Covers a dialog destroyed without done(), whose running translation would otherwise not be
    // cancelled.
    m_cancel.cancel();
}

void OriginalTextDialog::done(int result)
{
    // Nothing of a running load, translation or ticket request changes the state any more.
    ++m_generation;
    // Comes after the new generation, so an error raised by cancelling is taken as stale and not
    // as a failed row.
    m_cancel.cancel();
    CardDialog::done(result);
}

bool OriginalTextDialog::translationCurrent(int generation, const QString& token) const
{
    // A session that has ended or changed makes a reply stale too, and an empty token is never
    // current.
    return shown() && generation == m_generation && !token.isEmpty() && isActiveAuthToken(token);
}

Json* OriginalTextDialog::row(const QString& id)
{
    if (!m_content)
        return nullptr;
    Json* rows = m_content->contains("sentences") ? &(*m_content)["sentences"] : nullptr;
    if (!rows || !rows->is_array())
        return nullptr;
    // The first row with the id wins. The pointer leads into `m_content`, so it must not be kept
    // across a wait, during which load() may replace the content.
    for (Json& item : *rows) {
        if (item.is_object() && jsonOptionalString(item, "id") == id)
            return &item;
    }
    return nullptr;
}

QCoro::Task<void> OriginalTextDialog::load(QPointer<OriginalTextDialog> self, std::optional<int> page)
{
    if (!self || !self->shown())
        co_return;
    // Each load outdates the one before: while generation 3 waits, a new load makes it 4, and the
    // reply for 3 is dropped at the check below. The page request is given no cancel token, so its
    // reply is only ignored.
    const int generation = ++self->m_generation;
    self->m_cancel.cancel();
    // The new page's translations get a token of their own, apart from the one just cancelled.
    self->m_cancel = CancelToken();
    const QString token = activeAuthToken();
    self->m_translating.clear();
    self->m_translationFailed.clear();
    self->m_loading = true;
    self->m_message.reset();
    // Kept for the retry button, which repeats this very request, also when it named no page.
    self->m_requestedPage = page;
    self->render(true);
    const OriginalTextSource source = self->m_source;
    try {
        Json reply = co_await card_dialogs::originalPage(source, page);
        if (!self || !self->translationCurrent(generation, token))
            co_return;
        self->m_content = std::move(reply);
        self->m_loading = false;
        self->render(true);
        // Started apart from the load, so that the text can be read while translations come in.
        fireAndForget(translateMissing(self, generation, token), "original translations");
    } catch (...) {
        if (self && self->translationCurrent(generation, token)) {
            self->m_loading = false;
            // Earlier content stays in `m_content` after a failure, but render() puts the message
            // first and keeps both paging buttons off.
            self->m_message = card_dialogs::failedReplyMessage(std::current_exception()).value_or(kLoadFailed);
            self->render(true);
        }
    }
}

QCoro::Task<void> OriginalTextDialog::translateMissing(QPointer<OriginalTextDialog> self, int generation, QString token)
{
    if (!self || !self->m_content)
        co_return;
    // The ids in order, taken once: a page's rows do not change while its generation lasts.
    QStringList ids;
    if (const Json* rows = jsonMember(*self->m_content, "sentences"); rows && rows->is_array()) {
        for (const Json& item : *rows) {
            // A row without an id is listed as "", which row() does not match to it, so it is
            // never sent for translation.
            if (item.is_object())
                ids.append(jsonOptionalString(item, "id").value_or(QString()));
        }
    }
    for (const QString& id : ids) {
        if (!self || !self->translationCurrent(generation, token))
            co_return;
        // A failed request is recorded inside translateRow() and not thrown on, so the rows after
        // it still get their turn.
        co_await translateRow(self, id, generation, token);
    }
}

QCoro::Task<void> OriginalTextDialog::retryTranslation(QPointer<OriginalTextDialog> self, QString rowId)
{
    if (!self)
        co_return;
    // Takes the generation of the page on show; a row id that is no longer on that page ends in
    // translateRow() without a request.
    const int generation = self->m_generation;
    co_await translateRow(self, rowId, generation, activeAuthToken());
}

QCoro::Task<void> OriginalTextDialog::translateRow(QPointer<OriginalTextDialog> self, QString rowId, int generation,
                                                   QString token)
{
    if (!self || !self->translationCurrent(generation, token))
        co_return;
    const Json* shownRow = self->row(rowId);
    // `m_translating` keeps a retry and the running sequence from sending the same row twice; a
    // row that has got its translation meanwhile is left alone too.
    if (!shownRow || !card_dialogs::canTranslate(*shownRow) || !card_dialogs::translationText(*shownRow).isEmpty()
        || self->m_translating.contains(rowId))
        co_return;
    self->m_translating.insert(rowId);
    // With the id moved from failed to translating, render() swaps the retry button for the
    // progress text.
    self->m_translationFailed.remove(rowId);
    self->render(false);
    const OriginalTextSource source = self->m_source;
    const Json* pageValue = jsonMember(*self->m_content, "page");
    // Copied before the wait, because load() may replace `m_content` under the pointer.
    Json page = pageValue ? *pageValue : Json();
    const CancelToken cancel = self->m_cancel;
    try {
        const QString html = co_await card_dialogs::translateRow(source, rowId, page, cancel);
        if (self && self->translationCurrent(generation, token)) {
            // Looked up afresh, as `shownRow` is not relied on after the wait. With the
            // translation stored in the content, later renders show it and another call for the
            // row finds nothing to do.
            if (Json* target = self->row(rowId))
                (*target)["translation"] = toStd(html);
        }
    } catch (...) {
        if (self && self->translationCurrent(generation, token))
            self->m_translationFailed.insert(rowId);
    }
    // When outdated, the two sets may already belong to another page, since load() clears them,
    // and must not be changed.
    if (!self || !self->translationCurrent(generation, token))
        co_return;
    self->m_translating.remove(rowId);
    self->render(false);
}

QCoro::Task<void> OriginalTextDialog::openCourse(QPointer<OriginalTextDialog> self)
{
    if (!self || self->m_opening)
        co_return;
    // Stays set while the courseware page is shown, because pushPageOverDialog() completes only
    // when that page has closed; until then a second press does nothing.
    self->m_opening = true;
    self->render(false);
    const QString token = activeAuthToken();
    const OriginalTextSource source = self->m_source;
    try {
        const QUrl url = co_await card_dialogs::coursePage(source);
        // Tied to the session but not to the generation, so loading another text page leaves this
        // request valid. After a change of session nothing opens and no error is set.
        if (self && self->shown() && !token.isEmpty() && isActiveAuthToken(token))
            co_await pushPageOverDialog(self.data(), std::make_unique<ReadLecturePage>(QStringLiteral("完整课件"), url));
    } catch (...) {
        // Also reached when the dialog has no navigator, as pushPageOverDialog() then throws.
        if (self && self->shown())
            self->m_openMessage = kOpenFailed;
    }
    if (!self || !self->shown())
        co_return;
    self->m_opening = false;
    self->render(false);
}

void OriginalTextDialog::render(bool scrollToTop)
{
    QWidget* body = m_scroll->widget();
    // Read before the layout is emptied, since a new body size can change the scroll bar's range
    // and value.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    QLayout* column = body->layout();
    // The press of a retry button can lead here, so the old widgets must outlive this call; they
    // are deleted later, from the event loop.
    clearDialogLayout(column);
    auto* layout = static_cast<QVBoxLayout*>(column);
    const QString title = m_content ? jsonOptionalString(*m_content, "title").value_or(QString()) : QString();
    m_title->setText(title.isEmpty() ? QStringLiteral("显示全文") : title);

    const int page = m_content ? integerOf(*m_content, "page") : 0;
    const int total = m_content ? integerOf(*m_content, "total") : 0;
    // Loading goes before a message and a message before content, so old content is not drawn
    // while a page loads or after it failed.
    if (m_loading) {
        auto* spinner = new CircularProgressIndicator(body);
        spinner->setObjectName(QStringLiteral("originalLoading"));
        layout->addStretch(1);
        layout->addWidget(spinner, 0, Qt::AlignCenter);
        layout->addStretch(1);
    } else if (m_message) {
        QLabel* text = dialogText(*m_message, body, {14});
        text->setObjectName(QStringLiteral("originalMessage"));
        layout->addWidget(text);
        auto* retry = new QPushButton(QStringLiteral("重试"), body);
        retry->setObjectName(QStringLiteral("originalRetry"));
        retry->setAutoDefault(false);
        QPointer<OriginalTextDialog> self(this);
        connect(retry, &QPushButton::clicked, this,
                [self] { fireAndForget(load(self, self->m_requestedPage), "original text"); });
        layout->addWidget(retry, 0, Qt::AlignLeft);
        layout->addStretch(1);
    } else if (m_content) {
        // `page` counts from 0 and the text from 1: page 2 of 5 reads "段落 3 / 5".
        QLabel* counter = dialogText(total == 0 ? QStringLiteral("此课件没有可预览的结构化段落，请打开完整课件。")
                                                    : QStringLiteral("段落 %1 / %2").arg(page + 1).arg(total), body, {13});
        counter->setObjectName(QStringLiteral("originalCounter"));
        layout->addWidget(counter);
        if (const QString subtitle = jsonOptionalString(*m_content, "subtitle").value_or(QString()); !subtitle.isEmpty()) {
            layout->addWidget(dialogText(subtitle, body, {16, true}));
        }
        const Json* rows = jsonMember(*m_content, "sentences");
        // A missing "sentences", or one that is not a list, is drawn as an empty list.
        for (const Json& item : rows && rows->is_array() ? *rows : Json::array()) {
            if (!item.is_object())
                continue;
            const QString id = jsonOptionalString(item, "id").value_or(QString());
            const QString text = jsonOptionalString(item, "text").value_or(QString());
            const Json* highlightValue = jsonMember(item, "highlight");
            // Without the test for an empty anchor, rows lacking an id would match it. The row's
            // own mark must be the JSON value true; 1 or "true" does not count.
            const bool highlighted = (!m_source.anchorId.isEmpty() && id == m_source.anchorId)
                || (highlightValue && *highlightValue == true);
            auto* block = new QFrame(body);
            block->setObjectName(QStringLiteral("originalRow"));
            block->setProperty("rowId", id);
            block->setProperty("highlighted", highlighted);
            if (highlighted)
                block->setStyleSheet(QStringLiteral("QFrame#originalRow{background:#CDE9EE;border-radius:6px;}"
                                                    "QFrame#originalRow QLabel{color:#095667;}"));
            auto* rowLayout = new QVBoxLayout(block);
            QLabel* sentence = dialogText(text, block, {16});
            sentence->setObjectName(QStringLiteral("originalSentence"));
            if (card_dialogs::hasArabicLetter(text)) {
                sentence->setLayoutDirection(Qt::RightToLeft);
                sentence->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            rowLayout->addWidget(sentence);
            const QString translation = card_dialogs::translationText(item);
            if (!translation.isEmpty()) {
                QLabel* line = dialogText(translation, block, {14});
                line->setObjectName(QStringLiteral("originalTranslation"));
                line->setLayoutDirection(Qt::LeftToRight);
                rowLayout->addWidget(line);
            } else if (card_dialogs::canTranslate(item)) {
                // The retry button appears only for a failed row that is not being sent again.
                if (m_translationFailed.contains(id) && !m_translating.contains(id)) {
                    auto* retry = new QPushButton(QStringLiteral("重试 AI 翻译"), block);
                    retry->setObjectName(QStringLiteral("originalRetryTranslation"));
                    setButtonStyle(retry, ButtonStyle::text);
                    retry->setAutoDefault(false);
                    QPointer<OriginalTextDialog> self(this);
                    connect(retry, &QPushButton::clicked, this,
                            [self, id] { fireAndForget(retryTranslation(self, id), "original translation"); });
                    rowLayout->addWidget(retry, 0, Qt::AlignLeft);
                } else {
                    // Rows the sequence has not reached yet read as waiting.
                    QLabel* status = dialogText(m_translating.contains(id) ? QStringLiteral("AI 翻译中…")
                                                                               : QStringLiteral("等待 AI 翻译…"), block, {13});
                    status->setObjectName(QStringLiteral("originalTranslationStatus"));
                    rowLayout->addWidget(status);
                }
            }
            layout->addWidget(block);
        }
        layout->addStretch(1);
    }
    const bool ready = !m_loading && !m_message && m_content;
    // With 5 pages, page 0 turns off this button and page 4 the next one, as 4 + 1 is not below 5.
    // A failed load turns off both, even with earlier content kept.
    m_previous->setEnabled(ready && page >= 1);
    m_next->setEnabled(ready && page + 1 < total);
    m_openMessageLabel->setVisible(m_openMessage.has_value());
    m_openMessageLabel->setText(m_openMessage.value_or(QString()));
    m_open->setText(m_opening ? QStringLiteral("正在打开……") : QStringLiteral("打开完整课件"));
    m_open->setEnabled(!m_opening && !m_loading);
    // Sized before the scroll position is set: a scroll bar clamps a value to its current range,
    // so an outdated range could lose the reader's place.
    body->adjustSize();
    m_scroll->verticalScrollBar()->setValue(scrollToTop ? 0 : scrolled);
}

QDialog* showOriginalTextDialog(QWidget* screen, OriginalTextSource source, bool dark)
{
    return openDialogOver(screen, std::make_unique<OriginalTextDialog>(std::move(source), dark));
}

} // namespace qv
