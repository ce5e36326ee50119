/*
 * Shows the learner's notes in three tabs and runs the actions on them. State lives in the
 * members, and render() redraws the page from it, ending in renderList(), which filters m_reports
 * into m_shown and builds the cards in batches. load() fills the state for the current tab;
 * openSource(), save() and dislike() are coroutines that set a flag, redraw, wait, then clear the
 * flag and redraw again. The flags m_busy and m_opening keep the tab from changing during such a
 * wait. Since the screen can be destroyed while a coroutine waits, each checks a QPointer to it
 * before touching a member again.
 */
#include "features/reports/screens/reports_screen.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/html/note_html.h"
#include "core/input/quillavern_input_formatter.h"
#include "core/network/http_client.h"
#include "core/platform/audio_player.h"
#include "core/platform/platform.h"
#include "core/session.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/ui/await_dialog.h"
#include "core/ui/circular_progress_indicator.h"
#include "core/ui/incremental_rows.h"
#include "core/ui/safe_text_view.h"
#include "core/ui/slow_progress_bar.h"
#include "core/ui/snack_bar.h"
#include "shared/dialogs/profile_dialog.h"
#include "features/reports/models/report_notes.h"
#include "shared/pages/ticket_page.h"
#include "shared/widgets/page_parts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

namespace {

// Success needs a JSON object whose "success" is the boolean true: a missing key, the number 1 or
// the text "true" all count as failure, whatever the HTTP status.
bool succeeded(const HttpResponse& reply)
{
    const Json* json = reply.jsonObject();
    const Json* success = json ? jsonMember(*json, "success") : nullptr;
    return success && success->is_boolean() && success->get<bool>();
}

// The bookmark dialog: the offered tags as checkboxes, a field to add one, "保存" once one is chosen.
class BookmarkDialog : public ProfileDialog {
public:
    explicit BookmarkDialog(QStringList options)
        : ProfileDialog(QStringLiteral("收藏问题"))
        , m_options(std::move(options))
    {
        setObjectName(QStringLiteral("bookmarkDialog"));
        m_boxes = new QVBoxLayout;
        content()->addLayout(m_boxes);
        for (const QString& option : m_options)
            addBox(option);
        auto* field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("newTag"));
        field->setPlaceholderText(QStringLiteral("新标签"));
        field->setMaxLength(80);
        QuillavernInputFormatter::install(field);
        content()->addWidget(field);
        auto* add = new QPushButton(QStringLiteral("添加标签"), this);
        add->setObjectName(QStringLiteral("addTag"));
        setButtonStyle(add, ButtonStyle::text);
        content()->addWidget(add, 0, Qt::AlignLeft);
        // A typed tag that is already offered is just ticked, without a second checkbox; a new one
        // gets a box and is ticked at once. Blank text does nothing.
        connect(add, &QPushButton::clicked, this, [this, field] {
            const QString tag = field->text().trimmed();
            if (tag.isEmpty())
                return;
            if (!m_options.contains(tag)) {
                m_options.append(tag);
                addBox(tag);
            }
            if (!m_selection.contains(tag))
                m_selection.append(tag);
            sync();
        });
        addButton(QStringLiteral("取消"), QStringLiteral("dialogCancel"), false);
        m_save = addButton(QStringLiteral("保存"), QStringLiteral("dialogSave"), true);
        // This first sync() disables the save button, as nothing is chosen yet. It has to follow
        // the line that sets m_save, which sync() uses without a check.
        sync();
    }

    const QStringList& selection() const { return m_selection; }

private:
    void addBox(const QString& option)
    {
        auto* box = new QCheckBox(option, this);
        box->setObjectName(QStringLiteral("tagOption"));
        // The signal is clicked and not toggled, because sync() calls setChecked(), which emits
        // toggled; with clicked, only the learner's own action changes the selection.
        connect(box, &QCheckBox::clicked, this, [this, option](bool checked) {
            // Removing before appending keeps a tag from being listed twice.
            m_selection.removeAll(option);
            if (checked)
                m_selection.append(option);
            sync();
        });
        m_boxes->addWidget(box);
        m_checks.append(box);
    }
    // m_selection is the truth and the boxes follow it, matched by their text. Call this after
    // each change to the selection, or the ticks and the save button fall out of step with it.
    void sync()
    {
        for (QCheckBox* box : m_checks)
            box->setChecked(m_selection.contains(box->text()));
        m_save->setEnabled(!m_selection.isEmpty());
    }

