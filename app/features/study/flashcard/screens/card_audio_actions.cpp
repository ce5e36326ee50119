/*
 * Connects the flashcard screen with its card audio in three parts: callbacks through which the
 * playback looks at the screen, named actions made of a condition and a play step, and connections
 * from the page's speakers. Conditions and callbacks read the screen's state when they run, so a
 * change of card needs no new wiring. The option and row speakers of the page ask the actions set
 * up by offerCardAudio() whether they may play.
 */
#include "features/study/flashcard/screens/card_audio_actions.h"

#include "core/async.h"
#include "features/study/flashcard/answers/card_kinds.h"
#include "features/study/flashcard/answers/flashcard_layout_rules.h"
#include "features/study/flashcard/screens/new_card_preview.h"
#include "features/study/flashcard/screens/new_card_preview_view.h"

#include <QPointer>

namespace qv {

using namespace Qt::StringLiterals;

CardAudioPlayback::Screen cardAudioScreen(NewCardPreview& screen)
{
    // The callbacks may be called after the screen is gone. QPointer turns null then, and they
    // answer with a default record, silence or a null clip.
    const QPointer<NewCardPreview> self(&screen);
    CardAudioPlayback::Screen out;
    out.card = [self] {
        CardAudioCard now;
        if (!self)
            return now;
        if (const Flashcard* card = self->currentCard()) {
            // The record holds copies, so it still describes this card after the screen has moved
            // on. Without a current card these two fields keep their defaults.
            now.card = *card;
            now.word = card->word();
        }
        now.generation = self->cardGeneration();
        now.locked = self->locked();
        now.answered = self->answered();
        now.correct = self->correct();
        now.answer = self->answer();
        now.rows = self->preparation().rows;
        now.rowAnswers = self->rowAnswers();
        now.rowResults = self->rowResults();
        now.rowFeedback = self->rowFeedback();
        return now;
    };
    out.notify = [self](const QString& text) {
        if (self)
            self->notify(text);
    };
    out.takePreparedAudio = [self](const QString& url) -> std::shared_ptr<PreparedCardAudio> {
        if (!self || !self->inputs().takePreparedAudio)
            return nullptr;
        return self->inputs().takePreparedAudio(url);
    };
    return out;
}

void offerCardAudio(NewCardPreview& screen)
{
    // Unlike the callbacks above, these lambdas hold plain pointers, so they must not run once the
    // screen or its playback is destroyed.
    NewCardPreview* s = &screen;
    CardAudioPlayback* audio = screen.cardAudio();
    const auto usable = [s, audio] { return audio->available() && s->currentCard() && !s->locked(); };
    const auto playWord = [s, audio] {
        if (const auto word = s->activeWord())
            fireAndForget(audio->playWord(*word), "card word audio");
    };
    screen.addAction(u"questionSpeaker"_s, {[s, usable] { return usable() && answers::listening(s->currentCard()); },
                                            playWord});
    screen.addAction(u"feedbackSpeaker"_s,
                     {[s, usable] {
                          return usable() && s->answered() && answers::wordFormFeedbackAudio(s->currentCard());
                      },
                      [audio] { fireAndForget(audio->playWordFormFeedback(), "card feedback audio"); }});
    // The play step of this action and the next is empty because it couldn't know which option or
    // row is meant. They serve as conditions for connectCardAudioView(), whose signals carry that
    // option or row.
    screen.addAction(u"optionSpeaker"_s, {[s, usable] { return usable() && s->answered(); }, {}});
    screen.addAction(u"rowSpeaker"_s, {[s, usable] { return usable() && s->answered(); }, {}});
    // The arrow keys: the right answer again, or the word of a listening card.
    screen.addAction(u"playAnswer"_s, {[s, audio] { return audio->available() && s->correct(); },
                                       [s, audio] {
                                           if (const auto word = s->activeWord())
                                               fireAndForget(audio->playCardAnswer(*word), "card answer audio");
                                       }});
    // Neither this action nor "playAnswer" goes through `usable`, so a locked screen does not
    // switch them off here.
    screen.addAction(u"playWord"_s, {[s, audio] {
                                         return audio->available() && answers::listening(s->currentCard());
                                     },
                                     playWord});
}

void connectCardAudioView(NewCardPreview& screen)
{
    NewCardPreview* s = &screen;
    CardAudioPlayback* audio = screen.cardAudio();
    NewCardPreviewView* view = screen.view();
    // With `audio` as the context object, Qt drops the connection when the view or the playback is
    // destroyed. The condition is tested at the click itself.
    QObject::connect(view, &NewCardPreviewView::optionAudioRequested, audio, [s, audio](const QString& option) {
        if (s->actionEnabled(u"optionSpeaker"_s))
            audio->playOption(option);
    });
    QObject::connect(view, &NewCardPreviewView::rowAudioRequested, audio, [s, audio](int row) {
        if (s->actionEnabled(u"rowSpeaker"_s))
            fireAndForget(audio->playConjugationFeedback(row), "card row audio");
    });
}

} // namespace qv
