/*
 * Turns a snapshot of the study provider's state into the page to show, and supplies the texts of
 * the status page and the review type picker. The dispatch has no side effects: it settles first
 * whether a held dictation task stays, then which task counts, and last maps that task's kind to a
 * page. Without a task, or for a kind with no page of its own, the default status page stands. The
 * review type table is built once and shared, and the overload for a language relabels a copy of
 * it.
 */
#include "features/study/page/controllers/study_dispatch.h"

#include "features/study/flashcard/answers/flashcard_layout_rules.h"

namespace qv {

StudyDispatch studyDispatch(const StudyDispatchInputs& in)
{
    StudyDispatch out;
    // Two empty tokens compare equal, so the active token is also tested for being nonempty;
    // otherwise a task held without a session would stay.
    out.keepHeld = in.held && in.loading && !in.hasError && !in.skipDictation && !in.activeToken.isEmpty()
        && in.activeToken == in.heldToken;
    // While loading, a value in the inputs is ignored; after an error the task stays null, which
    // leads to the status page.
    if (in.loading)
        out.task = out.keepHeld ? in.held : nullptr;
    else if (!in.hasError)
        out.task = in.value;
    if (!out.task)
        return out;
    switch (out.task->kind()) {
    case StudyTaskKind::status:
        // Other status replies keep the default kind but still carry the task, so that their lines
        // can be shown.
        if (out.task->status() == QStringLiteral("review_type_complete"))
            out.kind = StudyPageKind::reviewTypeComplete;
        break;
    case StudyTaskKind::newFlashcards:
        out.kind = StudyPageKind::newCards;
        break;
    case StudyTaskKind::reviewFlashcard:
        out.kind = StudyPageKind::review;
        break;
    case StudyTaskKind::sentenceDictation:
        out.kind = StudyPageKind::dictation;
        break;
    case StudyTaskKind::watchLecture:
        out.kind = StudyPageKind::lecture;
        break;
    case StudyTaskKind::readLecture:
        out.kind = StudyPageKind::readLecture;
        break;
    case StudyTaskKind::readArticle:
        out.kind = StudyPageKind::article;
        break;
    case StudyTaskKind::watchVideo:
        out.kind = StudyPageKind::video;
        break;
    // With no default label, a compiler's switch warnings can point out a newly added kind.
    case StudyTaskKind::unknown:
        break;
    }
    return out;
}

const QList<ReviewTypeOption>& reviewTypeOptions()
{
    // The first two entries must stay first: the overload below replaces their labels by index.
    static const QList<ReviewTypeOption> options = {
        {QStringLiteral("外语译汉"), QStringLiteral("meaningChinese")},
        {QStringLiteral("汉译外语"), QStringLiteral("word")},
        {QStringLiteral("听写"), QStringLiteral("dictation")},
        {QStringLiteral("听译"), QStringLiteral("dictationChinese")},
        {QStringLiteral("现在时动词变位（仅适用于德语、法语、西班牙语、阿拉伯语）"), QStringLiteral("presentTenseConjugation")},
        {QStringLiteral("过去时动词变位（仅适用于德语、法语、西班牙语、阿拉伯语）"), QStringLiteral("pastTenseConjugation")},
        {QStringLiteral("将来时动词变位（仅适用于法语、西班牙语）"), QStringLiteral("futureConjugation")},
        {QStringLiteral("命令式动词变位（仅适用于德语、法语、西班牙语、阿拉伯语）"), QStringLiteral("imperativeConjugation")},
        {QStringLiteral("虚拟式动词变位（仅适用于德语、法语、西班牙语）"), QStringLiteral("conjunctiveConjugation")},
        {QStringLiteral("条件式动词变位（仅适用于法语、西班牙语）"), QStringLiteral("conditionalConjugation")},
        {QStringLiteral("阴阳性（仅适用于德语、法语、西班牙语、阿拉伯语）"), QStringLiteral("gender")},
        {QStringLiteral("复数"), QStringLiteral("plural")},
        {QStringLiteral("比较级（仅适用于德语、法语、西班牙语、英语）"), QStringLiteral("comparativ")},
        {QStringLiteral("最高级（仅适用于德语、法语、西班牙语、英语）"), QStringLiteral("superlativ")},
        {QStringLiteral("过去分词（仅适用于德语、法语、西班牙语、英语）"), QStringLiteral("pastParticiple")},
        {QStringLiteral("完成时的助动词（仅适用于德语、法语、西班牙语）"), QStringLiteral("auxiliaryVerb")},
        {QStringLiteral("过去式（仅适用于英语）"), QStringLiteral("pastTense")},
        {QStringLiteral("选择题"), QStringLiteral("multi")},
        {QStringLiteral("填空题"), QStringLiteral("custom")},
    };
    return options;
}

QList<ReviewTypeOption> reviewTypeOptions(const std::optional<QString>& language)
{
    // The copy detaches on the first write, so the shared table keeps its general labels.
    QList<ReviewTypeOption> options = reviewTypeOptions();
    const QString letter = answers::languageAbbreviation(language);
    options[0].label = letter + QStringLiteral("译汉");
    options[1].label = QStringLiteral("汉译") + letter;
    return options;
}

QStringList studyStatusLines(const StudyTask& task)
{
    const QString dash = QStringLiteral("—");
    QStringList lines = {QStringLiteral("状态：") + task.status().value_or(dash),
                         QStringLiteral("任务类型：") + task.type().value_or(dash)};
    // A status reply with status "paused", no type and no message gives "状态：paused", "任务类型：—" and
    // "业务状态：paused". Kinds other than these two get just the first two lines.
    if (task.kind() == StudyTaskKind::status)
        lines << task.message().value_or(QStringLiteral("业务状态：") + task.status().value_or(QString()));
    else if (task.kind() == StudyTaskKind::unknown)
        lines << QStringLiteral("该任务类型尚未实现。");
    return lines;
}

} // namespace qv
