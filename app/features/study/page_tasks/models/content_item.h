#pragma once

#include "features/study/common/models/study_data.h"

namespace qv {

// One item of an article task's "foundContents"; read through `json()`.
class ContentItem : public StudyData {
public:
    using StudyData::StudyData;
};

} // namespace qv
