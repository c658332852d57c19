#pragma once
// User quantities of the *RUN section: *UDQ with its *DEFINE, *ASSIGN, *UNITS and *UPDATE
// operations, and a quantity's name in place of a well or group control's number (UDA).
#include <cstdint>
#include <string>

#include "deck/keyword_table.hpp"

namespace zan::deckread {

class Reader;

// The *RUN row of *UDQ.
const KeywordTable& udqKeywords();

// The user quantity under the cursor where a control of `kind` (W a well's, G a group's) takes a
// number: its name, upper case, the cursor moved past it; empty, the cursor unmoved, when the token
// is no quantity's name (the caller reads its number). A name of another kind than the field's or
// `kind`'s, or one no *UDQ has defined or assigned before, fails at the name, `what` (the keyword
// and its words) leading the message.
std::string readUda(Reader& reader, char kind, const std::string& what);

// True when the token at `index` names a user quantity that a *UDQ has defined or assigned before.
bool knownQuantityAt(const Reader& reader, std::uint64_t index);

}  // namespace zan::deckread
