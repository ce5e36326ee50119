#include "features/profile/models/records_lists.h"

#include "features/profile/models/records_values.h"

#include <algorithm>
#include <cmath>

namespace qv::RecordsLists {

using namespace RecordsValues;

QString sectionLabel(int section)
{
    static const QString labels[sectionCount] = {QStringLiteral("阅读与视听练习"), QStringLiteral("语法点"),
                                                 QStringLiteral("记忆卡片"), QStringLiteral("句子听写"),
                                                 QStringLiteral("学习时长")};
    return section >= 0 && section < sectionCount ? labels[section] : QString();
}

QList<QString> sectionEndpoints(int section)
{
    switch (section) {
    case 0:
        return {QStringLiteral("articles"), QStringLiteral("videos")};
    case 1:
        return {QStringLiteral("lectures")};
    case 2:
        return {QStringLiteral("words")};
    case 3:
        return {QStringLiteral("sentences")};
    case 4:
        return {QStringLiteral("durations")};
    default:
        return {};
    }
}

QList<QString> tabLabels(int section)
{
    if (section == 0)
        return {QStringLiteral("文章"), QStringLiteral("视频")};
    if (section == 2)
        return {QStringLiteral("单词"), QStringLiteral("短语和句型"), QStringLiteral("其他卡片")};
    return {};
}

std::optional<Source> source(int section, int tab)
{
    if (section == 0 && tab == 0)
        return Source{QStringLiteral("articles"), "articles", "title", {}, {}, {}};
    if (section == 0 && tab == 1)
        return Source{QStringLiteral("videos"), "videos", "name", {}, {}, {}};
    if (section == 1)
        return Source{QStringLiteral("lectures"), "lectures", "name", {}, {}, {}};
    if (section == 2 && tab == 0)
        return Source{QStringLiteral("words"), "words", "word", "meaningChinese", QStringLiteral("word"), "id"};
    if (section == 2 && tab == 1)
        return Source{QStringLiteral("words"), "phrases", "phrase", "meaningChinese", QStringLiteral("phrase"), "id"};
    if (section == 2 && tab == 2)
        return Source{QStringLiteral("words"), "otherCards", "question", "answers", QStringLiteral("card"), "_id"};
    return std::nullopt;
}

QList<Json> rows(const Json* reply, int section, int tab, const QString& query, const QString& meaningQuery)
{
    const std::optional<Source> from = source(section, tab);
    const Json* list = from && reply ? jsonMember(*reply, from->list) : nullptr;
    if (!list)
        return {};
    QList<Json> all = objectRows(*list);
    const char* title = from->title.c_str();
    if (section == 2) {
        std::stable_sort(all.begin(), all.end(), [title](const Json& a, const Json& b) {
            const double ma = mastery(a);
            const double mb = mastery(b);
            if (ma != mb)
                return ma < mb;
            return plain(a, title).toLower() < plain(b, title).toLower();
        });
    }
    const WordSearch search = parseWordSearch(query);
    QList<Json> kept;
    for (const Json& row : all) {
        if (!matches(plain(row, title), search.search))
            continue;
        if (!from->second.empty() && !matches(plain(row, from->second.c_str()), meaningQuery))
            continue;
        if (!passesPartOfSpeech(row, search))
            continue;
        kept.append(row);
    }
    return kept;
}

QString summaryLine(const Json* summary, int section, const Json* first, const Json* second)
{
    const QString start = QStringLiteral("自") + startText(summary) + QStringLiteral("至今，您");
    const auto count = [](const Json* reply, const char* key) {
        return QString::number(listLength(reply ? jsonMember(*reply, key) : nullptr));
    };
    if (section == 0)
        return start + QStringLiteral("共学习了%1篇文章和%2个视频。").arg(count(first, "articles"), count(second, "videos"));
    if (section == 1) {
        const Json* list = first ? jsonMember(*first, "lectures") : nullptr;
        return start + QStringLiteral("共学习了%1个语法点。").arg(list ? objectRows(*list).size() : 0);
    }
    return start + QStringLiteral("共学习了%1个单词和%2个短语。").arg(count(first, "words"), count(first, "phrases"));
}

QList<Json> sentences(const Json* reply, int tab, const QString& query)
{
    const Json* list = reply ? jsonMember(*reply, "rows") : nullptr;
    if (!list)
        return {};
    const QString needle = query.toLower();
    QList<Json> kept;
    for (const Json& row : objectRows(*list)) {
        const Json* ended = jsonMember(row, "ended");
        const bool isEnded = ended && ended->is_boolean() && ended->get<bool>();
        if (isEnded != (tab == 1))
            continue;
        const QString haystack = (plain(row, "text") + QLatin1Char(' ') + plain(row, "translation")).toLower();
        if (haystack.contains(needle))
            kept.append(row);
    }
    return kept;
}

bool canPlaySentence(const Json& row)
{
    const std::optional<QString> audio = jsonOptionalString(row, "audio");
    if (!audio || !(audio->startsWith(QLatin1String("http://")) || audio->startsWith(QLatin1String("https://"))))
        return false;
    const Json* start = jsonMember(row, "start");
    const Json* end = jsonMember(row, "end");
    if (!start || !end || !start->is_number() || !end->is_number())
        return false;
    const double s = start->get<double>();
    const double e = end->get<double>();
    return std::isfinite(s) && std::isfinite(e) && e > s;
}

QString sentenceId(const Json& row)
{
    return plain(row, "id");
}

QString sentenceNote(const Json& row)
{
    const Json* ended = jsonMember(row, "ended");
    const bool isEnded = ended && ended->is_boolean() && ended->get<bool>();
    const QString tail = isEnded ? plain(row, "reason") : QStringLiteral("下次复习：") + plain(row, "date");
    return plain(row, "title") + QLatin1Char(' ') + tail;
}

} // namespace qv::RecordsLists
