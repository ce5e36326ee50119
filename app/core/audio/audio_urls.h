#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace qv {

// True when `host` is, as a whole, "<bucket>.oss-<region>." followed by the object-storage domain
// of the configuration (bucket and region of lower-case letters, digits and "-").
bool isObjectStorageBucketHost(const QString& host);

// A plain-http link to an object-storage bucket (no port, no user information) comes back as
// https; everything else, also text that does not parse, comes back unchanged.
QString normalizeAudioUrl(const QString& url);

// The playable addresses among `values`, in order: strings only, trimmed, normalised, http(s)
// with a host, each text once.
QStringList audioSourceList(const Json& values);

// The sources of the three storage places in the order of the user's audio region
// (mainland first unless the settings say the user is outside China).
QStringList regionalAudioSources(const Json& mainland, const Json& overseas, const Json& otherMainland = nullptr);
// The same for an explicit region.
QStringList regionalAudioSourcesFor(bool audioInChina, const Json& mainland, const Json& overseas,
                                    const Json& otherMainland = nullptr);

// The audio sources of a word record ("audioFileAlibabaOss", "audioFileS3", "audioFileOfficial").
QStringList wordAudioSources(const Json& word);
QStringList wordAudioSourcesFor(bool audioInChina, const Json& word);

// The container of audio bytes from their first bytes: "m4a", "wav", "ogg", "flac", "mp3", "aac",
// or nothing.
std::optional<QString> detectAudioExtension(const QByteArray& bytes);

} // namespace qv
