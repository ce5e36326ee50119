/*
 * Holds the radio page's built-in stations as one JSON text and turns it into RadioStation values
 * the first time radioStations() is called. decodeStations() walks the array in order and reads
 * the fields through textOf() and optionalText(), so the order of the text is the order of the
 * resulting list. The RadioStation methods then decide at call time what is played and drawn:
 * streamAddress() and logoAddress() consult the configured override, and nameBoxColor() turns the
 * stored colour text into a colour. The decoded list itself stays as it was read, so callers need
 * these methods rather than the raw fields to respect the override.
 */
#include "features/listening/models/radio_stations.h"

#include "core/config.h"
#include "core/json.h"

namespace qv {

namespace {

// The stations in list order, grouped by language.
const char* const stationList = R"JSON([
{"name": "NPR News", "language": "英语", "path": "https://npr-ice.streamguys1.com/live.mp3", "img": "https://media.npr.org/chrome_svg/npr-logo.svg"},
{"name": "CBC Radio One (Toronto)", "language": "英语", "path": "https://cbcradiolive.akamaized.net/hls/live/2041058/ES_R1ETR/master.m3u8", "img": "https://www.cbc.ca/favicon.ico"},
{"name": "BBC World Service", "language": "英语", "path": "https://stream.live.vc.bbcmedia.co.uk/bbc_world_service", "img": "https://sounds.files.bbci.co.uk/3.6.0/networks/bbc_world_service/blocks-colour_600x600.png"},
{"name": "BBC Radio 1", "language": "英语", "path": "https://stream.live.vc.bbcmedia.co.uk/bbc_radio_one", "img": "https://sounds.files.bbci.co.uk/3.6.0/networks/bbc_radio_one/blocks-colour_600x600.png"},
{"name": "BBC Radio 2", "language": "英语", "path": "https://stream.live.vc.bbcmedia.co.uk/bbc_radio_two", "img": "https://sounds.files.bbci.co.uk/3.6.0/networks/bbc_radio_two/blocks-colour_600x600.png"},
{"name": "BBC Radio 3", "language": "英语", "path": "https://stream.live.vc.bbcmedia.co.uk/bbc_radio_three", "img": "https://sounds.files.bbci.co.uk/3.6.0/networks/bbc_radio_three/blocks-colour_600x600.png"},
{"name": "BBC Radio 4", "language": "英语", "path": "https://stream.live.vc.bbcmedia.co.uk/bbc_radio_fourfm", "img": "https://sounds.files.bbci.co.uk/3.6.0/networks/bbc_radio_four/blocks-colour_600x600.png"},
{"name": "BBC Radio 5 Live", "language": "英语", "path": "https://stream.live.vc.bbcmedia.co.uk/bbc_radio_five_live", "img": "https://sounds.files.bbci.co.uk/3.6.0/networks/bbc_radio_five_live/blocks-colour_600x600.png"},
{"name": "VOA Global English", "language": "英语", "path": "", "img": "https://www.voanews.com/Content/responsive/VOA/img/top_logo_news.png", "unavailable": "暂停广播"},
{"name": "Deutschlandfunk", "language": "德语", "path": "https://st01.sslstream.dlf.de/dlf/01/128/mp3/stream.mp3", "img": "https://www.deutschlandfunk.de/static/img/deutschlandfunk/icons/apple-touch-icon-180x180.png"},
{"name": "Deutschlandfunk Kultur", "language": "德语", "path": "https://st02.sslstream.dlf.de/dlf/02/128/mp3/stream.mp3", "img": "https://www.deutschlandfunkkultur.de/static/img/deutschlandfunk_kultur/icons/apple-touch-icon-180x180.png"},
{"name": "ANTENNE BAYERN", "language": "德语", "path": "https://s1-webradio.antenne.de/antenne", "img": "https://www.antenne.de/favicon.ico"},
{"name": "SWR Aktuell", "language": "德语", "path": "https://liveradio.swr.de/sw282p3/swraktuell/", "img": "https://www.swr.de/favicon.ico"},
{"name": "NDR Info", "language": "德语", "path": "https://icecast.ndr.de/ndr/ndrinfo/hamburg/mp3/128/stream.mp3", "img": "https://www.ndr.de/favicon.ico"},
{"name": "radio3 (rbb)", "language": "德语", "path": "https://dispatcher.rndfnk.com/rbb/radio3/live/mp3/mid", "img": "https://www.radiodrei.de/favicon.ico"},
{"name": "rbb24 Inforadio", "language": "德语", "path": "https://dispatcher.rndfnk.com/rbb/rbb24inforadio/live/mp3/mid", "img": "https://www.inforadio.de/favicon.ico"},
{"name": "MDR AKTUELL", "language": "德语", "path": "https://mdr-284340-0.sslcast.mdr.de/mdr/284340/0/mp3/high/stream.mp3", "img": "https://www.mdr.de/favicon.ico"},
{"name": "Radio Teddy", "language": "德语", "path": "https://streamtdy.ir-media-tec.com/live/mp3-128/web/play.mp3", "img": "https://www.radioteddy.de/favicon.ico"},
{"name": "RFI Monde", "language": "法语", "path": "https://rfimonde64k.ice.infomaniak.ch/rfimonde-64.mp3", "img": "https://www.rfi.fr/favicon.ico"},
{"name": "France Inter", "language": "法语", "path": "https://icecast.radiofrance.fr/franceinter-midfi.mp3", "img": "https://www.radiofrance.fr/favicon.ico"},
{"name": "franceinfo", "language": "法语", "path": "https://icecast.radiofrance.fr/franceinfo-midfi.mp3", "img": "https://www.francetvinfo.fr/favicon.ico"},
{"name": "Los 40", "language": "西班牙语", "path": "https://playerservices.streamtheworld.com/api/livestream-redirect/LOS40.mp3", "img": "https://los40.com/favicon.ico"},
{"name": "RNE Radio Nacional", "language": "西班牙语", "path": "https://rtvelivestream.akamaized.net/rtvesec/rne/rne_r1_main.m3u8", "img": "https://www.rtve.es/favicon.ico"},
{"name": "Cadena SER", "language": "西班牙语", "path": "https://playerservices.streamtheworld.com/api/livestream-redirect/CADENASER.mp3", "img": "https://cadenaser.com/favicon.ico"},
{"name": "Radio 24", "language": "意大利语", "path": "https://shoutcast2.radio24.it/stream.mp3", "img": "https://www.radio24.ilsole24ore.com/favicon.ico"},
{"name": "Radio Popolare", "language": "意大利语", "path": "https://livex.radiopopolare.it/radiopop", "img": "https://www.radiopopolare.it/favicon.ico"},
{"name": "Радио Маяк", "language": "俄语", "path": "https://icecast-vgtrk.cdnvideo.ru/mayakfm_mp3_192kbps", "img": "https://radiomayak.ru/favicon.ico"},
{"name": "Вести FM", "language": "俄语", "path": "https://icecast-vgtrk.cdnvideo.ru/vestifm_mp3_192kbps", "img": "https://radiovesti.ru/favicon.ico"},
{"name": "الجزيرة", "language": "阿拉伯语", "path": "https://live-hls-audio-web-aja.getaj.net/VOICE-AJA/index.m3u8", "img": "https://www.aljazeera.net/favicon.ico"},
{"name": "مونت كارلو الدولية", "language": "阿拉伯语", "path": "https://montecarlodoualiya128k.ice.infomaniak.ch/mc-doualiya.mp3", "img": "https://www.mc-doualiya.com/favicon.ico"},
{"name": "ميجا إف إم", "language": "阿拉伯语（埃及方言）", "path": "https://audio.nrpstream.com/listen/megafm/radio.mp3", "img": "https://megafm.com.eg/favicon.ico"},
{"name": "الراديو 9090", "language": "阿拉伯语（埃及方言）", "path": "https://9090streaming.mobtada.com/9090FMEGYPT", "img": "https://9090fm.com/favicon.ico"},
{"name": "رادیو فردا", "language": "波斯语", "path": "https://n07.radiojar.com/cp13r2cpn3quv", "img": "https://www.radiofarda.com/favicon.ico"},
{"name": "ایران اینترنشنال", "language": "波斯语", "path": "https://radio.iranintl.com/iranintl/live.m3u8", "img": "https://www.iranintl.com/favicon.ico"},
{"name": "TRT Radyo 1", "language": "土耳其语", "path": "https://radio-trtradyo1.live.trt.com.tr/master.m3u8", "img": "https://www.trtdinle.com/favicon.ico"},
{"name": "A Haber Radyo", "language": "土耳其语", "path": "https://trkvz-radyolar.ercdn.net/ahaberradyo/playlist.m3u8", "img": "https://www.ahaber.com.tr/favicon.ico"},
{"name": "ئۈرۈمچى ئۇيغۇرچە رادىيوسى", "language": "维吾尔语", "path": "https://live.xjbs.com.cn/uyghur/radio.m3u8", "img": ""},
{"name": "ئىلى ئۇيغۇرچە رادىيوسى", "language": "维吾尔语", "path": "https://live.ylbs.com.cn/uyghur/radio.m3u8", "img": "", "coverColor": "#6d536e"},
{"name": "NHKワールド・ラジオ日本", "language": "日语", "path": "https://nhkwlive-ojp.akamaized.net/hls/live/2003458/nhkwradiojp/index.m3u8", "img": "https://www3.nhk.or.jp/favicon.ico"},
{"name": "FM世田谷", "language": "日语", "path": "https://musicbird.leanstream.co/JCB079-MP3", "img": ""},
{"name": "CBS 표준FM", "language": "韩语", "path": "https://m-aac.cbs.co.kr/mweb_cbs981/_definst_/cbs981.stream/playlist.m3u8", "img": "https://www.cbs.co.kr/favicon.ico"},
{"name": "EBS FM", "language": "韩语", "path": "https://ebsonair.ebs.co.kr/fmradiofamilypc/familypc1m/playlist.m3u8", "img": "https://www.ebs.co.kr/favicon.ico"}
])JSON";

