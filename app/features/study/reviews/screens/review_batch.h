#pragma once

#include "features/study/page/models/study_task.h"
#include "features/study/ai_tutor/services/study_ai_session.h"
#include "features/study/common/services/study_card_audio_session.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace qv {

class CardStudyDuration;
class NewCardPreview;
class PreparedCardAudio;
class ProviderContainer;

// What the study page gives a review batch.
struct ReviewBatchInputs {
    QPointer<StudyAiSession> ai;
    QPointer<StudyCardAudioSession> audioSession;
    std::shared_ptr<const ReviewFlashcardTask> task;
    bool dark = false;
    std::function<void(bool)> onDark;
    std::function<void()> resumeDictation;
    std::function<std::optional<QString>()> previousCard;
    std::function<void(const QString&)> rememberCard;
};

// A review task and the cards of its upcoming tasks of the same card type, asked for once ahead
// and served one card screen after another; one study-time counter for the whole batch. When the
// kept cards run out, or the save queue is in trouble, the next task is fetched instead.
class ReviewBatch : public QWidget {
    Q_OBJECT
public:
    ReviewBatch(ProviderContainer& container, ReviewBatchInputs inputs, QWidget* parent = nullptr);
    ~ReviewBatch() override;

    // The review task on screen and its card screen.
    const std::shared_ptr<const ReviewFlashcardTask>& current() const { return m_current; }
    NewCardPreview* cardScreen() const { return m_card; }
    // The kept cards, next first.
    const QList<Json>& prefetched() const { return m_prefetched; }
    bool prefetching() const { return m_prefetching; }
    const std::shared_ptr<CardStudyDuration>& duration() const { return m_duration; }
    bool dark() const { return m_dark; }
    // The clip prepared for an upcoming card, and that card's id.
    const std::shared_ptr<PreparedCardAudio>& preparedAudio() const { return m_preparedAudio; }
    const std::optional<QString>& preparedCardId() const { return m_preparedCardId; }

Q_SIGNALS:
    // The prefetch has ended (whatever its outcome).
    void prefetchFinished();
    // A new card screen is shown.
    void cardChanged();

private:
    QCoro::Task<void> prefetch();
    void showCard();
    void advance(const QString& action);
    void reload();
    QCoro::Task<void> manage(std::optional<QString> category, std::optional<double> hours, bool all);
    bool current(const QString& token) const;
    // The word audio of the next listening card, loaded ahead and handed over to its card screen.
    void prepareNextAudio();
    std::shared_ptr<PreparedCardAudio> takePreparedAudio(const QString& url);
    void discardPrepared();
    std::optional<QString> currentCardId() const;

    ProviderContainer& m_container;
    ReviewBatchInputs m_in;
    std::shared_ptr<const ReviewFlashcardTask> m_current;
    QString m_token;
    bool m_dark = false;
    QList<Json> m_prefetched;
    bool m_prefetching = false;
    std::shared_ptr<CardStudyDuration> m_duration;
    QVBoxLayout* m_layout = nullptr;
    QPointer<NewCardPreview> m_card;
    std::shared_ptr<PreparedCardAudio> m_preparedAudio;
    std::optional<QString> m_preparedCardId;
};

} // namespace qv
