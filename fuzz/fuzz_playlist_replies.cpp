// The replies of the listening playlists (a list, a saved list) and of an item's original text
// with its timed sentences.
#include "fuzz_support.h"

#include "features/listening/models/original_text.h"
#include "features/listening/models/playlist.h"

#include <chrono>

using namespace qv;
using namespace qv::fuzz;

// Reads one JSON value as a playlist reply in both smart settings, as an empty-list reply, as a
// saved list and as an original text. The replies may be refused, but the saved list is read
// without a guard, so an exception from playlistFromCache or readPlaylist is a fault there.
QV_FUZZ_APPLICATION

namespace {

void readPlaylist(const Playlist& playlist)
{
    for (const PlaylistItem& item : playlist.items) {
        if (!item.is_object())
            __builtin_trap();
        (void)playlistText(item, "name");
    }
    (void)playlistIds(playlist.items);
    (void)matchingEntries(playlist.items, QStringLiteral("a"));
    if (!playlist.items.isEmpty()) {
        // An entry with an "_id" is found (at the first entry of that id).
        const int found = playlistIndexOf(playlist.items, playlist.items.last());
        // The two sides must differ. An entry with "_id" and index 0 gives false == true, and one
        // without it and index -1 gives true == false; both pass. A found entry without an id, or
        // a missed one with an id, traps.
        if ((found < 0) == playlist.items.last().contains("_id"))
            __builtin_trap();
        // Moves the first entry to the end and must neither lose nor add one; with a single entry
        // both positions are 0.
        if (movedEntry(playlist.items, 0, int(playlist.items.size()) - 1).size() != playlist.items.size())
            __builtin_trap();
    }
}

void readOriginal(const OriginalParagraphs& paragraphs)
{
    using namespace std::chrono_literals;
    for (const Json& sentence : originalSentences(paragraphs)) {
        // The negated test stops zero, negative times and NaN; a sentence without a time is fine.
        if (const auto time = sentenceTime(sentence); time && !(*time > 0))
            __builtin_trap();
        (void)sentenceTranslation(sentence);
    }
    const QList<TimedSentence> timed = timedSentences(paragraphs);
    // The start, a point 1.5 seconds in, and the exact end, since the duration passed below is the
    // same hour.
    for (const auto position : {0ms, 1500ms, 3600000ms}) {
        (void)highlightedSentence(timed, position, 3600000ms);
        for (const int direction : {-1, 1})
            (void)sentenceStep(timed, position, direction);
    }
    for (const TimedSentence& sentence : timed) {
        // A start before zero would be no valid position to seek to.
        if (sentenceStart(sentence.time, true, true) < 0ms)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto json = tryParseJson(bytesOf(data, size));
    if (!json)
        return 0;
    for (const bool smart : {false, true})
        refusalsOnly([&] { readPlaylist(playlistFromReply(*json, smart)); });
    refusalsOnly([&] { (void)emptyPlaylistReply(*json); });
    // A saved list never fails.
    readPlaylist(playlistFromCache(*json));
    refusalsOnly([&] { readOriginal(originalFromReply(*json)); });
    return 0;
}
