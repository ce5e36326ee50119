#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QBoxLayout;
class QLayout;
class QTimer;
class QWidget;

namespace qv {

// Builds the rows of a long list a batch per turn of the event loop, so that a reply of thousands
// of rows never holds the window: each batch ends after a few milliseconds, and the loop runs
// (paints, input, timers) before the next. Rows go into the layout in order, from a position on,
// in groups of a couple of hundred (plain widgets with a column of their own, the layout's spacing): the
// layout then arranges a few hundred groups rather than thousands of rows, and a group's own
// arrangement is kept while later rows arrive.
class IncrementalRows : public QObject {
    Q_OBJECT
public:
    // Makes row `index` as a child of `parent` (the group it goes into): a row made elsewhere and
    // moved in would be polished again, and style-sheet sizes would replace the ones it set.
    using Builder = std::function<QWidget*(qsizetype index, QWidget* parent)>;

    explicit IncrementalRows(QBoxLayout* layout, QObject* parent = nullptr);

    // Stops any rows still to build and builds `count` rows, the first at layout position `at`.
    // The first batch (at least the first screenful) is built at once.
    void start(qsizetype count, int at, Builder builder);
    // Builds no further rows (those built stay).
    void stop();
    bool isBuilding() const { return m_next < m_count; }
    qsizetype built() const { return m_next; }

Q_SIGNALS:
    void finished();

private:
    void buildBatch();
    void placeGroup();

    QPointer<QBoxLayout> m_layout;
    QTimer* m_timer = nullptr;
    // The column of this run's groups, one item of the list.
    QPointer<QWidget> m_stack;
    QPointer<QLayout> m_stackLayout;
    QPointer<QWidget> m_groupWidget;
    QPointer<QBoxLayout> m_group;
    Builder m_builder;
    qsizetype m_count = 0;
    qsizetype m_next = 0;
    int m_at = 0;
};

} // namespace qv
