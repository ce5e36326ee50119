/*
 * Shows the saved questions, sentences and materials and carries out the changes made to them. One
 * request in load() brings all three lists, so switching kind, tag or search text filters what is
 * in memory and sends nothing. State lives in the member fields: handlers set them, then call
 * render(), which rebuilds the tag row and passes on to renderList() for the cards. Network and
 * dialog steps are coroutines that may resume after the screen is gone, so they check a QPointer
 * before touching members. Delete, edit and rename all end in change(), which posts the change and
 * then runs load() again.
 */
#include "features/library/screens/library_screen.h"
#include "core/ui/plain_text.h"

#include "core/async.h"
#include "core/html/note_html.h"
#include "core/network/http_client.h"
#include "core/session.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/ui/await_dialog.h"
#include "core/ui/circular_progress_indicator.h"
#include "core/ui/incremental_rows.h"
#include "core/ui/snack_bar.h"
#include "core/input/quillavern_input_formatter.h"
#include "shared/dialogs/profile_dialog.h"
#include "shared/pages/ticket_page.h"
#include "shared/widgets/page_parts.h"
#include "core/ui/zoomed_length.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

// For display only: requests and filters keep the empty tag as it is, so this label must not be
// sent back in place of a tag.
QString tagLabel(const QString& tag)
{
    return tag.isEmpty() ? QStringLiteral("无标签") : tag;
}

// An unlisted type falls through and is shown as its raw key, so a new type from the service still
// gets a caption.
QString materialLabel(const QString& type)
{
    if (type == QLatin1String("lecture"))
        return QStringLiteral("语法与词汇");
    if (type == QLatin1String("article"))
        return QStringLiteral("阅读练习");
    if (type == QLatin1String("video"))
        return QStringLiteral("视听练习");
    return type;
}

} // namespace

// The outer vectors get one slot per kind before any reply arrives, because load() renders at once
// and rows() reads m_items with a bounds-checked at().
LibraryScreen::LibraryScreen(QWidget* parent)
    : QWidget(parent)
    , m_items(library::kinds().size())
    , m_keys(library::kinds().size())
{
    setObjectName(QStringLiteral("libraryScreen"));
    m_page = pageParts::listPage(this, QStringLiteral("library"), QStringLiteral("我的收藏"));
    QVBoxLayout* body = m_page.body;
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    // The loop index becomes m_kind. Other methods compare it with fixed numbers (0 question card,
    // 1 sentence card and hide button, 2 no tag row), so reordering kinds() means changing those
    // tests too.
    for (int i = 0; i < int(library::kinds().size()); ++i) {
        auto* chip = pageParts::chip(m_page.content, library::kinds().at(size_t(i)).chip,
                                     QStringLiteral("kind_") + library::kinds().at(size_t(i)).key);
        connect(chip, &QPushButton::clicked, this, [this, i] { setKind(i); });
        chips->addWidget(chip);
        m_kindChips.append(chip);
    }
    chips->addStretch(1);
    body->addLayout(chips);
    m_search = pageParts::searchField(m_page.content, QStringLiteral("librarySearch"));
    body->addWidget(m_search);
    QHBoxLayout* tagRow = nullptr;
    m_tagRow = pageParts::sideways(m_page.content, &tagRow);
    m_tagRow->setObjectName(QStringLiteral("libraryTags"));
    body->addWidget(m_tagRow);
    m_hideButton = pageParts::textButton(m_page.content, QString(), QStringLiteral("libraryHideOriginal"));
    body->addWidget(m_hideButton, 0, Qt::AlignLeft);
    m_page.addList(QStringLiteral("library"));
    m_rows = new IncrementalRows(m_page.listColumn, this);

    const QPointer<LibraryScreen> self(this);
    auto reload = [self] {
        if (self)
            fireAndForget(self->load(), "library load");
    };
    connect(m_page.full.retry, &QPushButton::clicked, this, reload);
    connect(m_page.refresh, &QPushButton::clicked, this, reload);
    // Typing redraws the list alone. The tag row depends on the items and the selected tag, not on
    // the query, so a keystroke need not rebuild it.
    connect(m_search, &QLineEdit::textChanged, this, &LibraryScreen::renderList);
    connect(m_hideButton, &QPushButton::clicked, this, [this] {
        m_hideOriginal = !m_hideOriginal;
        render();
    });
    // This must stay last: load() runs up to its first co_await inside this call and renders on
    // the way, so the widgets, m_rows and the connections have to exist already.
    fireAndForget(load(), "library load");
}

