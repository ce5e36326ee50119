// The card audio on the flashcard screen: a listening card plays its word once, as soon as the
// screen is unlocked, from the clip prepared when the card was shown; its speaker plays it again;
// in a review batch the next listening card's clip is prepared ahead and handed over.
#include "core/config.h"
#include "core/providers/providers.h"
#include "core/session.h"
#include "core/storage/study_keyboard_settings.h"
#include "features/study/page/providers/study_providers.h"
#include "features/study/flashcard/screens/new_card_preview.h"
#include "features/study/flashcard/screens/new_card_preview_view.h"
#include "features/study/reviews/screens/review_batch.h"
#include "features/study/flashcard/services/prepared_card_audio.h"
#include "features/study/common/services/study_card_audio_session.h"
#include "support/fake_audio_player.h"
#include "features/study/signed_in_study.h"

#include <QPushButton>
#include <QtTest>

using namespace qv;
using namespace qv::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using Control = FakeAudioPlayer::Control;

// Pads the number to five digits, so 2 gives an id ending in "c00002" and the id keeps 24 hex
// digits. Task ids are built the same way with another prefix, so a card and its task share their
// number but not their id.
QString cardId(int n)
{
    return u"6650b1a0c3d4e5f603c%1"_s.arg(n, 5, 10, QLatin1Char('0'));
}

QString taskId(int n)
{
    return u"6650b1a0c3d4e5f6010%1"_s.arg(n, 5, 10, QLatin1Char('0'));
}

// Ties task n to card n, which lets the batch test speak of tasks and cards by one number.
Json taskRecord(int n)
{
    return {{"_id", toStd(taskId(n))}, {"type", "review_flashcard"}, {"date", "2026-12-26"}, {"flashcard", toStd(cardId(n))}};
}

// Carries the RIFF and WAVE marks with a zero size field and zero padding, 216 bytes in all. The
// zeros are appended by count because a string literal would end at the first one.
QByteArray wavBytes()
{
    QByteArray wav("RIFF");
    wav.append(QByteArray(4, '\0')).append("WAVEfmt ").append(QByteArray(200, '\0'));
    return wav;
}

} // namespace

// Each test builds its screen as a local, so the screen is gone before `cleanup` disposes of the
// audio session it was given.
class CardAudioScreenTest : public QObject, public SignedInStudyCase {
    Q_OBJECT

    std::unique_ptr<StudyCardAudioSession> session;
    // Controls in the order the players were made, so an index tells which clip came first. They
    // are shared, so a test can still read the calls of a player that the screen has already let
    // go.
    QList<std::shared_ptr<Control>> players;

    QString audioUrl(int n) const { return service->url(u"/audio/%1.wav"_s.arg(n)).toString(); }

    // A listening card whose word's recording is /audio/<n>.wav.
    Json listeningCard(int n) const
    {
        return {{"_id", toStd(cardId(n))},
                {"type", "dictation"},
                {"language", "German"},
                {"word", {{"_id", toStd(u"6650b1a0c3d4e5f604d%1"_s.arg(n, 5, 10, QLatin1Char('0')))},
                          {"word", toStd(u"Wort%1"_s.arg(n))},
                          {"audioFileAlibabaOss", toStd(audioUrl(n))}}}};
    }

    // The entry the fake player logs when it is given the recording of card n.
    QString setSource(int n) const { return u"setSource "_s + audioUrl(n); }

