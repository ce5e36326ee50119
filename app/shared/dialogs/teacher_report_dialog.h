#pragma once

#include "core/json.h"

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

// What a message to the teachers is about, and where it goes.
struct TeacherReportTarget {
    // Prefix of the object names of the dialog's parts ("homeReport", "cardReport").
    QString name;
    // The line under the title that names the subject ("卡片 ID: …").
    QString subjectLine;
    QString quotaPath;
    QString submitPath;
    // The keys of the request that name the subject, sent before "report_type".
    Json subject = Json::object();
    // Whether a question needs a known free quota and, when none is left, the learner's consent to
    // a paid question (sent as "confirmPaid"); otherwise the quota is shown for information only.
    bool paidQuestions = false;
};

// One plain-text message to the teachers: a question, a note or an error report. Bound to the
// session in which it was opened: after a change it sends nothing.
class TeacherReportDialog : public QDialog {
    Q_OBJECT
public:
    static const QString sessionChangedText;

    TeacherReportDialog(TeacherReportTarget target, bool dark, QWidget* parent = nullptr);

    const std::optional<QString>& reportType() const { return m_reportType; }
    const std::optional<int>& remaining() const { return m_remaining; }
    const std::optional<QString>& message() const { return m_message; }
    bool submitting() const { return m_submitting; }
    bool submitted() const { return m_submitted; }
    // The small confirmation of a paid question while it is shown.
    QDialog* paidConfirmation() const { return m_confirmation; }

    void choose(const QString& kind);
    static QCoro::Task<void> loadQuota(QPointer<TeacherReportDialog> self);
    static QCoro::Task<void> submit(QPointer<TeacherReportDialog> self);

    void reject() override;

private:
    bool active() const;
    void refresh();

    const TeacherReportTarget m_target;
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

} // namespace qv
