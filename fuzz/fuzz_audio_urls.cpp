// The audio address functions: normalising links, the sources of a word record, the container
// of downloaded bytes.
#include "fuzz_support.h"

#include "core/audio/audio_urls.h"

#include <QUrl>

using namespace qv;
using namespace qv::fuzz;

// Tries the same bytes in three roles: as file content for the extension check, as UTF-8 text for
// the link functions, and as JSON for the source lists. audioSourceList is called outside
// refusalsOnly, so no JSON may make it throw.
QV_FUZZ_APPLICATION

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    (void)detectAudioExtension(bytes);
    const QString text = QString::fromUtf8(bytes);
    const QString normalized = normalizeAudioUrl(text);
    // Normalising is idempotent.
    if (normalizeAudioUrl(normalized) != normalized)
        __builtin_trap();
    (void)isObjectStorageBucketHost(text);
    (void)isObjectStorageBucketHost(QUrl(text).host());
    if (const auto json = tryParseJson(bytes)) {
        const QStringList sources = audioSourceList(*json);
        for (const QString& source : sources) {
            if (!source.startsWith(QLatin1String("http"), Qt::CaseInsensitive))
                __builtin_trap();
        }
        refusalsOnly([&] {
            (void)wordAudioSourcesFor(true, *json);
            (void)wordAudioSourcesFor(false, *json);
            // The size tests keep each index inside the array; [a, b] passes a null Json as third
            // argument, [a, b, c] passes c.
            if (json->is_array() && json->size() >= 2)
                (void)regionalAudioSourcesFor(false, (*json)[0], (*json)[1], json->size() > 2 ? (*json)[2] : Json());
        });
    }
    return 0;
}
