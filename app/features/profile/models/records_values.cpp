/*
 * Reads loosely typed JSON reply values as display text, numbers and search answers for the
 * learning records lists. Display text goes through rawText and then the HTML reduction in plain,
 * while number reads the rawText form directly. The mastery figures build on number, and the
 * part-of-speech filter compares text from plain. A missing value reads as empty text or zero, so
 * callers need no null checks of their own.
 */
#include "features/profile/models/records_values.h"

#include "core/html/html_node.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace qv::RecordsValues {

namespace {

QString rawText(const Json& value)
{
    if (value.is_null())
        return {};
    if (value.is_string())
        return jsonString(value);
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.is_number_integer())
        return QString::number(value.get<qint64>());
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // A whole float keeps one decimal, so 3.0 gives "3.0" and not "3". The 1e15 bound keeps
        // the cast to qint64 in range; larger values take the shortest form.
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 1e15)
            return QString::number(qint64(d)) + QStringLiteral(".0");
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    if (value.is_array()) {
        QStringList parts;
        // Null elements still take a place in the join: ["a", null] gives "a；".
        for (const Json& element : value)
            parts << rawText(element);
        return parts.join(QStringLiteral("；"));
    }
    return fromStd(value.dump());
}

} // namespace

QList<Json> objectRows(const Json& value)
{
    QList<Json> rows;
    if (!value.is_array())
        return rows;
    for (const Json& element : value)
        if (element.is_object())
            rows.append(element);
    return rows;
}

int listLength(const Json* value)
{
    return value && value->is_array() ? int(value->size()) : 0;
}

QString plain(const Json* value)
{
    const QString text = value ? rawText(*value) : QString();
    if (text.isEmpty())
        return text;
    // Our own parser: Qt's rich-text import would fetch the stylesheets a reply names.
    return html::fragmentText(text);
}

QString plain(const Json& row, const char* key)
{
    return plain(jsonMember(row, key));
}

double number(const Json* value)
{
    if (!value || value->is_null())
        return 0;
    if (value->is_number())
        return value->get<double>();
    bool ok = false;
    const double d = rawText(*value).trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

bool matches(const QString& value, const QString& search)
{
    const QString v = value.toLower();
    const QString s = search.trimmed().toLower();
    // A leading dash wins over a trailing one: "-eln-" looks for the ending "eln-". A lone "-" or
    // an empty search matches every value.
    if (s.startsWith(QLatin1Char('-')))
        return v.endsWith(s.mid(1));
    if (s.endsWith(QLatin1Char('-')))
        return v.startsWith(s.chopped(1));
    return v.contains(s);
}

WordSearch parseWordSearch(const QString& text)
{
    static const QRegularExpression filled(QStringLiteral("\\{([^}]+)\\}"));
    static const QRegularExpression any(QStringLiteral("\\{[^}]*\\}"));
    WordSearch result;
    const QRegularExpressionMatch match = filled.match(text);
    // Only the first filled pair of braces sets the filter, but every pair is cut from the search.
    // "geh {Verb}" gives search "geh" and filter "verb"; "{}" sets no filter.
    if (match.hasMatch())
        result.partOfSpeech = match.captured(1).trimmed().toLower();
    result.search = QString(text).remove(any).trimmed();
    return result;
}

bool passesPartOfSpeech(const Json& row, const WordSearch& search)
{
    return !search.partOfSpeech || plain(row, "partOfSpeech").toLower() == *search.partOfSpeech;
}

double mastery(const Json& row)
{
    QList<const Json*> values;
    if (const Json* percentages = jsonMember(row, "percentages")) {
        if (percentages->is_object() || percentages->is_array())
            for (const Json& v : *percentages)
                values.append(&v);
    }
    if (values.isEmpty())
        return number(jsonMember(row, "percentage"));
    double sum = 0;
    // Entries that are not numbers count as 0 and still divide the sum: 1, 0.5 and null give 0.5.
    for (const Json* v : values)
        sum += number(v);
    return sum / values.size();
}

QString masteryText(const Json& row)
{
    return QString::number(mastery(row) * 100, 'f', 0) + QLatin1Char('%');
}

QString startText(const Json* summary)
{
    const std::optional<QString> createdAt = summary ? jsonOptionalString(*summary, "createdAt") : std::nullopt;
    if (!createdAt)
        return {};
    return createdAt->size() >= 10 ? createdAt->left(10) : *createdAt;
}

} // namespace qv::RecordsValues