    QStringList m_options;
    // The chosen tags in the order they were ticked, which is also the order in which the screen
    // sends them.
    QStringList m_selection;
    QVBoxLayout* m_boxes;
    QList<QCheckBox*> m_checks;
    QPushButton* m_save = nullptr;
};

} // namespace

ReportsScreen::ReportsScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("reportsScreen"));
    m_page = pageParts::listPage(this, QStringLiteral("reports"), QStringLiteral("与我有关的笔记和问题"));
    QVBoxLayout* body = m_page.body;
    m_tabBox = new QBoxLayout(QBoxLayout::LeftToRight);
    m_tabBox->setSpacing(8);
    m_tabBox->setAlignment(Qt::AlignHCenter);
    for (int i = 0; i < int(reports::tabs().size()); ++i) {
        auto* chip = pageParts::chip(m_page.content, reports::tabs().at(size_t(i)).chip,
                                     QStringLiteral("tab_") + reports::tabs().at(size_t(i)).key);
        connect(chip, &QPushButton::clicked, this, [this, i] { switchTab(i); });
        m_tabBox->addWidget(chip);
        m_tabChips.append(chip);
    }
    body->addLayout(m_tabBox);
    m_search = pageParts::searchField(m_page.content, QStringLiteral("reportsSearch"));
    body->addWidget(m_search);
    m_showHidden = pageParts::textButton(m_page.content, QStringLiteral("显示已隐藏的笔记"), QStringLiteral("reportsShowHidden"));
    body->addWidget(m_showHidden, 0, Qt::AlignLeft);
    m_page.addList(QStringLiteral("reports"));
    m_rows = new IncrementalRows(m_page.listColumn, this);

    const QPointer<ReportsScreen> self(this);
    // A reload asked for by the learner passes true, so the current tab's hidden notes come back
    // once it succeeds.
    auto reload = [self] {
        if (self)
            fireAndForget(self->load(true), "notes load");
    };
    connect(m_page.full.retry, &QPushButton::clicked, this, reload);
    connect(m_page.refresh, &QPushButton::clicked, this, reload);
    // Typing rebuilds just the list from the notes already loaded; no request is sent.
    connect(m_search, &QLineEdit::textChanged, this, &ReportsScreen::renderList);
    connect(m_showHidden, &QPushButton::clicked, this, [this] {
        m_hiddenIds.at(size_t(m_tab)).clear();
        render();
    });
    render();
    // The task starts running at once, so load() gets as far as its request before the constructor
    // returns. The widgets it redraws must therefore exist by now.
    fireAndForget(load(true), "notes load");
}

ReportsScreen::~ReportsScreen()
{
    ++m_generation;
    if (m_player)
        m_player->release();
}

void ReportsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // One centred row when there is room for three chips, else a column.
    const double s = QFontMetricsF(font()).height() / QFontMetricsF(AppTheme::font()).height();
    // The limits scale with the font. At s = 1 three chips of 192 and two gaps of 8 need 592,
    // which fits in 600; at s = 1.5 they need 880 of 900. In a narrower window the chips stack and
    // shrink to the width less two em, but never below 1.
    const bool row = event->size().width() >= 600 * s;
    m_tabBox->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    for (QPushButton* chip : m_tabChips)
        chip->setFixedWidth(std::min(int((row ? 192 : 240) * s), std::max(1, event->size().width() - 2 * AppTheme::em(this, 1.0))));
}

QCoro::Task<void> ReportsScreen::load(bool clearHidden)
{
    // Each load takes a new number, and a reply whose number is no longer the latest is dropped.
    // If the tab changes while load 1 waits, load 2 starts, and the late reply of load 1 leaves
    // without touching the notes or m_loading.
    const int generation = ++m_generation;
    const QPointer<ReportsScreen> self(this);
    m_loading = true;
    m_error.reset();
    // The old notes go before the wait, so a failed load leaves an empty list behind the error and
    // not the notes of an earlier load.
    m_reports.clear();
    m_tags.clear();
    render();
    const QString path = QStringLiteral("/api/v1/library/") + reports::tabs().at(size_t(m_tab)).key;
    try {
        const HttpResponse reply = co_await ApiClient::dio().get(path);
        // The pointer is tested first, since reading m_generation of a destroyed screen would be
        // invalid. A matching number also proves that m_tab is still the tab asked for, because
        // switchTab() starts a new load whenever it changes the tab.
        if (!self || generation != m_generation)
            co_return;
        const Json* json = reply.jsonObject();
        if (!json)
            throw FormatError(QStringLiteral("notes"));
        reports::Notes notes = reports::parseNotes(*json);
        m_course = notes.course;
        m_reports = std::move(notes.reports);
        m_tags = notes.tags;
        // Hidden notes are forgotten only after a good reply; a failed refresh keeps them hidden.
        if (clearHidden)
            m_hiddenIds.at(size_t(m_tab)).clear();
    } catch (...) {
        // A request that fails late needs the same test, or an outdated load would put its error
        // over the newer one's result.
        if (!self || generation != m_generation)
            co_return;
        m_error = QStringLiteral("加载失败，请重试。");
    }
    m_loading = false;
    render();
}

