#pragma once

#include <QString>
#include <QUrl>

#include <chrono>
#include <vector>

namespace qv {

using std::chrono::milliseconds;
using namespace std::chrono_literals;

// Every fixed address, time-out, interval and back-off of the app, in one place. The values are the
// product's; tests shorten them (never sleep for a production time-out) through `mutableConfig()`.
struct AppConfig {
    // The service's base address: the one setting of the system (a build setting).
    QUrl baseUrl;
    // A PEM file of a certificate that is trusted for the service only (local demo builds); empty in production.
    QString trustedServiceCertificate;

    // The outside video platform of the teaching videos (https only).
    struct VideoPlatform {
        // Its embeddable player page: https://<playerHost>/player.html?...
        QString playerHost = QStringLiteral("player.bilibili.com");
        // Its video pages: https://<videoHost>/video/<id>
        QString videoHost = QStringLiteral("www.bilibili.com");
    } videoPlatform;

    // The embedded viewer of the service's pages.
    struct PageViewer {
        // How long the viewer waits for the page to stop its media, then for the blank page.
        milliseconds mediaStopWait = 600ms;
        milliseconds blankPageWait = 600ms;
        // A script that adjusts the page (zoom, theme) is given up after this long.
        milliseconds scriptWait = 5s;
    } pageViewer;

    // The study tasks that are done on pages of the service.
    struct StudyPages {
        // While a practice or review page is on top, the service is asked this often whether it is done.
        milliseconds completionPoll = 2s;
        // The service's media storage that holds the explanation videos of shadowing and
        // translation, shown by the media review and the classroom (https; a build setting).
        QString mediaStorage;
    } studyPages;

    // The recommended German teachers' pages on the teacher marketplace and their portraits
    // (https addresses that a teacher's page name or picture file follows; build settings).
    struct Teachers {
        QString profilePages;
        QString pictures;
    } teachers;

    struct Network {
        milliseconds connectTimeout = 15s;
        milliseconds receiveTimeout = 30s;
        // Replies held in memory (JSON and error bodies) end as a failed request past this size;
        // downloads streamed to a file keep their own limits.
        qint64 maxReplyBytes = 16LL * 1024 * 1024;
    } network;

    struct PageData {
        int maxRetries = 10;
        milliseconds firstRetryDelay = 200ms;
        milliseconds maxRetryDelay = 6400ms;
    } pageData;

    struct Reachability {
        milliseconds tick = 1s;
        milliseconds probeSpacing = 5s;
        milliseconds probeTimeout = 4s;
        milliseconds stripAfter = 10s;
        milliseconds buttonAfter = 30s;
    } reachability;

    struct SaveQueue {
        std::vector<milliseconds> backoff{1s, 2s, 4s, 8s, 16s, 32s, 60s};
        milliseconds flushWait = 30s;
        // While the outbox drains, confirmed entries are removed from the store at most this often.
        milliseconds removalWriteInterval = 1s;
    } saveQueue;

    struct DictationSave {
        // Retries wait this long, doubling: 1, 2, then 4 s.
        milliseconds firstRetryDelay = 1s;
    } dictationSave;

    // The looped clip of the dictation screen.
    struct DictationClip {
        milliseconds sourceLimit = 20s;
        // Seek, pause and resume.
        milliseconds commandLimit = 8s;
        milliseconds positionInterval = 100ms;
    } dictationClip;

    // The flashcard screen's own watch over the service and the save queue.
    struct FlashcardScreen {
        milliseconds tick = 500ms;
        milliseconds probeSpacing = 5s;
        milliseconds probeTimeout = 5s;
        // A review card starts unlocked when its batch reached the service this recently.
        milliseconds fastStart = 5s;
        milliseconds durationReportTimeout = 10s;
    } flashcardScreen;

    struct KeyboardSettings {
        milliseconds audioRegionWait = 2s;
    } keyboardSettings;

    struct AudioCompatibility {
        int maxLocalCopies = 128;
        qint64 maxLocalBytes = 32LL * 1024 * 1024;
        milliseconds downloadTimeout = 25s;
        milliseconds connectTimeout = 8s;
        milliseconds receiveTimeout = 12s;
    } audioCompatibility;

    // The flashcard screen's card audio.
    struct CardAudio {
        // Setting a source and starting it; seeking and resuming.
        milliseconds startLimit = 20s;
        milliseconds commandLimit = 8s;
        // A clip prepared ahead must have its source set within this time.
        milliseconds prepareLimit = 12s;
        // Generated and feedback audio of the service.
        milliseconds generatedReceiveTimeout = 60s;
        // Generated answer addresses kept per screen.
        int generatedUrlCache = 100;
        // Where the multiple-choice pronunciation clips lie, as https addresses that a clip's path
        // follows: one for French cards, one for the other languages (build settings).
        QString pronunciationStorage;
        QString frenchPronunciationStorage;
    } cardAudio;

    // Object storage whose plain-http audio links are upgraded to https.
    struct AudioHosts {
        // The provider's domain that ends a bucket host: "<bucket>.oss-<region>.<domain>".
        QString objectStorageDomain = QStringLiteral("aliyuncs.com");
    } audioHosts;

    // Downloads for offline listening.
    struct OfflineListening {
        milliseconds audioConnectTimeout = 20s;
        milliseconds audioReceiveTimeout = 180s;
        milliseconds coverConnectTimeout = 20s;
        milliseconds coverReceiveTimeout = 45s;
        qint64 maxCoverBytes = 15LL * 1024 * 1024;
    } offlineListening;

    struct Radio {
        // A stand-in stream for every station (a build setting for the demo service; tests set
        // it); empty in production, where the stations' own addresses play.
        QString streamOverride;
    } radio;

    struct OfflineIdentity {
        std::chrono::seconds lifetime = std::chrono::hours(24 * 7);
    } offlineIdentity;
};

const AppConfig& config();

// The two explanation videos on the service's media storage.
enum class ExplanationVideo { shadowing, translation };
QUrl explanationVideoUrl(ExplanationVideo video);

// Tests adjust the configuration before they start the code under test.
AppConfig& mutableConfig();
// Restores the build's configuration (tests call it between cases).
void resetConfig();

} // namespace qv
