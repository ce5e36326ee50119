/*
 * Builds the study-time part of the learning records page from two cached replies: "summary"
 * supplies the service's day, "durations" the study data per day. durationBody puts the range
 * buttons, two averages and two graph cards into one scrollable widget. The quick buttons call
 * setRange directly, while the two date buttons go through pick, which waits for a calendar dialog
 * first. A move over either graph reaches showGraphPoint, which writes one shared text into the
 * point labels of both cards. The chosen start and end are optional, and an unset one falls back
 * to a default day on each build.
 */
#include "features/profile/screens/learning_records_screen.h"

#include "core/async.h"
#include "core/routing/page_guard.h"
#include "core/theme/app_theme.h"
#include "core/ui/await_dialog.h"
#include "core/ui/plain_scroll_area.h"
#include "features/profile/models/study_durations.h"
#include "features/profile/screens/learning_records_widgets.h"
#include "features/profile/screens/records_graph.h"
#include "shared/dialogs/profile_dialog.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace qv {

using namespace records_widgets;

// The study-time section: its range, the two graphs and the point under the pointer.

int LearningRecordsScreen::rangeColumns(int buttonWidth) const
{
    // A row of n buttons needs n * width + (n - 1) * 8, so adding one gap to both sides of the
    // division gives the count that fits. With a page width of 800 and buttons of 120, available
    // is 752 and 760 / 128 gives 5. The clamp keeps at least one column on a tiny page and at most
    // six, the number of range buttons.
    const int available = std::min(width(), 1200) - 2 * 16 - 16;
    return std::clamp((available + 8) / std::max(1, buttonWidth + 8), 1, 6);
}

void LearningRecordsScreen::showGraphPoint(const QList<QList<double>>& series, const QStringList& labels, double x,
                                           double width)
{
    // A position without an index leaves the last text standing; it is cleared when the pointer
    // leaves a graph.
    const std::optional<int> index = StudyDurations::pointIndex(x, width, int(labels.size()));
    if (!index)
        return;
    // The text is kept in a member as well as in the labels, so graphCard can start a new label
    // with it. The loop uses the labels unchecked, so m_pointLabels must hold only living ones.
    m_pointText = StudyDurations::pointText(labels, series, *index);
    for (QLabel* l : std::as_const(m_pointLabels))
        l->setText(m_pointText);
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
    // Without a durations reply the maps are built from an empty object, so the section still
    // appears.
    const StudyDurations::DayMaps maps = StudyDurations::buildMaps(reply ? *reply : Json::object());
    if (!today) {
        // Without the service's day there is no default range to show.
        column->addWidget(label(QStringLiteral("日期范围无效。"), content));
        column->addStretch(1);
        return plainScrollArea(nullptr, content);
    }
    // The defaults are worked out here and not stored, so an untouched range follows the data and
    // the day of the next build.
    const QDate start = m_rangeStart.value_or(StudyDurations::firstDay(maps, *today));
    const QDate end = m_rangeEnd.value_or(*today);

    QList<QPushButton*> rangeButtons;
    // Captures by reference, which holds because the helper is called only while this function
    // runs. The actions passed in outlive it, so they capture their dates by value.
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
    // The first day is fixed when the button is made: a click sets it as an explicit start, along
    // with the day as the end.
    const QDate first = StudyDurations::firstDay(maps, day);
    addButton(QStringLiteral("全部时间"), QStringLiteral("allTimeButton"), [this, day, first] { setRange(first, day); });
    // One row that wraps: as many buttons to a line as the page's width holds, 8 apart.
    int widest = 0;
    for (QPushButton* button : std::as_const(rangeButtons))
        widest = std::max(widest, button->sizeHint().width());
    // The widest button sets the column count, so a grid of equal columns fits the line whatever
    // the texts. With 4 columns, button 5 lands in row 5 / 4 = 1, column 5 % 4 = 1.
    m_rangeColumns = rangeColumns(widest);
    m_rangeButtonWidth = widest;
    auto* buttons = new QGridLayout;
    buttons->setSpacing(8);
    for (int i = 0; i < rangeButtons.size(); ++i)
        buttons->addWidget(rangeButtons[i], i / m_rangeColumns, i % m_rangeColumns);
    // The empty column after the last one takes the spare width, which keeps the buttons together
    // on the left.
    buttons->setColumnStretch(m_rangeColumns, 1);
    column->addLayout(buttons);

    // No series means the range can't be shown. The buttons are already in place by then, so the
    // learner can still choose another range.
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
    // Starts with the current point text, so a card built while a point is shown agrees with the
    // other one.
    QLabel* point = label(m_pointText, frame, TextStyle::caption);
    point->setObjectName(QStringLiteral("pointText"));
    // Reserves one line for an empty text, so the graph below doesn't jump when the pointer enters
    // or leaves.
    point->setMinimumHeight(point->fontMetrics().height());
    m_pointLabels.append(point);
    column->addWidget(point);
    column->addSpacing(12);
    auto* graph = new RecordsGraph(series, frame);
    // The series and labels are copied into the handler: the parameters may refer to temporaries
    // of the caller, which are gone when the pointer moves.
    connect(graph, &RecordsGraph::pointed, this,
            [this, series, labels](double x, double width) { showGraphPoint(series, labels, x, width); });
    connect(graph, &RecordsGraph::left, this, [this] {
        m_pointText.clear();
        for (QLabel* l : std::as_const(m_pointLabels))
            l->clear();
    });
    column->addWidget(graph);
    auto* ends = new QHBoxLayout;
    // value() returns an empty string outside the list, so an empty label list gives two blank
    // ends here and below.
    ends->addWidget(label(labels.value(0), frame, TextStyle::caption));
    ends->addStretch(1);
    QLabel* last = label(labels.value(labels.size() - 1), frame, TextStyle::caption);
    // label() turns wrapping on; the end date has to stay on one line beside the stretch.
    last->setWordWrap(false);
    ends->addWidget(last);
    column->addLayout(ends);
    return frame;
}

