#pragma once

#include "features/study/flashcard/controllers/flashcard_keys.h"

#include <QObject>
#include <QPointer>

namespace qv {

class NewCardPreview;

// The flashcard screen's keyboard control over the whole application: it sees each key before the
// focused control, asks the shortcut table what the key does on the screen as it is, and does it.
// Keys reach nothing here while a dialog, popup or drop-down holds the focus, the screen is hidden
// or covered, or it is not the top page. Installed for the screen's life.
class FlashcardKeyFilter : public QObject {
    Q_OBJECT
public:
    explicit FlashcardKeyFilter(NewCardPreview& screen);
    ~FlashcardKeyFilter() override;

    FlashcardKeyState state() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool takesKeysFrom(QObject* watched) const;
    bool composing(const QObject* field) const;
    void run(const FlashcardKeyDecision& decision);

    QPointer<NewCardPreview> m_screen;
    // The field with an input-method composition in progress.
    QPointer<QObject> m_composing;
};

} // namespace qv
