/*
 * Runs a question and answer conversation with an AI assistant in a modal dialog. The constructor
 * makes the fixed widgets once; render() then redraws the messages and sets the controls from the
 * member fields, so a change to those fields has to be followed by a call to it. send() is a
 * coroutine that locks the dialog, checks the login token, obtains consent, asks the service and
 * stores the question with its answer. After each wait it checks that the dialog still exists and
 * the token is still the active one, since either can change meanwhile.
 */
#include "features/home/screens/home_ai_dialog.h"
#include "core/ui/plain_text.h"

#include "core/async.h"
#include "core/input/quillavern_input_formatter.h"
#include "core/session.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/ui/ai_consent_dialog.h"
#include "core/ui/await_dialog.h"
#include "core/ui/safe_text_view.h"
#include "shared/widgets/ai_answer_view.h"
#include "features/ai_conversation/models/home_ai_conversation.h"
#include "features/home/services/home_ai_service.h"
#include "features/teacher_report/services/home_report_service.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

namespace {

struct Palette {
    // The fields are filled by position and are all strings, so swapped values would still
    // compile. They go into style sheets as well as QColor, so they must be in a form that both
    // accept.
    QString background, userBubble, otherBubble, ink;
};

Palette paletteFor(bool dark)
{
    return dark ? Palette{QStringLiteral("#263742"), QStringLiteral("#32666C"), QStringLiteral("#354750"),
                          QStringLiteral("#EAF0F0")}
                : Palette{QStringLiteral("#FFFFFF"), QStringLiteral("#007BFF"), QStringLiteral("#EEEEEE"),
                          QStringLiteral("#172D3B")};
}

// Makes one row of the conversation in one of three forms: an answer as formatted blocks, a
// question as plain text set to the right, or, with both flags false, a plain note such as the
// greeting or the waiting text. The answer flag is tested first and so wins over fromUser.
QWidget* bubble(QWidget* parent, const QString& text, bool fromUser, bool answer, const Palette& palette, bool dark)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString style = QStringLiteral("background:%1;color:%2;border-radius:14px;padding:10px;font-size:18px;")
                              .arg(fromUser ? palette.userBubble : palette.otherBubble,
                                   fromUser ? QStringLiteral("white") : palette.ink);
    if (answer) {
        // Answers go through the tutor's answer document: Markdown, the allow-list, sideways tables.
        auto* frame = new QFrame(row);
        frame->setObjectName(QStringLiteral("homeAiAnswer"));
        // The selector names the frame alone; a bare style would pass the background and rounded
        // corners on to the widgets inside the answer. It must match the object name set above.
        frame->setStyleSheet(QStringLiteral("#homeAiAnswer{background:%1;border-radius:14px;}").arg(palette.otherBubble));
        auto* inside = new QVBoxLayout(frame);
        inside->setContentsMargins(10, 10, 10, 10);
        inside->addWidget(makeRichAnswerBlocks(text, QColor(palette.ink), dark, frame, 18));
        layout->addWidget(frame, 1);
        return row;
    }
    auto* label = new QLabel(text, row);
    label->setObjectName(fromUser ? QStringLiteral("homeAiQuestion") : QStringLiteral("homeAiBubble"));
    // Without this QLabel would guess the format, and a question containing tags could be shown as
    // rich text instead of as typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setStyleSheet(style);
    if (fromUser) {
        // The stretches split the row 15 to 85: of 700 pixels about 105 stay empty on the left and
        // 595 go to the question.
        layout->addStretch(15);
        layout->addWidget(label, 85);
    } else {
        layout->addWidget(label, 1);
    }
    return row;
}

} // namespace

