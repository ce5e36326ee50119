/*
 * Builds the two confirmation dialogs shown before cards are skipped. The one for a single card
 * takes its wording from the action and writes the answer into a Choice shared with the caller;
 * the one for a word's cards answers only through the dialog result, accepted or rejected. Both
 * fill themselves once, in the constructor, with the text and button helpers of StudyAlertDialog.
 */
#include "features/study/flashcard/screens/card_skip_dialogs.h"

#include "core/theme/app_theme.h"
#include "features/study/flashcard/services/card_skip_service.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

struct SkipTexts {
    QString title;
    QString body;
    QString confirm;
};

SkipTexts skipTexts(const QString& action)
{
    // Any action other than postpone42 gets the permanent-skip wording below, so a further action
    // needs its own branch here.
    if (action == card_skips::postpone42)
        return {QStringLiteral("您确定要42天后再复习这张卡片吗？"),
                QStringLiteral("请注意，如果您点击下方的确定按钮，系统将在42天后再向您推送这张卡片（根据大量相关学术研究的结果，"
                               "连续42天不复习某一张单词卡片，42天之后如果还会做，说明该知识点已被完全掌握，系统将永远不会再次给您推送该卡片；"
                               "如果42天后提交的答案不正确，该卡片将被重新当成普通的卡片再次加入您的学习计划中，当然，"
                               "届时您可以继续选择42天后再复习该卡片），该操作不可撤销。"),
                QStringLiteral("确定42天后再复习")};
    return {QStringLiteral("您确定要跳过这张单词卡片吗？"),
            QStringLiteral("请注意，如果您点击下方的确定按钮，系统将永远不会再向您推送这张卡片，该操作不可撤销，"
                           "除非您手动在学习记录里将这张卡片的学习进度归零。我们不建议您过度频繁地使用这个按钮，"
                           "如果你确实觉得这张卡片简单，建议您点击“推迟42天”的按钮。"),
            QStringLiteral("确定跳过")};
}

} // namespace

// The base class wants the title before the body runs, so the texts are worked out twice. `choice`
// must not be null: the confirm button writes through it.
CardSkipDialog::CardSkipDialog(const QString& action, bool dark, std::shared_ptr<Choice> choice, QWidget* parent)
    : StudyAlertDialog(dark, skipTexts(action).title, parent)
    , m_choice(std::move(choice))
{
    setObjectName(QStringLiteral("cardSkipDialog"));
    const SkipTexts texts = skipTexts(action);
    addText(texts.body, QStringLiteral("skipBody"));
    m_dontAsk = new QCheckBox(QStringLiteral("知道了，别再提醒我了。"), this);
    m_dontAsk->setObjectName(QStringLiteral("skipDontAskAgain"));
    bodyLayout()->addWidget(m_dontAsk);

    QPushButton* close = makeAction(QStringLiteral("关闭"), QStringLiteral("skipClose"), ActionKind::plain);
    QPushButton* confirm = makeAction(texts.confirm, QStringLiteral("skipConfirm"), ActionKind::danger);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, [this] {
        // Written before accept(), so that whoever waits for the dialog to finish reads the final
        // answer. Closing writes nothing, so a ticked box counts only together with a confirm.
        m_choice->confirmed = true;
        m_choice->dontAskAgain = m_dontAsk->isChecked();
        accept();
    });
}

WordSkipDialog::WordSkipDialog(const std::optional<QString>& headword, bool hasWordId, std::function<void()> onLookup,
                               bool dark, QWidget* parent)
    : StudyAlertDialog(dark,
                       QStringLiteral("您确定要跳过所有和") + headword.value_or(QStringLiteral("该词"))
                           + QStringLiteral("相关的单词卡片吗？"),
                       parent)
{
    setObjectName(QStringLiteral("wordSkipDialog"));
    // Without a headword the title falls back to "该词", while this text stays the same for every
    // word.
    addText(QStringLiteral("请注意，本操作要跳过的卡片可能不止一个。建议您先浏览该单词或短语的显示页。如果您点击确定，"
                           "系统将永远不会再向您推送这些卡片，该操作不可撤销，除非您手动在学习记录里将这些卡片的学习进度归零。"),
            QStringLiteral("wordSkipBody"));
    if (hasWordId) {
        auto* lookup = new QPushButton(QStringLiteral("查看单词或短语"), this);
        lookup->setObjectName(QStringLiteral("wordSkipLookup"));
        // A push button in a dialog is auto-default unless told otherwise, and Enter could then
        // open the look-up.
        lookup->setAutoDefault(false);
        setButtonStyle(lookup, ButtonStyle::text);
        lookup->setEnabled(bool(onLookup));
        // The look-up neither accepts nor rejects: the question stays open behind it.
        if (onLookup)
            connect(lookup, &QPushButton::clicked, this, [onLookup] { onLookup(); });
        bodyLayout()->addWidget(lookup, 0, Qt::AlignLeft);
    }
    QPushButton* confirm = makeAction(QStringLiteral("确定跳过"), QStringLiteral("wordSkipConfirm"), ActionKind::danger);
    QPushButton* close = makeAction(QStringLiteral("关闭"), QStringLiteral("wordSkipClose"), ActionKind::plain);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace qv