    // A new-card screen of one card, with the visit's audio.
    NewCardPreviewInputs newCardInputs(const Json& card) const
    {
        // Mirrors the service's reply for a new-cards task: one card to learn and none learned so
        // far.
        const Json json = {{"status", "success"},
                           {"type", "new_flashcards"},
                           {"task", {{"_id", toStd(taskId(1))}, {"type", "new_flashcards"}}},
                           {"moduleElementId", "6650b1a0c3d4e5f6020a0001"},
                           {"flashcardsLearnedCurrentModuleElement", Json::array()},
                           {"flashcards", {card}}};
        NewCardPreviewInputs in;
        in.task = std::make_shared<NewFlashcardsTask>(json);
        in.queueLifecycle = lifecycle;
        // Only a plain pointer is handed over; the test keeps ownership, so the session must
        // outlive the screen.
        in.audioSession = session.get();
        return in;
    }

private Q_SLOTS:
    void init()
    {
        startStudyCase();
        // These have to be set before a test builds its screen. The short tick keeps the wait for
        // unlocking brief.
        mutableConfig().flashcardScreen.tick = 20ms;
        mutableConfig().flashcardScreen.probeSpacing = 150ms;
        // One prefix route serves the recording of any card number, so a test needs no route of
        // its own.
        service->on("GET", PathMatch::prefix(u"/audio/"_s), FakeReply::raw(200, wavBytes(), "audio/wav"));
        service->on("POST", u"/api/v1/study/new-card-duration"_s, FakeReply::json({{"status", "success"}}));
        service->on("POST", kSaveReviewCardPath, FakeReply::json({{"status", "success"}, {"saved", true}}));
        players.clear();
        // The control is stored before the player is returned, because ownership then passes to
        // the caller and the control is the test's only hold on it.
        Platform::registerAudioPlayer([this]() -> std::unique_ptr<AudioPlayer> {
            auto player = std::make_unique<LoadingFakeAudioPlayer>();
            players.append(player->control());
            return player;
        });
        // The audio region is known: the word's clip can be prepared.
        QVERIFY(runTask(StudyKeyboardSettings::prepare(kUser, kToken)).finished);
        // Without a known region a listening card prepares nothing, and the player counts in the
        // tests below would fail. The check after the update makes such a setup error show here
        // instead.
        StudyKeyboardSettings::update({{"showKeyboard", false}, {"showKeyboardAtTheEnd", true},
                                       {"hideAnswerFeedBack", true}, {"isInChina", true}},
                                      kToken);
        QVERIFY(StudyKeyboardSettings::audioRegionKnown());
        session = std::make_unique<StudyCardAudioSession>();
    }

    void cleanup()
    {
        // Disposal comes first, then a short run of the event loop, so that releases already
        // queued can finish while the session and the fake service still exist.
        session->dispose();
        QTest::qWait(20);
        session.reset();
        endStudyCase();
    }

    void listeningCardPlaysOnceWhenUnlocked()
    {
        // Prepared audio shows up as a player that has a source but no `play` call; that
        // difference is what the tests in this class look for.
        NewCardPreview screen(newCardInputs(listeningCard(1)));
        screen.show();
        // Prepared while the screen is still locked; nothing plays yet.
        QCOMPARE(players.size(), 1);
        // The count above is checked without waiting: the clip has to be requested within
        // `show()`, while the lock still keeps the speaker disabled.
        QVERIFY(screen.locked());
        QVERIFY(!screen.actionEnabled(u"questionSpeaker"_s));

        // One source followed by one play on the first player proves that the prepared clip was
        // used and not loaded a second time.
        QTRY_COMPARE(players.first()->calls, (QStringList{setSource(1), u"play"_s}));
        QVERIFY(!screen.locked());
        // Leaves room for about seven more ticks of 20 ms. A start repeated on a tick would add a
        // call or a player and break the next two checks.
        QTest::qWait(150);
        QCOMPARE(players.size(), 1);
        QCOMPARE(players.first()->calls.size(), 2);

        // The speaker beside the question: again, from a new stream.
        QVERIFY(screen.actionEnabled(u"questionSpeaker"_s));
        screen.view()->findChild<QPushButton*>(u"questionSpeaker"_s)->click();
        // The prepared clip was used up by the first play, so a repeat needs a new player, and the
        // old one must be released so that the two do not sound together.
        QTRY_COMPARE(players.size(), 2);
        QTRY_VERIFY(players.first()->released());
        QTRY_COMPARE(players.at(1)->state, AudioPlayer::State::playing);
        QCOMPARE(players.at(1)->calls.value(0), setSource(1));
    }

