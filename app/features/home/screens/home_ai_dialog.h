#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qv {

// The home AI assistant: free questions about learning languages, up to ten per conversation,
// in the fast or the deep mode; the conversation lives as long as the dialog.
class HomeAiDialog : public QDialog {
    Q_OBJECT
public:
    explicit HomeAiDialog(bool dark, QWidget* parent = nullptr);

    const Json& messages() const { return m_messages; }
    bool busy() const { return m_busy; }
    const std::optional<QString>& errorLine() const { return m_error; }
    const std::optional<int>& remaining() const { return m_remaining; }

    static QCoro::Task<void> send(QPointer<HomeAiDialog> self, QString mode);
    void newConversation();

private:
    void render();
    void scrollToEnd();

    const bool m_dark;
    const QDateTime m_opened;
    Json m_messages = Json::array();
    bool m_busy = false;
    QString m_mode = QStringLiteral("fast");
    QString m_runningMode;
    std::optional<QString> m_error;
    std::optional<int> m_remaining;

    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_conversation = nullptr;
    QWidget* m_bubbles = nullptr;
    QList<QPushButton*> m_modes;
    QPlainTextEdit* m_field = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_errorLabel = nullptr;
    QLabel* m_remainingLabel = nullptr;
    QPushButton* m_submit = nullptr;
    QPushButton* m_new = nullptr;
};

// Opens the assistant over `page` and completes when it is closed.
QCoro::Task<void> showHomeAiDialog(QPointer<QWidget> page);

} // namespace qv
