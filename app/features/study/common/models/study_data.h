#pragma once

#include "core/json.h"

#include <QString>

#include <memory>
#include <optional>
#include <string_view>

namespace qv {

// The base of the study records: a thin, immutable view of the JSON object it was made from.
// It holds its own copy, so later changes to the source do not reach it; copies of a record share
// that copy. Getters read the JSON at every call; nothing is cached. Records compare by nothing:
// two records are the same only when they are one object.
//
// Getters that return text give the value when it is a string and nothing otherwise (a value of
// another type reads as nothing, never as an error). Only the getters documented as throwing raise.
class StudyData {
public:
    explicit StudyData(Json json);
    explicit StudyData(std::shared_ptr<const Json> json);
    virtual ~StudyData() = default;

    StudyData(const StudyData&) = default;
    StudyData& operator=(const StudyData&) = default;
    StudyData(StudyData&&) = default;
    StudyData& operator=(StudyData&&) = default;

    // The record's whole JSON, for the keys that screens read without a getter.
    const Json& json() const { return *m_json; }
    const std::shared_ptr<const Json>& sharedJson() const { return m_json; }
    // The member `key`, or nullptr when absent.
    const Json* value(std::string_view key) const;

    // "_id"
    std::optional<QString> id() const;
    // "type"; on a flashcard the card type (a task reads its kind, see StudyTask::type).
    virtual std::optional<QString> type() const;
    // "moduleElement" (read on a task's "task" record).
    std::optional<QString> moduleElement() const;

protected:
    std::optional<QString> text(std::string_view key) const;

private:
    std::shared_ptr<const Json> m_json;
};

} // namespace qv
