/*
 * Builds the bodies of the list sections and fills their rows from the cached replies.
 * recordsBody() and sentenceBody() lay out tabs and search fields and leave an empty list through
 * listArea(), which sets m_listLayout; renderList() then filters the cached rows and rebuilds that
 * list alone. Typing or asking for more rows therefore leaves the fields in place, while a tab
 * change builds the whole body again. Row buttons hand a copy of their record to the page's
 * coroutines or call the playback object.
 */
#include "features/profile/screens/learning_records_screen.h"

#include "core/async.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/ui/plain_scroll_area.h"
#include "core/ui/plain_text.h"
#include "features/profile/controllers/sentence_playback.h"
#include "features/profile/models/records_lists.h"
#include "features/profile/models/records_values.h"
#include "features/profile/screens/learning_records_widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace qv {

using namespace records_widgets;

// The reading, grammar, card and sentence sections: their tabs, searches, paged lists and rows.

namespace {

const QString kHelpText = QStringLiteral(
    "搜索单词时可以使用\"-\"字符提高搜索效率，例如输入\"ver- {verb}\"意为\"只显示所有以ver开头的动词\"，"
    "输入\"-eln {noun}\"意为“只显示所有复数以eln结尾的名词”，输入\"-x {adjective}\"意为“只显示以x结尾的形容词”。");

} // namespace

QWidget* LearningRecordsScreen::recordsBody()
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    // value() returns an empty name past the end of the list and cached() returns null for a name
    // it does not hold, so summaryLine() can be handed null pointers here.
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

// Both sentence tabs come from one cached reply, which renderList() filters by tab, so the tab
// labels are fixed here rather than taken from RecordsLists.
QWidget* LearningRecordsScreen::sentenceBody()
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(tabRow(body, {QStringLiteral("学习中"), QStringLiteral("已结束学习")}, 8));
    auto* search = new QLineEdit(body);
    search->setObjectName(QStringLiteral("sentenceSearch"));
    search->setPlaceholderText(QStringLiteral("搜索句子或汉语翻译"));
    // The order matters: in this section setQuery() stops playback and sets m_limit back to one
    // page, so a connect before setText() would do both when a non-empty query is put back.
    search->setText(m_query);
    connect(search, &QLineEdit::textChanged, this, &LearningRecordsScreen::setQuery);
    auto* searchBox = new QHBoxLayout;
    searchBox->setContentsMargins(8, 8, 8, 8);
    searchBox->addWidget(search);
    column->addLayout(searchBox);
    column->addWidget(listArea(body, 0), 1);
    return body;
}

// The chips belong to body, while the returned layout has no owner until the caller adds it. A
// click does not restyle the chips: setTab() calls render(), which builds the row anew for the new
// m_tab.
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

// Makes the list empty and records its layout in m_listLayout, the member renderList() takes as
// the sign that a list exists. The pointer belongs to the current body and is cleared when
// render() replaces it.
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
    // There is no list while loading, after a failure or in a body that has none, and callers such
    // as setQuery() or restoreSentence() may still get here.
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
    // With pages of 100, 250 matches give 100 rows and the button, then 200 after one showMore(),
    // then 250 without the button. Exactly 100 matches show no button.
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
    // The optional is read unchecked: renderList() calls this only after source() gave a value for
    // the same section and tab.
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
        // The filter receives just the watched object and the event, so the record travels with
        // the frame as JSON text and is parsed back there. The property's name must match the one
        // eventFilter() reads; an object without it is ignored.
        frame->setProperty("record", QString::fromUtf8(dumpJson(row)));
        // The button takes left clicks itself and they do not pass on to the frame, so it needs
        // its own connection. The row is captured by value because the reference ends with the
        // list of rows in renderList().
        connect(open, &QToolButton::clicked, this, [this, row] { fireAndForget(openMaterial(row), "material"); });
        return frame;
    }
    // The test looks at the start of the text and is case-sensitive: a relative path such as
    // audio/a.mp3 gives no button.
    const QString audio = RecordsValues::plain(row, "audioFileOfficial");
    if (audio.startsWith(QLatin1String("https://")) || audio.startsWith(QLatin1String("http://"))) {
        auto* speak = new QToolButton(frame);
        speak->setObjectName(QStringLiteral("speakButton"));
        speak->setIcon(AppIcons::icon(AppIcon::volumeUp, QColor(AppColors::primary)));
        setPlainToolTip(speak, QStringLiteral("发音"));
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
    // setBusy() changes the buttons that exist at that moment; rows built while a call is running
    // get the same state here.
    reset->setEnabled(!m_busy);
    // The explicit this is needed because the local button is also named reset. The coroutine
    // takes its own copy of the row, which stays valid after a rebuild has deleted this button and
    // its lambda.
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
    // The reads of audio, start and end below depend on this check: get() throws for a time that
    // is not a number, and a const Json must not be indexed with a missing key.
    if (RecordsLists::canPlaySentence(row)) {
        const QString id = RecordsLists::sentenceId(row);
        // The icon is fixed when the row is built; it follows the playback because the page's
        // changed callback calls renderList() again.
        const bool playing = m_playback->playingId() == id;
        auto* play = new QToolButton(frame);
        play->setObjectName(QStringLiteral("playSentenceButton"));
        play->setIcon(AppIcons::icon(playing ? AppIcon::stop : AppIcon::volumeUp, QColor(AppColors::primary)));
        setPlainToolTip(play, playing ? QStringLiteral("停止播放") : QStringLiteral("播放句子"));
        const QString audio = jsonString(row["audio"]);
        const double start = row["start"].get<double>();
        const double end = row["end"].get<double>();
        // One handler serves both icons: it calls play() with the sentence's id also when the row
        // shows stop, so what a second click does is settled by the playback object.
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
    // Both flags have to be present, boolean and true. With ended true and restorable missing, or
    // with 1 in place of true, there is no button. restoreSentence() sets ended to false in the
    // cache, which removes it.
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

} // namespace qv
