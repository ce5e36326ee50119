#include "core/config.h"
#include "core/network/http_client.h"
#include "core/session.h"
#include "features/study/flashcard/controllers/flashcard_keys.h"
#include "features/study/flashcard/screens/choice_options.h"
#include "features/study/flashcard/screens/new_card_preview.h"
#include "features/study/flashcard/screens/new_card_preview_view.h"
#include "features/study/page/services/study_queue_lifecycle.h"
#include "support/run_task.h"
#include "features/study/signed_in_study.h"

#include <QApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace qv;
using namespace qv::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The physical key the shortcuts call Control on the platform the tests run on (Ctrl on Linux).
const Qt::KeyboardModifier kControl = controlKeyModifier();

std::shared_ptr<const NewFlashcardsTask> tasks(const Json& card)
{
    Json json = {{"status", "success"},
                 {"type", "new_flashcards"},
                 {"task", {{"_id", "6650b1a0c3d4e5f601000101"}, {"type", "new_flashcards"}}},
                 {"moduleElementId", "6650b1a0c3d4e5f6020a0001"},
                 {"flashcards", Json::array({card})}};
    return std::make_shared<NewFlashcardsTask>(json);
}

const Json kWordCard = {{"_id", "6650b1a0c3d4e5f603c00001"}, {"type", "word"}, {"language", "German"},
                        {"question", "房子"}, {"word", {{"_id", "6650b1a0c3d4e5f604d00001"}, {"word", "Haus"}}}};
const Json kChoiceCard = {{"_id", "6650b1a0c3d4e5f603c00002"}, {"type", "multi"}, {"language", "German"},
                          {"question", "哪个？"}, {"answers", {"Tage", "matt", "Quux"}}};

// Sends one key event as the keyboard does, to the widget that has the focus (else `to`).
void key(QWidget* to, int code, Qt::KeyboardModifiers modifiers = {}, bool repeat = false)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : to;
    QKeyEvent override(QEvent::ShortcutOverride, code, modifiers, QString(), repeat);
    QApplication::sendEvent(target, &override);
    QKeyEvent press(QEvent::KeyPress, code, modifiers, QString(), repeat);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, code, modifiers, QString(), repeat);
    QApplication::sendEvent(target, &release);
}

} // namespace

class FlashcardKeysTest : public QObject, public SignedInStudyCase {
    Q_OBJECT

    std::unique_ptr<NewCardPreview> screen(const Json& card)
    {
        NewCardPreviewInputs in;
        in.task = tasks(card);
        in.queueLifecycle = lifecycle;
        auto s = std::make_unique<NewCardPreview>(std::move(in));
        s->resize(900, 700);
        s->show();
        s->activateWindow();
        return s;
    }

    static QLineEdit* field(NewCardPreview& s) { return s.view()->answerLine(); }

    // Waits until the screen can be answered and the answer field has the focus.
    static bool ready(NewCardPreview& s)
    {
        if (!QTest::qWaitFor([&] { return !s.locked(); }, 3000))
            return false;
        if (!answers_choice(s))
            field(s)->setFocus();
        QCoreApplication::processEvents();
        return true;
    }
    static bool answers_choice(NewCardPreview& s) { return s.view()->multiOptions() != nullptr; }

private Q_SLOTS:
    void init()
    {
        startStudyCase();
        mutableConfig().flashcardScreen.tick = 20ms;
        mutableConfig().flashcardScreen.probeSpacing = 150ms;
        mutableConfig().flashcardScreen.probeTimeout = 1s;
    }

    void cleanup() { endStudyCase(); }

