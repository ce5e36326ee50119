// The flashcard screen's dialogs against the fake service: word details, original text, the
// teacher question and report, saving a sentence and a question. Ids from replies reach only the
// intended path, a dialog closed during a request applies nothing.
#include "core/json.h"
#include "core/session.h"
#include "features/study/flashcard/models/study_word.h"
#include "features/study/card_dialogs/models/word_details.h"
#include "features/study/card_dialogs/screens/card_dialog_actions.h"
#include "features/study/card_dialogs/screens/card_report_dialog.h"
#include "features/study/flashcard/screens/new_card_preview.h"
#include "features/study/card_dialogs/screens/original_text_dialog.h"
#include "features/study/card_dialogs/screens/save_example_dialog.h"
#include "features/study/card_dialogs/screens/save_question_dialog.h"
#include "features/study/card_dialogs/screens/study_word_dialog.h"
#include "features/study/card_dialogs/services/card_dialog_requests.h"
#include "support/loop_stall.h"
#include "support/run_task.h"
#include "support/test_ground.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;

namespace {

// Opens the card dialogs as real widgets over a fake service and drives them as a learner would,
// by clicking children found by object name. Before each test init() starts a new case and signs
// in; the test then registers its routes, opens the dialog, waits with the QTRY macros for the
// asynchronous reply, and compares the dialog's state and the recorded requests. Delayed replies
// open a window in which a test closes the dialog or turns the page while a request is running.
// The heading, conjugation and id tests need no dialog and call the functions directly.
const QString kToken = QStringLiteral("tok-1");
// These four ids are 24 hex digits long. The tests use "short" and "abc" as counterexamples: such
// a row is not translated, and such a word opens no word page.
const QString kWordId = QStringLiteral("64b0c0ffee0000000000aaaa");
const QString kExampleId = QStringLiteral("64b0c0ffee0000000000bbbb");
const QString kRowA = QStringLiteral("64b0c0ffee00000000000001");
const QString kRowB = QStringLiteral("64b0c0ffee00000000000002");

// Stops the whole run with the missing name instead of returning null. It suits widgets that must
// already exist; those built after a reply are waited for with findChild.
template <typename T>
T* child(QWidget* parent, const char* name)
{
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// A page of original text as the service sends it. Page numbers start at 0, so number 0 of total 3
// is the first page.
Json page(int number, int total, Json rows)
{
    return {{"title", "Lektion 3"}, {"page", number}, {"total", total}, {"sentences", std::move(rows)}};
}

// Without a translation the key is left out altogether, and that absence is what makes the dialog
// ask for one.
Json row(const QString& id, const char* text, const char* translation = nullptr)
{
    Json item = {{"id", toStd(id)}, {"text", text}};
    if (translation)
        item["translation"] = translation;
    return item;
}

} // namespace

// QObject has to be the first base, as moc requires; ServiceTestCase supplies the service and
// platform used below.
class CardDialogsTest : public QObject, public ServiceTestCase {
    Q_OBJECT

private:
    // Sets the stored token, the active token and the user id to match. Single tests then change
    // just one of them: clearing the store means not signed in, another active token means that
    // the session changed.
    void signIn()
    {
        platform->secure->entries.insert(kTokenKey, kToken);
        setActiveAuthToken(kToken);
        setActiveUserId(QStringLiteral("u1"));
    }

private Q_SLOTS:
    // Runs before each test and each data row, so routes and recorded requests do not carry over.
    // signIn() writes into the platform and therefore comes after startCase().
    void init()
    {
        startCase();
        signIn();
    }
    void cleanup() { endCase(); }

    // --- reading an entry -----------------------------------------------------------------------

    void heading_data()
    {
        QTest::addColumn<QByteArray>("word");
        QTest::addColumn<QString>("heading");
        // Both genders give their article, joined by a slash, and the plural follows after a
        // comma.
        QTest::newRow("German noun with two genders")
            << QByteArray(R"({"word":"Teil","language":"German","partOfSpeech":"noun","gender":"masculine/neuter","plural":"Teile"})")
            << QStringLiteral("der / das Teil, Teile");
        // A gender with no article of its own leaves the bare word, with no placeholder in front.
        QTest::newRow("German noun of an unknown gender")
            << QByteArray(R"({"word":"Leute","language":"German","partOfSpeech":"noun","gender":"other"})")
            << QStringLiteral("Leute");
        // Arabic has its own comma, and the plural is introduced by its abbreviation instead of
        // another comma.
        QTest::newRow("Arabic noun")
            << QByteArray(R"({"word":"كاتب","language":"Arabic","partOfSpeech":"noun","feminine":"كاتبة","plural":"كتاب"})")
            << QStringLiteral("كاتب، كاتبة ج. كتاب");
        QTest::newRow("adjective")
            << QByteArray(R"({"word":"schnell","language":"German","partOfSpeech":"adjective","comparativ":"schneller","superlativ":"am schnellsten"})")
            << QStringLiteral("schnell, schneller, am schnellsten");
        // The third person is in the record but not in the heading, which keeps to base form, past
        // tense and participle.
        QTest::newRow("English verb")
            << QByteArray(R"({"word":"go","language":"English","partOfSpeech":"verb","pastTense":"went","thirdPersonPresentTense":"goes","pastParticiple":"gone"})")
            << QStringLiteral("go, went, gone");
    }

