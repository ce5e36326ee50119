#include "features/profile/screens/learning_records_screen.h"

#include "core/async.h"
#include "core/routing/page_guard.h"
#include "core/routing/router.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/ui/await_dialog.h"
#include "core/ui/circular_progress_indicator.h"
#include "core/ui/plain_scroll_area.h"
#include "core/ui/snack_bar.h"
#include "features/profile/controllers/sentence_playback.h"
#include "features/profile/models/records_lists.h"
#include "features/profile/models/records_values.h"
#include "features/profile/models/study_durations.h"
#include "shared/dialogs/profile_dialog.h"
#include "features/profile/screens/profile_page_frame.h"
#include "features/profile/services/records_service.h"
#include "shared/pages/read_lecture_page.h"
#include "shared/widgets/app_background.h"

#include <QCalendarWidget>
#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QResizeEvent>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/profile/screens/records_graph.h"

namespace qv {

namespace {

constexpr int kMaxWidth = 1200;
const QString kLoadFailed = QStringLiteral("学习记录加载失败，点击重试");
const QString kHelpText = QStringLiteral(
    "搜索单词时可以使用\"-\"字符提高搜索效率，例如输入\"ver- {verb}\"意为\"只显示所有以ver开头的动词\"，"
    "输入\"-eln {noun}\"意为“只显示所有复数以eln结尾的名词”，输入\"-x {adjective}\"意为“只显示以x结尾的形容词”。");

QPushButton* chip(const QString& text, bool selected, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("chip"));
    button->setCheckable(true);
    button->setChecked(selected);
    button->setAutoDefault(false);
    setButtonStyle(button, selected ? ButtonStyle::tonal : ButtonStyle::outlined);
    return button;
}

QLabel* label(const QString& text, QWidget* parent, TextStyle style = TextStyle::body)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    setTextStyle(l, style);
    return l;
}

QFrame* card(QWidget* parent)
{
    auto* frame = new QFrame(parent);
    setSurface(frame, Surface::card);
    return frame;
}

void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            delete w;
        else if (QLayout* inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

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
    m_playback->dispose();
}

int LearningRecordsScreen::rangeColumns(int buttonWidth) const
{
    const int available = std::min(width(), 1200) - 2 * 16 - 16;
    return std::clamp((available + 8) / std::max(1, buttonWidth + 8), 1, 6);
}

void LearningRecordsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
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
    const auto it = m_cache.constFind(name);
    return it == m_cache.constEnd() ? nullptr : &*it;
}

bool LearningRecordsScreen::summaryEmpty() const
{
    const Json* summary = cached(QStringLiteral("summary"));
    const Json* empty = summary ? jsonMember(*summary, "empty") : nullptr;
    return empty && empty->is_boolean() && empty->get<bool>();
}

