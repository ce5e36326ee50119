/*
 * Wraps one shared, constant JSON object and reads its members by key, with the named getters all
 * going through text().
 */
#include "features/study/common/models/study_data.h"

namespace qv {

namespace {

// Null becomes an empty object, so the getters can dereference m_json unchecked. A record that was
// moved from holds no object and must not be read.
std::shared_ptr<const Json> nonNull(std::shared_ptr<const Json> json)
{
    return json ? std::move(json) : std::make_shared<const Json>(Json::object());
}

} // namespace

StudyData::StudyData(Json json)
    : m_json(std::make_shared<const Json>(std::move(json)))
{
}

StudyData::StudyData(std::shared_ptr<const Json> json)
    : m_json(nonNull(std::move(json)))
{
}

const Json* StudyData::value(std::string_view key) const
{
    return jsonMember(*m_json, key);
}

std::optional<QString> StudyData::text(std::string_view key) const
{
    return jsonOptionalString(*m_json, key);
}

std::optional<QString> StudyData::id() const
{
    return text("_id");
}

std::optional<QString> StudyData::type() const
{
    return text("type");
}

std::optional<QString> StudyData::moduleElement() const
{
    return text("moduleElement");
}

} // namespace qv
