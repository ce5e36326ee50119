/*
 * Assembles the app's single configuration object from build-time macros, with the header's
 * defaults for the remaining fields. The read-only and the mutable accessor return the same
 * object, so a change made through one is seen at once through the other. A reset assigns into
 * that object instead of replacing it, which keeps references handed out earlier valid.
 */
#include "core/config.h"

#ifndef QV_SERVICE_BASE_URL
#define QV_SERVICE_BASE_URL "https://api.quillavern.example"
#endif
#ifndef QV_RADIO_STREAM_OVERRIDE
#define QV_RADIO_STREAM_OVERRIDE ""
#endif
#ifndef QV_TRUSTED_SERVICE_CERT
#define QV_TRUSTED_SERVICE_CERT ""
#endif
#ifndef QV_PRONUNCIATION_STORAGE
#define QV_PRONUNCIATION_STORAGE "https://pronunciation.quillavern.example"
#endif
#ifndef QV_FRENCH_PRONUNCIATION_STORAGE
#define QV_FRENCH_PRONUNCIATION_STORAGE "https://pronunciation-fr.quillavern.example"
#endif
#ifndef QV_MEDIA_STORAGE
#define QV_MEDIA_STORAGE "https://media.quillavern.example"
#endif
#ifndef QV_TEACHER_PAGES
#define QV_TEACHER_PAGES "https://teachers.example.com/profiles"
#endif
#ifndef QV_TEACHER_PICTURES
#define QV_TEACHER_PICTURES "https://media.quillavern.example/teachers"
#endif

namespace qv {

namespace {

// Callers append a path that begins with a slash, so an end slash here would double it. "media//"
// becomes "media"; an empty text stays empty.
QString withoutEndSlash(QString address)
{
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

AppConfig buildConfig()
{
    AppConfig c;
    c.baseUrl = QUrl(QStringLiteral(QV_SERVICE_BASE_URL));
    c.trustedServiceCertificate = QStringLiteral(QV_TRUSTED_SERVICE_CERT);
    c.radio.streamOverride = QStringLiteral(QV_RADIO_STREAM_OVERRIDE);
    c.cardAudio.pronunciationStorage = withoutEndSlash(QStringLiteral(QV_PRONUNCIATION_STORAGE));
    c.cardAudio.frenchPronunciationStorage = withoutEndSlash(QStringLiteral(QV_FRENCH_PRONUNCIATION_STORAGE));
    c.studyPages.mediaStorage = withoutEndSlash(QStringLiteral(QV_MEDIA_STORAGE));
    c.teachers.profilePages = withoutEndSlash(QStringLiteral(QV_TEACHER_PAGES));
    c.teachers.pictures = withoutEndSlash(QStringLiteral(QV_TEACHER_PICTURES));
    return c;
}

AppConfig& instance()
{
    // Built on the first call, with an initialization that C++ makes thread-safe; later changes
    // through mutableConfig() are not locked.
    static AppConfig c = buildConfig();
    return c;
}

} // namespace

const AppConfig& config()
{
    return instance();
}

AppConfig& mutableConfig()
{
    return instance();
}

QUrl explanationVideoUrl(ExplanationVideo video)
{
    // The file names are percent-encoded already and stay exactly so.
    const QString file = video == ExplanationVideo::shadowing ? QStringLiteral("/%E5%BD%B1%E5%AD%90%E8%B7%9F%E8%AF%BB..mp4")
                                                              : QStringLiteral("/%E7%BF%BB%E8%AF%91%E7%BB%83%E4%B9%A0.mp4");
    // The storage address is read on each call, so a changed configuration takes effect without a
    // restart.
    return QUrl(config().studyPages.mediaStorage + file, QUrl::StrictMode);
}

void resetConfig()
{
    instance() = buildConfig();
}

} // namespace qv