void LearningRecordsScreen::startLoad()
{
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
            if (name != QLatin1String("summary") && summaryEmpty())
                break;
            if (m_cache.contains(name))
                continue;
            Json reply = co_await RecordsService::fetch(name);
            // A reply for a page that is gone is dropped with it.
            if (!guard)
                co_return;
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

void LearningRecordsScreen::showGraphPoint(const QList<QList<double>>& series, const QStringList& labels, double x,
                                           double width)
{
    const std::optional<int> index = StudyDurations::pointIndex(x, width, int(labels.size()));
    if (!index)
        return;
    m_pointText = StudyDurations::pointText(labels, series, *index);
    for (QLabel* l : std::as_const(m_pointLabels))
        l->setText(m_pointText);
}

void LearningRecordsScreen::notify(const QString& text)
{
    if (isVisible())
        showSnackBar(this, text);
}

void LearningRecordsScreen::setBusy(bool busy)
{
    m_busy = busy;
    for (QPushButton* button : findChildren<QPushButton*>(QStringLiteral("resetButton")))
        button->setEnabled(!busy);
    for (QPushButton* button : findChildren<QPushButton*>(QStringLiteral("restoreButton")))
        button->setEnabled(!busy);
}

// ---- building ----------------------------------------------------------------------------------

void LearningRecordsScreen::render()
{
    m_listLayout = nullptr;
    m_pointLabels.clear();
    if (m_body) {
        m_body->hide();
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
    if (m_listLayout)
        renderList();
}

QWidget* LearningRecordsScreen::recordsBody()
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    const QList<QString> endpoints = RecordsLists::sectionEndpoints(m_section);
    QLabel* summary = label(RecordsLists::summaryLine(cached(QStringLiteral("summary")), m_section,
                                                      cached(endpoints.value(0)), cached(endpoints.value(1))),
                            body);
    summary->setObjectName(QStringLiteral("summaryLine"));
    summary->setAlignment(Qt::AlignCenter);
    summary->setContentsMargins(12, 12, 12, 12);
    column->addWidget(summary);

    const QList<QString> tabs = RecordsLists::tabLabels(m_section);
    if (!tabs.isEmpty()) {
        column->addLayout(tabRow(body, tabs, 0));
    }
    if (m_section == 2) {
        QLabel* note = label(QStringLiteral("熟练程度表示已学过的意思的掌握程度，学习新的意思时可能下降。"), body);
        note->setContentsMargins(12, 8, 12, 0);
        column->addWidget(note);
        auto* fields = new QHBoxLayout;
        fields->setContentsMargins(12, 8, 12, 0);
        fields->setSpacing(8);
        static const QString wordLabels[] = {QStringLiteral("搜索单词"), QStringLiteral("搜索短语和句型"),
                                             QStringLiteral("搜索卡片")};
        auto* word = new QLineEdit(body);
        word->setObjectName(QStringLiteral("q%1").arg(m_tab));
        word->setPlaceholderText(wordLabels[std::clamp(m_tab, 0, 2)]);
        word->setText(m_query);
        connect(word, &QLineEdit::textChanged, this, &LearningRecordsScreen::setQuery);
        auto* meaning = new QLineEdit(body);
        meaning->setObjectName(QStringLiteral("m%1").arg(m_tab));
        meaning->setPlaceholderText(QStringLiteral("搜索释义或答案"));
        meaning->setText(m_meaningQuery);
        connect(meaning, &QLineEdit::textChanged, this, &LearningRecordsScreen::setMeaningQuery);
        fields->addWidget(word, 1);
        fields->addWidget(meaning, 1);
        column->addLayout(fields);
        QLabel* help = label(kHelpText, body);
        help->setObjectName(QStringLiteral("searchHelp"));
        help->setContentsMargins(12, 8, 12, 0);
        help->setStyleSheet(QStringLiteral("font-size: 13px;"));
        column->addWidget(help);
    }
    column->addWidget(listArea(body, 12), 1);
    return body;
}

QWidget* LearningRecordsScreen::sentenceBody()
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(tabRow(body, {QStringLiteral("学习中"), QStringLiteral("已结束学习")}, 8));
    auto* search = new QLineEdit(body);
    search->setObjectName(QStringLiteral("sentenceSearch"));
    search->setPlaceholderText(QStringLiteral("搜索句子或汉语翻译"));
    search->setText(m_query);
    connect(search, &QLineEdit::textChanged, this, &LearningRecordsScreen::setQuery);
    auto* searchBox = new QHBoxLayout;
    searchBox->setContentsMargins(8, 8, 8, 8);
    searchBox->addWidget(search);
    column->addLayout(searchBox);
    column->addWidget(listArea(body, 0), 1);
    return body;
}

QHBoxLayout* LearningRecordsScreen::tabRow(QWidget* body, const QList<QString>& tabs, int top)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(12, top, 12, 0);
    row->setSpacing(8);
    for (int i = 0; i < tabs.size(); ++i) {
        QPushButton* tabChip = chip(tabs[i], i == m_tab, body);
        tabChip->setObjectName(QStringLiteral("tabChip%1").arg(i));
        connect(tabChip, &QPushButton::clicked, this, [this, i] { setTab(i); });
        row->addWidget(tabChip);
    }
    row->addStretch(1);
    return row;
}

