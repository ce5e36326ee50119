// The replies of the learning records (every section and sub-tab, its summary, the sentences and
// the word search) and of the payment records. The input is the reply, then after a NUL byte the
// search text.
#include "fuzz_support.h"

#include "features/profile/models/payment_values.h"
#include "features/profile/models/records_lists.h"
#include "features/profile/models/records_values.h"
#include "features/profile/services/records_service.h"

using namespace qv;
using namespace qv::fuzz;

// Splits off the search text, then reads the same reply as learning records and as payments.
// Sections and tabs are walked by index, as the reply itself does not say which list it belongs
// to. Guards sit around single calls or single tabs, so a refusal costs that step and the walk
// goes on.
QV_FUZZ_APPLICATION

namespace {

void readRecords(const Json& reply, const QString& query)
{
    // Parsed once, outside refusalsOnly, so no search text may make it throw.
    const RecordsValues::WordSearch search = RecordsValues::parseWordSearch(query);
    for (int section = 0; section < RecordsLists::sectionCount; ++section) {
        // The one reply fills both reply arguments, and "second" supplies the last, which is null
        // when the reply has no such member.
        refusalsOnly([&] { (void)RecordsLists::summaryLine(&reply, section, &reply, jsonMember(reply, "second")); });
        // A section without tab labels still has one list, read as tab 0: 0 labels give one pass,
        // 3 labels give tabs 0, 1 and 2.
        const qsizetype tabs = std::max<qsizetype>(1, RecordsLists::tabLabels(section).size());
        for (int tab = 0; tab < tabs; ++tab) {
            refusalsOnly([&] {
                const QList<Json> rows = RecordsLists::rows(&reply, section, tab, query, query);
                for (const Json& row : rows) {
                    if (!row.is_object())
                        __builtin_trap();
                    (void)RecordsValues::masteryText(row);
                    (void)RecordsValues::passesPartOfSpeech(row, search);
                }
            });
        }
    }
    for (int tab = 0; tab < 2; ++tab) {
        refusalsOnly([&] {
            for (const Json& row : RecordsLists::sentences(&reply, tab, query)) {
                (void)RecordsLists::canPlaySentence(row);
                (void)RecordsLists::sentenceId(row);
                (void)RecordsLists::sentenceNote(row);
            }
        });
    }
    refusalsOnly([&] { (void)RecordsValues::startText(&reply); });
    refusalsOnly([&] { (void)RecordsValues::listLength(&reply); });
}

void readPayments(const Json& reply)
{
    refusalsOnly([&] {
        const qsizetype columns = PaymentValues::columnLabels().size();
        for (const Json& transaction : RecordsService::paymentTransactions(&reply)) {
            // Each transaction needs exactly one value per column label, or its cells would no
            // longer line up with the headings.
            if (PaymentValues::values(transaction).size() != columns)
                __builtin_trap();
        }
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto [reply, query] = twoParts(bytesOf(data, size));
    const auto json = tryParseJson(reply);
    if (!json)
        return 0;
    // Without a NUL byte the query is empty and the whole input is the reply.
    readRecords(*json, QString::fromUtf8(query));
    readPayments(*json);
    return 0;
}
