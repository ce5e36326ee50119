/*
 * Reads members of a card's JSON without copying them, with an empty view or an empty object
 * standing in where the card is null or the member has another type.
 */
#include "features/study/flashcard/answers/card_json.h"

#include "features/study/flashcard/models/flashcard.h"

namespace qv::answers {

const Json* cardMember(const Flashcard* card, std::string_view key)
{
    return card ? card->value(key) : nullptr;
}

std::string_view stringView(const Json& object, std::string_view key)
{
    const Json* value = jsonMember(object, key);
    if (!value || !value->is_string())
        return {};
    // The view points into the JSON's own string, so it holds only while that value lives
    // unchanged.
    return value->get_ref<const Json::string_t&>();
}

std::string_view cardTypeView(const Flashcard* card)
{
    return card ? stringView(card->json(), "type") : std::string_view();
}

std::string_view cardLanguageView(const Flashcard* card)
{
    return card ? stringView(card->json(), "language") : std::string_view();
}

const Json& cardWordJson(const Flashcard* card)
{
    // Static, so the returned reference stays valid after the call.
    static const Json empty = Json::object();
    const Json* word = cardMember(card, "word");
    return word && word->is_object() ? *word : empty;
}

} // namespace qv::answers
