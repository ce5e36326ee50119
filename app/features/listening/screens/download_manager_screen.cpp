/*
 * Builds the download page once and from then on redraws it from the state of the store and the
 * account's job. The constructor creates the fixed widgets and rebuild() fills in their texts,
 * enabled states and the list of rows. Buttons collect rows and start run(), clear() or recover(),
 * which pass the work to the DownloadJob, the last two after a confirmation. The job's changed
 * signal leads back to rebuild(), so progress and results reach the page along that one path. The
 * page itself remembers little more than which of its two views is on.
 */
#include "features/listening/screens/download_manager_screen.h"

#include "core/async.h"
#include "core/routing/page_guard.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/ui/await_dialog.h"
#include "features/listening/controllers/download_job.h"
#include "features/listening/models/playlist.h"
#include "features/listening/screens/listening_page_bar.h"
#include "features/listening/screens/playlist_list_dialog.h"
#include "shared/widgets/app_background.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace qv {

namespace {

// Converts a length in base-font pixels to ems of the widget, so margins and sizes follow its text
// size: n equal to AppTheme::baseFontPixels asks for exactly one em.
int units(const QWidget* widget, double n)
{
    return AppTheme::em(widget, n / AppTheme::baseFontPixels);
}

// Bytes as MB with one decimal.
QString megabytes(qint64 bytes)
{
    // 1048576 is 1024 * 1024, so 1572864 bytes give "1.5" and 100000 bytes (0.095) give "0.1".
    // QString::number writes a point whatever the locale.
    return QString::number(double(bytes) / 1048576.0, 'f', 1);
}

// Makes a wrapping label for text that may come from the service. The object name is optional, and
// null leaves it unset.
QLabel* plainLabel(const QString& text, QWidget* parent, const char* name = nullptr)
{
    auto* label = new QLabel(parent);
    // A QLabel left on its automatic format would render an item name that looks like HTML as rich
    // text; plain text shows it literally.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

// m_job is initialised from m_store and not from the parameter, which has been moved from by then.
// This relies on m_store being declared before m_job in the class, since members are initialised
// in declaration order. The job is looked up by user id and the page keeps a plain pointer to it
// without deleting it.
DownloadManagerScreen::DownloadManagerScreen(OfflineStore store, QString course, QList<Json> items, bool offline,
                                             QWidget* parent)
    : QWidget(parent)
    , m_store(std::move(store))
    , m_course(std::move(course))
    , m_items(std::move(items))
    , m_offline(offline)
    , m_job(&DownloadJob::of(m_store.userId()))
{
    setObjectName(QStringLiteral("downloadManagerScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new QWidget;
    outer->addWidget(new AppBackground(page, this));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The bar receives mayLeave() as a callback and not as a value, so the answer can follow the
    // job's state after the page is built.
    const ListeningPageBar bar = ListeningPageBar::build(this, QStringLiteral("下载管理"), QColor(AppColors::onSurface),
                                                         [this] { return mayLeave(); });
    m_back = bar.back;
    column->addWidget(bar.bar);

    auto* scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    // The area takes the width of the viewport; with the horizontal bar switched off, long texts
    // have to wrap to stay reachable.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("downloadArea"));
    auto* centring = new QHBoxLayout(area);
    centring->setContentsMargins(units(this, 16), units(this, 8), units(this, 16), units(this, 16));
    auto* content = new QWidget(area);
    // Up to 800 units the column fills the width. On a wider page it stops growing, and the
    // stretches on either side share the remainder, which keeps it centred.
    content->setMaximumWidth(units(this, 800));
    centring->addStretch(0);
    centring->addWidget(content, 1);
    centring->addStretch(0);
    scroll->setWidget(area);
    column->addWidget(scroll, 1);

    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(units(this, 12));

    auto* chips = new QHBoxLayout;
    const auto chip = [this, content](const QString& text, const char* name) {
        auto* button = new QPushButton(text, content);
        button->setObjectName(QLatin1String(name));
        // A checkable button flips its own mark when clicked, so clicking the chip of the current
        // view would clear it. rebuild() sets both marks again from m_localView, which keeps
        // exactly one chip checked.
        button->setCheckable(true);
        setButtonStyle(button, ButtonStyle::outlined);
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };
    m_currentChip = chip(QStringLiteral("当前播放列表"), "currentListChip");
    m_localChip = chip(QStringLiteral("全部本地下载"), "localChip");
    chips->addWidget(m_currentChip);
    chips->addWidget(m_localChip);
    chips->addStretch(1);
    body->addLayout(chips);
    // Connected to clicked and not toggled: the setChecked() calls in rebuild() do not emit
    // clicked, so they cannot lead back into setLocalView().
    connect(m_currentChip, &QPushButton::clicked, this, [this] { setLocalView(false); });
    connect(m_localChip, &QPushButton::clicked, this, [this] { setLocalView(true); });

    m_size = plainLabel({}, content, "sizeLabel");
    setTextStyle(m_size, TextStyle::subtitle);
    m_count = plainLabel({}, content, "countLabel");
    body->addWidget(m_size);
    body->addWidget(m_count);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(units(this, 12));
    const auto action = [this, content](AppIcon icon, const QString& label, const char* name, ButtonStyle style,
                                        QColor color) {
        auto* button = new QPushButton(AppIcons::icon(icon, color), label, content);
        button->setObjectName(QLatin1String(name));
        button->setMinimumHeight(units(this, 76));
        button->setCursor(Qt::PointingHandCursor);
        setButtonStyle(button, style);
        return button;
    };
    m_primary = action(AppIcon::download, QStringLiteral("全部下载"), "downloadAllButton", ButtonStyle::filled,
                       QColor(AppColors::onPrimary));
    m_sync = action(AppIcon::refresh, QStringLiteral("同步列表"), "syncButton", ButtonStyle::outlined,
                    QColor(AppColors::primary));
    m_clear = action(AppIcon::deleteForever, QStringLiteral("清除下载"), "clearButton", ButtonStyle::outlined,
                     QColor(AppColors::error));
    m_clear->setProperty("destructive", true);
    // Both occurrences of %1 are replaced by the single arg() call, so text and border share the
    // error colour.
    m_clear->setStyleSheet(QStringLiteral("QPushButton { color: %1; border-color: %1; }")
                               .arg(QColor(AppColors::error).name()));
    actions->addWidget(m_primary, 1);
    actions->addWidget(m_sync, 1);
    actions->addWidget(m_clear, 1);
    body->addLayout(actions);
    // Picks the rows at the moment of the click: those not downloaded and those whose cover is
    // still needed. Of 10 rows with 7 downloaded, 2 of them lacking a cover, 3 + 2 = 5 go to the
    // job. In the local view the same button, labelled for covers, works on the local rows.
    connect(m_primary, &QPushButton::clicked, this, [this] {
        QList<Json> missing;
        for (const Json& row : rows()) {
            if (!done(row) || m_store.needsCover(m_course, row))
                missing.append(row);
        }
        fireAndForget(run(missing), "download all");
    });
    connect(m_sync, &QPushButton::clicked, this, [this] { fireAndForget(recover(), "download sync"); });
    // The list is fixed before the confirmation opens, so the number named in the dialog is the
    // number of rows handed on for deletion. Rows without a download are left out.
    connect(m_clear, &QPushButton::clicked, this, [this] {
        QList<Json> finished;
        for (const Json& row : rows()) {
            if (done(row))
                finished.append(row);
        }
        fireAndForget(clear(finished), "download clear");
    });

    m_hint = plainLabel(QStringLiteral("全部下载时自动补齐缺失的封面"), content, "hintLabel");
    setTextStyle(m_hint, TextStyle::caption);
    body->addWidget(m_hint);

    m_progressArea = new QWidget(content);
    m_progressArea->setObjectName(QStringLiteral("progressArea"));
    auto* progressColumn = new QVBoxLayout(m_progressArea);
    progressColumn->setContentsMargins(0, 0, 0, 0);
    m_progressText = plainLabel({}, m_progressArea, "progressText");
    m_progress = new QProgressBar(m_progressArea);
    m_progress->setObjectName(QStringLiteral("jobProgress"));
    m_progress->setTextVisible(false);
    m_stop = new QPushButton(QStringLiteral("停止后续下载"), m_progressArea);
    m_stop->setObjectName(QStringLiteral("stopButton"));
    setButtonStyle(m_stop, ButtonStyle::text);
    progressColumn->addWidget(m_progressText);
    progressColumn->addWidget(m_progress);
    progressColumn->addWidget(m_stop, 0, Qt::AlignLeft);
    body->addWidget(m_progressArea);
    // This only passes the wish to stop to the job. While the job reports stopping(), rebuild()
    // shows that the current item is being finished and disables the button.
    connect(m_stop, &QPushButton::clicked, this, [this] { m_job->cancel(); });

    m_status = plainLabel({}, content, "statusLabel");
    body->addWidget(m_status);

    auto* rowsFrame = new QWidget(content);
    rowsFrame->setObjectName(QStringLiteral("downloadRows"));
    m_rows = new QVBoxLayout(rowsFrame);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    body->addWidget(rowsFrame);

    auto* footer = plainLabel(QStringLiteral("删除本地下载不会影响服务器播放列表。"), content, "footerLabel");
    setTextStyle(footer, TextStyle::caption);
    body->addWidget(footer);
    body->addStretch(1);

    // Connected after the widgets exist, because rebuild() writes to them without null checks.
    // With `this` as context the connection ends with the page, while the job may go on without
    // it. The direct call below it fills the page for the first time.
    connect(m_job, &DownloadJob::changed, this, [this] { rebuild(); });
    rebuild();
}

DownloadManagerScreen::~DownloadManagerScreen() = default;

// Leaving is refused only while the job deletes; a running download does not hold the user here.
bool DownloadManagerScreen::mayLeave() const
{
    return !m_job->removing();
}

void DownloadManagerScreen::setLocalView(bool on)
{
    m_localView = on;
    rebuild();
}

// Worked out anew at each call, so a click handler sees the view and the store as they are then.
// Both sources go through uniqueRows(), so duplicates count neither in the totals nor in what is
// sent to the job.
QList<Json> DownloadManagerScreen::rows() const
{
    return DownloadJob::uniqueRows(m_localView ? DownloadJob::localRows(m_store, m_course) : m_items);
}

// Asks the store each time and caches nothing, so the answer changes as soon as the store's does.
bool DownloadManagerScreen::done(const Json& row) const
{
    return m_store.downloaded(m_course, row);
}

// `rows` is taken by value because a coroutine keeps its parameters in its own frame; a reference
// to a caller's temporary, such as the one-item list of a row button, would dangle after the first
// suspension.
QCoro::Task<void> DownloadManagerScreen::run(QList<Json> rows, bool remove)
{
    co_await m_job->run(m_store, m_course, std::move(rows), remove);
}

QCoro::Task<void> DownloadManagerScreen::clear(QList<Json> rows)
{
    const QPointer<QWidget> self(this);
    auto dialog = std::make_unique<ListeningConfirmDialog>(
        QStringLiteral("删除本地下载"),
        QStringLiteral("将删除 ") + QString::number(rows.size()) + QStringLiteral(" 项本地下载，不会删除服务器播放列表。"),
        QStringLiteral("删除"));
    const int answer = co_await awaitDialog(self, std::move(dialog));
    // The page can be destroyed while the dialog is open. `self` is then null and has to be tested
    // before any member is touched.
    if (!self || answer != QDialog::Accepted)
        co_return;
    co_await run(std::move(rows), true);
}

// Works on the local items of the course whichever view is shown, unlike the download and clear
// buttons, which use rows().
QCoro::Task<void> DownloadManagerScreen::recover()
{
    const QPointer<QWidget> self(this);
    auto dialog = std::make_unique<ListeningConfirmDialog>(
        QStringLiteral("同步已下载内容"),
        QStringLiteral("将本课程所有已下载内容加入正式播放列表，包括以前手动移除但仍保存在本机的内容。"),
        QStringLiteral("同步"));
    const int answer = co_await awaitDialog(self, std::move(dialog));
    // The sync button is disabled during a job, but one may have started while the dialog was
    // open, so busy() is asked again after the answer.
    if (!self || answer != QDialog::Accepted || m_job->busy())
        co_return;
    // Read after the confirmation, so that the list reflects what the store holds now and not what
    // it held when the button was clicked.
    QList<Json> local = DownloadJob::localRows(m_store, m_course);
    // The first flag is `remove`, off here; the second is what sets this run apart from an
    // ordinary download started through run().
    co_await m_job->run(m_store, m_course, std::move(local), false, true);
}

// Writes the whole visible state again, with no record of what changed. It runs at the end of
// construction, on a change of view and on each changed signal, so new state shown on the page
// belongs here and not in the click handlers.
void DownloadManagerScreen::rebuild()
{
    const bool busy = m_job->busy();
    m_currentChip->setChecked(!m_localView);
    m_localChip->setChecked(m_localView);
    m_back->setEnabled(!m_job->removing());

    // Fetched once, so the totals, the count and the rows below describe the same list.
    const QList<Json> shown = rows();
    qint64 bytes = 0;
    int finished = 0;
    for (const Json& row : shown) {
        // Sizes are added for every shown row, including those that do not count as finished.
        bytes += m_store.bytes(m_course, row);
        if (done(row))
            ++finished;
    }
    m_size->setText((m_localView ? QStringLiteral("本课程下载占用") : QStringLiteral("当前列表占用")) +
                    QStringLiteral(" ") + megabytes(bytes) + QStringLiteral(" MB"));
    // With 5 of 12 rows downloaded the player's list reads "已下载 5 / 12"; the local view has no
    // total to compare with and names the finished count alone.
    m_count->setText(m_localView ? QStringLiteral("已下载 %1 项").arg(finished)
                                 : QStringLiteral("已下载 %1 / %2").arg(finished).arg(shown.size()));
    m_primary->setText(m_localView ? QStringLiteral("补齐封面") : QStringLiteral("全部下载"));
    // Downloading and syncing need the service and are off when offline. Clearing works on the
    // device, so it asks only for an idle job and at least one finished row.
    m_primary->setEnabled(!busy && !m_offline);
    m_sync->setEnabled(!busy && !m_offline);
    m_clear->setEnabled(!busy && finished > 0);
    m_hint->setVisible(!m_localView);

    // A deletion also makes the job busy, but the texts and the stop button in this area speak of
    // downloads, so it stays hidden then.
    m_progressArea->setVisible(busy && !m_job->removing());
    m_progressText->setText(m_job->stopping() ? QStringLiteral("正在完成当前项目…")
                                              : QStringLiteral("正在下载，可返回播放器"));
    if (const auto share = m_job->progress()) {
        m_progress->setRange(0, 1000);
        // The share is a fraction of 1 shown in thousandths: 0.4567 becomes 457 of 1000.
        m_progress->setValue(int(std::lround(*share * 1000)));
    } else {
        // Minimum and maximum both 0 make Qt show a moving bar without a value, for a job that
        // cannot tell its share yet.
        m_progress->setRange(0, 0);
    }
    m_stop->setEnabled(!m_job->stopping());
    m_status->setText(m_job->status());
    m_status->setVisible(!m_job->status().isEmpty());

    // Later: a row's own button may be the one that started this change.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // deleteLater() leaves the old row a child of the frame until the event loop runs
            // again; without hiding, it would still be drawn there, outside the layout and over
            // the new rows.
            old->hide();
            old->deleteLater();
        }
        // takeAt() passes ownership of the layout item to the caller, and deleting the item does
        // not delete its widget, so both need their own release.
        delete item;
    }
    QWidget* parent = m_rows->parentWidget();
    if (shown.isEmpty())
        m_rows->addWidget(plainLabel(QStringLiteral("暂无内容"), parent, "emptyLabel"));
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // Dividers go between rows only: 3 rows get 2, a single row none.
        if (i > 0) {
            auto* divider = new QFrame(parent);
            divider->setFrameShape(QFrame::HLine);
            divider->setFrameShadow(QFrame::Plain);
            divider->setStyleSheet(QStringLiteral("color: rgba(0,0,0,0.12);"));
            m_rows->addWidget(divider);
        }
        m_rows->addWidget(rowWidget(shown.at(i), parent));
    }
}

// Builds one row from the current state and wires its button for that state. The row is not
// updated afterwards; the next rebuild() replaces it.
QWidget* DownloadManagerScreen::rowWidget(const Json& row, QWidget* parent)
{
    const QString id = OfflineStore::id(row);
    auto* widget = new QWidget(parent);
    widget->setObjectName(QStringLiteral("downloadRow"));
    widget->setProperty("moduleElement", id);
    auto* line = new QHBoxLayout(widget);
    line->setContentsMargins(units(this, 4), units(this, 10), units(this, 4), units(this, 10));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(units(this, 4));
    auto* name = plainLabel(playlistText(row, "name"), widget, "rowTitle");
    setTextStyle(name, TextStyle::subtitle);
    texts->addWidget(name);

    const bool busy = m_job->busy();
    const bool finished = done(row);
    QString subtitle;
    // The active state comes first below, so a row that already counts as downloaded shows its
    // progress while the job is working on it.
    const bool active = busy && m_job->active() == id;
    if (active) {
        const auto share = m_job->progress();
        // The share is rounded to whole percent, 0.456 giving 46%; without a known share a neutral
        // text stands in.
        subtitle = share ? QStringLiteral("下载 ") + QString::number(std::lround(*share * 100)) + QStringLiteral("%")
                         : QStringLiteral("正在处理…");
    } else if (finished) {
        // Audio without its cover counts as downloaded but is marked as incomplete. Such a row
        // still gets the delete button, so its cover is fetched through the button for the whole
        // list.
        subtitle = (m_store.needsCover(m_course, row) ? QStringLiteral("已下载音频 · 封面待补齐") : QStringLiteral("已下载")) +
                   QStringLiteral(" · ") + megabytes(m_store.bytes(m_course, row)) + QStringLiteral(" MB");
    } else {
        subtitle = QStringLiteral("尚未下载");
    }
    auto* state = plainLabel(subtitle, widget, "rowSubtitle");
    state->setProperty("secondary", true);
    texts->addWidget(state);
    if (active) {
        auto* bar = new QProgressBar(widget);
        bar->setObjectName(QStringLiteral("rowProgress"));
        bar->setTextVisible(false);
        bar->setMaximumHeight(units(this, 4));
        if (const auto share = m_job->progress()) {
            bar->setRange(0, 1000);
            bar->setValue(int(std::lround(*share * 1000)));
        } else {
            bar->setRange(0, 0);
        }
        texts->addWidget(bar);
    }
    line->addLayout(texts, 1);

    QToolButton* button = finished
                              ? listeningIconButton(widget, AppIcon::deleteForever, QStringLiteral("删除下载"),
                                                    QColor(AppColors::onSurface))
                              : listeningIconButton(widget, AppIcon::download, QStringLiteral("下载"),
                                                    QColor(AppColors::onSurface));
    button->setObjectName(finished ? QStringLiteral("rowDeleteButton") : QStringLiteral("rowDownloadButton"));
    // Deleting a local copy remains possible offline, downloading does not, and a busy job blocks
    // both.
    button->setEnabled(!busy && (finished || !m_offline));
    line->addWidget(button);
    // `row` refers to an entry of the list local to rebuild(), which is gone by the time of a
    // click, so the handlers capture a copy.
    const Json copy = row;
    if (finished)
        connect(button, &QToolButton::clicked, this, [this, copy] { fireAndForget(clear({copy}), "download clear"); });
    else
        connect(button, &QToolButton::clicked, this, [this, copy] { fireAndForget(run({copy}), "download item"); });
    return widget;
}

} // namespace qv
