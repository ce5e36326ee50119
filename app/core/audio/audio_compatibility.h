#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace qv {

// One way of obtaining playable audio: the address as a stream, or downloaded, recognised by its
// first bytes and played from a local copy.
struct AudioCompatibilityAttempt {
    QString url;
    bool download = false;

    bool operator==(const AudioCompatibilityAttempt&) const = default;
};

// What a player is given: a streamed address or a local file.
struct AudioSource {
    enum class Kind { url, localFile };

    Kind kind = Kind::url;
    // The address, or the local file's path.
    QString location;

    static AudioSource fromUrl(QString url) { return {Kind::url, std::move(url)}; }
    static AudioSource fromFile(QString path) { return {Kind::localFile, std::move(path)}; }
    bool isLocalFile() const { return kind == Kind::localFile; }
    // For AudioPlayer::setSource: a file: URL for a local file.
    QUrl playerUrl() const { return isLocalFile() ? QUrl::fromLocalFile(location) : QUrl(location); }

    bool operator==(const AudioSource&) const = default;
};

// Every distinct address (first order) as a stream, then every one downloaded: 2n attempts.
QList<AudioCompatibilityAttempt> audioCompatibilityAttempts(const QStringList& urls);

// The source for one attempt. A streamed attempt plays a local copy already made for the address,
// else the normalised address. A download attempt makes (or reuses) the local copy; its failures
// ("Audio compatibility timeout", "Empty audio response", "Audio exceeds compatibility size limit",
// "Unknown audio container", "Audio compatibility cancelled", or the request's error) are raised.
QCoro::Task<AudioSource> compatibleAudioSource(AudioCompatibilityAttempt attempt);

// Deletes every local copy with its folder and forgets them; a download still running then records
// nothing. Runs when the application quits.
void discardLocalAudioCopies();

// The folder of this run's local copies, or empty before the first one (tests).
QString localAudioCopiesRoot();

} // namespace qv
