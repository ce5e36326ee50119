#pragma once

#include "core/json.h"
#include "core/providers/async_value.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace qv {

class FlowLayout;
class ProviderContainer;

// The lower half of the home page: the location notice, the learner's current course with the
// invitation to its study group, and the grid of all published courses, each opening its course
// page of the service.
class HomeCatalog : public QWidget {
    Q_OBJECT
public:
    explicit HomeCatalog(ProviderContainer& container, QWidget* parent = nullptr);

    bool noticeDismissed() const { return m_noticeDismissed; }

    // Opens the course page of `courseId` and, once it is closed, reloads the home data and the
    // catalogue; a failure shows a snack bar.
    static QCoro::Task<void> openCourse(QPointer<HomeCatalog> self, QString courseId);
    static QCoro::Task<void> openSettings(QPointer<HomeCatalog> self);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render(const AsyncValue<Json>& value);
    QWidget* buildCatalog(const Json& catalog);
    QWidget* courseCard(QWidget* parent, const Json& course);
    void layoutCards();

    ProviderContainer& m_container;
    bool m_noticeDismissed = false;
    bool m_homeSeen = false;
    AsyncValue<Json> m_value;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_view = nullptr;
    FlowLayout* m_grid = nullptr;
    QList<QPointer<QWidget>> m_cards;
};

} // namespace qv
