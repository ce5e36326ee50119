/*
 * Saves the outcome of a dictation sentence and the user's dictation goal, with the shared flag
 * m_saving keeping the two saves from overlapping. A too-easy choice goes through confirmTooEasy,
 * which may ask for confirmation and store the do-not-ask setting, and then continues in
 * next(true), the path that an ordinary answer takes with false. The coroutines keep a QPointer to
 * the screen and test it after an await before they touch members, since the screen can be
 * destroyed while a request runs.
 */
#include "features/study/dictation/screens/sentence_dictation_preview.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/session.h"
#include "core/ui/await_dialog.h"
#include "features/study/dictation/controllers/dictation_screen_rules.h"
#include "features/study/dictation/screens/dictation_too_easy_dialog.h"
#include "features/study/page/services/study_service.h"

#include <QLineEdit>

namespace qv {

namespace {

// Whether `request` succeeded; a failure is noted on the debug console only (the screen shows its own text).
template <class T> QCoro::Task<bool> succeeded(QCoro::Task<T> request, QString what)
{
    try {
        co_await std::move(request);
    } catch (...) {
        qDebug().noquote() << what + QStringLiteral(": ") + describeError(std::current_exception());
        co_return false;
    }
    co_return true;
}

} // namespace

qint64 SentenceDictationPreview::elapsedMilliseconds() const
{
    // Once next() has set m_stoppedAt the stopwatch no longer counts, so the value holds still
    // while a save runs or fails.
    return m_stoppedAt.value_or(m_stopwatch.elapsed());
}

QCoro::Task<void> SentenceDictationPreview::next(bool tooEasy)
{
    const auto sentence = m_controller ? m_controller->current() : std::nullopt;
    if (m_openingOriginal || m_saving || !m_controller || !m_controller->revealed() || !sentence)
        co_return;
    const QPointer<SentenceDictationPreview> self(this);
    // Fixed on the first attempt and kept after a failure: if that attempt came at 8000 ms, a
    // retry at 15000 ms still sends 8000.
    if (!m_stoppedAt)
        m_stoppedAt = m_stopwatch.elapsed();
    m_saving = true;
    refresh();
    const bool saved = co_await succeeded(m_service->saveDictation(*sentence, tooEasy, *m_stoppedAt),
                                          QStringLiteral("Dictation save"));
    if (!self)
        co_return;
    if (saved) {
        // Saving stays on until the study page hands over the next task.
        if (m_callbacks.onNext)
            m_callbacks.onNext();
        co_return;
    }
    m_saving = false;
    setStatus(QStringLiteral("保存未确认，请重试或重新进入教室。"));
}

QCoro::Task<void> SentenceDictationPreview::saveGoal()
{
    const auto goal = parseDictationGoal(m_goal->text());
    if (m_saving)
        co_return;
    if (!goal) {
        setStatus(QStringLiteral("请输入有效的、不小于20的整数。"));
        co_return;
    }
    const QPointer<SentenceDictationPreview> self(this);
    // Cleared below on failure only. After success it stays set, so next() and another goal save
    // return early.
    m_saving = true;
    refresh();
    const bool saved = co_await succeeded(m_service->saveDictationGoal(*goal), QStringLiteral("Dictation goal"));
    if (!self)
        co_return;
    if (!saved) {
        m_saving = false;
        setStatus(QStringLiteral("上限保存失败，请重试。"));
        co_return;
    }
    m_status = QStringLiteral("上限已保存。");
    // The status text and the controller's goal are both in place before refresh() runs.
    if (m_controller)
        m_controller->setPreviewGoal(*goal);
    refresh();
    if (m_callbacks.onNext)
        m_callbacks.onNext();
}

QCoro::Task<void> SentenceDictationPreview::confirmTooEasy()
{
    if (m_saving || m_openingOriginal || m_tooEasyRunning || !m_controller || !m_controller->revealed())
        co_return;
    const auto sentence = currentSentenceKey();
    if (!sentence)
        co_return;
    const QPointer<SentenceDictationPreview> self(this);
    SentenceDictationController* const controller = m_controller;
    const QString token = activeAuthToken();
    m_tooEasyRunning = true;
    // Clears the flag on every way out of the coroutine, exceptions included; the QPointer covers
    // a screen that is already gone.
    struct Running {
        QPointer<SentenceDictationPreview> screen;
        ~Running()
        {
            if (screen)
                screen->m_tooEasyRunning = false;
        }
    } running{self};
    // An answer or dialog choice counts only for the same login and the same sentence as at the
    // start, so this is tested again after the waits.
    const auto stillHere = [&] { return self && activeAuthToken() == token && holdsSentence(controller, sentence); };

    const bool dontAsk = co_await m_service->fetchDontAskSkipSentenceAgain();
    if (!stillHere())
        co_return;
    bool dontAskAgain = false;
    if (!dontAsk) {
        auto choice = std::make_shared<DictationTooEasyDialog::Choice>();
        QDialog* dialog = openDialogOver(this, std::make_unique<DictationTooEasyDialog>(choice));
        m_dialog = dialog;
        co_await dialogFinished(dialog);
        if (!self)
            co_return;
        // Done before the token and sentence are tested, because a set m_dialog makes isOnTop()
        // return false.
        m_dialog.clear();
        if (!choice->confirmed || !stillHere())
            co_return;
        dontAskAgain = choice->dontAskAgain;
    }
    if (dontAskAgain) {
        const bool stored = co_await succeeded(m_service->saveDontAskSkipSentenceAgain(),
                                               QStringLiteral("Dictation too-easy setting"));
        if (!self)
            co_return;
        if (!stored) {
            // The sentence is not marked too easy when the setting could not be stored; the user
            // has to start again.
            setStatus(QStringLiteral("确认提示设置保存失败，请重试。"));
            co_return;
        }
    }
    if (!stillHere())
        co_return;
    // next() does not look at m_tooEasyRunning, which stays set until this save has finished.
    co_await next(true);
}

} // namespace qv
