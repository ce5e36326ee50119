/*
 * Loads the classroom data and posts changes to it, checking a loaded reply before the page gets
 * it.
 */
#include "features/home/services/classroom_service.h"

#include "core/errors.h"
#include "core/network/http_client.h"
#include "features/home/models/classroom_data.h"

namespace qv {

QCoro::Task<Json> ClassroomService::load()
{
    const HttpResponse response = co_await ApiClient::dio().get(QStringLiteral("/api/v1/classroom"));
    const Json* body = response.jsonObject();
    const Json* data = body ? jsonMember(*body, "data") : nullptr;
    if (!data || !data->is_object())
        throw TypeError(QStringLiteral("\"data\" is not an object"));
    // The result is dropped; the call is there for its check, so an unusable intensity fails here
    // and not later in the page.
    classroom::intensityOf(*data);
    Json result = *data;
    co_return result;
}

QCoro::Task<void> ClassroomService::save(QString path, Json body)
{
    co_await ApiClient::dio().post(QStringLiteral("/api/v1/classroom/") + path, std::move(body));
}

} // namespace qv