QWidget* LearningRecordsScreen::listArea(QWidget* body, int top)
{
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("recordsList"));
    m_listLayout = new QVBoxLayout(list);
    m_listLayout->setContentsMargins(12, top, 12, 12);
    m_listLayout->setSpacing(6);
    return plainScrollArea(body, list);
}

void LearningRecordsScreen::renderList()
{
    if (!m_listLayout)
        return;
    QWidget* list = m_listLayout->parentWidget();
    // Hidden while it is rebuilt, so that the new rows show with it at once.
    const bool shown = list->isVisible();
    list->hide();
    clearLayout(m_listLayout);
    const bool sentences = m_section == RecordsLists::sentenceSection;
    QList<Json> rows;
    if (sentences) {
        rows = RecordsLists::sentences(cached(QStringLiteral("sentences")), m_tab, m_query);
    } else if (const std::optional<RecordsLists::Source> from = RecordsLists::source(m_section, m_tab)) {
        rows = RecordsLists::rows(cached(from->reply), m_section, m_tab, m_query, m_meaningQuery);
    }
    if (sentences && rows.isEmpty()) {
        QLabel* none = label(QStringLiteral("暂无记录"), list);
        none->setObjectName(QStringLiteral("noRecords"));
        none->setAlignment(Qt::AlignCenter);
        m_listLayout->addWidget(none);
    }
    const int count = std::min<int>(int(rows.size()), m_limit);
    for (int i = 0; i < count; ++i)
        m_listLayout->addWidget(sentences ? sentenceRow(rows[i]) : recordRow(rows[i], i + 1));
    if (rows.size() > m_limit)
        m_listLayout->addWidget(moreRow(sentences ? QStringLiteral("加载更多") : QStringLiteral("查看更多")));
    m_listLayout->addStretch(1);
    if (shown || list->parentWidget()->isVisible())
        list->show();
}

QWidget* LearningRecordsScreen::moreRow(const QString& text)
{
    auto* more = new QPushButton(text);
    more->setObjectName(QStringLiteral("moreButton"));
    setButtonStyle(more, ButtonStyle::text);
    more->setAutoDefault(false);
    connect(more, &QPushButton::clicked, this, &LearningRecordsScreen::showMore);
    return more;
}

QWidget* LearningRecordsScreen::recordRow(const Json& row, int position)
{
    const RecordsLists::Source from = *RecordsLists::source(m_section, m_tab);
    QFrame* frame = card(nullptr);
    frame->setObjectName(QStringLiteral("recordRow"));
    auto* line = new QHBoxLayout(frame);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(12);
    QLabel* number = label(QString::number(position), frame, TextStyle::caption);
    number->setWordWrap(false);
    line->addWidget(number);
    auto* texts = new QVBoxLayout;
    QLabel* title = label(RecordsValues::plain(row, from.title.c_str()), frame, TextStyle::subtitle);
    title->setObjectName(QStringLiteral("rowTitle"));
    texts->addWidget(title);
    if (!from.second.empty()) {
        QLabel* second = label(RecordsValues::plain(row, from.second.c_str()), frame);
        second->setObjectName(QStringLiteral("rowSecond"));
        second->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(AppColors::onSurfaceVariant).name()));
        texts->addWidget(second);
    }
    line->addLayout(texts, 1);
    if (m_section != 2) {
        auto* open = new QToolButton(frame);
        open->setObjectName(QStringLiteral("openMaterialButton"));
        open->setIcon(AppIcons::icon(AppIcon::chevronRight, QColor(AppColors::onSurfaceVariant)));
        open->setAutoRaise(true);
        line->addWidget(open);
        // The whole row opens the material.
        frame->setCursor(Qt::PointingHandCursor);
        frame->installEventFilter(this);
        frame->setProperty("record", QString::fromUtf8(dumpJson(row)));
        connect(open, &QToolButton::clicked, this, [this, row] { fireAndForget(openMaterial(row), "material"); });
        return frame;
    }
    const QString audio = RecordsValues::plain(row, "audioFileOfficial");
    if (audio.startsWith(QLatin1String("https://")) || audio.startsWith(QLatin1String("http://"))) {
        auto* speak = new QToolButton(frame);
        speak->setObjectName(QStringLiteral("speakButton"));
        speak->setIcon(AppIcons::icon(AppIcon::volumeUp, QColor(AppColors::primary)));
        speak->setToolTip(QStringLiteral("发音"));
        connect(speak, &QToolButton::clicked, this, [this, audio] { m_playback->speak(audio); });
        line->addWidget(speak);
    }
    QLabel* mastery = label(RecordsValues::masteryText(row), frame);
    mastery->setObjectName(QStringLiteral("masteryText"));
    mastery->setWordWrap(false);
    line->addWidget(mastery);
    auto* reset = new QPushButton(QStringLiteral("归零"), frame);
    reset->setObjectName(QStringLiteral("resetButton"));
    setButtonStyle(reset, ButtonStyle::text);
    reset->setAutoDefault(false);
    reset->setEnabled(!m_busy);
    connect(reset, &QPushButton::clicked, this, [this, row] { fireAndForget(this->reset(row), "mastery reset"); });
    line->addWidget(reset);
    return frame;
}

