/*
 * Builds the answer part of the dictation preview and carries an answer from typing to feedback.
 * submit checks the text and passes to reveal when it is correct or the answer is already shown;
 * reveal stores the text, marks the controller and starts the translation. refreshAnswer turns
 * that state into texts and visibility, so the steps change their fields first and refresh
 * afterwards. The coroutines may resume after the widget is gone, so they test a QPointer before
 * touching members again.
 */
#include "features/study/dictation/screens/sentence_dictation_preview.h"

#include "core/async.h"
#include "core/json.h"
#include "core/session.h"
#include "features/study/dictation/controllers/dictation_clip.h"
#include "features/study/dictation/controllers/dictation_clip_rules.h"
#include "features/study/dictation/screens/dictation_answer_field.h"
#include "features/study/dictation/screens/dictation_character_keys.h"
#include "features/study/dictation/screens/dictation_screen_look.h"
#include "features/study/page/services/study_service.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace qv {

using dictation_look::colorName;
using dictation_look::makeButton;
using dictation_look::makeLabel;
using dictation_look::Scheme;
using dictation_look::schemeFor;

void SentenceDictationPreview::buildAnswerArea(QBoxLayout* body)
{
    m_answer = new DictationAnswerField(m_sentenceBody);
    m_answer->setObjectName(QStringLiteral("answerField"));
    m_answer->setPlaceholder(QStringLiteral("请输入您听到的句子"));
    // The field passes both presses and releases to this handler; a true result keeps them from
    // the editor.
    m_answer->keyHandler = [this](QKeyEvent* event) { return answerKey(event); };
    body->addWidget(m_answer);
    m_keys = new DictationCharacterKeys(m_sentenceBody);
    body->addWidget(m_keys);

    auto* actions = new QBoxLayout(QBoxLayout::LeftToRight);
    m_actionsLayout = actions;
    m_submitButton = makeButton(QStringLiteral("提交答案（Enter）"), QStringLiteral("primary"), m_sentenceBody);
    m_revealButton = makeButton(QStringLiteral("显示答案"), QStringLiteral("plain"), m_sentenceBody);
    // Has no text yet, because refreshAnswer words it according to whether the sentence is a
    // review.
    m_nextButton = makeButton(QString(), QStringLiteral("primary"), m_sentenceBody);
    m_nextButton->setObjectName(QStringLiteral("nextButton"));
    actions->addWidget(m_submitButton);
    actions->addWidget(m_revealButton);
    actions->addWidget(m_nextButton);
    actions->addStretch(1);
    body->addLayout(actions);
    m_tooEasyButton = makeButton(QStringLiteral("下一题（太简单了，别再问我了）"), QStringLiteral("subtle"), m_sentenceBody);
    auto* tooEasyRow = new QHBoxLayout;
    tooEasyRow->addWidget(m_tooEasyButton);
    tooEasyRow->addStretch();
    body->addLayout(tooEasyRow);

    m_revealedPart = new QWidget(m_sentenceBody);
    auto* revealed = new QVBoxLayout(m_revealedPart);
    revealed->setContentsMargins(0, 0, 0, 0);
    m_feedback = makeLabel(QString(), QStringLiteral("feedback"), m_revealedPart);
    // The label interprets markup, so refreshFeedback has to escape the learner's text before it
    // gets here.
    m_feedback->setTextFormat(Qt::RichText);
    m_feedback->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_sentence = makeLabel(QString(), QStringLiteral("sentence"), m_revealedPart);
    m_sentence->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_translationLine = makeLabel(QString(), QStringLiteral("translationBox"), m_revealedPart);
    m_translationLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    revealed->addWidget(m_feedback);
    revealed->addWidget(m_sentence);
    revealed->addWidget(m_translationLine);
    body->addWidget(m_revealedPart);

    connect(m_submitButton, &QPushButton::clicked, this, &SentenceDictationPreview::submit);
    connect(m_revealButton, &QPushButton::clicked, this, &SentenceDictationPreview::reveal);
    connect(m_nextButton, &QPushButton::clicked, this, [this] { fireAndForget(next(false), "dictation next"); });
    connect(m_tooEasyButton, &QPushButton::clicked, this,
            [this] { fireAndForget(confirmTooEasy(), "dictation too easy"); });
}

