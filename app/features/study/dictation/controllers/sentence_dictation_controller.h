#pragma once

#include "core/providers/notifier.h"
#include "features/study/dictation/controllers/dictation_answer_difference.h"
#include "features/study/dictation/models/dictation_sentence.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace qv {

class SentenceDictationTask;

// The model of the dictation screen for one task: the current sentence, the day's counts and
// target, the reveal, the clip widenings and the speed. Every change emits `changed`.
// Its static operations judge a typed answer; they are pure.
class SentenceDictationController : public Notifier {
    Q_OBJECT
public:
    static constexpr qint64 minimumDailyTarget = 20;
    static constexpr qint64 maximumDailyTarget = 9007199254740991; // 2^53 - 1

    // The values a controller is made from.
    struct Setup {
        QList<DictationSentence> sentences;
        qint64 completedToday = 0;
        // Clamped to minimumDailyTarget..maximumDailyTarget.
        qint64 dailyTarget = minimumDailyTarget;
        bool arabic = false;
    };

    // "sentencesForDictation", "numberOfSentenceDictationTasks", "dailyDictationTarget" and
    // "courseLanguage" of the task. Throws FormatError when a sentence is not an object.
    static Setup setupFor(const SentenceDictationTask& task);

    explicit SentenceDictationController(Setup setup, QObject* parent = nullptr);
    // Throws FormatError when a sentence of the task is not an object.
    explicit SentenceDictationController(std::shared_ptr<const SentenceDictationTask> task,
                                         QObject* parent = nullptr);
    ~SentenceDictationController() override;

    // The task it was made for; null when made from a Setup.
    const std::shared_ptr<const SentenceDictationTask>& task() const { return m_task; }
    const QList<DictationSentence>& sentences() const { return m_sentences; }
    qint64 completedToday() const { return m_completedToday; }
    qint64 plannedToday() const { return m_plannedToday; }
    qint64 dailyTarget() const { return m_dailyTarget; }
    bool revealed() const { return m_revealed; }
    double startExtra() const { return m_startExtra; }
    double endExtra() const { return m_endExtra; }
    double speed() const { return m_speed; }
    bool isArabic() const { return m_arabic; }

    // The first sentence while the day's target is not reached; the list never advances.
    std::optional<DictationSentence> current() const;
    // The current sentence's "sentenceStr"; empty when there is none.
    QString currentSentenceText() const;

    // What the feedback shows for `revealedAnswer`, computed once per distinct answer.
    const DictationAnswerDifference& difference(const QString& revealedAnswer) const;

    void reveal();
    void setSpeed(double value);
    // Widens the clip by half a second at its start or at its end.
    void adjust(bool start);
    // A goal below the minimum changes nothing and notifies nobody.
    void setPreviewGoal(qint64 goal);

    // The comparison form: case, punctuation and spacing removed; with `arabic`, the optional marks too.
    static QString normalize(const QString& text, bool arabic = false);
    // The text without its optional marks when `arabic`, else unchanged.
    static QString arabicMarks(const QString& text, bool arabic);
    // The spoken part of a speaker's line ("Anna: Guten Morgen." -> "Guten Morgen."); otherwise
    // the text trimmed.
    static QString spokenText(const QString& text);
    // The form of the expected sentence (whole, without label, without number) that best fits the answer.
    static QString expectedForAnswer(const QString& answer, const QString& expected, bool arabic = false);
    static bool isCorrect(const QString& answer, const QString& expected, bool arabic);
    static QStringList arabicClusters(const QString& text);
    // True when the answer cluster is the expected one, possibly without its optional marks.
    static bool arabicClusterMatches(const QString& answerCluster, const QString& expectedCluster);

private:
    std::shared_ptr<const SentenceDictationTask> m_task;
    QList<DictationSentence> m_sentences;
    qint64 m_completedToday = 0;
    qint64 m_plannedToday = 0;
    qint64 m_dailyTarget = minimumDailyTarget;
    bool m_arabic = false;
    bool m_revealed = false;
    double m_startExtra = 0.0;
    double m_endExtra = 0.0;
    double m_speed = 1.0;

    mutable std::optional<QString> m_differenceAnswer;
    mutable DictationAnswerDifference m_difference;
};

} // namespace qv