QWidget* LearningRecordsScreen::sentenceRow(const Json& row)
{
    QFrame* frame = card(nullptr);
    frame->setObjectName(QStringLiteral("sentenceRow"));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 12, 12, 12);
    auto* top = new QHBoxLayout;
    QLabel* text = label(RecordsValues::plain(row, "text"), frame, TextStyle::subtitle);
    text->setObjectName(QStringLiteral("sentenceText"));
    top->addWidget(text, 1);
    if (RecordsLists::canPlaySentence(row)) {
        const QString id = RecordsLists::sentenceId(row);
        const bool playing = m_playback->playingId() == id;
        auto* play = new QToolButton(frame);
        play->setObjectName(QStringLiteral("playSentenceButton"));
        play->setIcon(AppIcons::icon(playing ? AppIcon::stop : AppIcon::volumeUp, QColor(AppColors::primary)));
        play->setToolTip(playing ? QStringLiteral("停止播放") : QStringLiteral("播放句子"));
        const QString audio = jsonString(row["audio"]);
        const double start = row["start"].get<double>();
        const double end = row["end"].get<double>();
        connect(play, &QToolButton::clicked, this,
                [this, id, audio, start, end] { m_playback->play(id, audio, start, end); });
        top->addWidget(play, 0, Qt::AlignTop);
    }
    column->addLayout(top);
    column->addWidget(label(RecordsValues::plain(row, "translation"), frame));
    QLabel* note = label(RecordsLists::sentenceNote(row), frame, TextStyle::caption);
    note->setObjectName(QStringLiteral("sentenceNote"));
    note->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(AppColors::onSurfaceVariant).name()));
    column->addWidget(note);
    auto* buttons = new QHBoxLayout;
    auto* original = new QPushButton(QStringLiteral("显示原文"), frame);
    original->setObjectName(QStringLiteral("originalButton"));
    setButtonStyle(original, ButtonStyle::text);
    original->setAutoDefault(false);
    connect(original, &QPushButton::clicked, this, [this, row] { fireAndForget(openOriginal(row), "original text"); });
    buttons->addWidget(original);
    const Json* ended = jsonMember(row, "ended");
    const Json* restorable = jsonMember(row, "restorable");
    if (ended && ended->is_boolean() && ended->get<bool>() && restorable && restorable->is_boolean()
        && restorable->get<bool>()) {
        auto* restore = new QPushButton(QStringLiteral("重新加入学习计划"), frame);
        restore->setObjectName(QStringLiteral("restoreButton"));
        setButtonStyle(restore, ButtonStyle::text);
        restore->setAutoDefault(false);
        restore->setEnabled(!m_busy);
        connect(restore, &QPushButton::clicked, this,
                [this, row] { fireAndForget(restoreSentence(row), "sentence restore"); });
        buttons->addWidget(restore);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    return frame;
}

