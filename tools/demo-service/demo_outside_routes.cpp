// Stand-ins for the addresses outside the service that the demo build points here: the storages of
// the options' pronunciation clips and the media storage of the shadowing and translation
// explanation videos (under /media/, so the plain-http media port serves them too), and the
// recommended teachers' pages and portraits.
#include "demo_audio.h"
#include "demo_service.h"

#include "core/json.h"
#include "support/png_bytes.h"

#include <QCryptographicHash>
#include <QImage>
#include <QPainter>

namespace qv::demo {

namespace {

using test::FakeReply;
using test::FakeRequest;
using test::PathMatch;

// A spoken word of a few syllables, a little higher or lower after its text.
QByteArray spokenClip(const QString& text, int syllables)
{
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1);
    const double end = 0.12 + 0.26 * syllables;
    const Json clip = {{"seconds", end + 0.25},
                       {"pitch", 120.0 + static_cast<unsigned char>(digest.at(0)) % 80},
                       {"timbre", Json::array({1.0, 0.6, 0.35, 0.2, 0.1})},
                       {"sentences", Json::array({{{"start", 0.12}, {"end", end}, {"syllables", syllables}}})}};
    return synthesizedClip(clip);
}

QByteArray portrait(const QString& name)
{
    QImage image(240, 240, QImage::Format_RGB32);
    image.fill(name.startsWith(QLatin1Char('a')) ? QColor(0x50, 0x99, 0xA7) : QColor(0x7E, 0x6B, 0xB5));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 220));
    painter.drawEllipse(QPointF(120, 95), 48, 48);
    painter.drawEllipse(QRectF(40, 160, 160, 140));
    painter.end();
    return test::pngBytes(image);
}

QByteArray teacherPage(const QString& name)
{
    const QString html = QStringLiteral(
        "<!doctype html><html lang=\"zh\"><head><meta charset=\"utf-8\"><title>%1 – 外教平台（演示）</title></head>"
        "<body style=\"font-family:sans-serif;max-width:640px;margin:40px auto;\"><h1>%1</h1>"
        "<p>这是演示服务中的外教主页，真实版本会打开外教平台上的老师页面。</p></body></html>");
    return html.arg(name.toHtmlEscaped()).toUtf8();
}

const DemoRoutes outsideRoutes([](DemoService& service) {
    service.route("GET", PathMatch::pattern(QStringLiteral("\\A/media/pronunciation/(de|fr)/(.{1,200})\\.mp3\\z")),
                  [](const FakeRequest& request) {
                      const QString option = request.captures.value(2);
                      return rangedAudio(spokenClip(option, 1 + int(option.size()) / 5 % 3), request);
                  });
    service.route("GET", PathMatch::pattern(QStringLiteral("\\A/demo/teachers/portraits/([a-z-]{1,40})\\.jpg\\z")),
                  [](const FakeRequest& request) {
                      return FakeReply::raw(200, portrait(request.captures.value(1)), "image/png");
                  });
    service.route("GET", PathMatch::pattern(QStringLiteral("\\A/demo/teachers/([a-z-]{1,40})\\z")),
                  [](const FakeRequest& request) {
                      return FakeReply::raw(200, teacherPage(request.captures.value(1)), "text/html; charset=utf-8");
                  });
    // The explanation videos: a voiced clip stands in for each (the demo has no video encoder).
    service.route("GET", PathMatch::pattern(QStringLiteral("\\A/media/explanations/(.{1,120})\\.mp4\\z")),
                  [](const FakeRequest& request) {
                      return rangedAudio(spokenClip(request.captures.value(1), 6), request);
                  });
});

} // namespace

} // namespace qv::demo
