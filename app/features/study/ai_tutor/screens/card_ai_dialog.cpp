/*
 * Shows the tutor's conversation about one card and lets the learner ask, save a note or open a
 * card asked about. The conversation lives in the shared session, not here: actions change the
 * session, its changed signal calls changed(), and render() rebuilds the message list and sets
 * every control from the session's state. The dialog itself keeps only the mode, the note being
 * prepared and the saving flag. Closing it therefore does not stop a question, and a dialog opened
 * later picks up the same conversation and draft. Coroutines hold the dialog through a QPointer
 * and test it after each wait.
 */
#include "features/study/ai_tutor/screens/card_ai_dialog.h"

#include "core/async.h"
#include "core/html/html_node.h"
#include "core/input/quillavern_input_formatter.h"
#include "core/session.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/ui/ai_consent_dialog.h"
#include "core/ui/await_dialog.h"
#include "core/ui/dialog_look.h"
#include "core/ui/plain_text.h"
#include "core/ui/safe_text_view.h"
#include "core/ui/snack_bar.h"
#include "features/ai_conversation/models/home_ai_conversation.h"
#include "features/study/ai_tutor/controllers/card_ai_tutor.h"
#include "shared/widgets/ai_answer_view.h"
#include "features/study/ai_tutor/screens/study_read_only_face.h"
#include "shared/pages/ticket_page.h"
#include "features/study/ai_tutor/services/study_ai_session.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

using namespace Qt::StringLiterals;