// Reads a field that may be absent: a missing key and a value that is not a string both give an
// empty QString, so a mistyped field shows up as blank text and not as an exception.
QString textOf(const Json& station, std::string_view key)
{
    const Json* value = jsonMember(station, key);
    // The type is checked before get<std::string>(), which throws on a value of another type.
    return value && value->is_string() ? fromStd(value->get<std::string>()) : QString();
}

// Keeps "absent" apart from "present but empty", which textOf() merges. The difference counts for
// "unavailable": available() asks whether the optional is set, so an entry with an empty text
// there would still count as paused.
std::optional<QString> optionalText(const Json& station, std::string_view key)
{
    const Json* value = jsonMember(station, key);
    // A number or null under the key is treated like a missing key.
    if (!value || !value->is_string())
        return std::nullopt;
    return fromStd(value->get<std::string>());
}

// Turns the built-in text into the list, one RadioStation per array entry. Malformed JSON makes
// Json::parse throw, so a syntax slip while editing the text surfaces at the first radioStations()
// call and not at build time.
QList<RadioStation> decodeStations()
{
    QList<RadioStation> stations;
    for (const Json& station : Json::parse(stationList)) {
        // The values fill the struct by position, so they must follow the field order of
        // RadioStation: name, path, language, img, unavailable, coverColor. The JSON entries list
        // "language" before "path"; swapping those two here would still compile, as both are
        // QStrings.
        stations.append({textOf(station, "name"), textOf(station, "path"), textOf(station, "language"),
                         textOf(station, "img"), optionalText(station, "unavailable"),
                         optionalText(station, "coverColor")});
    }
    return stations;
}

} // namespace