    // A right answer plays the answer's audio (here the word, from the clip prepared for it); the
    // arrow key plays it again.
    void rightAnswerAndTheArrowKey()
    {
        Json card = listeningCard(1);
        // Turning the listening card into a word card moves the sound from the unlocking to the
        // right answer; the recording stays the same.
        card["type"] = "word";
        card["question"] = "问题";
        NewCardPreview screen(newCardInputs(card));
        screen.show();
        QTRY_VERIFY(!screen.locked());
        // The clip is ready before anything is typed, although this card must stay silent until it
        // is answered.
        QCOMPARE(players.size(), 1);
        QVERIFY(!screen.actionEnabled(u"playAnswer"_s));

        screen.view()->setAnswerText(u"Wort1"_s);
        screen.view()->primaryButton()->click();
        QTRY_VERIFY(screen.correct());
        // Still a single `setSource`: the answer started the clip prepared at the beginning.
        QTRY_COMPARE(players.first()->calls, (QStringList{setSource(1), u"play"_s}));

        // The key goes to the button, not to the screen, so this also covers the arrow key working
        // while a child widget is the target.
        QTest::keyClick(screen.view()->primaryButton(), Qt::Key_Down);
        QTRY_COMPARE(players.size(), 2);
        QTRY_VERIFY(players.first()->released());
        QTRY_COMPARE(players.at(1)->state, AudioPlayer::State::playing);
    }

    void reviewBatchHandsOverTheNextClip()
    {
        // Answers with cards 2 and 3, the same tasks that the first card's record lists as next,
        // so the batch can match what it fetched with what it expects.
        service->on("POST", u"/api/v1/study/prefetch-review-cards"_s, [this](const FakeRequest&) {
            Json cards = Json::array();
            for (int n : {2, 3})
                cards.push_back({{"taskId", toStd(taskId(n))}, {"task", taskRecord(n)}, {"card", listeningCard(n)},
                                 {"reports", Json::array()}});
            return FakeReply::json({{"status", "success"}, {"cards", cards}});
        });
        ProviderContainer container;
        const auto held = lifecycle;
        // The lambda holds its own copy of the lifecycle, so the provider hands out the same queue
        // that the signed-in case set up.
        container.overrideProvider(studyQueueProvider, [held](Ref&) { return held; });
        Json json = {{"status", "success"}, {"type", "review_flashcard"}, {"task", taskRecord(1)},
                     {"card", listeningCard(1)}, {"nextFiftyTasks", {{{"_id", toStd(taskId(2))}}, {{"_id", toStd(taskId(3))}}}}};
        ReviewBatchInputs in;
        in.task = std::make_shared<ReviewFlashcardTask>(json);
        in.audioSession = session.get();
        ReviewBatch batch(container, in);
        batch.show();
        QTRY_COMPARE(batch.prefetched().size(), 2);
        // The first card's own clip, then the batch's for the second card.
        QTRY_COMPARE(batch.preparedCardId(), std::optional<QString>(cardId(2)));
        QCOMPARE(players.size(), 2);
        QCOMPARE(players.at(1)->calls, QStringList{setSource(2)});

        NewCardPreview* first = batch.cardScreen();
        QTRY_VERIFY(!first->locked());
        first->view()->setAnswerText(u"Wort1"_s);
        // The first click checks the answer and the second moves on, so the test waits for the
        // correct result between them.
        first->view()->primaryButton()->click();
        QTRY_VERIFY(first->correct());
        first->view()->primaryButton()->click();
        // From here on the old pointer serves only as an address to compare with; it must not be
        // used to reach the screen again.
        QTRY_VERIFY(batch.cardScreen() != first);

        // The second card took the clip over and plays it without a new source; the batch now
        // prepares the third.
        QTRY_COMPARE(players.at(1)->calls, (QStringList{setSource(2), u"play"_s}));
        QCOMPARE(batch.preparedCardId(), std::optional<QString>(cardId(3)));
        // Three players for three cards: had the second card loaded its own clip, there would be
        // one more.
        QCOMPARE(players.size(), 3);
        QCOMPARE(players.at(2)->calls, QStringList{setSource(3)});
    }
};

// The tests show widgets and wait on timers, so a full application with an event loop is required
// here.
QTEST_MAIN(CardAudioScreenTest)
#include "tst_card_audio_screen.moc"
