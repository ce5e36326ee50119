/*
 * Holds the page's state and turns it into widgets. A section, tab or range change alters members
 * and ends in render(), which replaces the whole body according to m_loadState; queries and paging
 * go to renderList() and touch the list alone. Loading starts at the first show, or through
 * startLoad() after a section change, refresh or retry: load() fills m_cache by endpoint name, and
 * a generation number decides which load may set the state. Playback reports back through two
 * callbacks that set off a list rebuild or a message.
 */
#include "features/profile/screens/learning_records_screen.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/routing/page_guard.h"
#include "core/theme/app_theme.h"
#include "core/ui/circular_progress_indicator.h"
#include "core/ui/plain_scroll_area.h"
#include "core/ui/snack_bar.h"
#include "features/profile/controllers/sentence_playback.h"
#include "features/profile/models/records_lists.h"
#include "features/profile/screens/learning_records_widgets.h"
#include "features/profile/screens/profile_page_frame.h"
#include "features/profile/services/records_service.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

using namespace records_widgets;

namespace {

constexpr int kMaxWidth = 1200;
const QString kLoadFailed = QStringLiteral("学习记录加载失败，点击重试");

} // namespace

LearningRecordsScreen::LearningRecordsScreen(QWidget* parent)
    : QWidget(parent)
    , m_playback(SentencePlayback::create())
{
    setObjectName(QStringLiteral("learningRecordsScreen"));
    const ProfilePageFrame frame = buildProfilePage(this, QStringLiteral("学习记录"));
    connect(frame.refresh, &QToolButton::clicked, this, &LearningRecordsScreen::refresh);
    QWidget* page = frame.content;
    QVBoxLayout* column = frame.column;

    // At most 1200 wide, centred.
    auto* holder = new QWidget(page);
    holder->setMaximumWidth(kMaxWidth);
    auto* centre = new QHBoxLayout;
    centre->addStretch(0);
    centre->addWidget(holder, 1);
    centre->addStretch(0);
    column->addLayout(centre, 1);
    auto* content = new QVBoxLayout(holder);
    content->setContentsMargins(0, 0, 0, 0);

    auto* chips = new QWidget;
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(12, 8, 12, 8);
    chipRow->setSpacing(8);
    for (int i = 0; i < RecordsLists::sectionCount; ++i) {
        QPushButton* sectionChip = chip(RecordsLists::sectionLabel(i), i == 0, chips);
        sectionChip->setObjectName(QStringLiteral("sectionChip%1").arg(i));
        connect(sectionChip, &QPushButton::clicked, this, [this, i] { change(i); });
        chipRow->addWidget(sectionChip);
        m_sectionChips.append(sectionChip);
    }
    chipRow->addStretch(1);
    QScrollArea* chipScroll = plainScrollArea(holder, chips);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setWidgetResizable(true);
    chipScroll->setFixedHeight(chips->sizeHint().height() + 4);
    content->addWidget(chipScroll);

    m_bodyLayout = new QVBoxLayout;
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    content->addLayout(m_bodyLayout, 1);

    // playback() hands out shared ownership, so the callbacks can outlive the page; the QPointer
    // turns null when it is destroyed. The list is rebuilt just in the sentence section, where the
    // rows show what is playing.
    m_playback->changed = [page = QPointer<LearningRecordsScreen>(this)](bool failed) {
        if (!page)
            return;
        if (page->m_section == RecordsLists::sentenceSection)
            page->renderList();
        if (failed)
            page->notify(QStringLiteral("音频播放失败，请重试"));
    };
    m_playback->wordFailed = [page = QPointer<LearningRecordsScreen>(this)] {
        if (page)
            page->notify(QStringLiteral("发音播放失败"));
    };
    render();
}

LearningRecordsScreen::~LearningRecordsScreen()
{
    // Dropping m_playback would not end it while another holder keeps a share, so it is disposed
    // of explicitly.
    m_playback->dispose();
}

void LearningRecordsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A rebuild happens when the number of columns changes, not for each pixel of a resize. With a
    // button width of 0 there is nothing to compute the columns from.
    if (m_section == RecordsLists::durationSection && m_loadState == LoadState::loaded && m_rangeButtonWidth > 0
        && rangeColumns(m_rangeButtonWidth) != m_rangeColumns)
        render();
}

void LearningRecordsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Started once the page is shown, so that the load's guard has a shown page to follow.
    if (m_started)
        return;
    m_started = true;
    startLoad();
}

bool LearningRecordsScreen::eventFilter(QObject* watched, QEvent* event)
{
    // A tap anywhere on a reading, video or lecture row opens its material.
    if (event->type() == QEvent::MouseButtonRelease) {
        const QVariant record = watched->property("record");
        if (record.isValid())
            fireAndForget(openMaterial(parseJson(record.toString().toUtf8())), "material");
    }
    return QWidget::eventFilter(watched, event);
}

const Json* LearningRecordsScreen::cached(const QString& name) const
{
    // The returned pointer leads into m_cache, so use it before the next change to the cache and
    // do not keep it across a co_await.
    const auto it = m_cache.constFind(name);
    return it == m_cache.constEnd() ? nullptr : &*it;
}

bool LearningRecordsScreen::summaryEmpty() const
{
    const Json* summary = cached(QStringLiteral("summary"));
    const Json* empty = summary ? jsonMember(*summary, "empty") : nullptr;
    // A missing summary or a value that is not a boolean counts as not empty, so the section is
    // then loaded and shown.
    return empty && empty->is_boolean() && empty->get<bool>();
}