// QPointers to the screen are cleared in the base class destructor, which runs after this body.
// Raising the number first already marks a load() in flight as outdated.
LibraryScreen::~LibraryScreen()
{
    ++m_generation;
}

const std::vector<Json>& LibraryScreen::rows() const
{
    return m_items.at(size_t(m_kind));
}

// Clears the lists, shows the loading state, then fetches and swaps in the new data. Calls may
// overlap: the latest one wins, since each takes a new generation number and an older one stops
// when it sees that its number has been passed.
QCoro::Task<void> LibraryScreen::load()
{
    const int generation = ++m_generation;
    const QPointer<LibraryScreen> self(this);
    m_loading = true;
    m_error.reset();
    // Items and keys are emptied together because they are matched by index. With nothing left in
    // any list, render() shows the full-page loading state instead of stale cards.
    for (auto& list : m_items)
        list.clear();
    for (auto& list : m_keys)
        list.clear();
    render();
    try {
        const HttpResponse reply = co_await ApiClient::dio().get(QStringLiteral("/api/v1/library"));
        // The pointer is tested first, as m_generation cannot be read once the screen is gone. An
        // outdated load leaves without resetting m_loading, which now belongs to the newer call:
        // if load 1 answers after load 2 began, 1 != 2 and its reply is dropped.
        if (!self || generation != m_generation)
            co_return;
        const Json* json = reply.jsonObject();
        if (!json)
            throw FormatError(QStringLiteral("library"));
        // Parsed into a local, so a malformed reply throws before any member is changed and ends
        // in the error branch below with the lists still empty.
        library::Library loaded = library::parseLibrary(*json);
        // Filters chosen for one course mean nothing in another. Clearing a non-empty search field
        // emits textChanged and runs renderList() right here, which draws just the spinner because
        // m_loading is still true.
        if (loaded.course != m_course) {
            m_selectedTag.reset();
            m_search->clear();
            m_hideOriginal = false;
        }
        m_course = loaded.course;
        m_items = std::move(loaded.items);
        m_keys = std::move(loaded.keys);
        // This has to follow the move of the items, since rows() must return the new list. If the
        // last item tagged "a" was deleted while "a" was selected, the filter falls back to all
        // tags instead of showing an empty list with no chip checked.
        if (m_selectedTag && !library::tagsOf(rows()).contains(*m_selectedTag))
            m_selectedTag.reset();
    } catch (...) {
        // A failure of an outdated load must not put an error over the newer one. After a real
        // failure m_course, the tag and the search text are kept, so a successful retry on the
        // same course restores the view.
        if (!self || generation != m_generation)
            co_return;
        m_error = QStringLiteral("资料库加载失败，请重试。");
    }
    m_loading = false;
    render();
}

// The kind is stored before the search field is cleared, because clear() can run renderList() at
// once through textChanged, and that reads m_kind. The tag goes too, as it was picked from the
// other kind's list. No request is needed.
void LibraryScreen::setKind(int kind)
{
    m_kind = kind;
    m_selectedTag.reset();
    m_search->clear();
    m_hideOriginal = false;
    render();
}

