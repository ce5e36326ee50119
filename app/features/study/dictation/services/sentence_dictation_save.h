#pragma once

#include "core/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace qv {

// The one unconfirmed dictation result of a user at a service address, kept in the secure store
// from before its first attempt until the service echoes its operation id. Steps of the whole
// process run one after another, each bound to the user and token of the moment it was asked for.
class SentenceDictationSave {
public:
    SentenceDictationSave() = delete;

    static QString storageKey(const QString& userId);
    static QString quarantineKey(const QString& userId);

    // The pending operation of a stored text: an object, or nothing when the text is damaged.
    static std::optional<Json> decodeStored(const QString& stored);

    // Sends what is stored, if anything; completes when nothing is pending or it was confirmed.
    static QCoro::Task<void> flush();
    // One save step: stores `result` (unless an operation is already pending), sends it until
    // confirmed and gives the reply object. Without a result it is a flush.
    static QCoro::Task<Json> run(std::optional<Json> result);
};

} // namespace qv