QWidget* LearningRecordsScreen::durationBody()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    const Json* summary = cached(QStringLiteral("summary"));
    const std::optional<QDate> today = StudyDurations::parseDate(summary ? jsonMember(*summary, "today") : nullptr);
    const Json* reply = cached(QStringLiteral("durations"));
    const StudyDurations::DayMaps maps = StudyDurations::buildMaps(reply ? *reply : Json::object());
    if (!today) {
        // Without the service's day there is no default range to show.
        column->addWidget(label(QStringLiteral("日期范围无效。"), content));
        column->addStretch(1);
        return plainScrollArea(nullptr, content);
    }
    const QDate start = m_rangeStart.value_or(StudyDurations::firstDay(maps, *today));
    const QDate end = m_rangeEnd.value_or(*today);

    QList<QPushButton*> rangeButtons;
    const auto addButton = [&](const QString& text, const QString& name, auto action) {
        auto* button = new QPushButton(text, content);
        button->setObjectName(name);
        setButtonStyle(button, ButtonStyle::outlined);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, action);
        rangeButtons.append(button);
    };
    const QDate day = *today;
    addButton(QStringLiteral("开始：") + StudyDurations::day(start), QStringLiteral("pickStartButton"),
              [this] { fireAndForget(pick(true), "date pick"); });
    addButton(QStringLiteral("结束：") + StudyDurations::day(end), QStringLiteral("pickEndButton"),
              [this] { fireAndForget(pick(false), "date pick"); });
    addButton(QStringLiteral("最近7天"), QStringLiteral("last7Button"), [this, day] {
        const auto range = StudyDurations::lastDays(day, 7);
        setRange(range.start, range.end);
    });
    addButton(QStringLiteral("最近30天"), QStringLiteral("last30Button"), [this, day] {
        const auto range = StudyDurations::lastDays(day, 30);
        setRange(range.start, range.end);
    });
    addButton(QStringLiteral("今年"), QStringLiteral("thisYearButton"), [this, day] {
        const auto range = StudyDurations::thisYear(day);
        setRange(range.start, range.end);
    });
    const QDate first = StudyDurations::firstDay(maps, day);
    addButton(QStringLiteral("全部时间"), QStringLiteral("allTimeButton"), [this, day, first] { setRange(first, day); });
    // One row that wraps: as many buttons to a line as the page's width holds, 8 apart.
    int widest = 0;
    for (QPushButton* button : std::as_const(rangeButtons))
        widest = std::max(widest, button->sizeHint().width());
    m_rangeColumns = rangeColumns(widest);
    m_rangeButtonWidth = widest;
    auto* buttons = new QGridLayout;
    buttons->setSpacing(8);
    for (int i = 0; i < rangeButtons.size(); ++i)
        buttons->addWidget(rangeButtons[i], i / m_rangeColumns, i % m_rangeColumns);
    buttons->setColumnStretch(m_rangeColumns, 1);
    column->addLayout(buttons);

    const std::optional<StudyDurations::Series> series = StudyDurations::series(maps, start, end);
    if (!series) {
        column->addSpacing(20);
        QLabel* invalid = label(QStringLiteral("日期范围无效。"), content);
        invalid->setObjectName(QStringLiteral("invalidRange"));
        column->addWidget(invalid);
        column->addStretch(1);
        return plainScrollArea(nullptr, content);
    }
    column->addSpacing(20);
    QLabel* studyAverage = label(StudyDurations::studyAverageText(*series), content);
    studyAverage->setObjectName(QStringLiteral("studyAverage"));
    column->addWidget(studyAverage);
    column->addSpacing(8);
    column->addWidget(graphCard(QStringLiteral("每日学习时长（分钟）"), {series->minutes}, series->labels));
    column->addSpacing(24);
    QLabel* cardAverage = label(StudyDurations::cardAverageText(*series), content);
    cardAverage->setObjectName(QStringLiteral("cardAverage"));
    column->addWidget(cardAverage);
    column->addSpacing(8);
    column->addWidget(graphCard(QStringLiteral("每日学习卡片数量（绿：旧，蓝：新，粉：总数）"),
                                {series->oldCards, series->newCards, series->totalCards()}, series->labels));
    column->addStretch(1);
    return plainScrollArea(nullptr, content);
}