QCoro::Task<void> LearningRecordsScreen::pick(bool start)
{
    // The cached replies are read before the wait and their pointers aren't used after it. The
    // initial date follows the same defaults as durationBody, so the calendar opens on the day its
    // button shows.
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
    // Ends on 1 January of the next year: for a day in 2024 the last choice is 2025-01-01.
    calendar->setDateRange(QDate(1900, 1, 1), QDate(today->year() + 1, 1, 1));
    calendar->setSelectedDate(initial);
    dialog->content()->addWidget(calendar);
    dialog->addButton(QStringLiteral("取消"), QStringLiteral("cancelButton"), false);
    dialog->addButton(QStringLiteral("确定"), QStringLiteral("confirmButton"), true);
    const QPointer<QCalendarWidget> chosen(calendar);
    // The date is held apart from the calendar, because the dialog is handed over below and may be
    // gone when the answer is read.
    auto picked = std::make_shared<QDate>();
    // Connected after the initial selection, so that one isn't reported; the date is therefore
    // preset, and confirming an untouched calendar applies the initial day.
    connect(calendar, &QCalendarWidget::selectionChanged, this, [picked, chosen] {
        if (chosen)
            *picked = chosen->selectedDate();
    });
    *picked = initial;
    // Must be made before the wait, while the page surely exists. It is tested before the members
    // below are touched.
    const PageGuard guard(this);
    const int answer = co_await awaitDialog(this, std::move(dialog));
    if (answer != QDialog::Accepted || !guard)
        co_return;
    // The other end is handed on as stored, so picking one date doesn't turn the other's default
    // into a fixed choice.
    if (start)
        setRange(*picked, m_rangeEnd);
    else
        setRange(m_rangeStart, *picked);
}

} // namespace qv
