/*
 * Ties the flashcard screen to its example and notes panels and to the dialogs and audio they
 * start. Screen changes, newly loaded data and resizes lead to update(), which decides what is
 * visible, feeds the panels and places them in the view's boxes. Signals from the panels come back
 * the other way and start coroutines for look-ups, dialogs, playback and note actions.
 * m_generation marks the card the work belongs to: the look-up and the saving of a note remember
 * it before waiting and compare it afterwards, while playback relies on its audio job. QPointers
 * guard objects that may be destroyed during a wait.
 */
#include "features/study/flashcard/screens/card_panels.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/session.h"
#include "core/ui/await_dialog.h"
#include "features/study/flashcard/controllers/card_audio_playback.h"
#include "features/study/flashcard/controllers/card_notes.h"
#include "features/study/flashcard/controllers/example_translations.h"
#include "features/study/page/models/study_task.h"
#include "features/study/flashcard/screens/card_examples_panel.h"
#include "features/study/flashcard/screens/card_notes_panel.h"
#include "features/study/flashcard/screens/new_card_preview.h"
#include "features/study/flashcard/screens/new_card_preview_view.h"
#include "features/study/card_dialogs/screens/original_text_dialog.h"
#include "features/study/card_dialogs/screens/save_example_dialog.h"
#include "features/study/card_dialogs/screens/save_question_dialog.h"
#include "features/study/card_dialogs/services/card_dialog_requests.h"
#include "features/study/flashcard/services/card_panel_service.h"
#include "features/study/common/services/study_card_audio_session.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

// The panels take their larger text from this window width on.
constexpr int kLargeTextWidth = 1024;

// The card's "meaningIndex" as a whole number; 0 when it is missing or not a number.
int meaningIndexOf(const Flashcard& card)
{
    const Json* value = card.value("meaningIndex");
    if (!value || !value->is_number())
        return 0;
    // A fractional value is cut toward zero, so 2.7 becomes 2.
    return value->is_number_integer() ? int(value->get<qint64>()) : int(value->get<double>());
}

// The box must have a QVBoxLayout, as the cast is unchecked. A widget already in the box keeps its
// place whatever the index, so repeated updates do not disturb it. Otherwise setParent() hides the
// widget, and the caller has to show it again.
void moveInto(QWidget* widget, QWidget* box, int index)
{
    auto* layout = static_cast<QVBoxLayout*>(box->layout());
    if (widget->parentWidget() == box)
        return;
    if (QWidget* old = widget->parentWidget(); old && old->layout())
        old->layout()->removeWidget(widget);
    widget->setParent(box);
    layout->insertWidget(index, widget);
}

// Tests isHidden() rather than isVisible(): a child inside a hidden box is not visible even after
// its own show(), so with isVisible() a box once hidden would stay hidden.
void showIfFilled(QWidget* box)
{
    bool filled = false;
    for (const QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        filled = filled || !child->isHidden();
    box->setVisible(filled);
}

} // namespace

