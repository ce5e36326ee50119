/*
 * Checks video ids and turns them into the two addresses of a video, with the hosts taken from the
 * configuration. The URL builders don't validate, so isValidId has to be asked first.
 */
#include "features/study/page_tasks/models/lecture_video.h"

#include "core/config.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace qv::lecture_video {

bool isValidId(const QString& id)
{
    // \A and \z match the very ends, so an id followed by a line break fails, which $ would let
    // through. "av12" and "12" pass the second pattern; "av" alone fails.
    static const QRegularExpression bv(QStringLiteral("\\ABV[a-zA-Z0-9]+\\z"));
    static const QRegularExpression av(QStringLiteral("\\A(av)?[0-9]+\\z"));
    return bv.match(id).hasMatch() || av.match(id).hasMatch();
}

// The "av" prefix is cut off for the player: "av170" and "170" both give aid=170, while a "BV" id
// is kept whole.
QUrl playerUrl(const QString& id)
{
    QUrlQuery query;
    if (id.startsWith(QLatin1String("BV")))
        query.addQueryItem(QStringLiteral("bvid"), id);
    else
        query.addQueryItem(QStringLiteral("aid"), id.startsWith(QLatin1String("av")) ? id.mid(2) : id);
    query.addQueryItem(QStringLiteral("page"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("high_quality"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("autoplay"), QStringLiteral("0"));
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(config().videoPlatform.playerHost);
    url.setPath(QStringLiteral("/player.html"));
    url.setQuery(query);
    return url;
}

QUrl videoPageUrl(const QString& id)
{
    // Here the prefix is needed: "170" becomes /video/av170, and an id that has its prefix stays
    // unchanged.
    const bool named = id.startsWith(QLatin1String("BV")) || id.startsWith(QLatin1String("av"));
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(config().videoPlatform.videoHost);
    url.setPath(QStringLiteral("/video/") + (named ? id : QStringLiteral("av") + id));
    return url;
}

} // namespace qv::lecture_video
