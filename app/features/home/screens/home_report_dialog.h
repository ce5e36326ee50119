#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace qv {

// The home page's way to send one plain-text message to the teachers: a question (which needs a
// known free quota and, when none is left, the learner's consent to a paid question), a note or
// an error report. Bound to the session in which it was opened: after a change it sends nothing.
class HomeReportDialog : public QDialog {
    Q_OBJECT
public:
    static const QString sessionChangedText;

    explicit HomeReportDialog(bool dark, QWidget* parent = nullptr);

    const std::optional<QString>& reportType() const { return m_reportType; }
    const std::optional<int>& remaining() const { return m_remaining; }
    const std::optional<QString>& message() const { return m_message; }
    bool submitting() const { return m_submitting; }
    bool submitted() const { return m_submitted; }
    // The small confirmation of a paid question while it is shown.
    QDialog* paidConfirmation() const { return m_confirmation; }

    void choose(const QString& kind);
    static QCoro::Task<void> loadQuota(QPointer<HomeReportDialog> self);
    static QCoro::Task<void> submit(QPointer<HomeReportDialog> self);

    void reject() override;

private:
    bool active() const;
    void refresh();

    const bool m_dark;
    const QString m_token;
    std::optional<QString> m_reportType;
    std::optional<int> m_remaining;
    bool m_quotaLoading = false;
    int m_quotaGeneration = 0;
    bool m_submitting = false;
    bool m_submitted = false;
    std::optional<QString> m_email;
    std::optional<QString> m_message;
    QPointer<QDialog> m_confirmation;

    QWidget* m_form = nullptr;
    QLabel* m_thanks = nullptr;
    QList<QPushButton*> m_chips;
    QLabel* m_quotaLine = nullptr;
    QPushButton* m_quotaRetry = nullptr;
    QLabel* m_explanation = nullptr;
    QPlainTextEdit* m_field = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_messageLabel = nullptr;
    QPushButton* m_submit = nullptr;
    QPushButton* m_close = nullptr;
};

// Opens the dialog over `page` (light or dark by the app's theme) and completes when it is closed.
QCoro::Task<void> showHomeReportDialog(QPointer<QWidget> page);

} // namespace qv
