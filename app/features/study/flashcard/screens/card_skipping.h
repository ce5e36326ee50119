#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

namespace qv {

class NewCardPreview;

// The "too easy" skips of a flashcard screen: "postpone42" (ask again in 42 days) and "mastered"
// (never again) for the card shown, each confirmed unless the learner switched that off, and on an
// English card the skip of every card of its word or phrase. Offers the buttons "postpone42",
// "mastered" and "skipWordCards" (and through them Ctrl+M and Ctrl+I). One skip runs at a time;
// after every wait it goes on only on the same card of the same session.
class CardSkipping : public QObject {
    Q_OBJECT
public:
    // Lives as a child of `screen`.
    explicit CardSkipping(NewCardPreview& screen);

    // Runs the card skip `action` unless another skip runs or the screen is locked.
    QCoro::Task<void> skipCard(QString action);
    QCoro::Task<void> skipWordCards();

private:
    QCoro::Task<void> performSkip(QString action);
    bool wordSkipOffered() const;

    NewCardPreview& m_screen;
};

} // namespace qv
