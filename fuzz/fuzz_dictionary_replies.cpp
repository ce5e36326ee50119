// The reply of a dictionary search in every mode: the entries, the parts of speech it offers, and
// the texts of a word, note and lecture result as the page shows them.
#include "fuzz_support.h"

#include "core/html/note_html.h"
#include "core/html/html_node.h"
#include "features/dictionary/models/dictionary_modes.h"

using namespace qv;
using namespace qv::fuzz;

// Passes one parsed reply to three readers in turn: the entries, the offered parts of speech, and
// the labels that depend on the language. Each has its own refusalsOnly block, so a refusal in one
// still lets the next run. Traps guard what the loops rely on: entries are objects and offered
// values are not blank.
QV_FUZZ_APPLICATION

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto json = tryParseJson(bytesOf(data, size));
    if (!json)
        return 0;
    refusalsOnly([&] {
        for (const Json& entry : dictionary::resultsOf(&*json)) {
            if (!entry.is_object())
                __builtin_trap();
            (void)html::valueText(entry, "word");
            // The inner guard lets an entry with a refused subtitle go on to its other texts;
            // without it the outer block would end the whole loop there.
            refusalsOnly([&] { (void)dictionary::wordSubtitle(entry); });
            QStringList audio;
            (void)html::prepareNoteHtml(html::valueText(entry, "message"), audio, QStringLiteral("a"));
            (void)html::prepareNoteHtml(html::valueText(entry, "reply"), audio);
            (void)dictionary::coursewareKindLabel(html::valueText(entry, "type"));
            (void)html::fragmentText(html::valueText(entry, "name"));
            (void)html::fragmentText(html::valueText(entry, "matchedText"));
        }
    });
    refusalsOnly([&] {
        for (const QString& value : dictionary::offeredPartsOfSpeech(*json)) {
            if (value.trimmed().isEmpty())
                __builtin_trap();
            (void)dictionary::partOfSpeechLabel(value);
        }
    });
    refusalsOnly([&] {
        const auto language = jsonOptionalString(*json, "language");
        (void)dictionary::languageLabel(language);
        // Every mode is tried with the one language, so the reply need not name a mode.
        for (const QString& mode : dictionary::kModes)
            (void)dictionary::modeTexts(mode, language);
    });
    return 0;
}
