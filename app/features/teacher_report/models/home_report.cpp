/*
 * Decides, without touching widgets or the network, whether a message may go out. The checks run
 * in a fixed order, kind, text, then quota, and the first that fails settles the result.
 */
#include "features/teacher_report/models/home_report.h"

namespace qv::homeReport {

Plan plan(const std::optional<QString>& kind, const QString& text, std::optional<int> remaining, bool paidQuestions)
{
    Plan result;
    const QString message = text.trimmed();
    if (!kind) {
        result.message = QStringLiteral("请选择您是要提问、记笔记还是报错。");
        return result;
    }
    if (message.isEmpty() || message.contains(QLatin1Char('<')) || message.contains(QLatin1Char('>'))) {
        result.message = QStringLiteral("请填写需要提交的纯文本内容，不允许HTML标签。");
        return result;
    }
    if (paidQuestions && *kind == QLatin1String("question")) {
        if (!remaining) {
            result.message = QStringLiteral("请先查询免费提问次数。");
            return result;
        }
        // For a "question" with paid questions on, 0 left gives askPaid, while 1 falls through to
        // send with confirmPaid still false.
        if (*remaining <= 0) {
            result.step = Step::askPaid;
            return result;
        }
    }
    result.step = Step::send;
    return result;
}

Plan afterPaidAnswer(bool agreed)
{
    // A fresh Plan is already a refusal without a message, so a declined payment carries no text.
    Plan result;
    if (agreed) {
        result.step = Step::send;
        result.confirmPaid = true;
    }
    return result;
}

QString thanks(const std::optional<QString>& email)
{
    QString line = QStringLiteral("感谢您的积极参与！提交成功。老师审核后将回复您，请注意查收邮箱");
    if (email && !email->isEmpty())
        return line + QStringLiteral("：") + *email + QStringLiteral("。");
    return line + QStringLiteral("。");
}

} // namespace qv::homeReport
