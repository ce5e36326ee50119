/*
 * Switches example translations between hidden, loading, shown and failed, using sets of example
 * ids. toggle hides a text, shows it from the cache or awaits a request, and changed is emitted
 * after the sets are updated so that a view can read button and label again. cardChanged raises
 * the generation, and a request that resumes under another generation or auth token drops its
 * result.
 */
#include "features/study/flashcard/controllers/example_translations.h"

#include "core/errors.h"
#include "core/session.h"
#include "features/study/flashcard/controllers/example_sentences.h"
#include "features/study/flashcard/services/card_panel_service.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace qv {

ExampleTranslations::ExampleTranslations(QObject* parent) : QObject(parent) {}

ExampleTranslations::Button ExampleTranslations::button(const QString& exampleId) const
{
    if (m_loading.contains(exampleId))
        return Button::loading;
    if (m_shown.contains(exampleId))
        return Button::hide;
    if (m_failed.contains(exampleId))
        return Button::retry;
    return Button::show;
}

QString ExampleTranslations::label(Button button)
{
    switch (button) {
    case Button::loading:
        return u"翻译中..."_s;
    case Button::hide:
        return u"隐藏翻译"_s;
    case Button::retry:
        return u"重试翻译"_s;
    case Button::show:
        break;
    }
    return u"显示翻译"_s;
}

void ExampleTranslations::cardChanged()
{
    ++m_generation;
    m_shown.clear();
    m_loading.clear();
    m_failed.clear();
    // The old token is cancelled before it is replaced; without a new one, the next card's
    // requests would start with a cancelled token.
    m_cancel.cancel();
    m_cancel = CancelToken();
    Q_EMIT changed();
}

// The ids are taken by value because the coroutine may resume after the caller's strings are gone.
QCoro::Task<void> ExampleTranslations::toggle(QString wordId, QString exampleId)
{
    if (m_shown.remove(exampleId)) {
        Q_EMIT changed();
        co_return;
    }
    if (m_texts.contains(exampleId)) {
        m_shown.insert(exampleId);
        Q_EMIT changed();
        co_return;
    }
    if (m_loading.contains(exampleId))
        co_return;
    const QPointer<ExampleTranslations> self(this);
    const quint64 generation = m_generation;
    const QString token = activeAuthToken();
    // self is tested first, so m_generation is not read from a destroyed object.
    const auto current = [self, generation, token] {
        return self && self->m_generation == generation && isActiveAuthToken(token);
    };
    m_loading.insert(exampleId);
    m_failed.remove(exampleId);
    Q_EMIT changed();
    std::optional<QString> failure;
    try {
        const Json reply = co_await cardPanelService::exampleRequest(wordId, exampleId, u"translation"_s, m_cancel);
        const QString text = exampleTranslation(reply);
        if (current()) {
            m_texts.insert(exampleId, text);
            m_shown.insert(exampleId);
        }
    } catch (const StateError& error) {
        failure = error.text();
    } catch (...) {
        failure = u"翻译加载失败。"_s;
    }
    // After a card change the same id in m_loading may belong to the new card's request, so a
    // stale one must not remove it.
    if (!current())
        co_return;
    if (failure)
        m_failed.insert(exampleId);
    m_loading.remove(exampleId);
    Q_EMIT changed();
    if (failure)
        Q_EMIT failed(*failure);
}

} // namespace qv