namespace {

// Used for both width and height, as the first size and as the maximum.
constexpr int kSide = 760;

// Colour names rather than QColor values, because most of them go straight into style sheets.
struct Palette {
    QString background, userBubble, tutorBubble, ink;
};

Palette paletteFor(bool dark)
{
    // The background is every dialog's; the bubbles are the tutor's own.
    return dark ? Palette{dialogSurface(true).name(), u"#0F766E"_s, u"#334155"_s, u"#EAF0F0"_s}
                : Palette{dialogSurface(false).name(), u"#007BFF"_s, u"#EEEEEE"_s, u"#172D3B"_s};
}

QString stringAt(const Json& object, std::string_view key)
{
    return jsonOptionalString(object, key).value_or(QString());
}

QLabel* plainLine(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// A task that is finished at once. It lets a plain lambda satisfy an interface that expects a
// task, without being a coroutine itself.
QCoro::Task<void> nothingMore()
{
    co_return;
}

} // namespace

// The widgets are built first and the session is attached last, because render() and changed() use
// nearly all of them. A null session is allowed: the dialog then shows its greeting with the send
// buttons disabled.
CardAiDialog::CardAiDialog(Json faces, QPointer<StudyAiSession> session, QString cardId, bool dark, QWidget* parent)
    : QDialog(parent)
    , m_faces(std::move(faces))
    , m_session(std::move(session))
    , m_cardId(std::move(cardId))
    , m_dark(dark)
    , m_openedAt(QDateTime::currentDateTime())
{
    setObjectName(u"cardAiDialog"_s);
    setWindowTitle(u"Quillavern AI 助教期待为您解惑！"_s);
    setModal(true);
    resize(kSide, kSide);
    setMaximumSize(kSide, kSide);
    const Palette palette = paletteFor(m_dark);
    setStyleSheet(u"#cardAiDialog{background:%1;}"_s.arg(palette.background));

    auto* outer = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(u"Quillavern AI 助教期待为您解惑！"_s, this);
    setTextStyle(title, TextStyle::title);
    title->setStyleSheet(u"color:%1;"_s.arg(palette.ink));
    header->addWidget(title, 1);
    auto* close = new QPushButton(this);
    close->setObjectName(u"cardAiClose"_s);
    close->setIcon(AppIcons::icon(AppIcon::close, QColor(palette.ink)));
    setPlainToolTip(close, u"关闭"_s);
    setButtonStyle(close, ButtonStyle::text);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then
    // trigger one of them; the dialog's other buttons are set the same way.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    outer->addLayout(header);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"cardAiConversation"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(m_scroll);
    list->setObjectName(u"cardAiList"_s);
    list->setStyleSheet(u"#cardAiList{background:%1;}"_s.arg(palette.background));
    m_scroll->setWidget(list);
    m_conversation = new QVBoxLayout(list);
    auto* opened = new QLabel(homeAi::openingTime(m_openedAt), list);
    opened->setObjectName(u"cardAiOpened"_s);
    opened->setAlignment(Qt::AlignCenter);
    setTextStyle(opened, TextStyle::caption);
    opened->setStyleSheet(u"color:%1;"_s.arg(palette.ink));
    m_conversation->addWidget(opened);
    // The opening time is item 0 of this layout and the greeting item 1. render() inserts the
    // messages at index 2, ahead of the stretch, so anything added here has to move that index
    // too.
    m_conversation->addWidget(bubble(u"您好，我是您的AI助教。如果您完全没有解题思路，可以直接提交“为什么”。请提交与外语学习有关的问题。"_s,
                                     false));
    m_conversation->addStretch(1);
    outer->addWidget(m_scroll, 1);

    auto* panelScroll = new QScrollArea(this);
    panelScroll->setWidgetResizable(true);
    panelScroll->setFrameShape(QFrame::NoFrame);
    panelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // 760 × 0.72 gives 547 pixels at most; beyond that the panel scrolls, leaving room for the
    // conversation.
    panelScroll->setMaximumHeight(int(kSide * 0.72));
    auto* panel = new QWidget(panelScroll);
    panel->setObjectName(u"cardAiPanel"_s);
    panel->setStyleSheet(u"#cardAiPanel{background:%1;}"_s.arg(palette.background));
    panelScroll->setWidget(panel);
    auto* panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(0, 0, 0, 0);
    auto* modes = new QHBoxLayout;
    for (const auto& [mode, label] : {std::pair{"fast", "⚡ 快问快答"}, std::pair{"deep", "🧠 深度思考"}}) {
        auto* chip = new QPushButton(panel);
        // render() finds the chosen mode by this object name and puts its marker in front of the
        // stored label, so the name must stay the prefix plus the mode's value.
        chip->setObjectName(u"cardAiMode_"_s + QString::fromLatin1(mode));
        chip->setProperty("modeLabel", QString::fromUtf8(label));
        chip->setAutoDefault(false);
        setButtonStyle(chip, ButtonStyle::outlined);
        // A copy of the mode for the click handler, which runs long after this loop has ended.
        const QString value = QString::fromLatin1(mode);
        connect(chip, &QPushButton::clicked, this, [this, value] {
            m_mode = value;
            render();
        });
        modes->addWidget(chip);
        m_modes.append(chip);
    }
    modes->addStretch(1);
    panelColumn->addLayout(modes);
    m_busyHint = plainLine(u"您可以关闭本弹窗继续学习，等灯泡亮起后再查看回答。"_s, panel);
    m_busyHint->setObjectName(u"cardAiBusyHint"_s);
    m_busyHint->setStyleSheet(u"color:%1;"_s.arg(palette.ink));
    panelColumn->addWidget(m_busyHint);
    m_question = new QPlainTextEdit(panel);
    m_question->setObjectName(u"cardAiField"_s);
    m_question->setPlaceholderText(u"在这里输入您的问题。"_s);
    QFont fieldFont = m_question->font();
    fieldFont.setPixelSize(17);
    m_question->setFont(fieldFont);
    const int line = QFontMetrics(fieldFont).lineSpacing();
    // Four lines, growing to six as the question does.
    m_question->setFixedHeight(line * 4 + 16);
    if (m_dark)
        m_question->setStyleSheet(u"QPlainTextEdit{background:#334155;color:%1;}"_s.arg(palette.ink));
    QuillavernInputFormatter::install(m_question);
    panelColumn->addWidget(m_question);
    m_counter = new QLabel(panel);
    m_counter->setObjectName(u"cardAiCounter"_s);
    m_counter->setAlignment(Qt::AlignRight);
    setTextStyle(m_counter, TextStyle::caption);
    m_counter->setStyleSheet(u"color:%1;"_s.arg(palette.ink));
    panelColumn->addWidget(m_counter);
    m_progress = new QProgressBar(panel);
    // An empty range makes the bar show endless activity instead of a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(4);
    panelColumn->addWidget(m_progress);
    m_error = plainLine({}, panel);
    m_error->setObjectName(u"cardAiError"_s);
    m_error->setStyleSheet(u"color:#DC2626;"_s);
    panelColumn->addWidget(m_error);
    m_remaining = plainLine({}, panel);
    m_remaining->setObjectName(u"cardAiRemaining"_s);
    m_remaining->setStyleSheet(u"color:%1;"_s.arg(palette.ink));
    panelColumn->addWidget(m_remaining);
    outer->addWidget(panelScroll);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_new = new QPushButton(u"开始一个新问题"_s, this);
    m_new->setObjectName(u"cardAiNew"_s);
    m_new->setAutoDefault(false);
    m_followUp = new QPushButton(u"继续追问"_s, this);
    m_followUp->setObjectName(u"cardAiFollowUp"_s);
    m_followUp->setAutoDefault(false);
    setButtonStyle(m_followUp, ButtonStyle::tonal);
    actions->addWidget(m_new);
    actions->addWidget(m_followUp);
    actions->addStretch(1);
    outer->addLayout(actions);

    // send() is a coroutine that can outlast the dialog, so it gets a guarded pointer. The two
    // buttons differ only in the last argument: true starts over, false continues the
    // conversation.
    QPointer<CardAiDialog> self(this);
    connect(m_new, &QPushButton::clicked, this, [self] {
        if (self)
            fireAndForget(send(self, self->m_mode, true), "card tutor question");
    });
    connect(m_followUp, &QPushButton::clicked, this, [self] {
        if (self)
            fireAndForget(send(self, self->m_mode, false), "card tutor question");
    });
    // Runs on each edit: limits the length, then updates the counter, the height and the session's
    // draft, so the text is still there when the dialog is reopened.
    connect(m_question, &QPlainTextEdit::textChanged, this, [this] {
        QString text = m_question->toPlainText();
        if (text.size() > card_ai::maxQuestionLength) {
            text.truncate(card_ai::maxQuestionLength);
            // Without the blocker, setting the shortened text would enter this handler again.
            // Setting it also moves the cursor to the start, so it is put back at the end.
            const QSignalBlocker block(m_question);
            m_question->setPlainText(text);
            m_question->moveCursor(QTextCursor::End);
        }
        m_counter->setText(u"%1/%2"_s.arg(text.size()).arg(card_ai::maxQuestionLength));
        // A plain text edit measures its document's height in lines, not pixels. Nine lines are
        // held at 6, and with a line spacing of 20 the field becomes 20 × 6 + 16 = 136 pixels
        // high.
        const int lines = std::clamp(int(m_question->document()->size().height()), 4, 6);
        m_question->setFixedHeight(QFontMetrics(m_question->font()).lineSpacing() * lines + 16);
        // Written without a notification, so typing does not rebuild the conversation.
        if (m_session)
            m_session->pendingQuestion = text;
    });

    if (m_session) {
        // A conversation of another sign-in is not shown, nor continued.
        card_ai::adoptSession(*m_session);
        // Comes after the adoption, which empties the draft of another sign-in, and after the
        // connection above, so a restored draft also sets the field's height.
        m_question->setPlainText(m_session->pendingQuestion);
        connect(m_session.data(), &StudyAiSession::changed, this, &CardAiDialog::changed);
        // Paired with dialogClosed() in the destructor.
        m_session->dialogOpened();
    }
    // Covers the case without a session, where no text has been set and the counter would still be
    // blank.
    m_counter->setText(u"%1/%2"_s.arg(m_question->toPlainText().size()).arg(card_ai::maxQuestionLength));
    render();
    bottom();
}

CardAiDialog::~CardAiDialog()
{
    if (m_session) {
        // Disconnected before dialogClosed(), so a signal sent from there cannot reach a dialog
        // that is being destroyed.
        disconnect(m_session.data(), nullptr, this, nullptr);
        m_session->dialogClosed();
    }
}

// A session that has been destroyed counts as not busy.
bool CardAiDialog::busy() const
{
    return m_session && m_session->busy;
}

QColor CardAiDialog::ink() const
{
    return QColor(paletteFor(m_dark).ink);
}

// Brings the field in line with the session once no question is running: a success has emptied the
// pending question, so the field is cleared, while a failure has kept it and the text stays.
// During a run the field is left alone.
void CardAiDialog::changed()
{
    if (!busy() && m_session && m_question->toPlainText() != m_session->pendingQuestion) {
        // The handler for edits is blocked here, so the counter has to be set by hand.
        const QSignalBlocker block(m_question);
        m_question->setPlainText(m_session->pendingQuestion);
        m_counter->setText(u"%1/%2"_s.arg(m_question->toPlainText().size()).arg(card_ai::maxQuestionLength));
    }
    render();
    bottom();
}

// Builds one row of the conversation. The row has no parent yet, so the caller must put it into a
// layout or give it one. Rich text is used for the tutor's side only; a question is shown as plain
// text, with the card's HTML below it when there is any.
QWidget* CardAiDialog::bubble(const QString& text, bool isUser, const QString& cardHtml, bool rich)
{
    const Palette palette = paletteFor(m_dark);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    auto* box = new QWidget(row);
    box->setObjectName(isUser ? u"cardAiQuestion"_s : u"cardAiBubble"_s);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(u"#%1{background:%2;border-radius:14px;}"_s.arg(box->objectName(),
                                                                      isUser ? palette.userBubble : palette.tutorBubble));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 10);
    const QColor colour = isUser ? QColor(Qt::white) : ink();
    if (!isUser && rich) {
        column->addWidget(richAnswer(text));
    } else {
        auto* label = plainLine(text, box);
        label->setObjectName(u"cardAiBubbleText"_s);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setStyleSheet(u"color:%1;font-size:18px;line-height:1.45;"_s.arg(colour.name()));
        column->addWidget(label);
        if (!cardHtml.isEmpty()) {
            // The card sits on the question's coloured bubble, so it takes white text and the dark
            // tint in either theme.
            SafeTextView* card = richAnswer(cardHtml, true);
            card->setObjectName(u"cardAiQuestionCard"_s);
            column->addWidget(card);
        }
    }
    if (isUser) {
        // Stretches of 15 and 85 push a question to the right and leave a gap at its left; the
        // tutor's bubbles take the full width.
        layout->addStretch(15);
        layout->addWidget(box, 85);
    } else {
        layout->addWidget(box, 1);
    }
    return row;
}

