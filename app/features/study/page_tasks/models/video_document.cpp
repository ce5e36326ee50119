/*
 * Looks up the record's name as an optional text.
 */
#include "features/study/page_tasks/models/video_document.h"

namespace qv {

std::optional<QString> VideoDocument::name() const
{
    return text("name");
}

} // namespace qv