// Brings every control in line with the fields, and is called after each change of state that
// touches more than the search text. It deletes and recreates the tag chips and, through
// renderList(), the cards, so pointers to those must not be kept across a call.
void LibraryScreen::render()
{
    // The self-test fields leave the page with the mode, and what was typed in them with them.
    if (!m_hideOriginal)
        m_selfTest.clear();
    bool empty = true;
    for (const auto& list : m_items)
        empty = empty && list.empty();
    // Emptiness is judged over all kinds. During load() the lists are cleared, so the full page
    // shows loading or the error; during change() they still hold items, so the page stays and the
    // spinner appears in the list. An empty library with no error is not a full page either: it
    // gets the list's own message.
    const bool fullPage = empty && (m_loading || m_error);
    m_page.show(fullPage, m_loading, m_error.value_or(QString()));

    m_page.refresh->setEnabled(!m_loading);
    // The checked state is taken from m_kind on each pass, so a chip's own toggling cannot
    // disagree with it. Disabling the chips while loading keeps m_kind steady until the reply is
    // in.
    for (int i = 0; i < m_kindChips.size(); ++i) {
        m_kindChips.at(i)->setChecked(i == m_kind);
        m_kindChips.at(i)->setEnabled(!m_loading);
    }
    const QString label = library::kinds().at(size_t(m_kind)).searchLabel;
    m_search->setPlaceholderText(label);
    m_search->setAccessibleName(label);

    // The casts are unchecked: m_tagRow has to remain a scroll area whose inner widget is laid out
    // by a QHBoxLayout.
    auto* tagRow = static_cast<QHBoxLayout*>(static_cast<QScrollArea*>(m_tagRow)->widget()->layout());
    // Deleting a layout item does not delete its widget, so both are deleted. For the trailing
    // stretch widget() is null, and deleting null does nothing.
    while (QLayoutItem* item = tagRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Materials have no tag filter. As setKind() resets m_selectedTag, none can linger there
    // unseen.
    const bool showTags = m_kind != 2 && !rows().empty();
    m_tagRow->setVisible(showTags);
    if (showTags) {
        QWidget* inner = static_cast<QScrollArea*>(m_tagRow)->widget();
        auto* all = pageParts::chip(inner, QStringLiteral("全部"), QStringLiteral("tag_all"));
        all->setChecked(!m_selectedTag);
        connect(all, &QPushButton::clicked, this, [this] {
            m_selectedTag.reset();
            render();
        });
        tagRow->addWidget(all);
        int index = 0;
        for (const QString& tag : library::tagsOf(rows())) {
            auto* chip = pageParts::chip(inner, tagLabel(tag), QStringLiteral("tag_%1").arg(index++));
            // No value means all tags, while a value holding the empty string selects the untagged
            // items, so the two must not be merged. Comparing an unset optional with a tag gives
            // false, which leaves every chip but the first unchecked.
            chip->setChecked(m_selectedTag == tag);
            connect(chip, &QPushButton::clicked, this, [this, tag] {
                m_selectedTag = tag;
                render();
            });
            tagRow->addWidget(chip);
        }
        auto* manage = pageParts::textButton(inner, QStringLiteral("标签管理"), QStringLiteral("libraryManageTags"));
        manage->setEnabled(!m_loading);
        connect(manage, &QPushButton::clicked, this, [this] { fireAndForget(manageTags(), "library tags"); });
        tagRow->addWidget(manage);
        tagRow->addStretch(1);
    }
    m_hideButton->setVisible(m_kind == 1);
    m_hideButton->setText(m_hideOriginal ? QStringLiteral("显示原文") : QStringLiteral("隐藏原文"));
    renderList();
}

// Rebuilds the area below the filters: a spinner while loading, the error as a retry button, or
// the filtered cards. It can be called alone, as typing does, or as the end of render().
void LibraryScreen::renderList()
{
    // Building must stop before m_shown is cleared, since the row builder started below looks
    // items up in it by index, and before the column it fills is emptied.
    m_rows->stop();
    m_shown.clear();
    while (QLayoutItem* item = m_page.listColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_loading) {
        auto* spinner = new CircularProgressIndicator(m_page.list);
        spinner->setObjectName(QStringLiteral("libraryListLoading"));
        m_page.listColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    } else if (m_error) {
        auto* retry = pageParts::textButton(m_page.list, *m_error, QStringLiteral("libraryListError"));
        const QPointer<LibraryScreen> self(this);
        connect(retry, &QPushButton::clicked, this, [self] {
            if (self)
                fireAndForget(self->load(), "library load");
        });
        m_page.listColumn->addWidget(retry, 0, Qt::AlignHCenter);
    } else {
        // m_keys of the same kind must go with rows(), as the filter pairs them by index. The
        // result is a copy, so the row indexes used later refer to m_shown and not to the full
        // list.
        m_shown = library::filtered(rows(), m_keys.at(size_t(m_kind)), m_selectedTag, m_search->text());
        // Tells an empty kind apart from a filter that matches nothing: with 5 saved items and no
        // hit, rows() is not empty and the second message is used.
        if (m_shown.empty()) {
            auto* text = pageParts::wrapped(m_page.list, rows().empty() ? QStringLiteral("暂无收藏。") : QStringLiteral("没有匹配的记录。"),
                                 TextStyle::body, QStringLiteral("libraryEmpty"));
            text->setAlignment(Qt::AlignCenter);
            m_page.listColumn->addWidget(text);
        }
    }
    // While loading or after an error m_shown is still empty, so the start() below is given zero
    // rows and only the spinner or retry button remains.
    m_page.listColumn->addStretch(1);
    // Thousands of saved items are built a batch per turn of the event loop.
    m_rows->start(qsizetype(m_shown.size()), 0, [this](qsizetype index, QWidget* parent) {
        const Json& item = m_shown.at(size_t(index));
        return m_kind == 0   ? questionCard(item, parent)
               : m_kind == 1 ? sentenceCard(item, parent)
                             : materialCard(item, parent);
    });
}

QWidget* LibraryScreen::questionCard(const Json& item, QWidget* parent)
{
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("questionCard"));
    QVBoxLayout* column = pageParts::card(card, 12.0 / 14);
    // The stored message may hold HTML, so its text is extracted before it becomes a button label.
    auto* question = pageParts::textButton(card, QStringLiteral("问：") + html::documentText(html::valueText(item, "message")),
                                QStringLiteral("questionOpen"));
    question->setStyleSheet(QStringLiteral("text-align:left; text-decoration:underline; color:%1")
                                .arg(QColor(AppColors::primary).name()));
    // The flag is read once, when the card is built. It takes effect because openOriginal()
    // renders both after setting it and after clearing it.
    question->setEnabled(!m_opening);
    // The handler holds its own copy of the item: m_shown is cleared by the next renderList(), and
    // a reference into it would dangle.
    connect(question, &QPushButton::clicked, this,
            [this, item] { fireAndForget(openOriginal(item, library::Saved::question), "library open"); });
    column->addWidget(question);
    column->addSpacing(8);
    column->addWidget(pageParts::wrapped(card, QStringLiteral("答：") + html::documentText(html::valueText(item, "reply")),
                              TextStyle::body, QStringLiteral("questionReply")));
    auto* row = new QHBoxLayout;
    row->addWidget(pageParts::wrapped(card, html::valueText(item, "tag"), TextStyle::caption, QStringLiteral("questionTag")), 1);
    auto* remove = pageParts::textButton(card, QStringLiteral("删除"), QStringLiteral("itemDelete"));
    connect(remove, &QPushButton::clicked, this, [this, item] { fireAndForget(deleteItem(item), "library delete"); });
    row->addWidget(remove);
    column->addLayout(row);
    return card;
}

