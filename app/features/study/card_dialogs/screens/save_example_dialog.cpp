/*
 * Shows one sentence with an optional note and a set of tags, and sends them off to be saved under
 * the chosen tag. The constructor builds the fixed widgets and starts load(), which fetches the
 * tags; addTag() and chooseTag() then set the selection, and save() sends it. These methods work
 * on the state fields and then call render(), which derives visibility, texts and the tag chips
 * from them. Loading and saving are static coroutines that hold a QPointer, because the dialog can
 * be destroyed while they wait.
 */
#include "features/study/card_dialogs/screens/save_example_dialog.h"

#include "core/async.h"
#include "core/input/quillavern_input_formatter.h"
#include "core/theme/app_theme.h"
#include "core/ui/await_dialog.h"
#include "core/ui/circular_progress_indicator.h"
#include "core/ui/dialog_look.h"
#include "core/ui/plain_scroll_area.h"
#include "core/ui/text_limit.h"
#include "features/study/card_dialogs/screens/dialog_page.h"
#include "features/study/common/screens/wrapping_row_layout.h"
#include "features/study/card_dialogs/services/card_dialog_requests.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

// `text` goes only into the sentence label and is not kept: the save identifies the sentence by
// the two ids.
SaveExampleDialog::SaveExampleDialog(QString wordId, QString exampleId, QString text, bool dark, QWidget* parent)
    : CardDialog(QStringLiteral("saveExampleDialog"), QStringLiteral("保存句子"), dark, parent)
    , m_wordId(std::move(wordId))
    , m_exampleId(std::move(exampleId))
{
    clearFocusOnBackgroundPress(this);
    auto* outer = new QVBoxLayout(this);
    auto* content = new QWidget;
    content->setMaximumWidth(520);
    QScrollArea* scroll = plainScrollArea(this, content);
    scroll->setMinimumWidth(540);
    outer->addWidget(scroll, 1);
    auto* column = new QVBoxLayout(content);

    auto* title = new QLabel(QStringLiteral("保存句子"), content);
    setTextStyle(title, TextStyle::title);
    column->addWidget(title);
    auto* sentence = new QLabel(QStringLiteral("句子内容：\n") + text, content);
    sentence->setObjectName(QStringLiteral("saveExampleSentence"));
    // Without this QLabel guesses the format, and a sentence containing something like <b> would
    // be drawn as markup instead of being shown as written.
    sentence->setTextFormat(Qt::PlainText);
    sentence->setWordWrap(true);
    column->addWidget(sentence);

    m_progress = new CircularProgressIndicator(content);
    column->addWidget(m_progress, 0, Qt::AlignCenter);
    m_retry = new QPushButton(QStringLiteral("重试"), content);
    m_retry->setObjectName(QStringLiteral("saveExampleRetry"));
    m_retry->setAutoDefault(false);
    column->addWidget(m_retry, 0, Qt::AlignLeft);

    m_fields = new QWidget(content);
    auto* fields = new QVBoxLayout(m_fields);
    fields->setContentsMargins(0, 0, 0, 0);
    m_note = new QPlainTextEdit(m_fields);
    m_note->setObjectName(QStringLiteral("saveExampleNote"));
    m_note->setPlaceholderText(QStringLiteral("在这里输入备注……"));
    m_note->setMaximumHeight(AppTheme::em(this, 7));
    QuillavernInputFormatter::install(m_note);
    fields->addWidget(m_note);
    m_noteCounter = new QLabel(m_fields);
    fields->addWidget(m_noteCounter, 0, Qt::AlignRight);
    // The counter label has to exist before this call, which ties it to the note and the limit of
    // 2000.
    limitPlainText(m_note, 2000, m_noteCounter);
    fields->addWidget(new QLabel(QStringLiteral("请选择一个标签："), m_fields));
    m_chips = new QWidget(m_fields);
    m_chips->setObjectName(QStringLiteral("saveExampleTags"));
    // No pointer to this layout is kept: render() gets it back through m_chips->layout() to refill
    // the chips.
    new WrappingRowLayout(m_chips, Qt::AlignLeft, 6);
    fields->addWidget(m_chips);
    m_newTag = new QLineEdit(m_fields);
    m_newTag->setObjectName(QStringLiteral("saveExampleNewTag"));
    m_newTag->setPlaceholderText(QStringLiteral("在这里输入新标签……"));
    QuillavernInputFormatter::install(m_newTag);
    fields->addWidget(m_newTag);
    auto* tagCounter = new QLabel(m_fields);
    fields->addWidget(tagCounter, 0, Qt::AlignRight);
    limitLine(m_newTag, 80, tagCounter);
    m_addTag = new QPushButton(QStringLiteral("手动添加新标签"), m_fields);
    m_addTag->setObjectName(QStringLiteral("saveExampleAddTag"));
    setButtonStyle(m_addTag, ButtonStyle::text);
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in the tag field
    // would click one of them. Each button here turns that off, the chips made in render()
    // included.
    m_addTag->setAutoDefault(false);
    fields->addWidget(m_addTag, 0, Qt::AlignLeft);
    column->addWidget(m_fields);

    m_savedLine = new QLabel(QStringLiteral("该句子已成功保存，可在网站收藏页面查看。"), content);
    m_savedLine->setObjectName(QStringLiteral("saveExampleSaved"));
    m_savedLine->setWordWrap(true);
    column->addWidget(m_savedLine);
    m_errorLabel = new QLabel(content);
    m_errorLabel->setObjectName(QStringLiteral("saveExampleError"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setStyleSheet(QStringLiteral("color:#BA1A1A;"));
    column->addWidget(m_errorLabel);
    column->addStretch(1);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_close = new QPushButton(QStringLiteral("关闭"), this);
    m_close->setObjectName(QStringLiteral("saveExampleClose"));
    setButtonStyle(m_close, ButtonStyle::text);
    m_close->setAutoDefault(false);
    m_save = new QPushButton(QStringLiteral("保存"), this);
    m_save->setObjectName(QStringLiteral("saveExampleSave"));
    m_save->setAutoDefault(false);
    actions->addWidget(m_close);
    actions->addWidget(m_save);
    outer->addLayout(actions);
    resize(580, 560);

    // The coroutines get this guarded pointer instead of `this`: it turns null when the dialog is
    // destroyed, and they test it after waiting.
    QPointer<SaveExampleDialog> self(this);
    connect(m_retry, &QPushButton::clicked, this, [self] { fireAndForget(load(self), "example tags"); });
    connect(m_addTag, &QPushButton::clicked, this, &SaveExampleDialog::addTag);
    connect(m_save, &QPushButton::clicked, this, [self] { fireAndForget(save(self), "save example"); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // Started last because load() calls render() before its first wait, and render() touches
    // nearly all the widgets created above.
    fireAndForget(load(self), "example tags");
}

SaveExampleDialog::~SaveExampleDialog() = default;

// Runs once from the constructor and again from the retry button. It is static and takes `self` by
// value, so the coroutine owns its pointer and never relies on `this` after a wait.
QCoro::Task<void> SaveExampleDialog::load(QPointer<SaveExampleDialog> self)
{
    if (!self || !self->shown())
        co_return;
    self->m_loading = true;
    self->m_errorText.reset();
    self->render();
    try {
        // The result lands in a local first, because the dialog may be gone by the time the wait
        // ends; only after the check below is it moved into the dialog.
        QStringList tags = co_await card_dialogs::exampleTags();
        if (self && self->shown()) {
            self->m_tags = std::move(tags);
            // The list has been replaced, so a choice made against the old one is dropped.
            self->m_tag.reset();
            self->m_tagsLoaded = true;
        }
    } catch (...) {
        // m_tagsLoaded stays as it was. After a failed first load it is still false, which makes
        // render() offer the retry button and keep the save button disabled.
        if (self && self->shown())
            self->m_errorText = card_dialogs::exampleFailureText(std::current_exception());
    }
    // Success and failure both arrive here, and neither branch above proves that the dialog still
    // exists, so it is tested once more before the loading flag is cleared.
    if (!self || !self->shown())
        co_return;
    self->m_loading = false;
    self->render();
}

// Accepts the typed tag and selects it in the same step. With the tags A and B, typing B adds no
// second B but makes B the selection; typing C appends C and selects it.
void SaveExampleDialog::addTag()
{
    if (m_saving)
        return;
    if (const std::optional<QString> tag = card_dialogs::acceptedExampleTag(m_newTag->text())) {
        // Chips are matched to the selection by their text, so a duplicate entry would show two
        // checked chips.
        if (!m_tags.contains(*tag))
            m_tags.append(*tag);
        m_tag = *tag;
        m_errorText.reset();
        m_newTag->clear();
    } else {
        // The typed text stays in the field so that it can be corrected; it is cleared only on
        // acceptance.
        m_errorText = QStringLiteral("请输入1至80字的标签。");
    }
    render();
}

void SaveExampleDialog::chooseTag(const QString& tag)
{
    if (m_saving)
        return;
    // Copied before render(), because `tag` refers to a string held by the clicked chip's handler
    // and render() clears the chips. Don't read `tag` after that call.
    m_tag = tag;
    render();
}

QCoro::Task<void> SaveExampleDialog::save(QPointer<SaveExampleDialog> self)
{
    // A repeated call while a save runs, or after one has succeeded, ends here without sending
    // anything. The tags must have loaded first.
    if (!self || self->m_saving || self->m_saved || !self->m_tagsLoaded)
        co_return;
    if (!self->m_tag) {
        self->m_errorText = QStringLiteral("保存句子时必须选择一个标签。");
        self->render();
        co_return;
    }
    // The request works on copies taken now, so it doesn't reach back into the dialog or its note
    // field while it is being sent.
    const QString wordId = self->m_wordId;
    const QString exampleId = self->m_exampleId;
    const QString tag = *self->m_tag;
    const QString note = self->m_note->toPlainText();
    const std::function<QCoro::Task<void>()> request = [wordId, exampleId, tag, note] {
        return card_dialogs::saveExample(wordId, exampleId, tag, note);
    };
    // m_saving and m_saved are assigned nowhere else in this class, so their changes come from
    // this call, which also gets the error text, the redraw step and the function that words a
    // failure.
    QCoro::Task<void> sending = sendDialogSave(self.data(), self->m_saving, self->m_saved, self->m_errorText,
                                               [self] { self->render(); }, request, &card_dialogs::exampleFailureText);
    co_await std::move(sending);
}

// Brings the widgets in line with the state and can be called at any time after construction.
// While the first load runs, the progress indicator shows; after it fails, the retry button and
// the error; once the tags are there, the fields; after a save, the confirmation line in place of
// the fields and the save button.
void SaveExampleDialog::render()
{
    m_progress->setVisible(m_loading);
    m_retry->setVisible(!m_loading && !m_tagsLoaded);
    m_fields->setVisible(m_tagsLoaded && !m_saved);
    m_savedLine->setVisible(m_saved);
    m_errorLabel->setVisible(m_errorText.has_value());
    m_errorLabel->setText(m_errorText.value_or(QString()));
    m_note->setEnabled(!m_saving);
    m_newTag->setEnabled(!m_saving);
    m_addTag->setEnabled(!m_saving);
    QLayout* chips = m_chips->layout();
    // The chips are rebuilt on each call instead of being updated, so a new tag, a new selection
    // and the saving lock all take effect in the same way.
    clearDialogLayout(chips);
    for (const QString& tag : std::as_const(m_tags)) {
        auto* chip = new QPushButton(tag, m_chips);
        chip->setObjectName(QStringLiteral("saveExampleTag"));
        chip->setCheckable(true);
        // An empty m_tag equals no string, so nothing is checked before the first choice. Clicking
        // the selected chip toggles it off in Qt, but the redraw after chooseTag() checks it
        // again.
        chip->setChecked(m_tag == tag);
        chip->setEnabled(!m_saving);
        chip->setAutoDefault(false);
        setButtonStyle(chip, ButtonStyle::outlined);
        chip->setStyleSheet(QStringLiteral("QPushButton:checked{background:#CDE7EC;color:#051F23;}"));
        connect(chip, &QPushButton::clicked, this, [this, tag] { chooseTag(tag); });
        chips->addWidget(chip);
    }
    m_save->setVisible(!m_saved);
    m_save->setText(m_saving ? QStringLiteral("保存中…") : QStringLiteral("保存"));
    // A missing tag doesn't disable the button: save() answers that case with a message saying
    // what is needed.
    m_save->setEnabled(m_tagsLoaded && !m_loading && !m_saving);
    m_close->setEnabled(!m_saving);
}

QDialog* showSaveExampleDialog(QWidget* screen, QString wordId, QString exampleId, QString text, bool dark)
{
    // Ownership of the new dialog passes to openDialogOver(); the caller gets a plain pointer.
    return openDialogOver(screen, std::make_unique<SaveExampleDialog>(std::move(wordId), std::move(exampleId),
                                                                      std::move(text), dark));
}

} // namespace qv