    void heading()
    {
        QFETCH(QByteArray, word);
        QFETCH(QString, heading);
        QCOMPARE(word_details::heading(parseJson(word)), heading);
    }

    void conjugationSummary_data()
    {
        QTest::addColumn<QByteArray>("word");
        QTest::addColumn<QStringList>("rows");
        // The present tense takes the third entry without its pronouns: "er/sie/es fährt" gives
        // "fährt". Two auxiliaries give "hat / ist". In the past tense the third entry is blank,
        // so the first is used, pronoun included.
        QTest::newRow("German verb")
            << QByteArray(R"({"word":"fahren","language":"German","partOfSpeech":"verb",
                "presentTenseConjugation":["ich fahre","du fährst","er/sie/es fährt"],
                "pastParticiple":"gefahren","auxiliaryVerb":"haben/sein","pastTenseConjugation":["ich fuhr","du fuhrst","  "]})")
            << QStringList{QStringLiteral("Indikativ Präsens: fährt"), QStringLiteral("Indikativ Perfekt: hat / ist gefahren"),
                           QStringLiteral("Indikativ Präteritum: ich fuhr")};
        // Only a first-person form is given, and the summary stays empty.
        QTest::newRow("reflexive French verb")
            << QByteArray(R"({"word":"se laver","language":"French","partOfSpeech":"verb","indicatifPresent":["je me lave"]})")
            << QStringList();
        QTest::newRow("Spanish verb")
            << QByteArray(R"({"word":"hablar","language":"Spanish","partOfSpeech":"verb","indicativoPresente":["hablo","hablas","habla"]})")
            << QStringList{QStringLiteral("Indicativo Presente: habla")};
    }

    void conjugationSummary()
    {
        QFETCH(QByteArray, word);
        QFETCH(QStringList, rows);
        QStringList shown;
        // The colon in the expected rows is part of the label; only the space is added here.
        for (const auto& summary : word_details::conjugationSummary(parseJson(word)))
            shown.append(summary.label + QLatin1Char(' ') + summary.value);
        QCOMPARE(shown, rows);
    }

    // --- ids into request paths -----------------------------------------------------------------

    void idsReachOnlyTheirPath_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("segment"); // empty: refused before sending
        QTest::newRow("slash") << QStringLiteral("a/b") << QStringLiteral("a%2Fb");
        QTest::newRow("query") << QStringLiteral("a?x=1") << QStringLiteral("a%3Fx%3D1");
        QTest::newRow("fragment") << QStringLiteral("a#b") << QStringLiteral("a%23b");
        // Percent-encoding leaves dots as they are, so escaping cannot stop ".." from climbing a
        // path; like the empty id it has to be refused before sending.
        QTest::newRow("dot dot") << QStringLiteral("..") << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void idsReachOnlyTheirPath()
    {
        QFETCH(QString, id);
        QFETCH(QString, segment);
        // Answers on any path, so a request that strayed would be recorded and show up in the
        // comparison below instead of ending as a plain error.
        service->setFallback([](const FakeRequest&) { return FakeReply::json({{"status", "success"}, {"word", Json::object()}}); });
        const bool sent = !segment.isEmpty();
        // failureOf gives an empty text on success, so the comparison reads: it succeeds exactly
        // when the id may be sent. The four calls put the id into four different paths, as last
        // segment, in the middle and as the word's own id.
        QCOMPARE(failureOf(card_dialogs::dictionaryEntry(id)).isEmpty(), sent);
        QCOMPARE(failureOf(card_dialogs::originalPage(card_dialogs::OriginalTextSource::forExample(kWordId, id), std::nullopt)).isEmpty(), sent);
        QCOMPARE(failureOf(card_dialogs::saveExample(id, kExampleId, QStringLiteral("t"), QString())).isEmpty(), sent);
        QCOMPARE(failureOf(card_dialogs::saveQuestion(id, QStringLiteral("t"))).isEmpty(), sent);
        QStringList targets;
        // The target is the path as it was sent, still escaped. Each call finishes before the next
        // begins, so the order of the list is fixed.
        for (const FakeRequest& request : service->requests())
            targets.append(request.target);
        const QStringList expected = sent ? QStringList{QStringLiteral("/api/v1/examples/dictionary/") + segment,
                                                        QStringLiteral("/api/v1/examples/") + kWordId + u'/' + segment + QStringLiteral("/original"),
                                                        QStringLiteral("/api/v1/examples/") + segment + u'/' + kExampleId + QStringLiteral("/save"),
                                                        QStringLiteral("/api/v1/examples/reports/note/") + segment + QStringLiteral("/save")}
                                          : QStringList();
        QCOMPARE(targets, expected);
    }

    // --- word details ---------------------------------------------------------------------------