// Builds one of two forms of the card: the sentence as a clickable text, or, with the original
// hidden, an input field for the learner's own translation. The translation, note and actions
// below are the same in both.
QWidget* LibraryScreen::sentenceCard(const Json& item, QWidget* parent)
{
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("sentenceCard"));
    QVBoxLayout* column = pageParts::card(card, 1.0);
    // Shared by the icon, the sentence itself and the lower button, so they behave alike.
    auto open = [this, item] { fireAndForget(openOriginal(item, library::Saved::sentence), "library open"); };

    auto* top = new QHBoxLayout;
    auto* tag = new QLabel(card);
    tag->setObjectName(QStringLiteral("sentenceTag"));
    // The style comes before the text because the shortening below measures with the label's
    // current font. A tag wider than 20 em is cut with an ellipsis, and the tooltip carries it
    // whole.
    setTextStyle(tag, TextStyle::caption);
    const QString tagText = tagLabel(html::valueText(item, "tag"));
    setPlainText(tag, tag->fontMetrics().elidedText(tagText, Qt::ElideRight, AppTheme::em(card, 20)));
    setPlainToolTip(tag, tagText);
    top->addWidget(tag);
    top->addStretch(1);
    auto* viewIcon = new QPushButton(card);
    viewIcon->setObjectName(QStringLiteral("sentenceOpenIcon"));
    viewIcon->setIcon(AppIcons::icon(AppIcon::article, QColor(AppColors::primary)));
    setPlainToolTip(viewIcon, QStringLiteral("查看原文"));
    setButtonStyle(viewIcon, ButtonStyle::text);
    viewIcon->setEnabled(!m_opening);
    connect(viewIcon, &QPushButton::clicked, this, open);
    top->addWidget(viewIcon);
    column->addLayout(top);
    column->addSpacing(8);

    const QString text = html::documentText(html::valueText(item, "text"));
    if (!m_hideOriginal) {
        auto* sentence = pageParts::textButton(card, text, QStringLiteral("sentenceText"));
        // Direction and alignment are both set, since the style sheet's text-align fixes the side
        // regardless of the layout direction. A sentence starting with an Arabic letter gets
        // right-to-left and "right", others left-to-right and "left".
        sentence->setLayoutDirection(library::isRightToLeft(text) ? Qt::RightToLeft : Qt::LeftToRight);
        sentence->setStyleSheet(QStringLiteral("text-align:%1; font-size:17pt; font-weight:500; color:%2")
                                    .arg(library::isRightToLeft(text) ? QStringLiteral("right") : QStringLiteral("left"),
                                         QColor(AppColors::primary).name()));
        sentence->setEnabled(!m_opening);
        connect(sentence, &QPushButton::clicked, this, open);
        column->addWidget(sentence);
    } else {
        auto* answer = new QLineEdit(card);
        // Id and tag together name the entry, so the same id under two tags keeps two answers: id
        // "7" with tag "a" gives "7:a". The typed text is found again by this key after each
        // rebuild of the list.
        const QString key = html::valueText(item, "_id") + QLatin1Char(':') + html::valueText(item, "tag");
        answer->setObjectName(QStringLiteral("selfTest_") + key);
        answer->setPlaceholderText(QStringLiteral("您的翻译……"));
        QuillavernInputFormatter::install(answer);
        // The saved text is put back before textChanged is connected, so restoring it does not
        // write to m_selfTest.
        answer->setText(m_selfTest.value(key));
        connect(answer, &QLineEdit::textChanged, this, [this, key](const QString& typed) { m_selfTest.insert(key, typed); });
        column->addWidget(answer);
    }
    column->addSpacing(6);
    const QString translation = html::documentText(html::valueText(item, "chineseTranslation"));
    column->addWidget(pageParts::wrapped(card, translation.isEmpty() ? QStringLiteral("暂无翻译") : translation, TextStyle::body,
                              QStringLiteral("sentenceTranslation")));
    const QString note = html::documentText(html::valueText(item, "note"));
    if (!note.isEmpty()) {
        column->addSpacing(10);
        column->addWidget(pageParts::wrapped(card, QStringLiteral("备注"), TextStyle::caption, QStringLiteral("sentenceNoteLabel")));
        column->addWidget(pageParts::wrapped(card, note, TextStyle::body, QStringLiteral("sentenceNote")));
    }
    auto* divider = new QFrame(card);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    auto* actions = new QHBoxLayout;
    auto* view = pageParts::textButton(card, QStringLiteral("查看原文"), QStringLiteral("sentenceOpen"), AppIcon::book);
    view->setEnabled(!m_opening);
    connect(view, &QPushButton::clicked, this, open);
    auto* editButton = pageParts::textButton(card, QStringLiteral("修改"), QStringLiteral("sentenceEdit"), AppIcon::edit);
    connect(editButton, &QPushButton::clicked, this, [this, item] {
        fireAndForget(edit(html::valueText(item, "tag"), item), "library edit");
    });
    auto* remove = pageParts::textButton(card, QStringLiteral("删除"), QStringLiteral("itemDelete"), AppIcon::deleteForever);
    connect(remove, &QPushButton::clicked, this, [this, item] { fireAndForget(deleteItem(item), "library delete"); });
    actions->addWidget(view);
    actions->addStretch(1);
    actions->addWidget(editButton);
    actions->addStretch(1);
    actions->addWidget(remove);
    column->addLayout(actions);
    return card;
}

