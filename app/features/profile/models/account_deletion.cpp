#include "features/profile/models/account_deletion.h"

#include "core/errors.h"

namespace qv {

namespace {

bool succeeded(const Json* reply)
{
    return reply && reply->is_object() && jsonOptionalString(*reply, "status") == QStringLiteral("success");
}

std::optional<bool> boolean(const Json& object, std::string_view key)
{
    const Json* value = jsonMember(object, key);
    if (!value || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

} // namespace

AccountDeletionState AccountDeletionState::fromReply(const Json* reply)
{
    if (!succeeded(reply))
        throw StateError(QStringLiteral("invalid deletion status"));
    AccountDeletionState state;
    state.reply = *reply;
    const std::optional<bool> pending = boolean(*reply, "pending");
    if (pending == true) {
        state.pending = true;
        return state;
    }
    const Json* days = jsonMember(*reply, "processingDays");
    if (pending != false || !days || !days->is_number_integer())
        throw StateError(QStringLiteral("invalid processing time"));
    const auto value = days->get<long long>();
    if (value < 1 || value > 30)
        throw StateError(QStringLiteral("invalid processing time"));
    state.processingDays = int(value);
    return state;
}

Json AccountDeletionState::checkedReceipt(const Json* reply)
{
    if (!succeeded(reply) || boolean(*reply, "pending") != true)
        throw StateError(QStringLiteral("invalid deletion receipt"));
    return *reply;
}

QString AccountDeletionState::dueDate(const Json& receipt)
{
    const std::optional<QString> text = jsonOptionalString(receipt, "dueAt");
    const QDateTime moment = text ? QDateTime::fromString(text->trimmed(), Qt::ISODateWithMs) : QDateTime();
    if (!moment.isValid())
        throw FormatError(QStringLiteral("invalid deletion receipt"));
    return localDate(moment);
}

QString AccountDeletionState::localDate(const QDateTime& moment)
{
    const QDate date = moment.toLocalTime().date();
    return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

} // namespace qv
