// The replies of the home page: the dashboard, the course catalogue and the classroom (its
// tables, rankings, addresses and charts).
#include "fuzz_support.h"

#include "features/home/models/classroom_data.h"
#include "features/home/models/course_catalog.h"
#include "features/home/models/home_data.h"

#include <QUrl>

#include <cmath>

using namespace qv;
using namespace qv::fuzz;
using namespace Qt::StringLiterals;

// Reads one reply as three different things, home data, course catalogue and classroom, whatever
// it was meant to be. Each reader splits its calls into refusalsOnly blocks, so a refused part
// does not hide the parts after it. The traps check value ranges, object types and the scheme or
// host of built addresses.
QV_FUZZ_APPLICATION

namespace {

void readHome(const Json& data)
{
    refusalsOnly([&] {
        const HomeData home = HomeData::fromJson(data);
        (void)home.total();
        // Written as a negated range so that NaN traps as well: every comparison with NaN is
        // false. No progress at all is accepted.
        if (const auto progress = home.progress(); progress && !(*progress >= 0 && *progress <= 1))
            __builtin_trap();
        (void)home.minutesText();
        (void)home.recommendedText();
        (void)home.expiryText();
    });
    // Read again on its own, so TodayData is reached even when HomeData refuses the rest of the
    // reply.
    if (const Json* today = jsonMember(data, "today"))
        refusalsOnly([&] { (void)TodayData::fromJson(*today); });
}

void readCatalog(const Json& data)
{
    refusalsOnly([&] {
        (void)courseCatalog::showsLocationNotice(data);
        if (const Json* current = courseCatalog::currentCourse(data); current && !current->is_object())
            __builtin_trap();
        for (const Json& course : courseCatalog::courses(data)) {
            if (!course.is_object())
                __builtin_trap();
        }
    });
}

void readClassroom(const Json& data)
{
    using namespace classroom;
    refusalsOnly([&] { (void)intensityOf(data); });
    refusalsOnly([&] { (void)isNewStudent(data); });
    refusalsOnly([&] { (void)remainingRows(data); });
    refusalsOnly([&] { (void)progressTitle(data); });
    refusalsOnly([&] {
        for (const RankingCard& card : rankingCards(data)) {
            if (const auto picture = pictureUrl(card.avatar); picture && picture->scheme() != u"https"_s)
                __builtin_trap();
        }
    });
    refusalsOnly([&] {
        // The base gives the host to compare with: whatever the reply holds, a test address must
        // stay on service.example.
        const QUrl base(u"https://service.example"_s);
        if (const auto test = placementTestUrl(data, base); test && test->host() != base.host())
            __builtin_trap();
    });
    refusalsOnly([&] { (void)switchTargets(data); });
    refusalsOnly([&] {
        if (const auto group = studyGroupUrl(data); group && group->scheme() != u"https"_s)
            __builtin_trap();
    });
    for (const ChartKind kind : {ChartKind::ideal, ChartKind::history, ChartKind::future, ChartKind::week}) {
        refusalsOnly([&] {
            if (const auto drawn = chart(kind, data)) {
                // An interval of 0 would be no step between labels, and an infinite or NaN maximum
                // would give the chart no usable scale.
                if (!std::isfinite(drawn->maxValue) || !std::isfinite(drawn->maxPosition) || drawn->labelInterval < 1)
                    __builtin_trap();
            }
        });
    }
    // Both calls in the loop are outside refusalsOnly, so they must accept a value of any JSON
    // type under any key.
    if (data.is_object()) {
        for (const auto& [key, value] : data.items()) {
            (void)textOf(data, key);
            (void)remainingDaysText(value);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto json = tryParseJson(bytesOf(data, size));
    if (!json)
        return 0;
    // For {"data": {...}} this is the inner value, otherwise the whole reply. It refers into
    // *json, which must outlive the readers.
    const Json& body = replyData(*json);
    readHome(body);
    readCatalog(body);
    readClassroom(body);
    return 0;
}
