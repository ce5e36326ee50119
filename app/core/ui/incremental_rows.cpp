#include "core/ui/incremental_rows.h"

#include <QBoxLayout>
#include <QElapsedTimer>
#include <QLayout>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace qv {

namespace {

// Long enough for a batch to be worth a turn, short enough that input and painting go on.
constexpr qint64 kBatchMilliseconds = 12;
constexpr int kRowsPerGroup = 200;
constexpr qsizetype kFirstRows = 30;

// The column that holds the groups: each group gets the height it asks for at the column's width,
// whatever the height the column is given. A box layout shares out too little room by shrinking
// every item, and a list is given too little room each time a group joins (it lays itself out
// before the scroll area around it has made it taller), so every group already shown, and every
// row in it, would be arranged again twice per group that joins.
class GroupStack : public QLayout {
public:
    explicit GroupStack(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    ~GroupStack() override
    {
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem* item) override
    {
        m_items.append(item);
        invalidate();
    }
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override
    {
        if (index < 0 || index >= m_items.size())
            return nullptr;
        QLayoutItem* item = m_items.takeAt(index);
        invalidate();
        return item;
    }
    Qt::Orientations expandingDirections() const override { return {}; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        if (width != m_hfwWidth) {
            m_hfwWidth = width;
            m_hfw = 0;
            int shown = 0;
            for (const QLayoutItem* item : m_items) {
                if (item->isEmpty())
                    continue;
                m_hfw += heightOf(item, width);
                ++shown;
            }
            if (shown > 1)
                m_hfw += spacing() * (shown - 1);
        }
        return m_hfw;
    }
    QSize sizeHint() const override { return measure(&QLayoutItem::sizeHint); }
    QSize minimumSize() const override { return measure(&QLayoutItem::minimumSize); }

    void invalidate() override
    {
        m_hfwWidth = -1;
        QLayout::invalidate();
    }

    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        int y = rect.top();
        for (QLayoutItem* item : std::as_const(m_items)) {
            if (item->isEmpty())
                continue;
            const int height = heightOf(item, rect.width());
            // An item whose place is the same is left alone (its widget gets no event).
            item->setGeometry(QRect(rect.left(), y, rect.width(), height));
            y += height + spacing();
        }
    }

private:
    static int heightOf(const QLayoutItem* item, int width)
    {
        return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    }
    QSize measure(QSize (QLayoutItem::*size)() const) const
    {
        QSize total(0, 0);
        int shown = 0;
        for (const QLayoutItem* item : m_items) {
            if (item->isEmpty())
                continue;
            const QSize one = (item->*size)();
            total = QSize(std::max(total.width(), one.width()), total.height() + one.height());
            ++shown;
        }
        if (shown > 1)
            total.rheight() += spacing() * (shown - 1);
        return total;
    }

    QList<QLayoutItem*> m_items;
    mutable int m_hfwWidth = -1;
    mutable int m_hfw = 0;
};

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
    // The rows of this run go into a column of their own, made when the first group joins; the
    // column of an earlier run belongs to the list, which clears it.
    m_stack = nullptr;
    m_stackLayout = nullptr;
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
}

void IncrementalRows::buildBatch()
{
    if (!m_layout || !m_builder)
        return;
    QElapsedTimer clock;
    clock.start();
    // The first screenful comes at once, whatever it costs: a short list is never shown in parts.
    while (m_next < m_count && (clock.elapsed() < kBatchMilliseconds || m_next < kFirstRows)) {
        if (!m_group) {
            // A group is filled out of the list and joins it whole, at the end of the batch at
            // the latest: the list is arranged again once per batch, and a group that joins is
            // never more than a batch's rows to arrange.
            if (!m_stack) {
                // Made before its first group, so that a group is made inside the widget it
                // stays in (a group moved there would have its rows polished again).
                m_stack = new QWidget(m_layout->parentWidget());
                m_stackLayout = new GroupStack(m_stack);
                m_stackLayout->setSpacing(m_layout->spacing());
                m_layout->insertWidget(m_at, m_stack);
            }
            m_groupWidget = new QWidget(m_stack);
            m_group = new QVBoxLayout(m_groupWidget);
            m_group->setContentsMargins(0, 0, 0, 0);
            m_group->setSpacing(m_layout->spacing());
        }
        m_group->addWidget(m_builder(m_next, m_groupWidget));
        ++m_next;
        if (m_group->count() >= kRowsPerGroup)
            placeGroup();
    }
    if (m_group)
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
    m_stackLayout->addWidget(m_groupWidget);
    m_group = nullptr;
    m_groupWidget = nullptr;
}

} // namespace qv
