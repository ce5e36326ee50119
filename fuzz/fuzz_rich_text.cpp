// The rich text of learners, teachers and the AI: the answer document (Markdown and HTML), its
// stored form, and note HTML with its audio addresses and highlight. The input is the text, then
// after a NUL byte the highlighted words.
#include "fuzz_support.h"

#include "core/html/answer_document.h"
#include "core/html/note_html.h"

using namespace qv;
using namespace qv::fuzz;
using namespace Qt::StringLiterals;

QV_FUZZ_APPLICATION

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto [text, highlight] = twoTexts(bytesOf(data, size));
    (void)html::markdownToHtml(text);
    const auto document = html::answerDocument(text);
    // Only the allowed text elements stay, and none keeps an attribute.
    if (document->querySelector(u"script, style, img, iframe, object, embed, a, audio, video, form"_s))
        __builtin_trap();
    if (const html::Node* body = document->firstElement(u"body"_s)) {
        for (const html::Node* node : body->querySelectorAll(u"*"_s)) {
            if (!node->attributes().isEmpty())
                __builtin_trap();
        }
    }
    const QString stored = html::cleanAnswer(text);
    if (stored.contains(u'\n'))
        __builtin_trap();
    (void)html::cleanAnswer(stored);

    QStringList audio;
    const QString note = html::prepareNoteHtml(text, audio, highlight);
    for (const QString& url : audio) {
        if (!url.startsWith(u"https://"_s, Qt::CaseInsensitive))
            __builtin_trap();
    }
    if (audio.removeDuplicates() != 0)
        __builtin_trap();
    if (html::parseFragment(note)->querySelector(u"audio, img, video, iframe, object, embed, script, style"_s))
        __builtin_trap();
    (void)html::highlightText(text, highlight);
    (void)html::documentText(text);
    return 0;
}