QWidget* LibraryScreen::materialCard(const Json& item, QWidget* parent)
{
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("materialCard"));
    QVBoxLayout* column = pageParts::card(card, 12.0 / 14);
    const QString type = html::valueText(item, "type");
    // Anything but video and lecture gets the book, including types unknown here, matching the
    // fallback in materialLabel().
    const AppIcon icon = type == QLatin1String("video")     ? AppIcon::playCircle
                         : type == QLatin1String("lecture") ? AppIcon::school
                                                             : AppIcon::book;
    auto* line = new QPushButton(card);
    line->setObjectName(QStringLiteral("materialOpen"));
    setButtonStyle(line, ButtonStyle::text);
    auto* row = new QHBoxLayout(line);
    auto* iconLabel = new QLabel(line);
    setZoomedIcon(iconLabel, icon, QColor(AppColors::primary), 24);
    row->addWidget(iconLabel);
    auto* texts = new QVBoxLayout;
    auto* name = pageParts::wrapped(line, html::documentText(html::valueText(item, "name")), TextStyle::subtitle,
                         QStringLiteral("materialName"));
    name->setStyleSheet(QStringLiteral("color:%1; font-weight:600").arg(QColor(AppColors::primary).name()));
    texts->addWidget(name);
    texts->addWidget(pageParts::wrapped(line, materialLabel(type), TextStyle::caption, QStringLiteral("materialType")));
    row->addLayout(texts, 1);
    auto* external = new QLabel(line);
    setZoomedIcon(external, AppIcon::arrowForward, QColor(AppColors::onSurfaceVariant), 20);
    row->addWidget(external);
    // The button is as tall as its texts need at its width (wrapped titles included), once the
    // style has set their fonts: its own size hint knows nothing of the layout inside it.
    row->setContentsMargins(AppTheme::em(line, 0.85), AppTheme::em(line, 0.5), AppTheme::em(line, 0.85),
                            AppTheme::em(line, 0.5));
    line->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    line->setEnabled(!m_opening && !m_loading);
    connect(line, &QPushButton::clicked, this,
            [this, item] { fireAndForget(openOriginal(item, library::Saved::material), "library open"); });
    column->addWidget(line);
    auto* remove = pageParts::textButton(card, QStringLiteral("删除"), QStringLiteral("itemDelete"), AppIcon::deleteForever);
    remove->setEnabled(!m_opening && !m_loading);
    connect(remove, &QPushButton::clicked, this, [this, item] { fireAndForget(deleteItem(item), "library delete"); });
    column->addWidget(remove, 0, Qt::AlignRight);
    return card;
}