CardPanels::CardPanels(NewCardPreview& screen, CardPanelDialogs dialogs)
    : QObject(&screen)
    , m_screen(&screen)
    , m_dialogs(std::move(dialogs))
    , m_translations(new ExampleTranslations(this))
    , m_notes(new CardNotes(this))
{
    NewCardPreviewView* view = screen.view();
    m_notesPanel = new CardNotesPanel(view->actionPanels());
    view->actionPanels()->layout()->addWidget(m_notesPanel);
    m_examples = new CardExamplesPanel(*m_translations, view->examplePanels());
    view->examplePanels()->layout()->addWidget(m_examples);
    m_notesPanel->hide();
    m_examples->hide();
    // Starts from the card already on screen, so the first stateChanged for that card is not taken
    // for a move to another one.
    m_generation = screen.cardGeneration();

    connect(&screen, &NewCardPreview::stateChanged, this, &CardPanels::onScreenChanged);
    // Every graded answer may load the card's notes (once per card).
    connect(&screen, &NewCardPreview::answerChecked, this, [this] {
        if (const Flashcard* card = m_screen ? m_screen->currentCard() : nullptr; card && m_screen->answered())
            fireAndForget(m_notes->load(card->id().value_or(QString())), "card notes");
    });
    connect(m_translations, &ExampleTranslations::changed, this, [this] {
        // The counter is part of the examples key. Without the increase, update() would find the
        // key unchanged and not draw the new translation state.
        ++m_translationsVersion;
        update();
    });
    connect(m_translations, &ExampleTranslations::failed, &screen, &NewCardPreview::notify);
    connect(m_notes, &CardNotes::changed, this, &CardPanels::update);
    connect(m_notes, &CardNotes::failed, &screen, &NewCardPreview::notify);

    connect(m_examples, &CardExamplesPanel::translationRequested, this, [this](const QString& id) {
        if (const auto word = m_screen ? m_screen->activeWord() : std::nullopt; word && word->id())
            fireAndForget(m_translations->toggle(*word->id(), id), "example translation");
    });
    // The slots receive references, but the coroutines take their strings by value, so the id
    // stays valid after the signal has returned.
    connect(m_examples, &CardExamplesPanel::playRequested, this,
            [this](const QString& id) { fireAndForget(playExample(id), "example audio"); });
    connect(m_examples, &CardExamplesPanel::originalRequested, this,
            [this](const QString& id) { fireAndForget(showOriginal(id), "example original"); });
    connect(m_examples, &CardExamplesPanel::saveRequested, this, [this](const QString& id, const QString& text) {
        fireAndForget(saveExample(id, text), "example save");
    });
    connect(m_examples, &CardExamplesPanel::wordTapped, this, [this](const WordTap& tap) {
        fireAndForget(lookupWord(tap.wordId, tap.chineseIndex, tap.englishIndex), "word look-up");
    });
    connect(m_notesPanel, &CardNotesPanel::likeRequested, this,
            [this](qsizetype index) { fireAndForget(m_notes->like(index), "note like"); });
    connect(m_notesPanel, &CardNotesPanel::saveRequested, this,
            [this](qsizetype index) { fireAndForget(saveNote(index), "note save"); });

    // The first function tells whether the action is available, the second runs it. Availability
    // looks at the card's own word, while the dialog opens the active word, with the card's
    // meaning index for both languages.
    screen.addAction(u"wordInfo"_s, {[this] { return bool(m_dialogs.word) && cardWord().has_value(); },
                                     [this] {
                                         const Flashcard* card = m_screen->currentCard();
                                         if (const auto word = m_screen->activeWord(); card && word)
                                             showWord(*word, std::nullopt, std::nullopt, meaningIndexOf(*card));
                                     }});
    screen.addAction(u"copyNotes"_s, {[this] { return notesCopyable(); }, [this] { copyNotes(); }});
    // Needed for resizes, which can change the text size without any change of the screen's state.
    screen.installEventFilter(this);
}

CardPanels::~CardPanels() = default;

CardExamplesPanel* CardPanels::examplesPanel() const { return m_examples; }

CardNotesPanel* CardPanels::notesPanel() const { return m_notesPanel; }

void CardPanels::setDialogs(CardPanelDialogs dialogs)
{
    m_dialogs = std::move(dialogs);
    // Forgetting the key makes the next update() render the examples again even when the new
    // dialogs offer the same set of buttons.
    m_examplesKey.clear();
    if (m_screen)
        m_screen->refresh();
}

// Observes the resize without consuming it: the base class result is returned, so the screen still
// handles its event. Going from 1023 to 1024 pixels flips wide(), which is part of both panels'
// keys.
bool CardPanels::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == m_screen)
        update();
    return QObject::eventFilter(watched, event);
}

bool CardPanels::dark() const { return m_screen && m_screen->dark(); }

QCoro::Task<void> CardPanels::closed(QDialog* dialog)
{
    // The QPointer turns null if the dialog is deleted during the wait, where the raw pointer
    // would dangle.
    co_await dialogFinished(QPointer<QDialog>(dialog));
}

bool CardPanels::wide() const { return m_screen && m_screen->window()->width() >= kLargeTextWidth; }