void LearningRecordsScreen::startLoad()
{
    // Outdates the loads still running: if load 1 is waiting when this starts load 2, load 1 later
    // finds 1 against 2 and leaves the state alone.
    const int generation = ++m_loadGeneration;
    m_loadState = LoadState::loading;
    render();
    fireAndForget(load(m_section, generation), "learning records load");
}

QCoro::Task<void> LearningRecordsScreen::load(int section, int generation)
{
    const PageGuard guard(this);
    QList<QString> names{QStringLiteral("summary")};
    names += RecordsLists::sectionEndpoints(section);
    bool failed = false;
    try {
        for (const QString& name : names) {
            // The summary comes first in names, so an empty one ends the loop before the section's
            // endpoints are asked.
            if (name != QLatin1String("summary") && summaryEmpty())
                break;
            // Replies received before a failure stay cached, so retry() requests what is still
            // missing.
            if (m_cache.contains(name))
                continue;
            Json reply = co_await RecordsService::fetch(name);
            // A reply for a page that is gone is dropped with it.
            if (!guard)
                co_return;
            // Stored before the generation is compared, so the reply of an outdated load still
            // serves a later visit to its section.
            m_cache.insert(name, std::move(reply));
        }
    } catch (...) {
        qDebug().noquote() << "qv: learning records:" << describeError(std::current_exception());
        failed = true;
    }
    if (!guard || generation != m_loadGeneration)
        co_return;
    m_loadState = failed ? LoadState::failed : LoadState::loaded;
    render();
}

void LearningRecordsScreen::change(int section)
{
    m_playback->stop();
    m_section = section;
    m_tab = 0;
    m_limit = RecordsLists::pageSize;
    m_query.clear();
    m_meaningQuery.clear();
    for (int i = 0; i < m_sectionChips.size(); ++i) {
        m_sectionChips[i]->setChecked(i == section);
        setButtonStyle(m_sectionChips[i], i == section ? ButtonStyle::tonal : ButtonStyle::outlined);
    }
    startLoad();
}

void LearningRecordsScreen::setTab(int tab)
{
    // The sentence search stays when its tab changes; the other sections clear both queries. The
    // comma joins the two clears into the one statement under else.
    if (m_section == RecordsLists::sentenceSection)
        m_playback->stop();
    else
        m_query.clear(), m_meaningQuery.clear();
    m_tab = tab;
    m_limit = RecordsLists::pageSize;
    render();
}

void LearningRecordsScreen::setQuery(const QString& query)
{
    if (m_section == RecordsLists::sentenceSection) {
        m_playback->stop();
        m_limit = RecordsLists::pageSize;
    }
    m_query = query;
    // The list alone is rebuilt because a full render() would delete the field being typed in,
    // with its focus and cursor.
    renderList();
}

void LearningRecordsScreen::setMeaningQuery(const QString& query)
{
    m_meaningQuery = query;
    renderList();
}

void LearningRecordsScreen::showMore()
{
    m_limit += RecordsLists::pageSize;
    renderList();
}

void LearningRecordsScreen::refresh()
{
    m_cache.clear();
    startLoad();
}

void LearningRecordsScreen::retry()
{
    startLoad();
}

void LearningRecordsScreen::setRange(std::optional<QDate> start, std::optional<QDate> end)
{
    m_rangeStart = start;
    m_rangeEnd = end;
    render();
}

void LearningRecordsScreen::notify(const QString& text)
{
    if (isVisible())
        showSnackBar(this, text);
}

void LearningRecordsScreen::setBusy(bool busy)
{
    m_busy = busy;
    // The buttons are found by object name, so these names must match those set in recordRow() and
    // sentenceRow().
    for (QPushButton* button : findChildren<QPushButton*>(QStringLiteral("resetButton")))
        button->setEnabled(!busy);
    for (QPushButton* button : findChildren<QPushButton*>(QStringLiteral("restoreButton")))
        button->setEnabled(!busy);
}

// ---- building ----------------------------------------------------------------------------------

void LearningRecordsScreen::render()
{
    // This pointed into the old body and has to be cleared before a new one is built; a body
    // without a list then leaves it null.
    m_listLayout = nullptr;
    m_pointLabels.clear();
    if (m_body) {
        m_body->hide();
        // render() can run from a click on a button inside this body, such as a tab chip or the
        // retry button, so deletion waits for the event loop. Hiding it first frees its place in
        // the layout.
        m_body->deleteLater();
    }
    switch (m_loadState) {
    case LoadState::loading:
        m_body = centredBox(new CircularProgressIndicator);
        break;
    case LoadState::failed: {
        QPushButton* button = retryButton(kLoadFailed);
        connect(button, &QPushButton::clicked, this, &LearningRecordsScreen::retry);
        m_body = centredBox(button);
        break;
    }
    case LoadState::loaded:
        if (summaryEmpty()) {
            QLabel* empty = label(QStringLiteral("您还没有任何学习记录。"), nullptr);
            empty->setObjectName(QStringLiteral("emptyText"));
            m_body = centredBox(empty);
        } else if (m_section == RecordsLists::sentenceSection) {
            m_body = sentenceBody();
        } else if (m_section == RecordsLists::durationSection) {
            m_body = durationBody();
        } else {
            m_body = recordsBody();
        }
        break;
    }
    m_body->setObjectName(m_body->objectName().isEmpty() ? QStringLiteral("recordsBody") : m_body->objectName());
    m_bodyLayout->addWidget(m_body);
    m_body->show();
    // The body builders leave the list empty; it is filled once the body is in place.
    if (m_listLayout)
        renderList();
}

} // namespace qv