SafeTextView* CardAiDialog::richAnswer(const QString& html, bool card)
{
    return makeRichAnswer(html, card ? QColor(Qt::white) : ink(), m_dark || card, nullptr);
}

// Rebuilds the messages from nothing on every call and then updates the fixed controls. It can run
// at any time after construction, and the click handlers call it after changing a field so that
// the change shows.
void CardAiDialog::render()
{
    const Palette palette = paletteFor(m_dark);
    const bool running = busy();
    if (m_messages) {
        // Out of the tree at once (a button of it may still be handling its click).
        m_messages->hide();
        m_messages->setParent(nullptr);
        m_messages->deleteLater();
    }
    m_messages = new QWidget(m_scroll->widget());
    m_messages->setObjectName(u"cardAiMessages"_s);
    auto* column = new QVBoxLayout(m_messages);
    column->setContentsMargins(0, 0, 0, 0);

    // Only the signed-in user's own conversation is shown.
    const bool shown = m_session && card_ai::ownedByCurrentSession(*m_session);
    // Without ownership both lists are empty, so the loop below draws nothing and the follow-up
    // button stays hidden.
    const Json messages = shown ? m_session->messages : Json::array();
    const Json targets = shown ? m_session->targets : Json::array();
    for (size_t i = 0; i < messages.size(); ++i) {
        const int position = int(i);
        const QString content = stringAt(messages[i], "content");
        // Messages alternate between question and answer, starting with a question. Position 3 is
        // the second answer: its target index is 3 / 2 = 1 and its question number n is 2.
        const bool question = position % 2 == 0;
        const size_t targetIndex = i / 2;
        const bool hasTarget = targetIndex < targets.size();
        QWidget* item = nullptr;
        if (question) {
            // "为什么" says nothing by itself, so the card it was asked about is shown with it.
            const QString cardHtml = hasTarget && card_ai::isWhyQuestion(content)
                                         ? stringAt(targets[targetIndex], "front")
                                         : QString();
            item = bubble(content, true, cardHtml);
        } else {
            item = bubble(content, false, {}, true);
        }
        item->setParent(m_messages);
        column->addWidget(item);
        // Remembers the row by position for bottom(), which scrolls to the one with the highest
        // key.
        m_bubbleKeys[position] = item;
        // The buttons belong under an answer and need its card, so questions and answers without a
        // target get none.
        if (question || !hasTarget)
            continue;
        const int n = int(targetIndex) + 1;
        auto* actions = new QHBoxLayout;
        auto* open = new QPushButton(u"查看关联对象"_s, m_messages);
        open->setObjectName(u"cardAiOpenTarget"_s);
        setButtonStyle(open, ButtonStyle::text);
        open->setAutoDefault(false);
        const QString id = stringAt(targets[targetIndex], "id");
        QPointer<CardAiDialog> self(this);
        connect(open, &QPushButton::clicked, this, [self, id] {
            if (self)
                fireAndForget(openTarget(self, id), "card tutor target");
        });
        auto* note = new QPushButton(u"保存为笔记"_s, m_messages);
        note->setObjectName(u"cardAiSaveNote"_s);
        setButtonStyle(note, ButtonStyle::text);
        note->setAutoDefault(false);
        // Off while an answer or a save is under way, so the panel cannot be switched to another
        // question in the middle of it.
        note->setEnabled(!running && !m_savingNote);
        connect(note, &QPushButton::clicked, this, [this, n] { chooseNote(n); });
        actions->addWidget(open);
        actions->addWidget(note);
        actions->addStretch(1);
        column->addLayout(actions);
        // The panel opens directly below the answer it was asked for, so at most one is shown.
        if (m_noteQuestion == n)
            column->addWidget(notePanel(n));
    }
    // The running question is not among the messages until its answer arrives, so it is drawn from
    // the pending text. The waiting line follows the session's mode, since a reopened dialog may
    // have another one selected.
    if (running && m_session) {
        column->addWidget(bubble(m_session->pendingQuestion, true));
        column->addWidget(bubble(m_session->mode == u"deep"_s ? u"正在深度思考……"_s : u"正在快速回答……"_s, false));
    }
    // Index 2 is the place after the opening time and the greeting.
    m_conversation->insertWidget(2, m_messages);

    for (QPushButton* chip : m_modes) {
        const bool chosen = chip->objectName() == u"cardAiMode_"_s + m_mode;
        chip->setText((chosen ? u"◉ "_s : u"○ "_s) + chip->property("modeLabel").toString());
        chip->setEnabled(!running);
        chip->setStyleSheet(u"color:%1;"_s.arg(palette.ink));
    }
    m_busyHint->setVisible(running);
    m_question->setEnabled(!running);
    m_progress->setVisible(running);
    // Error and remaining count are kept in the session, so they also appear in a dialog opened
    // after the answer came in.
    const std::optional<QString> error = m_session ? m_session->error : std::nullopt;
    m_error->setVisible(error.has_value());
    m_error->setText(error.value_or(QString()));
    const std::optional<qint64> remaining = m_session ? m_session->remaining : std::nullopt;
    m_remaining->setVisible(remaining.has_value());
    m_remaining->setText(remaining ? u"今日剩余提问次数：%1"_s.arg(*remaining) : QString());
    // Shared by both send buttons: there has to be a session, with neither a question nor a save
    // running.
    const bool idle = m_session && !running && !m_savingNote;
    m_new->setEnabled(idle);
    // With no conversation yet there is nothing to follow up, and only the button for a new
    // question remains.
    m_followUp->setVisible(!messages.empty());
    m_followUp->setEnabled(idle);
}