void SentenceDictationPreview::refreshAnswer(const DictationSentence& sentence)
{
    // Needs a controller: unlike submit and reveal, this method does not test for null.
    SentenceDictationController* c = m_controller;
    const bool revealed = c->revealed();
    m_keys->setVisible(m_showKeyboard);
    m_revealButton->setEnabled(!m_saving && !revealed);
    m_nextButton->setVisible(revealed);
    m_nextButton->setEnabled(!m_saving);
    m_nextButton->setText(dictationIsReview(sentence) ? QStringLiteral("下一题（完成本次复习）")
                                                       : QStringLiteral("下一题（加入学习计划）"));
    m_tooEasyButton->setVisible(revealed);
    m_tooEasyButton->setEnabled(!m_saving);
    m_revealedPart->setVisible(revealed);
    if (revealed) {
        refreshFeedback();
        m_sentence->setText(QStringLiteral("正确答案：") + c->currentSentenceText());
        QString translation = QStringLiteral("汉语翻译：");
        // No separate failure flag exists: having neither a translation nor a running request is
        // what shows as failed.
        if (m_translation)
            translation += *m_translation;
        else if (m_translationLoading)
            translation += QStringLiteral("正在加载…");
        else
            translation += QStringLiteral("翻译加载失败，请再次提交答案重试。");
        m_translationLine->setText(translation);
    }
}

void SentenceDictationPreview::refreshFeedback()
{
    const QString answer = m_revealedAnswer.value_or(QString());
    // The feedback is rebuilt only for a different answer. Neither the colour scheme nor the
    // sentence is part of this key, so m_feedbackFor has to be reset when one of them changes.
    if (m_feedbackFor == answer)
        return;
    m_feedbackFor = answer;
    const Scheme s = schemeFor(m_dark);
    const DictationAnswerDifference& difference = m_controller->difference(answer);
    QString html;
    switch (difference.outcome) {
    case DictationAnswerDifference::Outcome::noAnswer:
        html = QStringLiteral("未提交答案，以下为标准答案。").toHtmlEscaped();
        break;
    case DictationAnswerDifference::Outcome::correct:
        html = QStringLiteral("<span style=\"color:%1; font-weight:700;\">✓ 回答正确！</span>").arg(colorName(s.missingText));
        break;
    case DictationAnswerDifference::Outcome::different: {
        html = QStringLiteral("<p>答案差异（标色为多写、漏写或拼写错误）：</p>"
                              "<table width=\"100%\" cellpadding=\"10\" style=\"background-color:%1;\"><tr><td>"
                              "<span style=\"white-space:pre-wrap;\"><b>错误位置（括号内为正确内容）： </b>")
                   .arg(colorName(s.hintBox));
        for (const DictationSegment& segment : difference.segments) {
            // Typed characters such as < and & would otherwise be read as markup.
            const QString text = segment.text.toHtmlEscaped();
            switch (segment.mark) {
            case DictationMark::plain:
                html += text;
                break;
            case DictationMark::wrong:
                // The arguments go into one arg() call, which replaces them in a single pass. With
                // chained calls, a "%1" inside inserted text could be taken for a placeholder.
                html += QStringLiteral("<span style=\"color:%1; background-color:%2; text-decoration:line-through;\">%3</span>")
                            .arg(colorName(s.wrongText), colorName(s.wrongBack), text);
                break;
            case DictationMark::missing:
                html += QStringLiteral("<span style=\"color:%1; font-weight:700;\">%2</span>").arg(colorName(s.missingText), text);
                break;
            }
        }
        html += QStringLiteral("</span></td></tr></table>");
        break;
    }
    }
    m_feedback->setText(html);
}