void ReportsScreen::switchTab(int tab)
{
    // A refused switch still redraws, because render() sets the chips' checked state back to m_tab
    // after the click.
    if (tab == m_tab || m_busy || m_opening) {
        render();
        return;
    }
    m_queries.at(size_t(m_tab)) = m_search->text();
    m_tab = tab;
    {
        // Without the blocker, setText() would emit textChanged and run renderList() in the middle
        // of the switch, while m_reports still holds the notes of the tab just left.
        const QSignalBlocker blocker(m_search);
        m_search->setText(m_queries.at(size_t(tab)));
    }
    m_reports.clear();
    m_error.reset();
    // Passing false keeps what the learner hid in this tab earlier, so going back and forth
    // between tabs does not bring those notes back.
    fireAndForget(load(false), "notes load");
}

void ReportsScreen::hide(const QString& id)
{
    // The id is kept in memory for this tab alone and nothing is sent to the server.
    m_hiddenIds.at(size_t(m_tab)).append(id);
    render();
}

// Call this after changing any state the page shows. The cards are rebuilt too, which is how their
// buttons pick up m_busy and how the progress bar of m_openingId appears and goes.
void ReportsScreen::render()
{
    m_page.show(m_loading || m_error, m_loading, m_error.value_or(QString()));
    m_page.refresh->setEnabled(!m_busy);
    for (int i = 0; i < m_tabChips.size(); ++i)
        m_tabChips.at(i)->setChecked(i == m_tab);
    const QString label = reports::tabs().at(size_t(m_tab)).searchLabel;
    m_search->setPlaceholderText(label);
    m_search->setAccessibleName(label);
    m_showHidden->setVisible(!m_hiddenIds.at(size_t(m_tab)).isEmpty());
    renderList();
}