std::optional<StudyWord> CardPanels::cardWord() const
{
    const Flashcard* card = m_screen ? m_screen->currentCard() : nullptr;
    return card ? card->word() : std::nullopt;
}

void CardPanels::onScreenChanged()
{
    if (!m_screen || m_screen->disposed())
        return;
    if (m_screen->cardGeneration() != m_generation) {
        // Advanced before the two controllers are told, so that an update() set off by their reset
        // already works with the new card's generation.
        m_generation = m_screen->cardGeneration();
        m_translations->cardChanged();
        m_notes->cardChanged();
    }
    update();
}

// Runs on many occasions and may be repeated freely: both panels are guarded by a key, so an
// unchanged state does not rebuild their contents.
void CardPanels::update()
{
    if (!m_screen || m_screen->disposed() || !m_examples || !m_notesPanel)
        return;
    NewCardPreviewView* view = m_screen->view();
    const bool answered = m_screen->answered();
    const auto word = m_screen->activeWord();

    // A word without the examples field and one with an empty field are treated alike: no panel.
    const bool examples = answered && word && !word->sentenceExamples().value_or(QString()).isEmpty();
    if (examples) {
        const CardAudioPlayback* audio = m_screen->cardAudio();
        const CardExamplesPanel::Offers offers{audio && audio->available(), bool(m_dialogs.exampleOriginal), bool(m_dialogs.saveExample),
                                               bool(m_dialogs.word)};
        // Generation 4, dark, narrow, with play, original and look-up but no save, at translation
        // version 2, gives "4|1|0|1101|2|" followed by the address of the word's JSON. The address
        // stands in for the word's content, so a word held in another JSON object is rendered
        // anew.
        const QString key = u"%1|%2|%3|%4%5%6%7|%8|%9"_s.arg(m_generation)
                                .arg(dark())
                                .arg(wide())
                                .arg(offers.play)
                                .arg(offers.original)
                                .arg(offers.save)
                                .arg(offers.lookup)
                                .arg(m_translationsVersion)
                                .arg(quintptr(word->sharedJson().get()));
        if (key != m_examplesKey) {
            m_examplesKey = key;
            m_examples->render(*word, dark(), wide(), offers);
        }
    } else {
        // There is no show() for this panel here, so bringing it back is left to render(). If the
        // key were kept, the same examples would be skipped on their return and stay hidden.
        m_examplesKey.clear();
        m_examples->hide();
    }

    const bool notes = answered && m_notes->loaded() && !m_notes->notes().empty();
    if (notes) {
        // The move comes before show() below because changing the parent hides the widget. Index 0
        // puts the notes at the top of whichever box they enter.
        if (m_notes->notesAtTheEnd())
            moveInto(m_notesPanel, view->actionPanels(), 0);
        else
            moveInto(m_notesPanel, view->upperPanels(), 0);
        CardNotesPanel::Inputs in;
        in.generation = m_generation;
        in.dark = dark();
        in.wide = wide();
        in.locked = m_screen->locked();
        in.saveOffered = bool(m_dialogs.saveQuestion);
        in.notes = &m_notes->notes();
        // The notes panel calls this during render() and does not store the inputs, so the
        // captured pointer and the address of the notes need to last only for that call.
        in.busy = [this](const QString& id) { return m_notes->busy(id); };
        m_notesPanel->render(in);
        m_notesPanel->show();
    } else {
        m_notesPanel->hide();
    }
    // Has to come last, since it reads the hidden flags that the branches above have just set.
    for (QWidget* box : {view->upperPanels(), view->actionPanels(), view->examplePanels()})
        showIfFilled(box);
}

