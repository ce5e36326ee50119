/*
 * Shows a word's entry and opens its web page on request. The constructor draws the record it was
 * given at once; if the word has an id, load() fetches the full entry, merges it in and rebuilds
 * the view. rebuild() recreates the content, with section() called for Chinese and for English,
 * while refreshStatus() only updates progress, message and button states on the widgets already
 * there. more() opens the word page. Both coroutines share m_message, and each has its own flag
 * against running twice.
 */
#include "features/study/card_dialogs/screens/study_word_dialog.h"

#include "core/async.h"
#include "core/session.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/theme/study_palette.h"
#include "core/ui/await_dialog.h"
#include "core/ui/plain_scroll_area.h"
#include "core/ui/plain_text.h"
#include "features/study/card_dialogs/models/word_details.h"
#include "features/study/card_dialogs/screens/dialog_page.h"
#include "shared/pages/read_lecture_page.h"
#include "features/study/card_dialogs/services/card_dialog_requests.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace qv {

namespace {

const QString kLoadFailed = QStringLiteral("完整词条加载失败，当前显示已有资料。");
const QString kOpenFailed = QStringLiteral("无法打开网站词条，请稍后重试。");

// The default colour is an invalid QColor, meaning that none was chosen; section() passes the same
// value for unmarked meanings.
DialogTextStyle look(int pixels, bool bold = false, bool italic = false, QColor color = {})
{
    return {pixels, bold, italic, color};
}

// Draws the logo centred on a transparent square of twice the requested side, which leaves spare
// pixels for dense screens. With side 34 the pixmap is 68 by 68; a 100 by 50 drawing is scaled to
// 68 by 34 and placed at (0, 17).
QIcon logoIcon(int side)
{
    QSvgRenderer renderer(QStringLiteral(":/assets/images/logo.svg"));
    QPixmap pixmap(side * 2, side * 2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Fitted inside, without cropping.
    QSizeF natural = renderer.defaultSize();
    // An SVG that didn't load or has no size gives an empty default size, which can't be scaled by
    // ratio; a unit square stands in and fills the pixmap.
    if (natural.isEmpty())
        natural = QSizeF(1, 1);
    const QSizeF fitted = natural.scaled(pixmap.size(), Qt::KeepAspectRatio);
    renderer.render(&painter, QRectF(QPointF((pixmap.width() - fitted.width()) / 2, (pixmap.height() - fitted.height()) / 2), fitted));
    // The painter is still in scope at the return, so it is ended by hand to release the pixmap
    // before the icon takes it.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

// The base class reads inputs.dark before `inputs` is moved into m_in. m_word then has to come
// from m_in, since `inputs` has been emptied, so m_in must stay declared ahead of m_word.
StudyWordDialog::StudyWordDialog(StudyWordDialogInputs inputs, QWidget* parent)
    : CardDialog(QStringLiteral("studyWordDialog"), QStringLiteral("单词详情"), inputs.dark, parent)
    , m_in(std::move(inputs))
    , m_word(m_in.word)
{
    auto* outer = new QVBoxLayout(this);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("studyWordContent"));
    m_content->setMaximumWidth(560);
    QScrollArea* scroll = plainScrollArea(this, m_content);
    scroll->setMinimumWidth(580);
    outer->addWidget(scroll, 1);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("studyWordClose"));
    setButtonStyle(close, ButtonStyle::text);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(close);
    outer->addLayout(actions);
    resize(600, 640);

    // Installed once and kept for the dialog's life. rebuild() empties this layout and casts it
    // back to QVBoxLayout, so its type must not change without changing that cast.
    new QVBoxLayout(m_content);
    // Must come before load(): it creates the progress bar and message row that refreshStatus()
    // uses, and it shows the known data while the full entry is on its way.
    rebuild();
    if (m_word.id())
        fireAndForget(load(this), "word entry");
}

StudyWordDialog::~StudyWordDialog() = default;

// Fetches the full entry, at opening and again from the retry button. A failure keeps the current
// record on screen and only adds a message.
QCoro::Task<void> StudyWordDialog::load(QPointer<StudyWordDialog> self)
{
    if (!self || self->m_loading)
        co_return;
    // Held as a copy, because m_word is replaced further down.
    const std::optional<QString> id = self->m_word.id();
    if (!id)
        co_return;
    self->m_loading = true;
    self->m_message.reset();
    self->refreshStatus();
    try {
        const Json entry = co_await card_dialogs::dictionaryEntry(*id);
        if (self && self->shown()) {
            // The fetched entry is merged into the record already shown instead of replacing it
            // outright.
            self->m_word = StudyWord(word_details::merged(self->m_word.json(), entry));
            // m_loading is still true here, so the rebuilt view briefly shows its new progress
            // bar; the refresh at the end of this method hides it.
            self->rebuild();
        }
    } catch (...) {
        if (self && self->shown())
            self->m_message = kLoadFailed;
    }
    // The dialog may have been closed or destroyed during the wait, whichever branch was taken, so
    // it is tested again before its state is touched.
    if (!self || !self->shown())
        co_return;
    self->m_loading = false;
    self->refreshStatus();
}

// Opens the word's web page in the given language. `language` is taken by value so that the
// coroutine has its own copy across the waits.
QCoro::Task<void> StudyWordDialog::more(QPointer<StudyWordDialog> self, QString language)
{
    if (!self || self->m_opening)
        co_return;
    // The token is remembered so that the answer can be matched to the session that asked for it.
    // If the session has changed by then, neither the page nor an error message is shown.
    const QString token = activeAuthToken();
    const QString id = self->m_word.id().value_or(QString());
    // Without a session or a usable page id the click does nothing: no flag is set and no message
    // appears.
    if (token.isEmpty() || !word_details::isWordPageId(id))
        co_return;
    self->m_opening = true;
    self->m_message.reset();
    self->refreshStatus();
    try {
        const QUrl url = co_await card_dialogs::wordPage(id, language);
        if (self && self->shown() && isActiveAuthToken(token)) {
            const QString headword = self->m_word.word().value_or(QString());
            auto page = std::make_unique<ReadLecturePage>(headword.isEmpty() ? QStringLiteral("单词详情") : headword, url);
            // Also awaited, so m_opening stays set and the opening buttons stay disabled until
            // this step has finished.
            co_await pushPageOverDialog(self.data(), std::move(page));
        }
    } catch (...) {
        if (self && self->shown() && isActiveAuthToken(token))
            self->m_message = kOpenFailed;
    }
    // A changed session doesn't end the method here: as long as the dialog is shown, the flag is
    // cleared and the buttons work again.
    if (!self || !self->shown())
        co_return;
    self->m_opening = false;
    self->refreshStatus();
}

// Builds one language's block from the current record. `language` must be "Chinese" or another
// name: it selects the Chinese wording, becomes part of the object names and is passed on to
// more(). `meaningsKey` names the record's member that holds the meanings.
QWidget* StudyWordDialog::section(const QString& title, const QString& language, const char* meaningsKey)
{
    const Json& word = m_word.json();
    const bool chinese = language == QLatin1String("Chinese");
    const StudyPalette& p = StudyPalette::of(m_in.dark);
    auto* box = new QWidget(m_content);
    box->setObjectName(QStringLiteral("studyWordSection") + language);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(dialogText(title, box, look(22)));
    const QString partOfSpeech = word_details::value(word, "partOfSpeech");
    // The kind line differs by language: Chinese gets its own bold wording, while the other
    // section prints the raw value in italics with a full stop, so "noun" becomes "noun.".
    if (!partOfSpeech.isEmpty()) {
        column->addWidget(chinese ? dialogText(word_details::chineseKindLine(word), box, look(16, true))
                                  : dialogText(partOfSpeech + QLatin1Char('.'), box, look(16, false, true)));
    }
    // The member is looked up and tested first, since a record may lack it and the pointer is then
    // null.
    if (m_word.language() == QStringLiteral("German") && jsonMember(word, "isNDeklination")
        && *jsonMember(word, "isNDeklination") == true)
        column->addWidget(dialogText(QStringLiteral("N-Deklination"), box, look(16, false, true)));
    if (const QString reg = word_details::value(word, "register"); !reg.isEmpty()) {
        QLabel* line = dialogText(reg, box, look(16, false, false, m_in.dark ? p.warningButtonText : QColor(0xFFB26A00)));
        line->setObjectName(QStringLiteral("studyWordRegister"));
        column->addWidget(line);
    }
    if (chinese)
        column->addWidget(dialogDivider(box));
    // Each section has its own marked index, and an unset one marks nothing.
    const std::optional<int> marked = chinese ? m_in.chineseIndex : m_in.englishIndex;
    const QColor green = m_in.dark ? QColor(0xFF83E58D) : QColor(0xFF008000);
    for (const word_details::Meaning& meaning : word_details::meanings(word, meaningsKey)) {
        // Compared with the meaning's own index, not its position in this loop. With englishIndex
        // 1, the English meaning whose index is 1 turns bold and green; Chinese meanings are bold
        // anyway, so there only the colour sets the marked one apart.
        const bool isMarked = marked && *marked == meaning.index;
        QLabel* line = dialogText(QStringLiteral("• ") + meaning.text, box,
                                  look(17, chinese || isMarked, false, isMarked ? green : QColor()));
        line->setObjectName(QStringLiteral("studyWordMeaning") + language + QString::number(meaning.index));
        line->setProperty("marked", isMarked);
        column->addWidget(line);
    }
    for (const word_details::Form& form : word_details::forms(word, chinese))
        column->addWidget(dialogText(form.label + QStringLiteral("：") + form.value, box, look(16)));
    const QList<word_details::RootWord> roots = word_details::rootWords(word, chinese);
    if (!roots.isEmpty()) {
        auto* row = new QHBoxLayout;
        row->addWidget(dialogText(chinese ? QStringLiteral("词根：") : QStringLiteral("Root(s): "), box, look(16)));
        for (const word_details::RootWord& root : roots) {
            auto* button = new QPushButton(root.label, box);
            button->setObjectName(QStringLiteral("studyWordRoot"));
            setButtonStyle(button, ButtonStyle::text);
            button->setAutoDefault(false);
            // Copied for the click handler, because `roots` is gone once this method returns.
            const QString rootId = root.id;
            connect(button, &QPushButton::clicked, this, [this, rootId] {
                // The callback is optional; without it the root buttons are shown but do nothing.
                if (m_in.lookup)
                    m_in.lookup(rootId);
            });
            row->addWidget(button);
        }
        row->addStretch(1);
        column->addLayout(row);
    }
    if (m_word.id()) {
        auto* more = new QPushButton(chinese ? QStringLiteral("更多") : QStringLiteral("More"), box);
        more->setObjectName(QStringLiteral("studyWordMore") + language);
        setButtonStyle(more, ButtonStyle::text);
        more->setAutoDefault(false);
        QPointer<StudyWordDialog> self(this);
        // The class name is needed because the local button `more` hides the method of the same
        // name.
        connect(more, &QPushButton::clicked, this, [self, language] { fireAndForget(StudyWordDialog::more(self, language), "word page"); });
        // Registered so that refreshStatus() can disable it while a page is being opened.
        m_openButtons.append(more);
        column->addWidget(more, 0, Qt::AlignLeft);
    }
    return box;
}

void StudyWordDialog::rebuild()
{
    // The whole view follows the record: the completed entry replaces it at once.
    QLayout* old = m_content->layout();
    clearDialogLayout(old);
    // The list refers to the buttons just cleared; section() fills it again below.
    m_openButtons.clear();
    auto* column = static_cast<QVBoxLayout*>(old);
    const Json& word = m_word.json();
    const bool arabic = m_word.language() == QStringLiteral("Arabic");
    QPointer<StudyWordDialog> self(this);

    auto* titleRow = new QWidget(m_content);
    auto* titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    QLabel* heading = dialogText(word_details::heading(word), titleRow, look(25));
    heading->setObjectName(QStringLiteral("studyWordHeading"));
    if (arabic) {
        heading->setLayoutDirection(Qt::RightToLeft);
        heading->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    titleLayout->addWidget(heading, 1);
    // Both ways to the word page, this logo and the buttons in the sections, need an id and are
    // left out without one.
    if (m_word.id()) {
        auto* logo = new QToolButton(titleRow);
        logo->setObjectName(QStringLiteral("studyWordAiLogo"));
        setPlainToolTip(logo, QStringLiteral("打开词条 AI 助教"));
        // The icon grows with the dialog's logo scale: a scale of 1.5 gives 51, cut to whole
        // pixels.
        const int side = int(34 * aiLogoScale(this));
        logo->setIcon(logoIcon(side));
        logo->setIconSize(QSize(side, side));
        logo->setAutoRaise(true);
        auto* badge = new QLabel(QStringLiteral("?"), logo);
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(14, 14);
        badge->setStyleSheet(QStringLiteral("background:#5099A7;color:white;border-radius:7px;font-size:10px;font-weight:bold;"));
        // The badge is in no layout, so it is placed by hand over the icon's top right corner;
        // with side 34 it starts at x 28. Its radius of 7 on a 14 pixel square makes it round.
        badge->move(side - 6, 0);
        // The logo asks for the Chinese page, whereas the buttons in the sections pass their own
        // language.
        connect(logo, &QToolButton::clicked, this, [self] { fireAndForget(StudyWordDialog::more(self, QStringLiteral("Chinese")), "word page"); });
        logo->setProperty("opensWordPage", true);
        titleLayout->addWidget(logo);
    }
    column->addWidget(titleRow);
    column->addWidget(dialogDivider(m_content));

    const QList<word_details::SummaryRow> rows = word_details::conjugationSummary(word);
    // A word without conjugation rows gets neither the table nor its divider, which avoids two
    // dividers in a row.
    if (!rows.isEmpty()) {
        auto* table = new QWidget(m_content);
        table->setObjectName(QStringLiteral("studyWordSummary"));
        auto* grid = new QGridLayout(table);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setColumnStretch(0, 155);
        grid->setColumnStretch(1, 145);
        for (int i = 0; i < rows.size(); ++i) {
            grid->addWidget(dialogText(rows[i].label, table, look(16)), i, 0);
            grid->addWidget(dialogText(rows[i].value, table, look(16, false, true)), i, 1);
        }
        column->addWidget(table);
        column->addWidget(dialogDivider(m_content));
    }

    auto* sound = new QHBoxLayout;
    // Asked again on each rebuild with the current record, so the play button can appear once the
    // full entry has been merged. An unset callback counts as no audio.
    if (m_in.hasAudio && m_in.hasAudio(m_word)) {
        auto* play = new QToolButton(m_content);
        play->setObjectName(QStringLiteral("studyWordPlay"));
        setPlainToolTip(play, QStringLiteral("播放音频"));
        play->setIcon(AppIcons::icon(AppIcon::volumeUp, StudyPalette::of(m_in.dark).highlight));
        play->setIconSize(QSize(24, 24));
        play->setAutoRaise(true);
        connect(play, &QToolButton::clicked, this, [this] {
            if (m_in.play)
                m_in.play(m_word);
        });
        sound->addWidget(play);
    }
    if (const QString ipa = word_details::value(word, "ipa"); !ipa.isEmpty()) {
        QLabel* line = dialogText(ipa, m_content, look(16));
        line->setObjectName(QStringLiteral("studyWordIpa"));
        if (arabic)
            line->setLayoutDirection(Qt::RightToLeft);
        sound->addWidget(line, 1);
    }
    sound->addStretch(1);
    column->addLayout(sound);

    m_progress = new QProgressBar(m_content);
    // An equal minimum and maximum put the bar in Qt's busy mode, as the length of the fetch is
    // unknown.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(4);
    column->addWidget(m_progress);
    m_messageRow = new QWidget(m_content);
    auto* messageLayout = new QHBoxLayout(m_messageRow);
    messageLayout->setContentsMargins(0, 0, 0, 0);
    // Starts empty; refreshStatus() fills in the text and decides whether the row is visible.
    m_messageLabel = dialogText(QString(), m_messageRow, look(14));
    m_messageLabel->setObjectName(QStringLiteral("studyWordMessage"));
    messageLayout->addWidget(m_messageLabel, 1);
    auto* retry = new QPushButton(QStringLiteral("重试"), m_messageRow);
    retry->setObjectName(QStringLiteral("studyWordRetry"));
    setButtonStyle(retry, ButtonStyle::text);
    retry->setAutoDefault(false);
    connect(retry, &QPushButton::clicked, this, [self] { fireAndForget(StudyWordDialog::load(self), "word entry"); });
    messageLayout->addWidget(retry);
    column->addWidget(m_messageRow);

    column->addWidget(section(QStringLiteral("中文"), QStringLiteral("Chinese"), "meaningChinese"));
    column->addWidget(dialogDivider(m_content));
    column->addWidget(section(QStringLiteral("English"), QStringLiteral("English"), "meaningEnglish"));
    column->addStretch(1);
    // Has to come last: the new widgets start out visible and enabled, and this applies the
    // current loading, message and opening state to them.
    refreshStatus();
}

// Applies the three status fields without rebuilding anything. It relies on the pointers set by
// the latest rebuild(), so it must not run between the clearing there and the creation of the new
// widgets.
void StudyWordDialog::refreshStatus()
{
    m_progress->setVisible(m_loading);
    m_messageRow->setVisible(m_message.has_value());
    m_messageLabel->setText(m_message.value_or(QString()));
    // The logo isn't kept as a member but found by its object name, so the name here and in
    // rebuild() must stay the same. A word without an id has no logo and the loop is skipped.
    for (QToolButton* logo : m_content->findChildren<QToolButton*>(QStringLiteral("studyWordAiLogo")))
        logo->setEnabled(!m_opening);
    for (const QPointer<QPushButton>& button : std::as_const(m_openButtons)) {
        // The entries are guarded pointers, which turn null if a button has been destroyed in the
        // meantime.
        if (button)
            button->setEnabled(!m_opening);
    }
}

QDialog* showStudyWordDialog(QWidget* screen, StudyWordDialogInputs inputs)
{
    // The inputs are moved through to the dialog, and the dialog itself to openDialogOver(), which
    // takes ownership of it.
    return openDialogOver(screen, std::make_unique<StudyWordDialog>(std::move(inputs)));
}

} // namespace qv
