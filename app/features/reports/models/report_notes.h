#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qv::reports {

// The three tabs: the learner's public notes, private notes, and the notes the learner liked.
struct Tab {
    QString key;
    QString chip;
    QString searchLabel;
    QString header;
    QString emptyText;
};
const std::vector<Tab>& tabs();

// The address of a note's source link: on a reserved host that can never resolve, so that the
// link leads nowhere outside the page's own handler.
inline const QString kSourceLink = QStringLiteral("https://report-source.invalid/report-source");

// A load reply. Throws a FormatError unless it is an object with "success" true, "course" text or
// null, "reports" a list of objects and "tags" a list of texts.
struct Notes {
    std::optional<QString> course;
    std::vector<Json> reports;
    QStringList tags;
};
Notes parseNotes(const Json& reply);

// The prepared question with the source link appended to its last block (or at the end).
QString withSourceLink(const QString& preparedQuestion);
// "2024年03月05日9时" in Beijing time; empty when `createdAt` does not parse.
QString submissionDate(const QString& createdAt);
// The notes shown: not hidden, and the plain text of the question or answer holds the query.
std::vector<Json> shownNotes(const std::vector<Json>& reports, const QStringList& hiddenIds, const QString& query);

// The ticket of a note's source: path and body; none for a type without a page.
struct SourceTicket {
    QString path;
    Json body;
};
std::optional<SourceTicket> sourceTicket(const Json& note);

} // namespace qv::reports