HomeAiDialog::HomeAiDialog(bool dark, QWidget* parent)
    : QDialog(parent)
    , m_dark(dark)
    , m_opened(QDateTime::currentDateTime())
{
    setObjectName(QStringLiteral("homeAiDialog"));
    setWindowTitle(QStringLiteral("Quillavern AI 助教期待为您解惑！"));
    setModal(true);
    setFixedSize(760, 780);
    const Palette palette = paletteFor(m_dark);
    setStyleSheet(QStringLiteral("#homeAiDialog{background:%1;}").arg(palette.background));

    auto* outer = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Quillavern AI 助教期待为您解惑！"), this);
    setTextStyle(title, TextStyle::title);
    title->setStyleSheet(QStringLiteral("color:%1;").arg(palette.ink));
    header->addWidget(title, 1);
    auto* close = new QPushButton(this);
    close->setObjectName(QStringLiteral("homeAiClose"));
    close->setIcon(AppIcons::icon(AppIcon::close, QColor(palette.ink)));
    setPlainToolTip(close, QStringLiteral("关闭"));
    setButtonStyle(close, ButtonStyle::text);
    close->setAutoDefault(false);
    header->addWidget(close);
    outer->addLayout(header);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("homeAiConversation"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(m_scroll);
    m_scroll->setWidget(list);
    m_conversation = new QVBoxLayout(list);
    auto* opened = new QLabel(homeAi::openingTime(m_opened), list);
    opened->setObjectName(QStringLiteral("homeAiOpened"));
    opened->setAlignment(Qt::AlignCenter);
    setTextStyle(opened, TextStyle::caption);
    m_conversation->addWidget(opened);
    m_conversation->addWidget(bubble(list,
                                     QStringLiteral("您好，我是您的AI助教。您可以随便问我任何与外语学习有关的问题，我一定会尽力为您解答。"),
                                     false, false, palette, m_dark));
    m_conversation->addStretch(1);
    outer->addWidget(m_scroll, 1);

    auto* panel = new QWidget(this);
    // Comes to 429 of the dialog's fixed 780 pixels, so the input part cannot crowd out the
    // conversation.
    panel->setMaximumHeight(int(780 * 0.55));
    auto* panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(0, 0, 0, 0);
    auto* modes = new QHBoxLayout;
    // The first of each pair is a key used in several places: it ends the chip's object name, is
    // stored in m_mode and goes into the request. render() also compares it with "deep", so a
    // renamed key must change there too.
    for (const auto& [mode, label] : {std::pair{"fast", "快问快答"}, std::pair{"deep", "深度思考"}}) {
        auto* chip = new QPushButton(QString::fromUtf8(label), panel);
        chip->setObjectName(QStringLiteral("homeAiMode_") + QString::fromLatin1(mode));
        chip->setCheckable(true);
        chip->setAutoDefault(false);
        setButtonStyle(chip, ButtonStyle::outlined);
        chip->setStyleSheet(QStringLiteral("QPushButton:checked{background:#CDE7EC;}"));
        const QString value = QString::fromLatin1(mode);
        // A click on the chip already chosen would uncheck it; render() sets the checks again from
        // m_mode, so exactly one stays checked.
        connect(chip, &QPushButton::clicked, this, [this, value] {
            m_mode = value;
            render();
        });
        modes->addWidget(chip);
        m_modes.append(chip);
    }
    modes->addStretch(1);
    panelColumn->addLayout(modes);
    m_field = new QPlainTextEdit(panel);
    m_field->setObjectName(QStringLiteral("homeAiField"));
    m_field->setPlaceholderText(QStringLiteral("在这里输入您的问题。"));
    QFont fieldFont = m_field->font();
    fieldFont.setPixelSize(18);
    m_field->setFont(fieldFont);
    // Room for four lines plus 16 pixels for the frame and margins: a line spacing of 21 gives
    // 100.
    m_field->setFixedHeight(QFontMetrics(fieldFont).lineSpacing() * 4 + 16);
    QuillavernInputFormatter::install(m_field);
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_field->toPlainText();
        // Length is counted in UTF-16 units, so most emoji count as two. The blocker stops
        // setPlainText from calling this handler again, and the cursor is moved because
        // setPlainText puts it back at the start.
        if (text.size() > homeAi::maxQuestionLength) {
            QSignalBlocker block(m_field);
            m_field->setPlainText(text.left(homeAi::maxQuestionLength));
            m_field->moveCursor(QTextCursor::End);
        }
    });
    panelColumn->addWidget(m_field);
    m_progress = new QProgressBar(panel);
    // An empty range makes the bar a moving busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(4);
    panelColumn->addWidget(m_progress);
    m_errorLabel = new QLabel(panel);
    m_errorLabel->setObjectName(QStringLiteral("homeAiError"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(QStringLiteral("color:#BA1A1A;"));
    panelColumn->addWidget(m_errorLabel);
    m_remainingLabel = new QLabel(panel);
    m_remainingLabel->setObjectName(QStringLiteral("homeAiRemaining"));
    m_remainingLabel->setStyleSheet(QStringLiteral("color:%1;").arg(palette.ink));
    panelColumn->addWidget(m_remainingLabel);
    outer->addWidget(panel);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_submit = new QPushButton(QStringLiteral("提交"), this);
    m_submit->setObjectName(QStringLiteral("homeAiSubmit"));
    m_submit->setAutoDefault(false);
    m_new = new QPushButton(QStringLiteral("新对话"), this);
    m_new->setObjectName(QStringLiteral("homeAiNew"));
    setButtonStyle(m_new, ButtonStyle::text);
    m_new->setAutoDefault(false);
    actions->addWidget(m_submit);
    actions->addWidget(m_new);
    actions->addStretch(1);
    outer->addLayout(actions);

    QPointer<HomeAiDialog> self(this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_submit, &QPushButton::clicked, this, [self] {
        if (self)
            fireAndForget(send(self, self->m_mode), "home assistant");
    });
    connect(m_new, &QPushButton::clicked, this, &HomeAiDialog::newConversation);
    // render() uses the member widgets made above, so it must come after them. The scroll is
    // deferred and does nothing if the dialog is not yet visible when it runs.
    render();
    scrollToEnd();
}

void HomeAiDialog::newConversation()
{
    // A running request was built from the old messages and would add its answer to the emptied
    // conversation. The remaining count is kept below because it belongs to the day, not to the
    // conversation.
    if (m_busy)
        return;
    m_messages = Json::array();
    m_field->clear();
    m_error.reset();
    render();
    scrollToEnd();
}

// The parameters are taken by value because the coroutine keeps running after the caller has
// returned. The QPointer turns null if the dialog is destroyed during a wait, so it is tested
// again before each later use.
QCoro::Task<void> HomeAiDialog::send(QPointer<HomeAiDialog> self, QString mode)
{
    if (!self || self->m_busy)
        co_return;
    const QString question = self->m_field->toPlainText().trimmed();
    if (question.isEmpty())
        co_return;
    // A full conversation is refused before the dialog is locked, and the question stays in the
    // field.
    if (homeAi::isFull(self->m_messages)) {
        self->m_error = homeAi::limitText();
        self->render();
        co_return;
    }
    self->m_field->clearFocus();
    self->m_busy = true;
    self->m_runningMode = mode;
    self->m_error.reset();
    self->render();
    self->scrollToEnd();
    // Built before the first wait, while the messages do not yet hold the new question; it is
    // passed separately and so is not sent twice.
    Json body = homeAi::request(self->m_messages, question, mode);
    try {
        const QString token = co_await HomeReportService::storedToken();
        if (!self || token != activeAuthToken()) {
            // This return skips the unlocking at the end, so it has to clear m_busy itself or the
            // dialog would stay locked. No error is shown and the question stays in the field.
            if (self) {
                self->m_busy = false;
                self->render();
            }
            co_return;
        }
        const bool agreed = co_await AiConsentDialog::ensure(self.data(), token);
        // A refusal ends here just like a changed login: nothing is sent. The token is compared
        // again because the consent step may have waited for the user.
        if (!self || !agreed || token != activeAuthToken()) {
            if (self) {
                self->m_busy = false;
                self->render();
            }
            co_return;
        }
        const HomeAiAnswer answer = co_await HomeAiService::ask(token, std::move(body));
        // An answer that arrives after the dialog was closed or the login changed is dropped
        // without an error; the code after the try block still unlocks the dialog.
        if (self && self->isVisible() && token == activeAuthToken()) {
            // Question and answer are added together and only on success, so the list holds
            // complete pairs. After a failure it is unchanged and the question is still in the
            // field for another try.
            self->m_messages.push_back({{"role", "user"}, {"content", toStd(question)}});
            self->m_messages.push_back({{"role", "assistant"}, {"content", toStd(answer.answer)}});
            self->m_remaining = answer.remaining;
            self->m_field->clear();
            // Called before the final render() but still reaches the new bubbles, because the
            // scroll waits for the event loop and there is no further wait in between.
            self->scrollToEnd();
        }
    } catch (...) {
        if (self && self->isVisible())
            self->m_error = HomeAiService::failureText(std::current_exception());
    }
    if (!self)
        co_return;
    self->m_busy = false;
    self->render();
}

void HomeAiDialog::render()
{
    const Palette palette = paletteFor(m_dark);
    if (m_bubbles)
        m_bubbles->deleteLater();
    // The message list is rebuilt from nothing on each call; the opening time and the greeting are
    // not part of it and stay.
    m_bubbles = new QWidget(m_scroll->widget());
    m_bubbles->setObjectName(QStringLiteral("homeAiMessages"));
    auto* column = new QVBoxLayout(m_bubbles);
    column->setContentsMargins(0, 0, 0, 0);
    for (const Json& message : m_messages) {
        // Any role other than "user" is drawn as an answer, and missing content gives an empty
        // bubble.
        const bool fromUser = jsonOptionalString(message, "role") == QStringLiteral("user");
        column->addWidget(bubble(m_bubbles, jsonOptionalString(message, "content").value_or(QString()), fromUser,
                                 !fromUser, palette, m_dark));
    }
    // The question itself is not in the list during the wait; it remains visible in the disabled
    // field.
    if (m_busy)
        column->addWidget(bubble(m_bubbles,
                                 m_runningMode == QLatin1String("deep") ? QStringLiteral("正在深度思考……")
                                                                        : QStringLiteral("正在快速回答……"),
                                 false, false, palette, m_dark));
    // Index 2 is the place after the opening time and the greeting and before the stretch, so
    // another fixed row above would change it. An old list still awaiting deletion is pushed one
    // place down.
    m_conversation->insertWidget(2, m_bubbles);

    for (QPushButton* chip : m_modes) {
        // The chip is recognised by its object name, for example "homeAiMode_fast". setChecked
        // does not emit clicked, so this cannot call render() again.
        chip->setChecked(chip->objectName() == QStringLiteral("homeAiMode_") + m_mode);
        chip->setEnabled(!m_busy);
    }
    m_field->setEnabled(!m_busy);
    m_progress->setVisible(m_busy);
    m_errorLabel->setVisible(m_error.has_value());
    setPlainText(m_errorLabel, m_error.value_or(QString()));
    // Empty until the first answer arrives, which hides the line; a count of 0 is a value and is
    // shown.
    m_remainingLabel->setVisible(m_remaining.has_value());
    m_remainingLabel->setText(m_remaining ? QStringLiteral("今日剩余提问次数：%1").arg(*m_remaining) : QString());
    m_submit->setText(m_busy ? QStringLiteral("正在解答…") : QStringLiteral("提交"));
    m_submit->setEnabled(!m_busy);
    m_new->setEnabled(!m_busy);
}

void HomeAiDialog::scrollToEnd()
{
    QPointer<HomeAiDialog> self(this);
    // The scroll bar's maximum is updated only when the layout has taken in the new bubbles, so
    // reading it at once would stop short of the end.
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible())
            self->m_scroll->verticalScrollBar()->setValue(self->m_scroll->verticalScrollBar()->maximum());
    });
}

// Each call makes a new dialog, so it starts with no messages, no remaining count and the fast
// mode.
QCoro::Task<void> showHomeAiDialog(QPointer<QWidget> page)
{
    // The app has one light theme.
    co_await awaitDialog(page, std::make_unique<HomeAiDialog>(false));
}

} // namespace qv
