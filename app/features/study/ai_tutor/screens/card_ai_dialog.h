#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QDialog>
#include <QMap>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qv {

class SafeTextView;
class StudyAiSession;

// The AI tutor of the flashcards: questions about the card on screen, answered by the service's
// AI in the study visit's conversation, which outlives the dialog (a question runs on after it is
// closed). Answers can be saved as a private note on one of the cards asked about, and each
// question's card opened.
class CardAiDialog : public QDialog {
    Q_OBJECT
public:
    CardAiDialog(Json faces, QPointer<StudyAiSession> session, QString cardId, bool dark, QWidget* parent = nullptr);
    ~CardAiDialog() override;

    StudyAiSession* session() const { return m_session.data(); }
    const QString& mode() const { return m_mode; }
    std::optional<int> noteQuestion() const { return m_noteQuestion; }
    std::optional<QString> noteCard() const { return m_noteCard; }
    bool savingNote() const { return m_savingNote; }

    // "开始一个新问题" (fresh) and "继续追问".
    static QCoro::Task<void> send(QPointer<CardAiDialog> self, QString mode, bool fresh);
    // The note panel of question `n` (1-based).
    void chooseNote(int n);
    void chooseNoteCard(const QString& cardId);
    static QCoro::Task<void> saveNote(QPointer<CardAiDialog> self);
    static QCoro::Task<void> openTarget(QPointer<CardAiDialog> self, QString cardId);

private:
    void changed();
    void render();
    void bottom();
    QWidget* bubble(const QString& text, bool isUser, const QString& cardHtml = {}, bool rich = false);
    SafeTextView* richAnswer(const QString& html, bool card = false);
    QWidget* notePanel(int n);
    bool busy() const;
    QColor ink() const;
    // The dialog is still open: shown, or stepped aside while a linked card's page covers it.
    bool mounted() const { return isVisible() || m_steppedAside; }

    const Json m_faces;
    const QPointer<StudyAiSession> m_session;
    const QString m_cardId;
    const bool m_dark;
    const QDateTime m_openedAt;
    QString m_mode = QStringLiteral("fast");
    bool m_savingNote = false;
    bool m_steppedAside = false;
    std::optional<int> m_noteQuestion;
    std::optional<QString> m_noteCard;
    // Message position → its bubble on screen.
    QMap<int, QPointer<QWidget>> m_bubbleKeys;

    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_conversation = nullptr;
    QWidget* m_messages = nullptr;
    QList<QPushButton*> m_modes;
    QLabel* m_busyHint = nullptr;
    QPlainTextEdit* m_question = nullptr;
    QLabel* m_counter = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_remaining = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_followUp = nullptr;
};

} // namespace qv