// Takes the station's own colour when it passes both checks below and otherwise falls through to
// the fixed one, so the result is a valid colour in either case.
QColor RadioStation::nameBoxColor() const
{
    if (coverColor) {
        const QColor parsed = QColor::fromString(*coverColor);
        // fromString() also reads forms of other lengths, such as "#fff" (4 characters) or
        // "#ff6d536e" (9, with alpha), and the length test turns those down. "#6d536e" has 7
        // characters and passes.
        if (parsed.isValid() && coverColor->size() == 7)
            return parsed;
    }
    // The leading FF is the alpha byte; the colour is opaque.
    return QColor(0xFF526575);
}

// Chooses between the station's own stream and the configured override at each call, leaving
// `path` itself untouched.
QString RadioStation::streamAddress() const
{
    const QString& stand = config().radio.streamOverride;
    return stand.isEmpty() || path.isEmpty() ? path : stand;
}

// Depends on the override alone and not on `path`, so with an override set a paused station loses
// its logo as well.
QString RadioStation::logoAddress() const
{
    // An empty result here looks the same to the caller as a station whose "img" is empty, so both
    // cases can take the same route to the coloured name box.
    return config().radio.streamOverride.isEmpty() ? img : QString();
}

// Hands out a reference to one shared list that lives until the program ends, so callers may keep
// references to its entries. It is const because the same list serves each caller.
const QList<RadioStation>& radioStations()
{
    // A function-local static is initialised on the first call, and C++ makes that safe when
    // several threads arrive at once. If decoding throws, the list stays uninitialised and the
    // next call tries again.
    static const QList<RadioStation> stations = decodeStations();
    return stations;
}

} // namespace qv
