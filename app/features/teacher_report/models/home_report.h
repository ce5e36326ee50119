#pragma once

#include <QString>

#include <optional>

namespace qv {

// The home page's message to the teachers: a question, a note or an error report.
namespace homeReport {

inline constexpr int maxMessageLength = 4000;

// What "提交" does with the dialog's state.
enum class Step {
    refuse,   // nothing is sent; `message` says why
    askPaid,  // no free question left: the learner must agree to a paid one first
    send,
};

struct Plan {
    Step step = Step::refuse;
    std::optional<QString> message;
    bool confirmPaid = false;
};

// `kind` is "question", "note" or "error_report" (none until one is chosen); `remaining` the free
// questions left as last queried (none while unknown). With `paidQuestions` a question needs a
// known quota and, when none is left, the learner's consent; otherwise the quota is not looked at.
Plan plan(const std::optional<QString>& kind, const QString& text, std::optional<int> remaining,
          bool paidQuestions = true);
// The plan after the learner answered the paid-question confirmation (yes, or no / dismissed).
Plan afterPaidAnswer(bool agreed);

// The thanks line after a success, naming the address the answer goes to when there is one.
QString thanks(const std::optional<QString>& email);

} // namespace homeReport

} // namespace qv