// Scrolls to the newest content. The zero timer puts this off until control is back in the event
// loop, because rows just added have no final position or height yet.
void CardAiDialog::bottom()
{
    QPointer<CardAiDialog> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        QScrollBar* bar = self->m_scroll->verticalScrollBar();
        const int last = self->m_bubbleKeys.isEmpty() ? -1 : self->m_bubbleKeys.lastKey();
        QWidget* newest = last >= 0 ? self->m_bubbleKeys.value(last).data() : nullptr;
        // During a run the end is shown, where the waiting line stands. The same goes when there
        // is no row to aim at.
        if (self->busy() || !newest || !newest->isVisible()) {
            bar->setValue(bar->maximum());
            return;
        }
        // A long answer is read from its beginning: its top sits in the middle of the view.
        const int top = newest->mapTo(self->m_scroll->widget(), QPoint(0, 0)).y();
        // A row starting at 900 in a view 400 high scrolls to 900 - 200 = 700; the clamp keeps the
        // value within the scroll bar's range.
        bar->setValue(std::clamp(top - self->m_scroll->viewport()->height() / 2, 0, bar->maximum()));
    });
}

// Sends the field's text, asking first when a new question would wipe an existing conversation. It
// is static and takes a guarded pointer because the dialog may be closed during either wait.
QCoro::Task<void> CardAiDialog::send(QPointer<CardAiDialog> self, QString mode, bool fresh)
{
    if (!self || !self->m_session || self->busy())
        co_return;
    const QString question = self->m_question->toPlainText().trimmed();
    if (question.isEmpty())
        co_return;
    // With no conversation of this sign-in there is nothing to lose, so a new question goes out
    // without the confirmation.
    if (fresh && card_ai::ownedByCurrentSession(*self->m_session) && !self->m_session->messages.empty()) {
        auto* box = new QMessageBox(QMessageBox::Question, u"开始一个新问题"_s, u"开始新问题将清除当前对话，确定吗？"_s,
                                    QMessageBox::NoButton, self.data());
        box->setObjectName(u"cardAiConfirmNew"_s);
        box->addButton(u"取消"_s, QMessageBox::RejectRole);
        QPushButton* confirm = box->addButton(u"确定"_s, QMessageBox::AcceptRole);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // The box deletes itself on closing, so the choice is kept outside it in a flag that both
        // the handler and this coroutine own.
        auto confirmed = std::make_shared<bool>(false);
        connect(confirm, &QPushButton::clicked, box, [confirmed] { *confirmed = true; });
        box->open();
        co_await dialogFinished(box);
        // Everything tested at the start may have changed while the box was open, so it is tested
        // again before anything is cleared.
        if (!self || !self->m_session || self->busy() || !*confirmed)
            co_return;
        card_ai::clearConversation(*self->m_session);
        // Rows are stored by position and only overwritten, so old keys have to go. After a
        // conversation of 6 messages key 5 would remain, and bottom() would look there instead of
        // at key 1 of a new pair.
        self->m_bubbleKeys.clear();
        self->m_noteQuestion.reset();
    }
    // A note panel left open would stand in the middle of the continued conversation, so it is
    // closed before sending.
    self->m_noteQuestion.reset();
    self->m_question->clearFocus();

    card_ai::Question asked{question, mode, self->m_cardId, self->m_faces};
    const card_ai::ConsentCheck consent = [self](QString token) {
        return AiConsentDialog::ensure(QPointer<QWidget>(self.data()), std::move(token));
    };
    // Asked before the question is sent, so one whose dialog has gone by then is dropped.
    const card_ai::StillShown shown = [self] { return self && self->mounted(); };
    // A separate pointer to the session, so the request and its result do not depend on the
    // dialog.
    const QPointer<StudyAiSession> session = self->m_session;
    co_await card_ai::ask(session, std::move(asked), consent, shown);
}

