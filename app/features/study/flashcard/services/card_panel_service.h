#pragma once

#include "core/json.h"
#include "core/network/http_types.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace qv {

// The requests behind the panels that a card shows once it has been answered: its examples and
// the card's notes (the dictionary entry and the note tags are the card dialogs' requests). Every id from a card or a reply is put into
// the path as one percent-encoded segment ("." and ".." are refused).
namespace cardPanelService {

// GET "/api/v1/examples/<word>/<example>/<kind>" (kind "translation" or "audio") with the stored
// session token. Fails with StateError "请先在正式 App 登录，再启动离线测试页面。" without a stored
// token; a failed request with a StateError holding the reply's "message", else
// "例句请求失败，请重试。"; a reply that is not an object with its FormatError.
QCoro::Task<Json> exampleRequest(QString wordId, QString exampleId, QString kind, CancelToken cancel);

// The notes and questions of a card.
struct CardNotesReply {
    std::vector<Json> reports;
    // The panel goes at the end of the answer actions unless the reply says false.
    bool notesAtTheEnd = true;
};
// GET "/api/v1/examples/reports/card/<card>"; fails unless "reports" is a list of objects.
QCoro::Task<CardNotesReply> cardNotes(QString cardId);

// The state of a note after a like.
struct NoteLike {
    bool liked = false;
    Json likes;
};
// POST "/api/v1/examples/reports/note/<note>/like" with {"liked"}. A reply without a boolean
// "liked" and a numeric "likes" is a FormatError: the like counts as failed.
QCoro::Task<NoteLike> likeNote(QString noteId, bool liked);

} // namespace cardPanelService
} // namespace qv