void CardPanels::showWord(const StudyWord& word, std::optional<int> chineseIndex, std::optional<int> englishIndex,
                          std::optional<int> meaningIndex)
{
    if (!m_screen || m_screen->disposed() || !m_dialogs.word)
        return;
    const QPointer<CardAudioPlayback> audio(m_screen->cardAudio());
    // Presence decides, not the value, so an index of 0 is kept. With Chinese index 2, no English
    // index and meaning index 0 the dialog gets 2 and 0; without a meaning index the English one
    // stays empty.
    StudyWordDialogInputs in{word, dark(), chineseIndex ? chineseIndex : meaningIndex,
                             englishIndex ? englishIndex : meaningIndex, nullptr, nullptr, nullptr};
    // The dialog calls these functions later, when the audio object or this one may be gone, so
    // they hold QPointers and do nothing once the target has been destroyed.
    in.play = [audio](const StudyWord& shown) {
        if (audio)
            fireAndForget(audio->playWord(shown), "word audio");
    };
    // A word looked up from inside the dialog goes through the same one-at-a-time gate, and
    // without meaning indexes.
    in.lookup = [self = QPointer<CardPanels>(this)](const QString& wordId) {
        if (self)
            fireAndForget(self->lookupWord(wordId, std::nullopt, std::nullopt), "word look-up");
    };
    in.hasAudio = [audio](const StudyWord& shown) {
        return audio && audio->available() && CardAudioPlayback::audioUrl(shown).has_value();
    };
    m_dialogs.word(m_screen, std::move(in));
}

QCoro::Task<void> CardPanels::lookupWord(QString wordId, std::optional<int> chineseIndex,
                                         std::optional<int> englishIndex)
{
    // A request made while another is running is dropped, not queued.
    if (m_lookingUpWord || !m_screen)
        co_return;
    m_lookingUpWord = true;
    const QPointer<CardPanels> self(this);
    // Card and login token are noted before the wait. If either has changed when the entry
    // arrives, neither a dialog nor an error message appears.
    const quint64 generation = m_generation;
    const QString token = activeAuthToken();
    std::optional<StudyWord> entry;
    try {
        entry = StudyWord(co_await card_dialogs::dictionaryEntry(wordId));
    } catch (...) {
        // A failed request ends as an empty entry, so that it passes through the same checks below
        // before the user is told.
        entry.reset();
    }
    // Must precede any use of a member, because this object may have been destroyed during the
    // request.
    if (!self)
        co_return;
    // Cleared before the checks that can return early. Otherwise moving to another card during a
    // look-up would block later ones for good.
    m_lookingUpWord = false;
    if (!m_screen || m_screen->disposed() || m_generation != generation || !isActiveAuthToken(token))
        co_return;
    if (entry)
        showWord(*entry, chineseIndex, englishIndex);
    else
        m_screen->notify(u"词条加载失败，请重试。"_s);
}

QCoro::Task<void> CardPanels::showOriginal(QString exampleId)
{
    const auto word = m_screen ? m_screen->activeWord() : std::nullopt;
    if (!word || !word->id() || !m_dialogs.exampleOriginal)
        co_return;
    // Nothing of this object is used after the wait, so no check is needed that it still exists.
    co_await closed(m_dialogs.exampleOriginal(m_screen, *word->id(), exampleId, dark()));
}

QCoro::Task<void> CardPanels::playExample(QString exampleId)
{
    static const QString failure = u"例句语音播放失败，请重试。"_s;
    const auto word = m_screen ? m_screen->activeWord() : std::nullopt;
    const QPointer<CardAudioPlayback> audio(m_screen ? m_screen->cardAudio() : nullptr);
    if (!word || !word->id() || !audio || !audio->available())
        co_return;
    const QPointer<CardPanels> self(this);
    // The job is taken before the request is sent, so the checks after the wait can tell whether
    // the audio has meanwhile moved on to something else.
    const std::shared_ptr<CardAudioJob> job = audio->beginAudio();
    std::exception_ptr error;
    try {
        const Json reply = co_await cardPanelService::exampleRequest(*word->id(), exampleId, u"audio"_s, job->cancelToken);
        // An outdated reply is not even parsed, so a malformed one cannot raise an error for audio
        // nobody is waiting for.
        if (audio && audio->audioCurrent(job)) {
            const ExampleClip clip = exampleClip(reply);
            if (self && m_screen && !m_screen->disposed() && audio->holds(job)) {
                CardClipOptions options;
                options.job = job;
                // The first address is played and the rest serve as fallbacks: from a, b and c,
                // playUrl() gets a and the options get b and c.
                options.fallbackUrls = clip.urls.mid(1);
                options.allowPrepared = false;
                options.seekTo = clip.seekTo;
                options.stopAt = clip.stopAt;
                options.failureMessage = failure;
                co_await audio->playUrl(clip.urls.first(), options);
            }
        }
    } catch (...) {
        error = std::current_exception();
    }
    // Depends on the audio object alone, so a failure is still handed over when the panels are
    // gone.
    if (error && audio)
        audio->audioFailed(job, error, failure);
    // Reached after success, failure and an outdated reply alike. Being static, it also works once
    // the audio object has been destroyed.
    CardAudioPlayback::finishAudioRequest(job);
    // A job that obtained a player but is no longer held, or whose audio object is gone, gives its
    // player back here.
    if (job->player && job->session && !(audio && audio->holds(job)))
        job->session->release(job->player);
}

