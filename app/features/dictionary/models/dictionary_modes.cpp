#include "features/dictionary/models/dictionary_modes.h"

#include "core/errors.h"
#include "core/html/note_html.h"

namespace qv::dictionary {

QString languageLabel(const std::optional<QString>& language)
{
    static const QList<std::pair<QString, QString>> labels{
        {QStringLiteral("German"), QStringLiteral("德")},  {QStringLiteral("Arabic"), QStringLiteral("阿")},
        {QStringLiteral("French"), QStringLiteral("法")},  {QStringLiteral("Spanish"), QStringLiteral("西")},
        {QStringLiteral("English"), QStringLiteral("英")}, {QStringLiteral("Japanese"), QStringLiteral("日")}};
    if (language)
        for (const auto& [name, label] : labels)
            if (name == *language)
                return label;
    return QStringLiteral("外");
}

ModeTexts modeTexts(const QString& mode, const std::optional<QString>& language)
{
    const QString x = languageLabel(language);
    if (mode == QLatin1String("chinese"))
        return {QStringLiteral("汉") + x + QStringLiteral("词典"), QStringLiteral("输入中文释义"),
                QStringLiteral("输入中文开始查询"), QStringLiteral("未找到匹配词条")};
    if (mode == QLatin1String("notes"))
        return {QStringLiteral("搜笔记"), QStringLiteral("输入中文或外语关键词"), QStringLiteral("输入关键词搜索共享笔记"),
                QStringLiteral("未找到匹配笔记")};
    if (mode == QLatin1String("lecture"))
        return {QStringLiteral("搜课件"), QStringLiteral("输入课件搜索关键词"),
                QStringLiteral("输入关键词搜索课件标题及正文"), QStringLiteral("未找到匹配课件")};
    return {x + QStringLiteral("汉词典"), QStringLiteral("输入") + x + QStringLiteral("语单词或词形"),
            QStringLiteral("输入单词开始查询"), QStringLiteral("未找到匹配词条")};
}

QString partOfSpeechLabel(const QString& value)
{
    static const QList<std::pair<QString, QString>> labels{
        {QStringLiteral("letter"), QStringLiteral("字母")},         {QStringLiteral("adjective"), QStringLiteral("形容词")},
        {QStringLiteral("adverb"), QStringLiteral("副词")},         {QStringLiteral("prefix"), QStringLiteral("前缀")},
        {QStringLiteral("suffix"), QStringLiteral("后缀")},         {QStringLiteral("numeral"), QStringLiteral("数词")},
        {QStringLiteral("conjunction"), QStringLiteral("连词")},    {QStringLiteral("interjection"), QStringLiteral("感叹词")},
        {QStringLiteral("verb"), QStringLiteral("动词")},           {QStringLiteral("noun"), QStringLiteral("名词")},
        {QStringLiteral("preposition"), QStringLiteral("介词")},    {QStringLiteral("pronoun"), QStringLiteral("代词")},
        {QStringLiteral("particle"), QStringLiteral("小品词")},     {QStringLiteral("article"), QStringLiteral("冠词")},
        {QStringLiteral("phrase"), QStringLiteral("短语")},         {QStringLiteral("sentence"), QStringLiteral("句子")},
        {QStringLiteral("abbreviation"), QStringLiteral("缩写")}};
    const QString key = value.trimmed().toLower();
    for (const auto& [name, label] : labels)
        if (name == key)
            return label;
    return value;
}

QString coursewareKindLabel(const QString& type)
{
    if (type == QLatin1String("article"))
        return QStringLiteral("文章");
    if (type == QLatin1String("video"))
        return QStringLiteral("视频");
    return QStringLiteral("课件");
}

std::vector<Json> resultsOf(const Json* reply)
{
    const Json* list = reply ? jsonMember(*reply, "results") : nullptr;
    if (!list || !list->is_array())
        throw FormatError(QStringLiteral("results"));
    std::vector<Json> results;
    for (const Json& entry : *list) {
        if (!entry.is_object())
            throw FormatError(QStringLiteral("results"));
        results.push_back(entry);
    }
    return results;
}

QStringList offeredPartsOfSpeech(const Json& reply)
{
    QStringList values;
    const Json* list = jsonMember(reply, "partsOfSpeech");
    if (!list || !list->is_array())
        return values;
    for (const Json& item : *list) {
        if (!item.is_string())
            continue;
        const QString value = jsonString(item);
        const QString trimmed = value.trimmed();
        if (!trimmed.isEmpty() && trimmed.compare(QLatin1String("part of speech"), Qt::CaseInsensitive) != 0)
            values.append(value);
    }
    return values;
}

QString wordSubtitle(const Json& entry)
{
    QStringList meanings;
    if (const Json* list = jsonMember(entry, "meaningChinese"); list && list->is_array())
        for (const Json& item : *list)
            meanings.append(item.is_string() ? jsonString(item) : item.is_null() ? QString() : fromStd(item.dump()));
    const QString joined = meanings.join(QStringLiteral("；"));
    const QString part = html::valueText(entry, "partOfSpeech");
    return part.isEmpty() ? joined : part + QStringLiteral(" · ") + joined;
}

} // namespace qv::dictionary