void ReportsScreen::renderList()
{
    // The batch builder must stop first: it reads m_shown by index and adds rows to the column,
    // and both are about to be emptied.
    m_rows->stop();
    m_shown.clear();
    while (QLayoutItem* item = m_page.listColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const reports::Tab& tab = reports::tabs().at(size_t(m_tab));
    if (m_reports.empty()) {
        auto* text = pageParts::wrapped(m_page.list, tab.emptyText, TextStyle::body, QStringLiteral("reportsEmpty"));
        text->setAlignment(Qt::AlignCenter);
        m_page.listColumn->addWidget(text);
    } else {
        m_page.listColumn->addWidget(pageParts::wrapped(m_page.list, tab.header, TextStyle::subtitle, QStringLiteral("reportsHeader")));
        m_shown = reports::shownNotes(m_reports, m_hiddenIds.at(size_t(m_tab)), m_search->text());
        // Notes exist but none passes the filter. With a blank query the cause can only be hiding;
        // with any other query the text speaks of no match.
        if (m_shown.empty())
            m_page.listColumn->addWidget(pageParts::wrapped(m_page.list,
                                            m_search->text().trimmed().isEmpty() ? QStringLiteral("当前笔记已隐藏。")
                                                                                 : QStringLiteral("没有匹配的笔记。"),
                                            TextStyle::body, QStringLiteral("reportsNoneShown")));
    }
    // The position is taken before the stretch is added, so the cards go in below the header and
    // above the stretch, which keeps a short list at the top.
    const int at = m_page.listColumn->count();
    m_page.listColumn->addStretch(1);
    // Thousands of notes are built a batch per turn of the event loop.
    m_rows->start(qsizetype(m_shown.size()), at, [this](qsizetype index, QWidget* parent) { return card(m_shown.at(size_t(index)), parent); });
}

QWidget* ReportsScreen::card(const Json& note, QWidget* parent)
{
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("noteCard"));
    QVBoxLayout* column = pageParts::card(card, 12.0 / 14);
    // Question and answer share this list, so the play buttons for both stand together under the
    // date.
    QStringList audio;
    const QString message = html::prepareNoteHtml(html::valueText(note, "message"), audio);
    const QString reply = html::prepareNoteHtml(html::valueText(note, "reply"), audio);
    const QString primary = QColor(AppColors::primary).name();
    const QList<std::pair<QString, QString>> styles{{QStringLiteral("body"), QStringLiteral("margin:0; padding:0")},
                                                    {QStringLiteral("a.qv-report-source"), QStringLiteral("color:") + primary}};

    auto* question = new SafeTextView(card);
    question->setObjectName(QStringLiteral("noteQuestion"));
    question->setDefaultStyles(styles);
    // Only the question gets the source link, added after prepareNoteHtml() has run on the note's
    // own HTML.
    question->setSafeHtml(QStringLiteral("问：") + reports::withSourceLink(message));
    const QPointer<ReportsScreen> self(this);
    question->setLinkHandler([self, note](const QUrl& url) {
        // Only our own source link does anything; every other link in a note is inert.
        if (self && url.toString() == reports::kSourceLink && !self->m_opening)
            fireAndForget(self->openSource(note), "note source");
    });
    // A tap on the question does the same as its source link. The handler holds its own copy of
    // the note, so it does not depend on m_shown, which renderList() clears.
    question->setTapHandler([self, note] {
        if (self && !self->m_opening)
            fireAndForget(self->openSource(note), "note source");
    });
    column->addWidget(question);
    if (m_openingId && *m_openingId == html::valueText(note, "_id")) {
        auto* progress = new SlowProgressBar(card);
        progress->setObjectName(QStringLiteral("noteOpening"));
        column->addWidget(progress);
    }
    auto* answer = new SafeTextView(card);
    answer->setObjectName(QStringLiteral("noteAnswer"));
    answer->setDefaultStyles(styles);
    answer->setSafeHtml(QStringLiteral("答：") + reply);
    // The empty handler makes the links in an answer do nothing.
    answer->setLinkHandler([](const QUrl&) {});
    column->addWidget(answer);
    auto* date = pageParts::wrapped(card, QStringLiteral("（提交于") + reports::submissionDate(html::valueText(note, "createdAt"))
                                   + QStringLiteral("）"),
                         TextStyle::caption, QStringLiteral("noteDate"));
    date->setStyleSheet(QStringLiteral("font-size:12pt; color:%1").arg(QColor(AppColors::onSurfaceVariant).name()));
    column->addWidget(date);
    for (const QString& url : audio) {
        auto* play = pageParts::textButton(card, QStringLiteral("播放发音"), QStringLiteral("notePlay"), AppIcon::volumeUp);
        connect(play, &QPushButton::clicked, this, [this, url] { pageParts::playPronunciation(m_player, this, url); });
        column->addWidget(play, 0, Qt::AlignLeft);
    }
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    // The tab decides the actions: public notes can be bookmarked or hidden, private ones only
    // hidden, and liked ones only unliked.
    if (m_tab == 0) {
        auto* bookmark = pageParts::textButton(card, QStringLiteral("收藏"), QStringLiteral("noteSave"), AppIcon::bookmarks);
        bookmark->setEnabled(!m_busy);
        connect(bookmark, &QPushButton::clicked, this, [this, note] { fireAndForget(save(note), "note bookmark"); });
        actions->addWidget(bookmark);
    }
    if (m_tab == 2) {
        auto* unlike = pageParts::textButton(card, QStringLiteral("取消点赞"), QStringLiteral("noteDislike"), AppIcon::remove);
        unlike->setEnabled(!m_busy);
        connect(unlike, &QPushButton::clicked, this, [this, note] { fireAndForget(dislike(note), "note unlike"); });
        actions->addWidget(unlike);
    }
    if (m_tab != 2) {
        auto* hideButton = pageParts::textButton(card, QStringLiteral("已阅隐藏"), QStringLiteral("noteHide"), AppIcon::visibilityOff);
        const QString id = html::valueText(note, "_id");
        connect(hideButton, &QPushButton::clicked, this, [this, id] { hide(id); });
        actions->addWidget(hideButton);
    }
    column->addLayout(actions);
    return card;
}

// The note is taken by value because the first render() deletes the card whose handler started
// this coroutine; a reference into that handler would dangle. The same holds for save() and
// dislike().
QCoro::Task<void> ReportsScreen::openSource(Json note)
{
    if (m_opening)
        co_return;
    const std::optional<reports::SourceTicket> ticket = reports::sourceTicket(note);
    if (!ticket) {
        showSnackBar(this, QStringLiteral("此类原始内容暂未开放。"));
        co_return;
    }
    const QPointer<ReportsScreen> self(this);
    const QString token = activeAuthToken();
    // From here until the wait ends, switchTab() and further opens are refused, and the card with
    // this id shows a progress bar.
    m_opening = true;
    m_openingId = html::valueText(note, "_id");
    render();
    TicketPageRequest request;
    request.ticketPath = ticket->path;
    request.body = ticket->body;
    request.openPath = QStringLiteral("/api/v1/article/open");
    request.title = QStringLiteral("原始内容");
    co_await openTicketPageOrSay(this, token, request, QStringLiteral("无法打开原始内容，请稍后重试。"));
    if (!self)
        co_return;
    m_opening = false;
    m_openingId.reset();
    render();
}