// Opens the note panel for the first n questions. Three questions on one card leave a single
// candidate, which is selected right away; with two different cards the learner has to choose.
void CardAiDialog::chooseNote(int n)
{
    if (!m_session)
        return;
    const auto candidates = card_ai::candidates(m_session->targets, n);
    m_noteQuestion = n;
    m_noteCard = candidates.size() == 1 ? std::optional<QString>(candidates.first().first) : std::nullopt;
    render();
}

void CardAiDialog::chooseNoteCard(const QString& cardId)
{
    m_noteCard = cardId;
    render();
}

// Builds the panel for choosing the note's card. It reads the session without a null test, which
// holds because render() calls it only for a message taken from that session. The panel is built
// anew on each render, so the selection lives in m_noteCard and not in the combo box.
QWidget* CardAiDialog::notePanel(int n)
{
    const Palette palette = paletteFor(m_dark);
    const auto candidates = card_ai::candidates(m_session->targets, n);
    auto* panel = new QWidget;
    panel->setObjectName(u"cardAiNotePanel"_s);
    auto* column = new QVBoxLayout(panel);
    auto* label = plainLine(u"请选择笔记关联对象"_s, panel);
    label->setStyleSheet(u"color:%1;"_s.arg(palette.ink));
    column->addWidget(label);
    auto* choice = new QComboBox(panel);
    choice->setObjectName(u"cardAiNoteCard"_s);
    choice->setPlaceholderText(u"请选择卡片"_s);
    choice->setEnabled(!m_savingNote);
    const QFontMetrics metrics(choice->font());
    for (const auto& [id, target] : candidates) {
        QString entry = html::fragmentText(stringAt(target, "front")).simplified();
        // Cards with the same front would be indistinguishable in the list, so their back is
        // added.
        if (card_ai::duplicateFront(candidates, id))
            entry += u" — "_s + html::fragmentText(stringAt(target, "back")).simplified();
        // The text is cut to 560 pixels for display; the card's id travels as item data and is
        // what the selection uses.
        choice->addItem(metrics.elidedText(entry, Qt::ElideRight, 560), id);
    }
    // Index -1 selects nothing and shows the placeholder.
    choice->setCurrentIndex(m_noteCard ? choice->findData(*m_noteCard) : -1);
    // activated fires only when the user picks an entry, so setting the index above does not start
    // another render.
    connect(choice, &QComboBox::activated, this, [this, choice](int index) {
        chooseNoteCard(choice->itemData(index).toString());
    });
    column->addWidget(choice);
    const auto chosen = std::find_if(candidates.begin(), candidates.end(),
                                     [this](const auto& entry) { return m_noteCard && entry.first == *m_noteCard; });
    if (chosen != candidates.end()) {
        column->addWidget(new StudyReadOnlyFace(chosen->second, m_dark, false, ink(), panel));
        // When another candidate has the same front, a second face is added so that the learner
        // can tell which card is meant.
        if (card_ai::duplicateFront(candidates, chosen->first))
            column->addWidget(new StudyReadOnlyFace(chosen->second, m_dark, true, ink(), panel));
    }
    auto* buttons = new QHBoxLayout;
    auto* confirm = new QPushButton(u"确认提交"_s, panel);
    confirm->setObjectName(u"cardAiConfirmNote"_s);
    confirm->setAutoDefault(false);
    // Needs a card that is among the candidates, not just any remembered id.
    confirm->setEnabled(!m_savingNote && chosen != candidates.end());
    QPointer<CardAiDialog> self(this);
    connect(confirm, &QPushButton::clicked, this, [self] {
        if (self)
            fireAndForget(saveNote(self), "card tutor note");
    });
    auto* skip = new QPushButton(u"不保存，继续提问"_s, panel);
    skip->setObjectName(u"cardAiSkipNote"_s);
    skip->setAutoDefault(false);
    setButtonStyle(skip, ButtonStyle::text);
    skip->setEnabled(!m_savingNote);
    // Only the question number is reset, which is enough to hide the panel; the next chooseNote()
    // sets the card anew.
    connect(skip, &QPushButton::clicked, this, [this] {
        m_noteQuestion.reset();
        render();
    });
    buttons->addWidget(confirm);
    buttons->addWidget(skip);
    buttons->addStretch(1);
    column->addLayout(buttons);
    auto* notice = plainLine(u"由于AI的回答较长，该问题将被保存为您的私人笔记，其他用户不可见，但您可以在您的笔记资料库里进行查看。"_s, panel);
    setTextStyle(notice, TextStyle::caption);
    notice->setStyleSheet(u"color:%1;"_s.arg(palette.ink));
    column->addWidget(notice);
    return panel;
}

