#include "core/ui/incremental_rows.h"

#include <QBoxLayout>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace qv {

namespace {

// Long enough for a batch to be worth a turn, short enough that input and painting go on.
constexpr qint64 kBatchMilliseconds = 12;
constexpr int kRowsPerGroup = 200;
constexpr qsizetype kFirstRows = 30;

} // namespace

IncrementalRows::IncrementalRows(QBoxLayout* layout, QObject* parent)
    : QObject(parent)
    , m_layout(layout)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &IncrementalRows::buildBatch);
}

void IncrementalRows::start(qsizetype count, int at, Builder builder)
{
    stop();
    m_builder = std::move(builder);
    m_count = count;
    m_next = 0;
    m_at = at;
    buildBatch();
}

void IncrementalRows::stop()
{
    m_timer->stop();
    m_count = 0;
    m_next = 0;
    m_builder = nullptr;
    // A group not yet in the list is dropped with the rows still to build.
    delete m_groupWidget;
    m_groupWidget = nullptr;
    m_group = nullptr;
    m_groups = 0;
}

void IncrementalRows::buildBatch()
{
    if (!m_layout || !m_builder)
        return;
    QElapsedTimer clock;
    clock.start();
    const bool first = m_next == 0;
    // The first screenful comes at once, whatever it costs: a short list is never shown in parts.
    while (m_next < m_count && (clock.elapsed() < kBatchMilliseconds || m_next < kFirstRows)) {
        if (!m_group) {
            // A group is filled out of the list and joins it whole: the list is arranged again
            // once per group, not once per batch.
            m_groupWidget = new QWidget(m_layout->parentWidget());
            m_group = new QVBoxLayout(m_groupWidget);
            m_group->setContentsMargins(0, 0, 0, 0);
            m_group->setSpacing(m_layout->spacing());
        }
        m_group->addWidget(m_builder(m_next, m_groupWidget));
        ++m_next;
        if (m_group->count() >= kRowsPerGroup)
            placeGroup();
    }
    if (m_group && (first || m_next >= m_count))
        placeGroup();
    if (m_next < m_count) {
        m_timer->start();
        return;
    }
    m_builder = nullptr;
    Q_EMIT finished();
}

void IncrementalRows::placeGroup()
{
    m_layout->insertWidget(m_at + m_groups++, m_groupWidget);
    m_group = nullptr;
    m_groupWidget = nullptr;
}

} // namespace qv
