#pragma once

#include <QWidget>

class QLabel;

namespace qv {

class ProviderContainer;

// The page shown when the session could not be restored for want of the service: the session's
// message and "重新连接", which starts the restore again.
class ConnectionErrorScreen : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionErrorScreen(ProviderContainer& container, QWidget* parent = nullptr);

private:
    void showState();

    ProviderContainer& m_container;
    QLabel* m_message;
};

} // namespace qv
