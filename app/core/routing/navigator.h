#pragma once

#include "core/async.h"

#include <QPointer>
#include <QStackedWidget>
#include <QString>

#include <memory>
#include <vector>

namespace qv {

// One stack of pages: a branch of the shell or a page beside it. The top page is shown.
// Pages built for a location carry that location; pages pushed by other pages carry none.
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    int depth() const;
    QWidget* top() const;
    QWidget* pageAt(int index) const;
    QString locationAt(int index) const;
    // The index of the page that is or holds `widget`, or -1.
    int indexOf(const QWidget* widget) const;
    // The location of the topmost page that was built for one; empty when none was.
    QString location() const;

    // Puts `page` on top; completes the returned signal when the page leaves the stack.
    std::shared_ptr<detail::Completion> push(std::unique_ptr<QWidget> page, QString location = {});
    // Removes the pages from `index` up (they are hidden at once and deleted later).
    void removeFrom(int index);

    // True for a page that a navigator has removed (it is only waiting to be deleted).
    static bool isRemoved(const QWidget* page);

Q_SIGNALS:
    void topChanged();

private:
    struct Entry {
        QPointer<QWidget> page;
        QString location;
        std::shared_ptr<detail::Completion> closed;
    };
    std::vector<Entry> m_entries;
};

} // namespace qv