// Asks for the page of the saved item's original and blocks further opening until that is
// finished. The item is taken by value because render() below deletes the card whose handler
// passed it, while the coroutine goes on.
QCoro::Task<void> LibraryScreen::openOriginal(Json item, library::Saved saved)
{
    if (m_opening || m_loading)
        co_return;
    // Settled before m_opening is set, so an item without a page gets its message and leaves no
    // state to undo.
    const std::optional<library::TicketRequest> ticket = library::ticketRequest(item, saved);
    if (!ticket) {
        showSnackBar(this, QStringLiteral("此类原始内容暂未开放。"));
        co_return;
    }
    const QPointer<LibraryScreen> self(this);
    // Read before the first suspension, so the request goes with the token in force at the click
    // even if the session changes meanwhile.
    const QString token = activeAuthToken();
    m_opening = true;
    render();
    TicketPageRequest request;
    request.ticketPath = ticket->path;
    request.body = ticket->body;
    request.openPath = QStringLiteral("/api/v1/article/open");
    request.title = ticket->title;
    co_await openTicketPageOrSay(this, token, request, QStringLiteral("无法打开原始内容，请稍后重试。"));
    // The user may have left the screen while waiting; past this point members are touched again.
    if (!self)
        co_return;
    m_opening = false;
    render();
}