    // Enter in the answer field checks once: the plain key and the keypad's; a held key acts once.
    void enterChecksOnce_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << 0;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }
    void enterChecksOnce()
    {
        QFETCH(int, code);
        QFETCH(int, modifiers);
        auto s = screen(kWordCard);
        QVERIFY(ready(*s));
        field(*s)->setText(u"Haus"_s);
        key(s.get(), code, Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(s->correct());
        const quint64 card = s->cardGeneration();
        // The key held down: its repeats do not go on to the next card.
        for (int i = 0; i < 3; ++i) {
            QTest::qWait(120);
            key(s.get(), code, Qt::KeyboardModifiers(modifiers), true);
        }
        QTest::qWait(50);
        QCOMPARE(s->cardGeneration(), card);
        QVERIFY(s->correct());
    }

    // Control shortcuts on a typed card: restart after a wrong answer (not after a right one), clear.
    void controlShortcuts()
    {
        auto s = screen(kWordCard);
        QVERIFY(ready(*s));
        field(*s)->setText(u"Hund"_s);
        key(s.get(), Qt::Key_Return);
        QTRY_VERIFY(s->answered() && !s->correct());
        key(s.get(), Qt::Key_R, kControl);
        QVERIFY(!s->answered());
        QTest::qWait(120); // past the keyboard-submit gate
        key(s.get(), Qt::Key_Return);
        QTRY_VERIFY(s->answered());
        key(s.get(), Qt::Key_R, kControl | Qt::ShiftModifier);
        QVERIFY(!s->answered());

        field(*s)->setFocus();
        field(*s)->setText(u"Hu"_s);
        key(s.get(), Qt::Key_D, kControl);
        QCOMPARE(field(*s)->text(), QString());

        field(*s)->setText(u"Haus"_s);
        QTest::qWait(120);
        key(s.get(), Qt::Key_Return);
        QTRY_VERIFY(s->correct());
        key(s.get(), Qt::Key_R, kControl);
        QVERIFY(s->correct());
    }

    // One mapping of Qt's modifiers to the shortcuts' names: on macOS Control is the Control key
    // (Qt's Meta) and Command the Command key (Qt's Control); elsewhere both are the Ctrl key and
    // the Super key (Qt's Meta) is none of them.
    void modifierMapping_data()
    {
        QTest::addColumn<bool>("mac");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("controlAlone");
        QTest::addColumn<bool>("commandAlone");
        QTest::addColumn<bool>("controlShift");
        QTest::addColumn<bool>("none");
        const int ctrl = Qt::ControlModifier, meta = Qt::MetaModifier, shift = Qt::ShiftModifier;
        QTest::newRow("Linux Ctrl") << false << ctrl << true << true << false << false;
        QTest::newRow("Linux Super") << false << meta << false << false << false << false;
        QTest::newRow("Linux Ctrl+Super") << false << (ctrl | meta) << false << false << false << false;
        QTest::newRow("Linux Ctrl+Shift") << false << (ctrl | shift) << false << false << true << false;
        QTest::newRow("Linux Ctrl+Alt") << false << (ctrl | int(Qt::AltModifier)) << false << false << false << false;
        QTest::newRow("Linux keypad") << false << int(Qt::KeypadModifier) << false << false << false << true;
        QTest::newRow("macOS Control") << true << meta << true << false << false << false;
        QTest::newRow("macOS Command") << true << ctrl << false << true << false << false;
        QTest::newRow("macOS Control+Command") << true << (ctrl | meta) << false << false << false << false;
        QTest::newRow("macOS Control+Shift") << true << (meta | shift) << false << false << true << false;
    }
    void modifierMapping()
    {
        QFETCH(bool, mac);
        QFETCH(int, modifiers);
        QFETCH(bool, controlAlone);
        QFETCH(bool, commandAlone);
        QFETCH(bool, controlShift);
        QFETCH(bool, none);
        const KeyModifiers m =
            keyModifiers(Qt::KeyboardModifiers(modifiers), mac ? KeyPlatform::macos : KeyPlatform::other);
        QCOMPARE(m.only(KeyModifier::control), controlAlone);
        QCOMPARE(m.only(KeyModifier::command), commandAlone);
        QCOMPARE(m.only(KeyModifier::control | KeyModifier::shift), controlShift);
        QCOMPARE(m.none(), none);
    }

    // The field keys of a typed card after a wrong answer, pressed with the platform's Control
    // key in the answer field: each is the screen's, and the field's own binding of the same keys
    // (Ctrl+Z undoes the typing) does not also run.
    void fieldKeysAfterAWrongAnswer_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("answered");
        QTest::newRow("Control+Z restarts, the text stays") << int(Qt::Key_Z) << u"Hund"_s << false;
        QTest::newRow("Control+R restarts") << int(Qt::Key_R) << u"Hund"_s << false;
        QTest::newRow("Control+D clears") << int(Qt::Key_D) << QString() << true;
        QTest::newRow("Control+comma clears") << int(Qt::Key_Comma) << QString() << true;
        QTest::newRow("Control+F focuses") << int(Qt::Key_F) << u"Hund"_s << true;
    }
    void fieldKeysAfterAWrongAnswer()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(bool, answered);
        auto s = screen(kWordCard);
        QVERIFY(ready(*s));
        // Typed, so that the field has its own undo history.
        QTest::keyClicks(field(*s), u"Hund"_s);
        key(s.get(), Qt::Key_Return);
        QTRY_VERIFY(s->answered() && !s->correct());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field(*s)));
        key(s.get(), code, kControl);
        QCOMPARE(field(*s)->text(), text);
        QCOMPARE(s->answered(), answered);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field(*s)));
    }

    // On a choice card the arrows move the selection with wrap-around (also the keypad's), and
    // Enter submits the choice.
    void choiceMover()
    {
        auto s = screen(kChoiceCard);
        QVERIFY(ready(*s));
        const QStringList options = s->preparation().options;
        QCOMPARE(options.size(), 4);
        s->setChoice(options[1]);
        key(s.get(), Qt::Key_Up);
        QCOMPARE(s->choice(), options[0]);
        QCOMPARE(s->view()->multiOptions()->selected(), options[0]);
        QCOMPARE(QApplication::focusWidget(), s->view()->primaryButton());
        key(s.get(), Qt::Key_Up, Qt::KeypadModifier);
        QCOMPARE(s->choice(), options[3]);
        key(s.get(), Qt::Key_Right);
        QCOMPARE(s->choice(), options[0]);
        // With a modifier nothing moves.
        key(s.get(), Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(s->choice(), options[0]);

        s->setChoice(u"Tage"_s);
        key(s.get(), Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_VERIFY(s->answered());
        QVERIFY(s->correct());
    }

    // While the input method composes, Enter is the input method's; after the commit it checks.
    void composition()
    {
        auto s = screen(kWordCard);
        QVERIFY(ready(*s));
        QInputMethodEvent preedit(u"Hau"_s, {});
        QApplication::sendEvent(field(*s), &preedit);
        key(s.get(), Qt::Key_Return);
        QTest::qWait(50);
        QVERIFY(!s->answered());
        QInputMethodEvent commit;
        commit.setCommitString(u"Haus"_s);
        QApplication::sendEvent(field(*s), &commit);
        QCOMPARE(field(*s)->text(), u"Haus"_s);
        QTest::qWait(120);
        key(s.get(), Qt::Key_Return);
        QTRY_VERIFY(s->correct());
    }

    // Keys inside an open dialog stay there; with the submit locked (here: another session) no
    // shortcut acts.
    void keysThatDoNothing_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("choice");
        QTest::newRow("dialog, typed card") << u"dialog"_s << false;
        QTest::newRow("dialog, choice card") << u"dialog"_s << true;
        QTest::newRow("locked, typed card") << u"locked"_s << false;
        QTest::newRow("locked, choice card") << u"locked"_s << true;
    }
    void keysThatDoNothing()
    {
        QFETCH(QString, situation);
        QFETCH(bool, choice);
        auto s = screen(choice ? kChoiceCard : kWordCard);
        QVERIFY(ready(*s));
        if (!choice)
            field(*s)->setText(u"Haus"_s);
        const QString selected = s->choice();
        QPointer<QDialog> dialog;
        if (situation == u"dialog"_s) {
            dialog = new QDialog(s.get());
            auto* input = new QLineEdit(dialog);
            (new QVBoxLayout(dialog))->addWidget(input);
            dialog->open();
            input->setFocus();
            QCoreApplication::processEvents();
        } else {
            setActiveAuthToken(u"token-2"_s);
            QVERIFY(s->submitLocked());
        }
        for (int code : {int(Qt::Key_Return), int(Qt::Key_Up), int(Qt::Key_Down)})
            key(dialog ? static_cast<QWidget*>(dialog.data()) : s.get(), code);
        key(s.get(), Qt::Key_D, kControl);
        QTest::qWait(50);
        QVERIFY(!s->answered());
        QCOMPARE(s->choice(), selected);
        if (!choice && !dialog)
            QCOMPARE(field(*s)->text(), u"Haus"_s);
        delete dialog.data();
    }

    // The table itself for what the widgets cannot show yet: a rule whose key matches but whose
    // conditions fail lets the later rules try.
    void tableFallsThrough()
    {
        FlashcardKeyState state;
        state.reachable = true;
        state.keyboardCard = true;
        state.hasCard = true;
        state.hasTask = true;
        state.answered = false;
        state.canSkip = true;
        FlashcardKey m{Qt::Key_M, keyModifiers(kControl)};
        QVERIFY(!flashcardShortcut(m, state).handled); // not answered yet
        state.answered = true;
        QCOMPARE(flashcardShortcut(m, state).actions, QList<FlashcardKeyAction>{FlashcardKeyAction::skipPostpone});
        state.listening = true;
        state.canPlayAudio = true;
        state.answered = false;
        state.currentFieldFocused = true;
        FlashcardKey up{Qt::Key_Up, keyModifiers(Qt::NoModifier)};
        QCOMPARE(flashcardShortcut(up, state).actions,
                 (QList<FlashcardKeyAction>{FlashcardKeyAction::caretStart, FlashcardKeyAction::playWord}));
        up.phase = FlashcardKey::Phase::repeat;
        QVERIFY(!flashcardShortcut(up, state).handled);
    }
};

QTEST_MAIN(FlashcardKeysTest)
#include "tst_flashcard_keys.moc"
