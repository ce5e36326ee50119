#pragma once

#include "core/providers/async_value.h"
#include "features/home/models/home_data.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QAbstractButton;
class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace qv {

class ProviderContainer;

// The page of the first branch ("/"): greets the learner, shows today's figures from the
// service and starts the day's study through the study-entry dialog.
class HomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit HomeScreen(ProviderContainer& container, QWidget* parent = nullptr);

    // Reloads the dashboard and waits for it; a failure is shown on the page, never thrown.
    static QCoro::Task<void> refresh(QPointer<HomeScreen> self);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render(const AsyncValue<HomeData>& value);
    void renderSession();
    void updateButtons();
    QWidget* buildDashboard(const HomeData& data);
    QWidget* buildFailure();

    ProviderContainer& m_container;
    AsyncValue<HomeData> m_value;
    bool m_refreshing = false;
    QWidget* m_column = nullptr;
    QLabel* m_greeting = nullptr;
    QLabel* m_sessionMessage = nullptr;
    QVBoxLayout* m_dataSection = nullptr;
    QWidget* m_dataView = nullptr;
    QProgressBar* m_reloading = nullptr;
    QAbstractButton* m_refresh = nullptr;
    QAbstractButton* m_logout = nullptr;
};

// A rounded figure (large, semi-bold) over its label.
QWidget* homeMetric(QWidget* parent, const QString& value, const QString& label, const QString& name);

} // namespace qv