QWidget* LearningRecordsScreen::graphCard(const QString& title, const QList<QList<double>>& series,
                                          const QStringList& labels)
{
    QFrame* frame = card(nullptr);
    frame->setObjectName(QStringLiteral("graphCard"));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    column->addWidget(label(title, frame, TextStyle::subtitle));
    QLabel* point = label(m_pointText, frame, TextStyle::caption);
    point->setObjectName(QStringLiteral("pointText"));
    point->setMinimumHeight(point->fontMetrics().height());
    m_pointLabels.append(point);
    column->addWidget(point);
    column->addSpacing(12);
    auto* graph = new RecordsGraph(series, frame);
    connect(graph, &RecordsGraph::pointed, this,
            [this, series, labels](double x, double width) { showGraphPoint(series, labels, x, width); });
    connect(graph, &RecordsGraph::left, this, [this] {
        m_pointText.clear();
        for (QLabel* l : std::as_const(m_pointLabels))
            l->clear();
    });
    column->addWidget(graph);
    auto* ends = new QHBoxLayout;
    ends->addWidget(label(labels.value(0), frame, TextStyle::caption));
    ends->addStretch(1);
    QLabel* last = label(labels.value(labels.size() - 1), frame, TextStyle::caption);
    last->setWordWrap(false);
    ends->addWidget(last);
    column->addLayout(ends);
    return frame;
}

// ---- actions -----------------------------------------------------------------------------------

namespace {

std::unique_ptr<ProfileDialog> question(const QString& title, const QString& text)
{
    auto dialog = std::make_unique<ProfileDialog>(title);
    QLabel* body = label(text, dialog.get());
    body->setObjectName(QStringLiteral("dialogText"));
    dialog->content()->addWidget(body);
    dialog->addButton(QStringLiteral("取消"), QStringLiteral("cancelButton"), false);
    dialog->addButton(QStringLiteral("确认"), QStringLiteral("confirmButton"), true);
    return dialog;
}

} // namespace

QCoro::Task<void> LearningRecordsScreen::reset(Json row)
{
    if (m_busy)
        co_return;
    const std::optional<RecordsLists::Source> from = RecordsLists::source(m_section, m_tab);
    if (!from || from->resetKind.isEmpty())
        co_return;
    const PageGuard guard(this);
    std::unique_ptr<ProfileDialog> dialog =
        question(QStringLiteral("熟练程度归零"), QStringLiteral("确认将相关记忆卡片重新加入复习任务？"));
    const int answer = co_await awaitDialog(this, std::move(dialog));
    if (answer != QDialog::Accepted || !guard || m_busy)
        co_return;
    setBusy(true);
    const Json* idValue = jsonMember(row, from->idKey);
    Json id = idValue ? *idValue : Json();
    QString kind = from->resetKind;
    bool ok = false;
    try {
        co_await RecordsService::reset(std::move(kind), std::move(id));
        ok = true;
    } catch (...) {
        qDebug().noquote() << "qv: mastery reset:" << describeError(std::current_exception());
    }
    if (!guard)
        co_return;
    setBusy(false);
    if (ok) {
        m_cache.remove(QStringLiteral("words"));
        startLoad();
        notify(QStringLiteral("已归零"));
    } else {
        notify(QStringLiteral("归零失败，请重试"));
    }
}

QCoro::Task<void> LearningRecordsScreen::restoreSentence(Json row)
{
    const PageGuard guard(this);
    std::unique_ptr<ProfileDialog> dialog =
        question(QStringLiteral("重新加入学习计划"), QStringLiteral("确认恢复该句子的听写复习？"));
    const int answer = co_await awaitDialog(this, std::move(dialog));
    if (answer != QDialog::Accepted || !guard || m_busy)
        co_return;
    setBusy(true);
    const Json id = row.contains("id") ? row["id"] : Json();
    std::optional<Json> reply;
    try {
        Json sent = id;
        reply = co_await RecordsService::restoreSentence(std::move(sent));
    } catch (...) {
        qDebug().noquote() << "qv: sentence restore:" << describeError(std::current_exception());
    }
    if (!guard)
        co_return;
    setBusy(false);
    if (!reply) {
        notify(QStringLiteral("恢复失败，请重试"));
        co_return;
    }
    const auto it = m_cache.find(QStringLiteral("sentences"));
    if (it != m_cache.end() && it->contains("rows") && (*it)["rows"].is_array()) {
        const Json* date = jsonMember(*reply, "date");
        for (Json& sentence : (*it)["rows"]) {
            if (sentence.is_object() && sentence.contains("id") && sentence["id"] == id) {
                sentence["ended"] = false;
                sentence["reason"] = "";
                sentence["date"] = date ? *date : Json();
            }
        }
    }
    renderList();
    notify(QStringLiteral("已重新加入学习计划"));
}

