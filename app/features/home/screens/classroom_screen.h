#pragma once

#include "core/json.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QProgressBar;
class QToolButton;
class QVBoxLayout;

namespace qv {

class ProviderContainer;

// "/classroom": the learner's standing in the current course (yesterday's ranking, the level
// progress, the charts of the daily figures), the study intensity, the switch to another joined
// course, the placement test and the way on into the study. One request fills the page; a change
// of intensity or course reloads it and the home data.
class ClassroomScreen : public QWidget {
    Q_OBJECT
public:
    explicit ClassroomScreen(ProviderContainer& container, QWidget* parent = nullptr);

    const std::optional<Json>& data() const { return m_data; }
    bool isLoading() const { return m_loading; }
    int intensity() const { return m_intensity; }

    static QCoro::Task<void> load(QPointer<ClassroomScreen> self);
    static QCoro::Task<void> save(QPointer<ClassroomScreen> self, QString path, Json body);

private:
    void render();
    void updateState();
    void goBack();
    QWidget* buildContent(const Json& data);
    QWidget* buildRanking(QWidget* parent, const Json& data);
    QWidget* buildRemainingTable(QWidget* parent, const Json& data);
    QWidget* buildIntensity(QWidget* parent);
    QWidget* buildCourseActions(QWidget* parent, const Json& data);

    ProviderContainer& m_container;
    std::optional<Json> m_data;
    bool m_loading = true;
    std::optional<QString> m_error;
    int m_intensity = 100;
    bool m_contentStale = false;

    QAbstractButton* m_refresh = nullptr;
    QWidget* m_centre = nullptr;
    QWidget* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    QVBoxLayout* m_columnLayout = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_errorLabel = nullptr;
    QWidget* m_content = nullptr;
    QComboBox* m_selector = nullptr;
    QList<QPointer<QWidget>> m_controls;
};

} // namespace qv