// Posts one change for the current kind and course, then reloads whatever the outcome. It does
// nothing while a load or another change is running, so two changes cannot overlap.
QCoro::Task<void> LibraryScreen::change(Json fields)
{
    if (m_loading)
        co_return;
    const QPointer<LibraryScreen> self(this);
    m_loading = true;
    render();
    bool done = false;
    try {
        // Built before the co_await, so the body names the kind and course shown when the change
        // was made.
        const Json body = library::changeBody(std::move(fields), m_kind, m_course);
        const HttpResponse reply = co_await ApiClient::dio().post(QStringLiteral("/api/v1/library/change"), body);
        const Json* json = reply.jsonObject();
        const Json* success = json ? jsonMember(*json, "success") : nullptr;
        // Only a JSON boolean true counts. A reply that is no object, lacks "success" or has 1 or
        // "true" there is treated as failed, as is an exception from the request.
        done = success && success->is_boolean() && success->get<bool>();
    } catch (...) {
        done = false;
    }
    if (!self)
        co_return;
    // Failure also leads to the reload below, since the list on screen may no longer match what is
    // stored.
    if (!done)
        showSnackBar(this, QStringLiteral("操作失败或收藏已变化，请重试。"));
    // The page always shows the service's state after a change.
    m_loading = false;
    co_await load();
}

// Asks for confirmation first. The item is a copy, so it outlives the card if the list is rebuilt
// while the dialog is open.
QCoro::Task<void> LibraryScreen::deleteItem(Json item)
{
    const QPointer<LibraryScreen> self(this);
    auto dialog = std::make_unique<ProfileDialog>(QStringLiteral("删除收藏"));
    dialog->content()->addWidget(new QLabel(QStringLiteral("确定删除这条收藏吗？")));
    dialog->addButton(QStringLiteral("取消"), QStringLiteral("dialogCancel"), false);
    dialog->addButton(QStringLiteral("删除"), QStringLiteral("dialogDelete"), true);
    const QPointer<QWidget> over(this);
    const int result = co_await awaitDialog(over, std::move(dialog));
    // Closing the dialog in any way other than accepting it leaves the item alone.
    if (!self || result != QDialog::Accepted)
        co_return;
    // The tag goes along with the id, the same pair that tells entries apart in the self-test.
    const Json fields = {{"action", "delete"}, {"id", toStd(html::valueText(item, "_id"))},
                         {"tag", toStd(html::valueText(item, "tag"))}};
    co_await change(fields);
}

// Serves two jobs through one dialog: with an item it edits that sentence's tag and note, without
// one it renames the tag. In both, the parameter tag stays the old tag and the field supplies the
// new one.
QCoro::Task<void> LibraryScreen::edit(QString tag, std::optional<Json> item)
{
    const QPointer<LibraryScreen> self(this);
    auto dialog = std::make_unique<ProfileDialog>(item ? QStringLiteral("修改收藏句子") : QStringLiteral("修改标签"));
    dialog->setObjectName(QStringLiteral("libraryEditDialog"));
    auto* tagField = new QLineEdit(tag);
    tagField->setObjectName(QStringLiteral("editTag"));
    tagField->setPlaceholderText(QStringLiteral("标签"));
    // A longer existing tag is cut to 120 in the field, but the request still carries the old one
    // in full from the parameter.
    tagField->setMaxLength(120);
    QuillavernInputFormatter::install(tagField);
    dialog->content()->addWidget(new QLabel(QStringLiteral("标签")));
    dialog->content()->addWidget(tagField);
    QPlainTextEdit* noteField = nullptr;
    if (item) {
        // The stored note is edited as it is, whereas the card shows the text extracted from it.
        noteField = new QPlainTextEdit(html::valueText(*item, "note"));
        noteField->setObjectName(QStringLiteral("editNote"));
        noteField->setPlaceholderText(QStringLiteral("备注"));
        noteField->setMaximumHeight(noteField->fontMetrics().lineSpacing() * 4 + 12);
        QuillavernInputFormatter::install(noteField);
        // At most 10000 characters.
        connect(noteField, &QPlainTextEdit::textChanged, noteField, [noteField] {
            // setPlainText() emits textChanged again, but the nested call sees exactly 10000 and
            // stops. For example, 10001 characters become 10000. It also moves the cursor to the
            // start.
            if (noteField->toPlainText().size() > 10000)
                noteField->setPlainText(noteField->toPlainText().left(10000));
        });
        dialog->content()->addWidget(new QLabel(QStringLiteral("备注")));
        dialog->content()->addWidget(noteField);
    }
    dialog->addButton(QStringLiteral("取消"), QStringLiteral("dialogCancel"), false);
    dialog->addButton(QStringLiteral("保存"), QStringLiteral("dialogSave"), true);
    // The dialog owns the fields, so they are watched through QPointers. For a rename noteField is
    // null, and note then stays empty.
    const QPointer<QLineEdit> tagPointer(tagField);
    const QPointer<QPlainTextEdit> notePointer(noteField);
    // The fields' texts are read when the dialog closes, before it deletes itself.
    QString newTag;
    QString note;
    // The lambda writes to locals by reference. They live in the coroutine's frame, which stays in
    // place while it is suspended in awaitDialog() below.
    connect(dialog.get(), &QDialog::finished, this, [&newTag, &note, tagPointer, notePointer](int) {
        if (tagPointer)
            newTag = tagPointer->text();
        if (notePointer)
            note = notePointer->toPlainText();
    });
    const QPointer<QWidget> over(this);
    const int result = co_await awaitDialog(over, std::move(dialog));
    // A new tag of nothing but spaces ends here without a request or a message. Trimming is just
    // for this test; the text is sent as typed.
    if (!self || result != QDialog::Accepted || newTag.trimmed().isEmpty())
        co_return;
    // Tag and newTag go with both actions. Only an edit has an id: renaming "a" to "b" sends
    // action "rename", tag "a", newTag "b" and an empty note.
    Json fields = {{"action", item ? "edit" : "rename"}, {"tag", toStd(tag)}, {"newTag", toStd(newTag)},
                   {"note", item ? toStd(note) : std::string()}};
    if (item)
        fields["id"] = toStd(html::valueText(*item, "_id"));
    co_await change(fields);
}