QCoro::Task<void> LearningRecordsScreen::openMaterial(Json row)
{
    Json body{{"moduleElementId", row.contains("moduleElementId") ? row["moduleElementId"] : Json()}};
    co_await openPage(QStringLiteral("/api/v1/article/material-ticket"), std::move(body), QStringLiteral("课程详情"),
                      QStringLiteral("无法打开课件，请重试。"));
}

QCoro::Task<void> LearningRecordsScreen::openOriginal(Json row)
{
    m_playback->stop();
    Json body{{"sentenceId", row.contains("id") ? row["id"] : Json()}};
    co_await openPage(QStringLiteral("/api/v1/article/sentence-ticket"), std::move(body), QStringLiteral("原文"),
                      QStringLiteral("无法打开原文"));
}

QCoro::Task<void> LearningRecordsScreen::openPage(QString ticketPath, Json body, QString title, QString failure)
{
    const PageGuard guard(this);
    try {
        const QUrl address = co_await RecordsService::articlePage(std::move(ticketPath), std::move(body));
        if (!guard)
            co_return;
        Router* router = Router::of(this);
        if (!router)
            throw StateError(QStringLiteral("no navigator to show the page"));
        auto page = std::make_unique<ReadLecturePage>(title, address);
        co_await router->pushAndWait(std::move(page), this);
    } catch (...) {
        qDebug().noquote() << "qv: records page:" << describeError(std::current_exception());
        if (guard)
            notify(failure);
    }
}

QCoro::Task<void> LearningRecordsScreen::pick(bool start)
{
    const Json* summary = cached(QStringLiteral("summary"));
    const std::optional<QDate> today = StudyDurations::parseDate(summary ? jsonMember(*summary, "today") : nullptr);
    if (!today)
        co_return;
    const Json* reply = cached(QStringLiteral("durations"));
    const StudyDurations::DayMaps maps = StudyDurations::buildMaps(reply ? *reply : Json::object());
    const QDate initial = start ? m_rangeStart.value_or(StudyDurations::firstDay(maps, *today))
                                : m_rangeEnd.value_or(*today);
    auto dialog = std::make_unique<ProfileDialog>(start ? QStringLiteral("开始日期") : QStringLiteral("结束日期"));
    auto* calendar = new QCalendarWidget(dialog.get());
    calendar->setObjectName(QStringLiteral("calendar"));
    calendar->setDateRange(QDate(1900, 1, 1), QDate(today->year() + 1, 1, 1));
    calendar->setSelectedDate(initial);
    dialog->content()->addWidget(calendar);
    dialog->addButton(QStringLiteral("取消"), QStringLiteral("cancelButton"), false);
    dialog->addButton(QStringLiteral("确定"), QStringLiteral("confirmButton"), true);
    const QPointer<QCalendarWidget> chosen(calendar);
    auto picked = std::make_shared<QDate>();
    connect(calendar, &QCalendarWidget::selectionChanged, this, [picked, chosen] {
        if (chosen)
            *picked = chosen->selectedDate();
    });
    *picked = initial;
    const PageGuard guard(this);
    const int answer = co_await awaitDialog(this, std::move(dialog));
    if (answer != QDialog::Accepted || !guard)
        co_return;
    if (start)
        setRange(*picked, m_rangeEnd);
    else
        setRange(m_rangeStart, *picked);
}

} // namespace qv