void SentenceDictationPreview::submit()
{
    // current() is also empty once the day's target is reached, so nothing can be submitted then.
    if (m_saving || !m_controller || !m_controller->current())
        return;
    const QString text = m_answer->toPlainText();
    const bool arabic = m_controller->isArabic();
    // Tests the normalised text, so input that leaves nothing to compare is turned away even if
    // the field is not blank.
    if (SentenceDictationController::normalize(text, arabic).isEmpty()) {
        setStatus(QStringLiteral("请先输入听写内容，或直接点击「显示答案」。"));
        return;
    }
    // After the reveal a wrong answer goes through as well: its differences replace the earlier
    // ones, and a failed translation is requested again.
    if (SentenceDictationController::isCorrect(text, m_controller->currentSentenceText(), arabic) ||
        m_controller->revealed()) {
        reveal();
        return;
    }
    setStatus(QStringLiteral("答案不完全正确。可以修改后再次提交，或点击「显示答案」查看差异。"));
}

void SentenceDictationPreview::reveal()
{
    if (m_saving || !m_controller)
        return;
    // A snapshot: later edits in the field leave the feedback alone until the next reveal. It is
    // taken before the controller emits `changed`, so a refresh caused by that signal already
    // finds the new answer.
    m_revealedAnswer = m_answer->toPlainText();
    m_status.clear();
    m_controller->reveal();
    loadTranslation();
    m_clip->stop();
    refresh();
}

void SentenceDictationPreview::loadTranslation()
{
    const auto sentence = m_controller ? m_controller->current() : std::nullopt;
    // Allows one request at a time and none once a translation is there. After a failure both
    // fields are empty, so the next reveal tries again.
    if (!sentence || m_translationLoading || m_translation)
        return;
    const auto own = jsonOptionalString(sentence->json(), "chineseTranslation");
    // A blank translation in the sentence counts as missing and falls through to the service.
    if (own && !own->trimmed().isEmpty()) {
        m_translation = own->trimmed();
        refresh();
        return;
    }
    fireAndForget(fetchTranslation(), "dictation translation");
}

QCoro::Task<void> SentenceDictationPreview::fetchTranslation()
{
    const QPointer<SentenceDictationPreview> self(this);
    // Dereferenced below without a test, relying on the check in loadTranslation. The copy lives
    // in the coroutine, so it lasts through the wait.
    const auto sentence = m_controller->current();
    // Numbers the requests: if number 3 returns when the counter is at 4, its result is dropped.
    const int generation = ++m_translationGeneration;
    m_translationLoading = true;
    refresh();
    try {
        const QString translation = co_await m_service->fetchDictationTranslation(*sentence);
        if (self && m_translationGeneration == generation)
            m_translation = translation;
    } catch (...) {
        // The line says the translation failed; submitting again retries.
    }
    // An outdated request also leaves m_translationLoading alone, because the flag then belongs to
    // a newer one.
    if (!self || m_translationGeneration != generation)
        co_return;
    m_translationLoading = false;
    refresh();
}

void SentenceDictationPreview::insertKey(const QString& key)
{
    QTextCursor cursor = m_answer->textCursor();
    const dictation_keys::Edit edit =
        dictation_keys::insertKey(m_answer->toPlainText(), cursor.selectionStart(), cursor.selectionEnd(), key);
    if (edit.changed) {
        // The edit block makes the replacement a single undo step; setPlainText would clear the
        // undo history.
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.insertText(edit.text);
        cursor.endEditBlock();
        // Inserting leaves the cursor at the end of the text, so the caret is placed afterwards,
        // as a position in the new text.
        cursor.setPosition(edit.caret);
        m_answer->setTextCursor(cursor);
    }
    m_answer->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<void> SentenceDictationPreview::loadDictationKeyboardSettings()
{
    const QPointer<SentenceDictationPreview> self(this);
    // Taken before the wait and compared after it, so a setting fetched under one sign-in is not
    // applied under another. Without a value, the current visibility stays.
    const QString token = activeAuthToken();
    const std::optional<bool> show = co_await m_service->fetchShowKeyboard();
    if (!self || activeAuthToken() != token || !show)
        co_return;
    m_showKeyboard = *show;
    refresh();
}

} // namespace qv
