#pragma once

#include <QString>

#include <optional>

namespace qv {

class NewCardPreview;

// Connects the flashcard screen's "人工问答、报错或记笔记" (the teacher question and report dialog of
// the current card) and "显示原文" (the original text of the card, after an answer).
void installCardDialogActions(NewCardPreview& screen);

// The module element of the screen's task: the "moduleElement" of the new-card task's "task",
// of the review task's "task", then the new-card and the review task's "moduleElementId".
std::optional<QString> taskModuleElementId(const NewCardPreview& screen);

} // namespace qv
