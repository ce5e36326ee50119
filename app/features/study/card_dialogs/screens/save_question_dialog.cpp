/*
 * Shows one question with a list of tags and sends the question's id with the chosen tag to be
 * saved. The tags come in through the constructor, so nothing is loaded first and render() draws
 * the list straight away. addTag() extends the list, chooseTag() sets the selection and save()
 * sends it; each ends by redrawing from the state fields. While a save runs the dialog can't be
 * dismissed through reject(), and after a successful one it stays open, locked, with a
 * confirmation.
 */
#include "features/study/card_dialogs/screens/save_question_dialog.h"

#include "core/async.h"
#include "core/input/quillavern_input_formatter.h"
#include "core/theme/app_theme.h"
#include "core/ui/await_dialog.h"
#include "core/ui/dialog_look.h"
#include "core/ui/plain_scroll_area.h"
#include "core/ui/plain_text.h"
#include "core/ui/text_limit.h"
#include "features/study/card_dialogs/screens/dialog_page.h"
#include "features/study/card_dialogs/services/card_dialog_requests.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

// The tags are listed as given, and addTag() only keeps its own additions from repeating one.
// Since the selection is compared by text, `tags` should hold no duplicates. `questionText` is
// only displayed; the save uses the id.
SaveQuestionDialog::SaveQuestionDialog(QString id, QString questionText, QStringList tags, bool dark, QWidget* parent)
    : CardDialog(QStringLiteral("saveQuestionDialog"), QStringLiteral("保存问题"), dark, parent)
    , m_id(std::move(id))
    , m_tags(std::move(tags))
{
    clearFocusOnBackgroundPress(this);
    auto* outer = new QVBoxLayout(this);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(dialogText(QStringLiteral("保存问题"), this, {20, true}), 1);
    m_closeIcon = new QToolButton(this);
    m_closeIcon->setObjectName(QStringLiteral("saveQuestionCloseIcon"));
    m_closeIcon->setText(QStringLiteral("✕"));
    setPlainToolTip(m_closeIcon, QStringLiteral("关闭"));
    m_closeIcon->setAutoRaise(true);
    titleRow->addWidget(m_closeIcon);
    outer->addLayout(titleRow);

    auto* content = new QWidget;
    content->setMaximumWidth(520);
    QScrollArea* scroll = plainScrollArea(this, content);
    scroll->setMinimumWidth(540);
    outer->addWidget(scroll, 1);
    auto* column = new QVBoxLayout(content);
    column->addWidget(dialogDivider(content));
    auto* question = new QLabel(QStringLiteral("问题：") + questionText, content);
    question->setObjectName(QStringLiteral("saveQuestionText"));
    // Keeps markup-like characters in the question visible as typed instead of letting QLabel
    // interpret them.
    question->setTextFormat(Qt::PlainText);
    question->setWordWrap(true);
    column->addWidget(question);
    column->addWidget(dialogDivider(content));
    column->addWidget(new QLabel(QStringLiteral("请选择一个标签："), content));
    m_tagList = new QWidget(content);
    m_tagList->setObjectName(QStringLiteral("saveQuestionTags"));
    // Kept as a member because render() empties and refills this layout, while the widgets around
    // it stay in place.
    m_tagRows = new QVBoxLayout(m_tagList);
    m_tagRows->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_tagList);
    m_newTag = new QLineEdit(content);
    m_newTag->setObjectName(QStringLiteral("saveQuestionNewTag"));
    m_newTag->setPlaceholderText(QStringLiteral("在这里输入新标签……"));
    QuillavernInputFormatter::install(m_newTag);
    // This limits what can be typed; acceptedQuestionTag() still decides on the text when it is
    // added.
    limitLine(m_newTag, 80);
    column->addWidget(m_newTag);
    m_addTag = new QPushButton(QStringLiteral("手动添加新标签"), content);
    m_addTag->setObjectName(QStringLiteral("saveQuestionAddTag"));
    setButtonStyle(m_addTag, ButtonStyle::text);
    m_addTag->setAutoDefault(false);
    column->addWidget(m_addTag, 0, Qt::AlignLeft);
    m_messageLabel = new QLabel(content);
    m_messageLabel->setObjectName(QStringLiteral("saveQuestionMessage"));
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setTextFormat(Qt::PlainText);
    column->addWidget(m_messageLabel);
    column->addStretch(1);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_save = new QPushButton(QStringLiteral("保存"), this);
    m_save->setObjectName(QStringLiteral("saveQuestionSave"));
    m_save->setAutoDefault(false);
    m_close = new QPushButton(QStringLiteral("关闭"), this);
    m_close->setObjectName(QStringLiteral("saveQuestionClose"));
    setButtonStyle(m_close, ButtonStyle::text);
    m_close->setAutoDefault(false);
    // The app's one order: the way out first, the confirmation last.
    actions->addWidget(m_close);
    actions->addWidget(m_save);
    outer->addLayout(actions);
    resize(580, 520);

    QPointer<SaveQuestionDialog> self(this);
    // reject() is virtual, so connecting the QDialog member still runs the override below, with
    // its check for a running save.
    connect(m_closeIcon, &QToolButton::clicked, this, &QDialog::reject);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_addTag, &QPushButton::clicked, this, &SaveQuestionDialog::addTag);
    connect(m_save, &QPushButton::clicked, this, [self] { fireAndForget(save(self), "save question"); });
    // Needed here because the tag rows exist only after a redraw, and no load follows that would
    // trigger one.
    render();
}

