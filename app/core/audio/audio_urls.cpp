/*
 * Turns raw JSON values into a clean, ordered list of audio addresses, and recognises an audio
 * container from its first bytes. Word records are split into three storage places, put in order
 * by region, then filtered by audioSourceList, which passes each text through normalizeAudioUrl.
 * The functions ending in "For" take the region as an argument; their shorter namesakes read it
 * from the settings and delegate.
 */
#include "core/audio/audio_urls.h"

#include "core/config.h"
#include "core/storage/study_keyboard_settings.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace qv {

namespace {

// mid() returns a shorter or empty array near the end, so too little input simply fails to match.
bool startsWith(const QByteArray& bytes, qsizetype offset, const char* tag)
{
    return bytes.mid(offset, qsizetype(qstrlen(tag))) == tag;
}

} // namespace

bool isObjectStorageBucketHost(const QString& host)
{
    const QString& domain = config().audioHosts.objectStorageDomain;
    if (domain.isEmpty())
        return false;
    // The pattern follows the setting, which tests change; keep the last one built.
    static QString builtFor;
    static QRegularExpression pattern;
    if (builtFor != domain) {
        // The anchors make the whole host match, and escaping keeps the dots of the domain
        // literal. A bucket part containing a dot, such as "a.b", is refused.
        pattern = QRegularExpression(QStringLiteral("\\A[a-z0-9-]+\\.oss-[a-z0-9-]+\\.%1\\z")
                                         .arg(QRegularExpression::escape(domain)));
        builtFor = domain;
    }
    return pattern.match(host).hasMatch();
}

QString normalizeAudioUrl(const QString& url)
{
    const QUrl parsed(url);
    if (!parsed.isValid())
        return url;
    // The text itself must begin with the scheme, so that the rest can be kept as it was written.
    if (parsed.scheme() != u"http" || !url.startsWith(u"http", Qt::CaseInsensitive))
        return url;
    // A port written out, even 80, blocks the change, since it was meant for plain http.
    if (parsed.port() != -1 || !parsed.userInfo().isEmpty() || !isObjectStorageBucketHost(parsed.host()))
        return url;
    // Replaces just the four letters of the scheme, whatever their case; the remaining text keeps
    // its own escaping.
    return QStringLiteral("https") + url.mid(4);
}

QStringList audioSourceList(const Json& values)
{
    QStringList result;
    if (!values.is_array())
        return result;
    QSet<QString> seen;
    for (const Json& value : values) {
        if (!value.is_string())
            continue;
        const QString trimmed = jsonString(value).trimmed();
        if (trimmed.isEmpty())
            continue;
        const QString normalized = normalizeAudioUrl(trimmed);
        const QUrl parsed(normalized);
        if (!parsed.isValid() || parsed.host().isEmpty())
            continue;
        if (parsed.scheme() != u"https" && parsed.scheme() != u"http")
            continue;
        // Compared after normalisation, so the http and https forms of one bucket link count once.
        if (seen.contains(normalized))
            continue;
        seen.insert(normalized);
        result.append(normalized);
    }
    return result;
}

QStringList regionalAudioSourcesFor(bool audioInChina, const Json& mainland, const Json& overseas,
                                    const Json& otherMainland)
{
    // Missing places arrive as null and are dropped by audioSourceList, so the next place moves
    // up.
    if (audioInChina)
        return audioSourceList(Json::array({mainland, otherMainland, overseas}));
    return audioSourceList(Json::array({overseas, mainland, otherMainland}));
}

QStringList regionalAudioSources(const Json& mainland, const Json& overseas, const Json& otherMainland)
{
    return regionalAudioSourcesFor(StudyKeyboardSettings::audioInChina(), mainland, overseas, otherMainland);
}

QStringList wordAudioSourcesFor(bool audioInChina, const Json& word)
{
    const auto member = [&word](std::string_view key) -> Json {
        const Json* value = jsonMember(word, key);
        return value ? *value : Json();
    };
    return regionalAudioSourcesFor(audioInChina, member("audioFileAlibabaOss"), member("audioFileS3"),
                                   member("audioFileOfficial"));
}

QStringList wordAudioSources(const Json& word)
{
    return wordAudioSourcesFor(StudyKeyboardSettings::audioInChina(), word);
}

std::optional<QString> detectAudioExtension(const QByteArray& bytes)
{
    const qsizetype n = bytes.size();
    // The tag sits at offset 4 because an MP4 box begins with its four-byte size.
    if (n >= 8 && startsWith(bytes, 4, "ftyp"))
        return QStringLiteral("m4a");
    if (n >= 12 && startsWith(bytes, 0, "RIFF") && startsWith(bytes, 8, "WAVE"))
        return QStringLiteral("wav");
    if (n >= 4 && startsWith(bytes, 0, "OggS"))
        return QStringLiteral("ogg");
    if (n >= 4 && startsWith(bytes, 0, "fLaC"))
        return QStringLiteral("flac");
    if (n >= 3 && startsWith(bytes, 0, "ID3"))
        return QStringLiteral("mp3");
    if (n >= 2) {
        const auto b0 = quint8(bytes[0]);
        const auto b1 = quint8(bytes[1]);
        // The mask keeps the sync bits and the two layer bits, which are zero in ADTS. 0xF1 gives
        // 0xF0 and means AAC; 0xFB gives 0xF2, falls through, and passes the MPEG test below
        // because its layer bits are not zero.
        if (b0 == 0xFF && (b1 & 0xF6) == 0xF0)
            return QStringLiteral("aac"); // ADTS
        if (b0 == 0xFF && b1 >= 0xE0 && (b1 & 0x06) != 0)
            return QStringLiteral("mp3"); // MPEG audio frame
    }
    return std::nullopt;
}

} // namespace qv