QCoro::Task<void> CardPanels::saveExample(QString exampleId, QString text)
{
    const auto word = m_screen ? m_screen->activeWord() : std::nullopt;
    if (!word || !word->id() || !m_dialogs.saveExample)
        co_return;
    co_await closed(m_dialogs.saveExample(m_screen, *word->id(), exampleId, text, dark()));
}

QCoro::Task<void> CardPanels::saveNote(qsizetype index)
{
    // The index comes from the panel's last build, so it is checked against the notes as they are
    // now.
    if (!m_screen || !m_dialogs.saveQuestion || index < 0 || index >= qsizetype(m_notes->notes().size()))
        co_return;
    // A copy, because the list can change or disappear during the waits below and a reference into
    // it would dangle.
    const Json note = m_notes->notes()[size_t(index)];
    const QString id = noteText(note, "id");
    // A refusal ends the call before anything is opened. From here on the note stays marked until
    // endSave(), which comes after the dialog has closed.
    if (!m_notes->beginSave(id))
        co_return;
    const QPointer<CardPanels> self(this);
    const quint64 generation = m_generation;
    std::optional<QString> failure;
    try {
        const std::optional<QStringList> tags = co_await m_notes->tags();
        // Without tags no dialog opens and no message appears; the same holds when the card has
        // changed during the wait.
        if (self && tags && m_screen && !m_screen->disposed() && m_generation == generation) {
            co_await closed(m_dialogs.saveQuestion(m_screen, id, noteText(note, "message"), *tags, dark()));
        }
    } catch (...) {
        failure = userMessage(std::current_exception(), u"收藏失败，请重试。"_s);
    }
    // m_notes is a child of this object and is destroyed with it, so there is no mark left to
    // remove in that case.
    if (!self)
        co_return;
    if (failure && m_screen && !m_screen->disposed() && m_generation == generation)
        m_screen->notify(*failure);
    // Placed after the conditional message, so the mark is also removed when the request failed or
    // the card has changed.
    m_notes->endSave(id);
}

bool CardPanels::notesCopyable() const
{
    if (!m_screen || !m_notesPanel || !m_screen->answered() || !m_notes->loaded())
        return false;
    // Asks with the current generation, so text still stored from an earlier card does not enable
    // copying.
    const auto selection = m_notesPanel->selection(m_generation);
    return selection && !selection->isEmpty();
}

void CardPanels::copyNotes()
{
    // Tests again at the moment of copying, which also guarantees that the optional dereferenced
    // below has a value.
    if (!notesCopyable())
        return;
    QApplication::clipboard()->setText(*m_notesPanel->selection(m_generation));
}

CardPanelDialogs CardPanelDialogs::standard()
{
    CardPanelDialogs dialogs;
    dialogs.word = [](QWidget* screen, StudyWordDialogInputs in) { return showStudyWordDialog(screen, std::move(in)); };
    // Wrapped in a lambda because the dialog takes a source object, which is built here from the
    // word and example ids.
    dialogs.exampleOriginal = [](QWidget* screen, QString wordId, QString exampleId, bool dark) {
        return showOriginalTextDialog(screen, OriginalTextSource::forExample(wordId, exampleId), dark);
    };
    dialogs.saveExample = &showSaveExampleDialog;
    dialogs.saveQuestion = &showSaveQuestionDialog;
    return dialogs;
}

} // namespace qv