// Saves the conversation up to the chosen question. The guard covers a missing selection, a save
// already running, a question in flight and a changed sign-in, since any of these can arise
// between drawing the button and the click.
QCoro::Task<void> CardAiDialog::saveNote(QPointer<CardAiDialog> self)
{
    if (!self || !self->m_session || !self->m_noteCard || !self->m_noteQuestion || self->m_savingNote
        || self->busy() || !card_ai::ownedByCurrentSession(*self->m_session))
        co_return;
    // Messages and card are copied before the wait, so later changes to the session or the
    // selection do not affect what is saved.
    Json messages = card_ai::noteMessages(self->m_session->messages, *self->m_noteQuestion);
    const QString card = *self->m_noteCard;
    // Set before rendering, which then disables the panel and the send buttons for the duration.
    self->m_savingNote = true;
    self->render();
    try {
        co_await card_ai::saveNote(card, std::move(messages));
        if (self && self->mounted()) {
            // Success closes the panel. After a failure it stays open with its selection, ready
            // for another attempt.
            self->m_noteQuestion.reset();
            showSnackBar(self.data(), u"私人笔记已保存，您可以在您的笔记资料库中查看。"_s);
        }
    } catch (...) {
        if (self && self->mounted())
            showSnackBar(self.data(), u"保存失败，请重试"_s);
    }
    if (!self)
        co_return;
    // Reached after success and failure alike; without it the buttons would stay disabled.
    self->m_savingNote = false;
    self->render();
}

