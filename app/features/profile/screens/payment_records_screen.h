#pragma once

#include "core/json.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace qv {

// The learner's payment transactions as the service records them: a table on wide windows (at
// least 900), one card per transaction on narrow ones.
class PaymentRecordsScreen : public QWidget {
    Q_OBJECT
public:
    explicit PaymentRecordsScreen(QWidget* parent = nullptr);

    static constexpr int tableWidth = 900;
    enum class LoadState { loading, failed, loaded };
    LoadState loadState() const { return m_state; }
    const QList<Json>& transactions() const { return m_transactions; }
    bool showsTable() const { return m_table; }

    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> load(int generation);
    void render();
    QWidget* table();
    QWidget* cards();

    LoadState m_state = LoadState::loading;
    QList<Json> m_transactions;
    int m_generation = 0;
    bool m_started = false;
    bool m_table = false;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QWidget* m_body = nullptr;
};

} // namespace qv
