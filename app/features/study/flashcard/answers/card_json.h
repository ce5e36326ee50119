#pragma once

#include "core/json.h"

#include <string_view>

namespace qv {

class Flashcard;

namespace answers {

// Raw reads of a card's JSON for the answer rules, without copies: the kind tests run at every
// keystroke-level check, so they compare the stored UTF-8 directly.

// The member `key` of the card's JSON; nullptr without a card or when absent.
const Json* cardMember(const Flashcard* card, std::string_view key);
// "type" and "language" when they are strings; empty otherwise.
std::string_view cardTypeView(const Flashcard* card);
std::string_view cardLanguageView(const Flashcard* card);
// The card's own "word" object; an empty object without a card or when it is not an object.
const Json& cardWordJson(const Flashcard* card);
// The string under `key` of `object` as UTF-8; empty when absent or not a string.
std::string_view stringView(const Json& object, std::string_view key);

} // namespace answers
} // namespace qv