// Opens the page of a card asked about, hiding the dialog meanwhile. The token is read once at the
// start and compared again on failure, so an error is not reported to a different sign-in.
QCoro::Task<void> CardAiDialog::openTarget(QPointer<CardAiDialog> self, QString cardId)
{
    const QString token = activeAuthToken();
    if (!self || token.isEmpty())
        co_return;
    TicketPageRequest request;
    request.ticketPath = u"/api/v1/article/card-ticket"_s;
    request.body = {{"cardId", toStd(cardId)}};
    request.openPath = u"/api/v1/article/open"_s;
    request.title = u"关联卡片"_s;
    // The page opens on the study page's navigator, under this dialog: the dialog steps aside while
    // the page is shown.
    bool hidden = false;
    // The lambda refers to a local variable of this coroutine, which stays alive because
    // openTicketPage is awaited below. The flag records whether the page got as far as hiding the
    // dialog.
    request.whileOpen = [self, &hidden](QWidget*, Json, CancelToken) -> QCoro::Task<void> {
        if (self) {
            hidden = true;
            self->m_steppedAside = true;
            self->hide();
        }
        return nothingMore();
    };
    try {
        co_await openTicketPage(self.data(), token, std::move(request));
    } catch (...) {
        // If the dialog was already hidden no message appears; it just comes back below.
        if (self && self->isVisible() && activeAuthToken() == token)
            showSnackBar(self.data(), u"无法打开卡片"_s);
    }
    // Runs after success and failure, but only when this call hid the dialog, so a failure before
    // that point leaves its visibility alone.
    if (self && hidden) {
        self->m_steppedAside = false;
        self->show();
    }
}

} // namespace qv
