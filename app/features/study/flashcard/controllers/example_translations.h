#pragma once

#include "core/network/http_types.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

namespace qv {

// The Chinese translations of a card screen's examples, by example id. A loaded translation is
// kept for the screen's life, so a later card with the same example shows it without a request;
// which ones are shown, loading or failed is per card. One request per example at a time; a
// request of a previous card (or of a screen that is gone) applies nothing and reports nothing.
class ExampleTranslations : public QObject {
    Q_OBJECT
public:
    // What the example's translation button offers.
    enum class Button { show, hide, retry, loading };

    explicit ExampleTranslations(QObject* parent = nullptr);

    Button button(const QString& exampleId) const;
    static QString label(Button button);
    bool shown(const QString& exampleId) const { return m_shown.contains(exampleId); }
    // The cached translation; empty when none is loaded.
    QString text(const QString& exampleId) const { return m_texts.value(exampleId); }

    // Hides a shown translation, shows a cached one, or loads it.
    QCoro::Task<void> toggle(QString wordId, QString exampleId);

    // The screen moved to another card: shown, loading and failed are forgotten, the cache stays,
    // and running requests are cancelled.
    void cardChanged();
    quint64 generation() const { return m_generation; }

Q_SIGNALS:
    void changed();
    // A translation failed on the current card: the text to show.
    void failed(const QString& text);

private:
    quint64 m_generation = 0;
    QHash<QString, QString> m_texts;
    QSet<QString> m_shown;
    QSet<QString> m_loading;
    QSet<QString> m_failed;
    CancelToken m_cancel;
};

} // namespace qv
