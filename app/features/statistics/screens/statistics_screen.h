#pragma once

#include "core/providers/async_value.h"
#include "features/home/models/home_data.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QAbstractButton;
class QVBoxLayout;

namespace qv {

class ProviderContainer;

// "/statistics": today's figures of the home data as a detailed list.
class StatisticsScreen : public QWidget {
    Q_OBJECT
public:
    explicit StatisticsScreen(ProviderContainer& container, QWidget* parent = nullptr);

    // Reloads the home data and waits for it; failures are shown on the page.
    static QCoro::Task<void> refresh(QPointer<StatisticsScreen> self);

private:
    void render(const AsyncValue<HomeData>& value);
    QWidget* buildDetails(const HomeData& data);
    void goBack();

    ProviderContainer& m_container;
    QVBoxLayout* m_section = nullptr;
    QWidget* m_view = nullptr;
    QWidget* m_column = nullptr;
    QAbstractButton* m_refresh = nullptr;
};

} // namespace qv
