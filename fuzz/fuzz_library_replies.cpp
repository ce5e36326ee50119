// The reply of the library: its three lists, their tags, search and filter, and the page request
// of each saved item. The input is the reply, then after a NUL byte the search text.
#include "fuzz_support.h"

#include "features/library/models/library_items.h"

using namespace qv;
using namespace qv::fuzz;
using namespace qv::library;

QV_FUZZ_APPLICATION

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto [reply, search] = twoParts(bytesOf(data, size));
    const auto json = tryParseJson(reply);
    if (!json)
        return 0;
    const QString query = QString::fromUtf8(search);
    refusalsOnly([&] {
        const Library library = parseLibrary(*json);
        if (library.items.size() != kinds().size())
            __builtin_trap();
        for (int kind = 0; kind < int(library.items.size()); ++kind) {
            const std::vector<Json>& items = library.items[size_t(kind)];
            const std::vector<SearchKey>& keys = library.keys.at(size_t(kind));
            const QStringList tags = tagsOf(items);
            if (keys.size() != items.size() || filtered(items, keys, std::nullopt, QString()).size() != items.size())
                __builtin_trap();
            (void)filtered(items, keys, std::nullopt, query);
            if (!tags.isEmpty())
                (void)filtered(items, keys, tags.first(), query);
            for (const Json& item : items) {
                (void)searchedText(kind, item);
                for (const Saved saved : {Saved::question, Saved::material, Saved::sentence})
                    refusalsOnly([&] { (void)ticketRequest(item, saved); });
            }
            (void)changeBody(Json::object(), kind, library.course);
        }
    });
    (void)isRightToLeft(query);
    return 0;
}
