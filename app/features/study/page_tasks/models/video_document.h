#pragma once

#include "features/study/common/models/study_data.h"

namespace qv {

// The "doc" record of a video practice task.
class VideoDocument : public StudyData {
public:
    using StudyData::StudyData;

    std::optional<QString> name() const;
};

} // namespace qv