    void wordDialogCompletesTheRecord()
    {
        // The reply has no plural and no language: the dialog must merge it into the record it was
        // opened with, not replace that record.
        service->on("GET", QStringLiteral("/api/v1/examples/dictionary/") + kWordId,
                    FakeReply::json({{"word", {{"meaningChinese", {"部分", "零件"}}, {"ipa", "taɪ̯l"}}}}));
        StudyWordDialogInputs in;
        in.word = StudyWord(Json{{"_id", toStd(kWordId)}, {"word", "Teil"}, {"language", "German"},
                                 {"meaningChinese", {"旧"}}, {"plural", "Teile"}});
        // Points at the second meaning, which exists only in the reply, since the record at first
        // has a single one. The mark can therefore appear only after loading.
        in.chineseIndex = 1;
        StudyWordDialog dialog(in);
        dialog.show();
        QTRY_VERIFY(!dialog.loading());
        QCOMPARE(service->requests().first().header("Authorization"), QByteArray("Bearer tok-1"));
        QCOMPARE(jsonOptionalString(dialog.word().json(), "ipa"), std::optional<QString>(QStringLiteral("taɪ̯l")));
        QCOMPARE(jsonOptionalString(dialog.word().json(), "plural"), std::optional<QString>(QStringLiteral("Teile")));
        // Waits once more, because the end of loading does not promise that the labels have been
        // rebuilt yet.
        QTRY_VERIFY(dialog.findChild<QLabel*>(QStringLiteral("studyWordMeaningChinese1")));
        QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("studyWordMeaningChinese1"))->property("marked").toBool());
        QVERIFY(!dialog.message());
    }

    void longWordTextsKeepTheWindowResponsive_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        // One unbroken word of 1,048,576 characters is hard to wrap, as it offers no place to
        // break. The next row has about as many characters (3 x 350,000) but a space after every
        // two.
        QTest::newRow("1 MB word") << QStringLiteral("word") << QString(1 << 20, u'x');
        QTest::newRow("1 MB meaning in words") << QStringLiteral("meaningChinese") << QStringLiteral("房子 ").repeated(350000);
        QTest::newRow("300 KB plural") << QStringLiteral("plural") << QStringLiteral("Teile ").repeated(50000);
    }

    // A reply's text of any length shows without holding the event loop (labels keep a bounded
    // part of it).
    void longWordTextsKeepTheWindowResponsive()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        // Meanings are a list in the record, the other two keys plain text.
        const Json value = key == QStringLiteral("meaningChinese") ? Json::array({toStd(text)}) : Json(toStd(text));
        service->on("GET", QStringLiteral("/api/v1/examples/dictionary/") + kWordId, FakeReply::json({{"word", {{toStd(key), value}}}}));
        StudyWordDialogInputs in;
        in.word = StudyWord(Json{{"_id", toStd(kWordId)}, {"word", "Teil"}, {"language", "German"}});
        // Created before the dialog, so that building and first showing it are measured as well.
        LoopStallMeter meter;
        StudyWordDialog dialog(in);
        dialog.show();
        // A large reply may take longer than the macro's usual five seconds; slowness as such is
        // not the failure here, only a blocked event loop is.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.loading(), 30000);
        // Lets the layout and painting that follow the end of loading fall into the measurement.
        QTest::qWait(100);
        qInfo("%s: the longest stall of the event loop was %lld ms", QTest::currentDataTag(), meter.longest());
        QVERIFY2(meter.longest() < stallBoundMs, qPrintable(QStringLiteral("stalled %1 ms").arg(meter.longest())));
    }

    void wordDialogFailureThenRetry()
    {
        // Keeps the route's handle so that the failure can be taken away before the retry.
        const int failing = service->on("GET", QStringLiteral("/api/v1/examples/dictionary/") + kWordId, FakeReply::error(500, QStringLiteral("boom")));
        StudyWordDialogInputs in;
        in.word = StudyWord(Json{{"_id", toStd(kWordId)}, {"word", "Teil"}});
        StudyWordDialog dialog(in);
        dialog.show();
        QTRY_COMPARE(dialog.message(), std::optional<QString>(QStringLiteral("完整词条加载失败，当前显示已有资料。")));
        // A failed load leaves the given record on show; only the message tells that it is
        // incomplete.
        QCOMPARE(dialog.word().word(), std::optional<QString>(QStringLiteral("Teil")));
        service->removeRoute(failing);
        service->on("GET", QStringLiteral("/api/v1/examples/dictionary/") + kWordId, FakeReply::json({{"word", {{"word", "Teil!"}}}}));
        QTRY_VERIFY(dialog.findChild<QPushButton*>(QStringLiteral("studyWordRetry")));
        dialog.findChild<QPushButton*>(QStringLiteral("studyWordRetry"))->click();
        // The reply's word wins over the one already held, and the success also clears the earlier
        // message.
        QTRY_COMPARE(dialog.word().word(), std::optional<QString>(QStringLiteral("Teil!")));
        QVERIFY(!dialog.message());
    }

    void wordWithoutIdIsNeverCompleted()
    {
        StudyWordDialogInputs in;
        in.word = StudyWord(Json{{"word", "Teil"}});
        StudyWordDialog dialog(in);
        dialog.show();
        // Nothing is expected to happen, so there is no state to wait for; the pause gives an
        // unwanted request time to arrive.
        QTest::qWait(50);
        QCOMPARE(service->requests().size(), 0);
        QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("studyWordMoreChinese")));
    }

    void wordPageNeedsAWordPageId()
    {
        // The entry itself loads under "abc"; only the word page asks for a stricter id.
        service->on("GET", QStringLiteral("/api/v1/examples/dictionary/abc"), FakeReply::json({{"word", Json::object()}}));
        StudyWordDialogInputs in;
        in.word = StudyWord(Json{{"_id", "abc"}, {"word", "Teil"}});
        StudyWordDialog dialog(in);
        dialog.show();
        QTRY_VERIFY(!dialog.loading());
        // Calls the action itself and runs it to its end, so the zero count cannot come from
        // looking too early. The refusal is silent, with no message.
        runTask(StudyWordDialog::more(&dialog, QStringLiteral("Chinese")));
        QCOMPARE(service->count("POST", QStringLiteral("/api/v1/article/word-ticket")), 0);
        QVERIFY(!dialog.message());
    }

    // --- original text --------------------------------------------------------------------------

    void originalTextPagesAndTranslates()
    {
        const QString path = QStringLiteral("/api/v1/examples/") + kWordId + u'/' + kExampleId + QStringLiteral("/original");
        // A request without "page" gets page 0, just as the dialog asks at first. The three rows
        // differ on purpose: one lacks a translation, one has it, and one lacks it but has an id
        // that cannot be asked for.
        service->on("GET", path, [](const FakeRequest& request) {
            const int number = request.query.hasQueryItem(QStringLiteral("page")) ? request.query.queryItemValue(QStringLiteral("page")).toInt() : 0;
            return FakeReply::json(page(number, 3, {row(kRowA, "Der Tisch."), row(kRowB, "Der Stuhl.", "<p>椅子。</p>"),
                                                    row(QStringLiteral("short"), "Kein Id.")}));
        });
        int translations = 0;
        service->on("POST", QStringLiteral("/api/v1/article/study-original-translation"), [&translations](const FakeRequest&) {
            ++translations;
            return FakeReply::json({{"status", "success"}, {"chineseTranslation", "<p>桌子。</p>"}});
        });
        OriginalTextDialog dialog(OriginalTextSource::forExample(kWordId, kExampleId), true);
        dialog.show();
        QTRY_VERIFY(!dialog.loading());
        QCOMPARE(service->requests("GET", path).first().target, path); // no "page" at first
        QTRY_COMPARE(translations, 1); // only the row that lacks one and can be translated
        const Json sent = service->requests("POST", QStringLiteral("/api/v1/article/study-original-translation")).first().json();
        // The page goes along with the sentence id, and anchorId is the example the text was
        // opened from.
        QCOMPARE(sent, Json({{"wordId", toStd(kWordId)}, {"anchorId", toStd(kExampleId)}, {"sentenceId", toStd(kRowA)}, {"page", 0}}));
        // The tags of the reply are stripped for display: "<p>桌子。</p>" becomes "桌子。".
        QTRY_COMPARE(card_dialogs::translationText(dialog.content()->at("sentences")[0]), QStringLiteral("桌子。"));
        QVERIFY(!child<QPushButton>(&dialog, "originalPrevious")->isEnabled());
        child<QPushButton>(&dialog, "originalNext")->click();
        QTRY_COMPARE(service->requests("GET", path).size(), 2);
        QCOMPARE(service->requests("GET", path).last().target, path + QStringLiteral("?page=1"));
        // The request being recorded does not mean that its reply has been applied, hence a second
        // wait before the buttons are checked.
        QTRY_COMPARE(integerPage(dialog), 1);
        QVERIFY(child<QPushButton>(&dialog, "originalPrevious")->isEnabled());
    }

    void emptyTranslationOffersARetry()
    {
        // Has neither page nor total, so the dialog cannot page: the counter shows its fallback
        // line and the next button stays disabled.
        service->on("POST", QStringLiteral("/api/v1/article/study-original-preview"),
                    FakeReply::json(Json{{"sentences", {row(kRowA, "Der Tisch.")}}}));
        // Reported as a success, but nothing is left once the tags and the space are gone, so the
        // sentence is treated as failed and offers a retry.
        service->on("POST", QStringLiteral("/api/v1/article/study-original-translation"),
                    FakeReply::json({{"status", "success"}, {"chineseTranslation", "<p> </p>"}}));
        OriginalTextDialog dialog(OriginalTextSource::forCard(QStringLiteral("card-1"), QStringLiteral("me-1")), false);
        dialog.show();
        QTRY_VERIFY(dialog.translationFailed().contains(kRowA));
        QCOMPARE(service->requests("POST", QStringLiteral("/api/v1/article/study-original-preview")).first().json(),
                 Json({{"cardId", "card-1"}, {"moduleElementId", "me-1"}}));
        QCOMPARE(child<QLabel>(&dialog, "originalCounter")->text(), QStringLiteral("此课件没有可预览的结构化段落，请打开完整课件。"));
        QTRY_VERIFY(dialog.findChild<QPushButton*>(QStringLiteral("originalRetryTranslation")));
        QVERIFY(!child<QPushButton>(&dialog, "originalNext")->isEnabled());
    }

    void originalLoadFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // The service's message is used where the body has one. A body that is not JSON, or a 200
        // that holds a list instead of an object, ends in the general line.
        QTest::newRow("service message") << 403 << QByteArray(R"({"message":"无权查看"})") << QStringLiteral("无权查看");
        QTest::newRow("no message") << 500 << QByteArray("oops") << QStringLiteral("原文加载失败。");
        QTest::newRow("not an object") << 200 << QByteArray("[1]") << QStringLiteral("原文加载失败。");
    }

    void originalLoadFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        service->on("POST", QStringLiteral("/api/v1/article/study-original-preview"), FakeReply::raw(status, body, "application/json"));
        OriginalTextDialog dialog(OriginalTextSource::forCard(QStringLiteral("card-1"), QStringLiteral("me-1")), false);
        dialog.show();
        QTRY_COMPARE(dialog.message(), std::optional<QString>(message));
        // "重试" asks for the same page as the failed load: none.
        child<QPushButton>(&dialog, "originalRetry")->click();
        QTRY_COMPARE(service->requests().size(), 2);
        // The first load never succeeded, so there is no page to name; a retry that sent page 0
        // would be a different request.
        QVERIFY(!service->requests().last().json().contains("page"));
    }

    void closingDuringALoadAppliesNothing()
    {
        service->on("POST", QStringLiteral("/api/v1/article/study-original-preview"),
                    FakeReply::json(page(0, 1, {row(kRowA, "Der Tisch.")})).withDelay(150ms));
        // Rejecting only closes the dialog; the object lives on in the pointer, so its state can
        // still be read after the late reply.
        auto dialog = std::make_unique<OriginalTextDialog>(OriginalTextSource::forCard(QStringLiteral("c"), QStringLiteral("m")), false);
        dialog->show();
        QVERIFY(service->waitForRequests(1));
        dialog->reject();
        // Twice the delay of the reply, so it has certainly had time to arrive before the checks.
        QTest::qWait(300);
        QVERIFY(!dialog->content());
        // The row has no translation, so applying the page would have sent this request at once.
        QCOMPARE(service->count("POST", QStringLiteral("/api/v1/article/study-original-translation")), 0);
    }

    void courseTicketMustBeLowerCaseHex()
    {
        service->on("POST", QStringLiteral("/api/v1/article/study-original-preview"), FakeReply::json(page(0, 1, Json::array())));
        // The ticket consists of hex digits, but in upper case, so only the case can be what the
        // dialog objects to.
        service->on("POST", QStringLiteral("/api/v1/article/study-original-ticket"), FakeReply::json({{"ticket", QString(64, u'A').toStdString()}}));
        OriginalTextDialog dialog(OriginalTextSource::forCard(QStringLiteral("c"), QStringLiteral("m")), false);
        dialog.show();
        QTRY_VERIFY(!dialog.loading());
        child<QPushButton>(&dialog, "originalOpenCourse")->click();
        QTRY_COMPARE(dialog.openMessage(), std::optional<QString>(QStringLiteral("课件打开失败，请重试。")));
        // The opening state must be cleared after the refusal too, or the course could not be
        // tried again.
        QVERIFY(!dialog.opening());
    }

    void pageChangeDropsRunningTranslations()
    {
        // Only a request for a later page carries "page", so its presence tells the two loads
        // apart.
        service->on("POST", QStringLiteral("/api/v1/article/study-original-preview"), [](const FakeRequest& request) {
            const bool second = request.json().contains("page");
            return FakeReply::json(page(second ? 1 : 0, 2, {row(second ? kRowB : kRowA, "Satz.")}));
        });
        // Slow enough that the first page's translation is still running when the test turns the
        // page.
        service->on("POST", QStringLiteral("/api/v1/article/study-original-translation"),
                    FakeReply::json({{"status", "success"}, {"chineseTranslation", "<p>句子。</p>"}}).withDelay(200ms));
        OriginalTextDialog dialog(OriginalTextSource::forCard(QStringLiteral("c"), QStringLiteral("m")), false);
        dialog.show();
        QTRY_VERIFY(dialog.translating().contains(kRowA));
        // The first translation is at the service (it answers late) when the page changes.
        QVERIFY(service->waitForRequest("POST", QStringLiteral("/api/v1/article/study-original-translation")));
        child<QPushButton>(&dialog, "originalNext")->click();
        QTRY_VERIFY(!dialog.loading());
        QCOMPARE(service->requests("POST", QStringLiteral("/api/v1/article/study-original-preview")).last().json(),
                 Json({{"cardId", "c"}, {"moduleElementId", "m"}, {"page", 1}}));
        QTRY_VERIFY(dialog.translating().contains(kRowB));
        // Longer than two delays of 200 ms, so both the dropped translation and the new one have
        // had time to come in.
        QTest::qWait(450);
        const Json& rows = dialog.content()->at("sentences");
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(card_dialogs::translationText(rows[0]), QStringLiteral("句子。"));
        QVERIFY(dialog.translationFailed().isEmpty());
        // One request per page: dropping the first neither cancels the second nor makes the dialog
        // ask again.
        QCOMPARE(service->count("POST", QStringLiteral("/api/v1/article/study-original-translation")), 2);
    }

    // --- the flashcard screen's buttons ---------------------------------------------------------

    void screenOpensTheCardDialogs()
    {
        const Json card = {{"_id", "card-1"}, {"type", "word"}, {"language", "German"}, {"question", "桌子"},
                           {"word", {{"_id", toStd(kWordId)}, {"word", "Tisch"}}}};
        NewCardPreviewInputs in;
        in.dark = true;
        in.task = std::make_shared<NewFlashcardsTask>(Json{{"status", "success"}, {"type", "new_flashcards"},
                                                           {"task", {{"_id", "t-1"}, {"type", "new_flashcards"}}},
                                                           {"moduleElementId", "me-1"}, {"flashcards", {card}}});
        QWidget window;
        // The window owns the screen and deletes it with its other children, which is why there is
        // no delete here.
        auto* screen = new NewCardPreview(std::move(in), &window);
        window.show();
        QTRY_VERIFY(screen->currentCard());
        QCOMPARE(taskModuleElementId(*screen), std::optional<QString>(QStringLiteral("me-1")));
        QVERIFY(!screen->actionEnabled(QStringLiteral("showOriginal"))); // only after an answer
        QVERIFY(screen->actionEnabled(QStringLiteral("cardReport")));
        screen->runAction(QStringLiteral("cardReport"));
        CardReportDialog* report = nullptr;
        // The dialog appears some time after the action, so each retry of the macro searches again
        // and stores what it finds; the order of the condition keeps a null pointer from being
        // used.
        QTRY_VERIFY((report = window.findChild<CardReportDialog*>()) && report->isVisible());
        QCOMPARE(child<QLabel>(report, "cardReportSubject")->text(), QStringLiteral("卡片 ID: card-1"));
        report->reject();
    }

    // --- teacher question and report ------------------------------------------------------------

    void cardReportIsSentWhateverTheQuota()
    {
        // No questions left. The dialog shows the number, but it must not keep the report from
        // being sent.
        service->on("GET", QStringLiteral("/api/v1/examples/reports/quota"), FakeReply::json({{"remaining", 0}}));
        service->on("POST", QStringLiteral("/api/v1/examples/reports/card"), FakeReply::json({{"status", "success"}, {"email", ""}}));
        CardReportDialog dialog(QStringLiteral("card-7"), true);
        dialog.show();
        QTest::qWait(30);
        QCOMPARE(service->requests().size(), 0); // no quota query before "人工提问"
        // The spaces at both ends must be gone from the message in the request body.
        child<QPlainTextEdit>(&dialog, "cardReportField")->setPlainText(QStringLiteral("  Warum Dativ?  "));
        child<QPushButton>(&dialog, "cardReportKind_question")->click();
        // The quota is asked for only once this kind is chosen; the count of zero requests above
        // was taken before the click.
        QTRY_COMPARE(dialog.remaining(), std::optional<int>(0));
        child<QPushButton>(&dialog, "cardReportSubmit")->click();
        QTRY_VERIFY(dialog.submitted());
        const auto sent = service->requests("POST", QStringLiteral("/api/v1/examples/reports/card"));
        QCOMPARE(sent.size(), 1);
        // The report type matches the ending of the button's object name:
        // "cardReportKind_question" sends "question".
        QCOMPARE(sent[0].json(), Json({{"flashcard", "card-7"}, {"report_type", "question"}, {"message", "Warum Dativ?"}}));
        QCOMPARE(child<QLabel>(&dialog, "cardReportThanks")->text(),
                 QStringLiteral("感谢您的积极参与！提交成功。老师审核后将回复您，请注意查收邮箱。"));
    }

    void cardReportAfterASessionChangeSendsNothing()
    {
        CardReportDialog dialog(QStringLiteral("card-7"), false);
        dialog.show();
        child<QPlainTextEdit>(&dialog, "cardReportField")->setPlainText(QStringLiteral("Falsch"));
        child<QPushButton>(&dialog, "cardReportKind_error_report")->click();
        // The dialog was opened and filled in under the first token. Sending now would file the
        // text under another account, so the dialog has to notice the change itself.
        setActiveAuthToken(QStringLiteral("tok-of-another-account"));
        child<QPushButton>(&dialog, "cardReportSubmit")->click();
        QTRY_COMPARE(dialog.message(), std::optional<QString>(QStringLiteral("登录状态已变化，请重新打开页面。")));
        // Refused before sending, not turned down by the service.
        QCOMPARE(service->requests().size(), 0);
    }

    void cardReportFailureShowsTheServiceText()
    {
        service->on("POST", QStringLiteral("/api/v1/examples/reports/card"), FakeReply::error(400, QStringLiteral("内容过长")));
        CardReportDialog dialog(QStringLiteral("card-7"), false);
        dialog.show();
        child<QPlainTextEdit>(&dialog, "cardReportField")->setPlainText(QStringLiteral("Notiz"));
        child<QPushButton>(&dialog, "cardReportKind_note")->click();
        child<QPushButton>(&dialog, "cardReportSubmit")->click();
        QTRY_COMPARE(dialog.message(), std::optional<QString>(QStringLiteral("内容过长")));
        // The learner can shorten the text and submit again without reopening the dialog.
        QVERIFY(child<QPushButton>(&dialog, "cardReportSubmit")->isEnabled());
    }

    // --- saving a sentence ----------------------------------------------------------------------

    void sentenceIsSavedUnderANewTag()
    {
        // The number in the list is not a tag and must be skipped, which is why two tags are
        // expected from three entries.
        service->on("GET", QStringLiteral("/api/v1/examples/saved/tags"), FakeReply::json({{"tags", {"Alltag", 3, "Reise"}}}));
        const QString save = QStringLiteral("/api/v1/examples/") + kWordId + u'/' + kExampleId + QStringLiteral("/save");
        service->on("POST", save, FakeReply::json({{"status", "success"}}));
        SaveExampleDialog dialog(kWordId, kExampleId, QStringLiteral("Der Tisch ist groß."), false);
        dialog.show();
        QTRY_VERIFY(dialog.tagsLoaded());
        QCOMPARE(dialog.tags(), (QStringList{QStringLiteral("Alltag"), QStringLiteral("Reise")}));
        child<QPushButton>(&dialog, "saveExampleSave")->click();
        // Checked right after the click: a missing tag is found before anything is sent, so there
        // is nothing to wait for.
        QCOMPARE(dialog.errorText(), std::optional<QString>(QStringLiteral("保存句子时必须选择一个标签。")));
        // Trimmed, this equals a tag that exists already, so adding it selects that one.
        child<QLineEdit>(&dialog, "saveExampleNewTag")->setText(QStringLiteral("  Reise  "));
        child<QPushButton>(&dialog, "saveExampleAddTag")->click();
        QCOMPARE(dialog.tags().size(), 2); // not repeated, but chosen
        QCOMPARE(dialog.tag(), std::optional<QString>(QStringLiteral("Reise")));
        child<QPushButton>(&dialog, "saveExampleAddTag")->click();
        // Adding has emptied the field, so the second click finds no text. The tag chosen before
        // stays, and the save below uses it.
        QCOMPARE(dialog.errorText(), std::optional<QString>(QStringLiteral("请输入1至80字的标签。")));
        child<QPushButton>(&dialog, "saveExampleSave")->click();
        QTRY_VERIFY(dialog.saved());
        // An empty note is sent as an empty string, not left out.
        QCOMPARE(service->requests("POST", save).first().json(), Json({{"tag", "Reise"}, {"note", ""}}));
        QVERIFY(!child<QPushButton>(&dialog, "saveExampleSave")->isVisible());
    }

    void sentenceSaveFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        // A 200 alone does not count as saved; the body has to say so as well. An error without a
        // body gets the request's general text instead of the dialog's.
        QTest::newRow("not confirmed") << 200 << QByteArray(R"({"status":"fail"})") << QStringLiteral("收藏失败。");
        QTest::newRow("service message") << 409 << QByteArray(R"({"message":"已收藏"})") << QStringLiteral("已收藏");
        QTest::newRow("no reply body") << 500 << QByteArray() << QStringLiteral("请求失败，请重试。");
    }

    void sentenceSaveFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        service->on("GET", QStringLiteral("/api/v1/examples/saved/tags"), FakeReply::json({{"tags", {"Alltag"}}}));
        service->on("POST", QStringLiteral("/api/v1/examples/") + kWordId + u'/' + kExampleId + QStringLiteral("/save"),
                    FakeReply::raw(status, body, "application/json"));
        SaveExampleDialog dialog(kWordId, kExampleId, QStringLiteral("Satz"), true);
        dialog.show();
        QTRY_VERIFY(dialog.tagsLoaded());
        dialog.chooseTag(QStringLiteral("Alltag"));
        child<QPlainTextEdit>(&dialog, "saveExampleNote")->setPlainText(QStringLiteral("merken"));
        child<QPushButton>(&dialog, "saveExampleSave")->click();
        QTRY_COMPARE(dialog.errorText(), std::optional<QString>(text));
        QVERIFY(!dialog.saved());
        QVERIFY(child<QPushButton>(&dialog, "saveExampleSave")->isEnabled());
        // The choice survives the failure, so a second try needs only another click.
        QCOMPARE(dialog.tag(), std::optional<QString>(QStringLiteral("Alltag")));
    }

    void sentenceTagsWithoutASignIn()
    {
        // Only the stored token goes; the active one set by init() remains. Loading the tags
        // therefore depends on the store, and without it not even a request is made.
        platform->secure->entries.clear();
        SaveExampleDialog dialog(kWordId, kExampleId, QStringLiteral("Satz"), false);
        dialog.show();
        QTRY_VERIFY(!dialog.loading());
        QCOMPARE(dialog.errorText(), std::optional<QString>(QStringLiteral("请先登录。")));
        QVERIFY(child<QPushButton>(&dialog, "saveExampleRetry")->isVisible());
        QCOMPARE(service->requests().size(), 0);
    }

    // --- saving a question ----------------------------------------------------------------------

    void questionIsSavedUnderAnAddedTag()
    {
        const QString save = QStringLiteral("/api/v1/examples/reports/note/n-1/save");
        // The delay leaves time to look at the dialog while it is saving.
        service->on("POST", save, FakeReply::json({{"status", "success"}}).withDelay(100ms));
        SaveQuestionDialog dialog(QStringLiteral("n-1"), QStringLiteral("Warum?"), {}, false);
        dialog.show();
        child<QLineEdit>(&dialog, "saveQuestionNewTag")->setText(QStringLiteral("a<b"));
        // The text is within 80 characters; the angle bracket is what makes it invalid.
        child<QPushButton>(&dialog, "saveQuestionAddTag")->click();
        QCOMPARE(dialog.message(), std::optional<QString>(QStringLiteral("请输入有效标签（1至80字）。")));
        child<QLineEdit>(&dialog, "saveQuestionNewTag")->setText(QStringLiteral("Grammatik"));
        child<QPushButton>(&dialog, "saveQuestionAddTag")->click();
        QVERIFY(!dialog.tag()); // an added tag is not chosen
        child<QPushButton>(&dialog, "saveQuestionSave")->click();
        QCOMPARE(dialog.message(), std::optional<QString>(QStringLiteral("保存问题时必须要选择一个标签。")));
        child<QRadioButton>(&dialog, "saveQuestionTag")->click();
        // Choosing a tag also takes away the complaint about the missing one.
        QVERIFY(!dialog.message());
        child<QPushButton>(&dialog, "saveQuestionSave")->click();
        // Saving begins within the click itself, so the state is already set without a wait.
        QVERIFY(dialog.saving());
        dialog.reject(); // not while saving
        QVERIFY(dialog.isVisible());
        QTRY_VERIFY(dialog.saved());
        QCOMPARE(service->requests("POST", save).first().json(), Json({{"tag", "Grammatik"}}));
        // A further click after the success must not send the question again; the pause gives a
        // second request time to show up.
        child<QPushButton>(&dialog, "saveQuestionSave")->click();
        QTest::qWait(30);
        QCOMPARE(service->count("POST", save), 1);
    }

    void questionSaveFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        // The body's message is not used when the status is 200: "x" is replaced by the dialog's
        // own line. With a 400 the service's message is shown.
        QTest::newRow("not confirmed") << 200 << QByteArray(R"({"status":"fail","message":"x"})") << QStringLiteral("保存失败，请重试。");
        QTest::newRow("service message") << 400 << QByteArray(R"({"message":"标签过多"})") << QStringLiteral("标签过多");
        QTest::newRow("error without message") << 500 << QByteArray("{}") << QStringLiteral("保存失败，请重试。");
    }

    void questionSaveFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        service->on("POST", QStringLiteral("/api/v1/examples/reports/note/n-1/save"), FakeReply::raw(status, body, "application/json"));
        // The tags are handed in by the caller; no tag route is registered, unlike for the
        // sentence dialog, which loads its own.
        SaveQuestionDialog dialog(QStringLiteral("n-1"), QString(), {QStringLiteral("Alltag")}, true);
        dialog.show();
        dialog.chooseTag(QStringLiteral("Alltag"));
        child<QPushButton>(&dialog, "saveQuestionSave")->click();
        QTRY_COMPARE(dialog.message(), std::optional<QString>(text));
        QVERIFY(child<QPushButton>(&dialog, "saveQuestionSave")->isEnabled());
    }

    void closingDuringASaveAppliesNothing()
    {
        service->on("GET", QStringLiteral("/api/v1/examples/saved/tags"), FakeReply::json({{"tags", {"Alltag"}}}));
        service->on("POST", QStringLiteral("/api/v1/examples/") + kWordId + u'/' + kExampleId + QStringLiteral("/save"),
                    FakeReply::json({{"status", "success"}}).withDelay(150ms));
        SaveExampleDialog dialog(kWordId, kExampleId, QStringLiteral("Satz"), false);
        dialog.show();
        QTRY_VERIFY(dialog.tagsLoaded());
        dialog.chooseTag(QStringLiteral("Alltag"));
        child<QPushButton>(&dialog, "saveExampleSave")->click();
        // The question dialog refuses to close at this point; here closing is accepted, and the
        // later reply must then be ignored.
        dialog.reject(); // allowed while saving
        QTest::qWait(300);
        QVERIFY(!dialog.saved());
        // Still set after the reply's time has passed: applying the reply would have ended the
        // saving state, so this shows that it was dropped.
        QVERIFY(dialog.saving());
    }

private:
    // Gives -1 while there is no content or no page number, so a waiting comparison simply goes on
    // instead of reading a missing value.
    static int integerPage(const OriginalTextDialog& dialog)
    {
        return dialog.content() ? dialog.content()->value("page", -1) : -1;
    }
};

// With Qt Widgets linked, this main creates a QApplication, without which no dialog could be
// built. The .moc include is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(CardDialogsTest)
#include "tst_card_dialogs.moc"