QCoro::Task<void> ReportsScreen::save(Json note)
{
    if (m_busy)
        co_return;
    const QPointer<ReportsScreen> self(this);
    m_busy = true;
    render();
    auto dialog = std::make_unique<BookmarkDialog>(m_tags);
    const QPointer<BookmarkDialog> shown(dialog.get());
    QStringList chosen;
    // The dialog is handed over to awaitDialog() below and may be gone when the wait ends, so the
    // selection is copied while the finished signal is being delivered.
    connect(dialog.get(), &QDialog::finished, this, [&chosen, shown](int) {
        if (shown)
            chosen = shown->selection();
    });
    const QPointer<QWidget> over(this);
    const int result = co_await awaitDialog(over, std::move(dialog));
    if (!self)
        co_return;
    if (result != QDialog::Accepted || chosen.isEmpty()) {
        m_busy = false;
        render();
        co_return;
    }
    bool allSaved = true;
    const QString path = QStringLiteral("/api/v1/library/") + reports::tabs().at(0).key + QStringLiteral("/save");
    // One request is sent per tag, in turn, and the first failure ends the loop. With tags A, B
    // and C and a failure at B, A stays saved, C is never sent and the learner is asked to try
    // again.
    for (const QString& tag : chosen) {
        const Json body = {{"reportId", toStd(html::valueText(note, "_id"))}, {"tag", toStd(tag)},
                           {"course", m_course ? Json(toStd(*m_course)) : Json(nullptr)}};
        try {
            const HttpResponse reply = co_await ApiClient::dio().post(path, body);
            if (!self)
                co_return;
            if (!succeeded(reply)) {
                allSaved = false;
                break;
            }
            // A new tag is offered the next time the dialog opens, without a reload.
            if (!m_tags.contains(tag))
                m_tags.append(tag);
        } catch (...) {
            // Only a local is set here, because the screen may be gone when the exception arrives;
            // the test after the loop covers this path.
            allSaved = false;
            break;
        }
    }
    if (!self)
        co_return;
    showSnackBar(this, allSaved ? QStringLiteral("收藏成功（已收藏的标签不会重复添加）。") : QStringLiteral("收藏未全部完成，请重试。"));
    m_busy = false;
    render();
}

QCoro::Task<void> ReportsScreen::dislike(Json note)
{
    // The tab is checked as well as the flag, since the request is meant for liked notes alone.
    if (m_tab != 2 || m_busy)
        co_return;
    const QPointer<ReportsScreen> self(this);
    m_busy = true;
    render();
    auto dialog = std::make_unique<ProfileDialog>(QString());
    dialog->setObjectName(QStringLiteral("dislikeDialog"));
    dialog->content()->addWidget(new QLabel(QStringLiteral("确定要取消对这条笔记/问题的点赞吗？")));
    dialog->addButton(QStringLiteral("取消"), QStringLiteral("dialogCancel"), false);
    dialog->addButton(QStringLiteral("确定"), QStringLiteral("dialogConfirm"), true);
    const QPointer<QWidget> over(this);
    const int result = co_await awaitDialog(over, std::move(dialog));
    if (!self)
        co_return;
    if (result != QDialog::Accepted) {
        m_busy = false;
        render();
        co_return;
    }
    const QString id = html::valueText(note, "_id");
    bool done = false;
    try {
        const Json body = {{"reportId", toStd(id)}, {"course", m_course ? Json(toStd(*m_course)) : Json(nullptr)}};
        const HttpResponse reply = co_await ApiClient::dio().post(QStringLiteral("/api/v1/library/liked-notes/dislike"), body);
        done = succeeded(reply);
    } catch (...) {
        done = false;
    }
    if (!self)
        co_return;
    // The note is removed from the loaded list by its id instead of loading again, so the search
    // text and the other notes stay as they are.
    if (done)
        std::erase_if(m_reports, [&id](const Json& r) { return html::valueText(r, "_id") == id; });
    else
        showSnackBar(this, QStringLiteral("取消点赞失败，请稍后重试。"));
    m_busy = false;
    render();
}

} // namespace qv