SaveQuestionDialog::~SaveQuestionDialog() = default;

void SaveQuestionDialog::reject()
{
    // Not dismissed while the save runs (Escape, the close buttons, the window's close); the end
    // of the session still closes it through done().
    if (m_saving)
        return;
    // Only a running save holds the dialog open. m_saved isn't tested, so it can be closed
    // normally once the question is stored.
    QDialog::reject();
}

// Puts the typed tag in the list but leaves m_tag alone: the new row appears unchecked and still
// has to be picked before saving.
void SaveQuestionDialog::addTag()
{
    if (m_saving || m_saved)
        return;
    if (const std::optional<QString> tag = card_dialogs::acceptedQuestionTag(m_newTag->text())) {
        // A tag that is already listed counts as accepted, so the field is cleared and the list
        // stays as it was.
        if (!m_tags.contains(*tag))
            m_tags.append(*tag);
        m_newTag->clear();
        m_message.reset();
    } else {
        // The rejected text is left in the field for correction.
        m_message = QStringLiteral("请输入有效标签（1至80字）。");
    }
    render();
}

void SaveQuestionDialog::chooseTag(const QString& tag)
{
    // The rows stay on screen after a save, so m_saved has to block changes as well; otherwise the
    // selection could drift from what was stored.
    if (m_saving || m_saved)
        return;
    // `tag` belongs to the clicked row's handler and render() clears the rows, so the value is
    // copied before the redraw.
    m_tag = tag;
    m_message.reset();
    render();
}

// Static, with a guarded pointer held by value, because the coroutine can outlast the dialog that
// started it.
QCoro::Task<void> SaveQuestionDialog::save(QPointer<SaveQuestionDialog> self)
{
    // Stops a second click from sending the same question twice.
    if (!self || self->m_saving || self->m_saved)
        co_return;
    if (!self->m_tag) {
        self->m_message = QStringLiteral("保存问题时必须要选择一个标签。");
        self->render();
        co_return;
    }
    // Copies for the request, so that it needs nothing from the dialog once it is under way.
    const QString id = self->m_id;
    const QString tag = *self->m_tag;
    const std::function<QCoro::Task<void>()> request = [id, tag] { return card_dialogs::saveQuestion(id, tag); };
    // This call is given the saving and saved flags and the message, which it reports through; the
    // class itself assigns neither flag anywhere else.
    QCoro::Task<void> sending = sendDialogSave(self.data(), self->m_saving, self->m_saved, self->m_message,
                                               [self] { self->render(); }, request, &card_dialogs::questionFailureText);
    co_await std::move(sending);
}

void SaveQuestionDialog::render()
{
    // Tags, input field and save button freeze during the save and remain frozen afterwards. The
    // two close buttons follow m_saving alone, so the way out opens again.
    const bool locked = m_saving || m_saved;
    clearDialogLayout(m_tagRows);
    for (const QString& tag : std::as_const(m_tags)) {
        auto* row = new QRadioButton(tag, m_tagList);
        row->setObjectName(QStringLiteral("saveQuestionTag"));
        row->setStyleSheet(QStringLiteral("font-style:italic;"));
        // Radio buttons under one parent normally switch each other off. Here m_tag is the one
        // source of the selection, and the rows only display it.
        row->setAutoExclusive(false);
        // False for each row while m_tag is empty. A click on the row already chosen unchecks it,
        // and the redraw that follows checks it again.
        row->setChecked(m_tag == tag);
        row->setEnabled(!locked);
        connect(row, &QRadioButton::clicked, this, [this, tag] { chooseTag(tag); });
        m_tagRows->addWidget(row);
    }
    m_newTag->setEnabled(!locked);
    m_addTag->setEnabled(!locked);
    // One label serves both outcomes, and the confirmation wins over a leftover message. With
    // neither, the line is empty and the label is hidden, taking no space.
    const QString line = m_saved ? QStringLiteral("该问题已被成功保存，您可以在网站收藏页面查看和管理。") : m_message.value_or(QString());
    m_messageLabel->setVisible(!line.isEmpty());
    m_messageLabel->setText(line);
    // Red is for problems only; the empty style sheet returns the confirmation to the normal text
    // colour.
    m_messageLabel->setStyleSheet(m_saved ? QString() : QStringLiteral("color:#BA1A1A;"));
    m_save->setText(m_saving ? QStringLiteral("保存中…") : QStringLiteral("保存"));
    m_save->setEnabled(!locked);
    m_close->setEnabled(!m_saving);
    m_closeIcon->setEnabled(!m_saving);
}

QDialog* showSaveQuestionDialog(QWidget* screen, QString id, QString questionText, QStringList tags, bool dark)
{
    // The dialog is handed over to openDialogOver(), which takes ownership; what comes back is a
    // plain pointer.
    return openDialogOver(screen, std::make_unique<SaveQuestionDialog>(std::move(id), std::move(questionText),
                                                                       std::move(tags), dark));
}

} // namespace qv