// Lets the user pick one of the current kind's tags and hands it to edit() without an item, which
// makes it a rename.
QCoro::Task<void> LibraryScreen::manageTags()
{
    const QPointer<LibraryScreen> self(this);
    // Taken once, before the dialog, so the row number chosen later indexes the very list the rows
    // were made from. The labels cannot serve for this, since the empty tag is shown under another
    // name.
    const QStringList tags = library::tagsOf(rows());
    auto dialog = std::make_unique<ProfileDialog>(QStringLiteral("选择要修改的标签"));
    dialog->setObjectName(QStringLiteral("libraryTagDialog"));
    auto* list = new QListWidget;
    list->setObjectName(QStringLiteral("tagList"));
    // The app's list look on the dialog's own surface, as tall as its rows (ten at most, then it
    // scrolls), each row with the edit mark.
    list->setStyleSheet(QStringLiteral("QListWidget#tagList { background: transparent; }"));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setIconSize(QSize(AppTheme::em(list, 1.1), AppTheme::em(list, 1.1)));
    const QIcon mark = AppIcons::icon(AppIcon::edit, QColor(AppColors::primary));
    for (const QString& tag : tags)
        list->addItem(new QListWidgetItem(mark, tagLabel(tag)));
    // From here on this local hides the method rows(). The count is held between 1 and 10: 3 tags
    // give 3 rows, 25 give 10 and a scroll bar. For an empty list sizeHintForRow(0) is -1, and the
    // 2.4 em minimum below takes over.
    const int rows = std::clamp(int(tags.size()), 1, 10);
    const int frame = list->frameWidth() * 2 + AppTheme::em(list, 0.6);
    list->setFixedHeight(rows * std::max(list->sizeHintForRow(0), AppTheme::em(list, 2.4)) + frame);
    dialog->content()->addWidget(list);
    dialog->addButton(QStringLiteral("取消"), QStringLiteral("dialogCancel"), false);
    // Kept as a plain pointer because dialog is moved into awaitDialog() below, while the row
    // handler still needs to accept it.
    QDialog* shown = dialog.get();
    int chosen = -1;
    // A click or Enter on a row chooses it.
    const auto choose = [shown, list, &chosen](QListWidgetItem* entry) {
        chosen = list->row(entry);
        shown->accept();
    };
    connect(list, &QListWidget::itemClicked, shown, choose);
    connect(list, &QListWidget::itemActivated, shown, choose);
    const QPointer<QWidget> over(this);
    const int result = co_await awaitDialog(over, std::move(dialog));
    // chosen stays -1 if the dialog was accepted by any way other than a row, so the range is
    // tested before it is used as an index.
    if (!self || result != QDialog::Accepted || chosen < 0 || chosen >= tags.size())
        co_return;
    co_await edit(tags.at(chosen), std::nullopt);
}

} // namespace qv
