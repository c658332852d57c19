/*
 * Stores the words of a deck compactly and tells repeats and keywords from plain data. `push` and
 * `push_back` get room from `reserve`, write the characters there and finish with `pushRecord`,
 * which also tracks the runs of words from one source; `view` puts a word together again from
 * these pieces. Records name their characters by a numeric place that is looked up through
 * `slots_`, so records, slots, blocks and runs have to change together. Source labels live in one
 * set shared by the whole process behind a mutex.
 */
#include "deck/token.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <ostream>
#include <set>
#include <stdexcept>

#include "deck/keyword_sets.hpp"
#include "deck/number.hpp"

namespace zan::deckread {

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The labels handed out so far; a set's nodes never move, so their addresses stay valid.
const std::string* internLabel(const std::string& label) {
    static std::mutex guard;
    // The set outlives static destruction, so labels held by other static objects remain readable
    // while the program exits.
    static std::set<std::string>* labels = new std::set<std::string>();  // never destroyed
    const std::lock_guard<std::mutex> lock(guard);
    // Inserting a known label returns the node already there, so equal texts give equal addresses,
    // which is what `sameAs` compares.
    return &*labels->insert(label).first;
}

const std::string& emptyLabel() {
    static const std::string* empty = new std::string();
    return *empty;
}

}  // namespace

SourceLabel::SourceLabel(const std::string& label) : label_(internLabel(label)) {}

const std::string& SourceLabel::str() const {
    return label_ != nullptr ? *label_ : emptyLabel();
}

// Compares the texts, not the addresses, so a default-constructed label equals one built from an
// empty string.
bool operator==(const SourceLabel& a, const SourceLabel& b) {
    return a.str() == b.str();
}
bool operator==(const SourceLabel& a, const std::string& b) {
    return a.str() == b;
}
bool operator==(const SourceLabel& a, const char* b) {
    return a.str() == b;
}
std::string operator+(const SourceLabel& a, const std::string& b) {
    return a.str() + b;
}
std::string operator+(const SourceLabel& a, const char* b) {
    return a.str() + b;
}
std::string operator+(const std::string& a, const SourceLabel& b) {
    return a + b.str();
}
std::string operator+(const char* a, const SourceLabel& b) {
    return a + b.str();
}
std::ostream& operator<<(std::ostream& out, const SourceLabel& label) {
    return out << label.str();
}

// Cuts at the first star: 3*0.25 gives count 3 and value 0.25, while 2.5*1 is refused because its
// count is not whole. The outputs are written only after both parts have parsed.
bool parseRepeatText(std::string_view text, std::int32_t& count, double& value) {
    const std::size_t star = text.find('*');
    // A leading star has no count before it, as in *NAME, and a trailing one has no value after
    // it.
    if (star == std::string_view::npos || star == 0 || star + 1 >= text.size()) return false;

    double n = 0.0;
    if (!parseDouble(text.data(), star, n)) return false;
    // A whole count above 0 that fits the 32-bit count; larger counts are not repeats, which keeps
    // a mistyped 1E12*0 from expanding into an impossible value list.
    if (!(n >= 1.0) || n != std::floor(n) ||
        n > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return false;

    double v = 0.0;
    if (!parseDouble(text.data() + star + 1, text.size() - star - 1, v)) return false;
    // The checks above leave a whole number from 1 to 2147483647, so the cast is exact.
    count = static_cast<std::int32_t>(n);
    value = v;
    return true;
}

bool Token::parseRepeat(std::int32_t& count, double& value) const {
    return parseRepeatText(text, count, value);
}

// Expects text that is already upper-cased, since the name is returned and looked up as it stands.
// *ABC gives ABC even if unknown, *5 gives an empty name, and a bare ABC counts only when listed
// in knownKeywords().
std::string keywordOf(std::string_view t, bool quoted) {
    if (quoted) return {};
    if (t.size() > 1 && t[0] == '*' && isAsciiLetter(t[1])) return std::string(t.substr(1));
    if (!t.empty() && isAsciiLetter(t[0])) {
        std::string name(t);
        if (knownKeywords().count(name) != 0) return name;
    }
    return {};
}

std::string keywordOf(const Token& token) {
    return keywordOf(token.text, token.quoted);
}

std::string keywordOf(const TokenView& token) {
    return keywordOf(token.text, token.quoted);
}

Token TokenView::token() const {
    Token t;
    t.text = std::string(text);
    t.raw = std::string(raw);
    t.line = line;
    t.file = file;
    t.quoted = quoted;
    t.offset = offset;
    return t;
}

// ---- TokenList ------------------------------------------------------------------------------------

namespace {

// Arena blocks start small, for the short lists of one statement, and grow to this size.
constexpr std::size_t kFirstBlock = 256;
// Blocks that hold several words must not outgrow a slot: only the first slot of a larger block
// has a pointer, so a word starting further in could not be found.
constexpr std::size_t kLargestBlock = std::size_t{1} << 20;  // one slot

// Changes ASCII letters only and keeps the length, so the text of a word has as many bytes as its
// raw form.
char upperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool hasLowerAscii(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

}  // namespace

TokenList::TokenList() = default;
TokenList::~TokenList() = default;
TokenList::TokenList(TokenList&& other) = default;
TokenList& TokenList::operator=(TokenList&& other) = default;

TokenList::TokenList(const std::vector<Token>& tokens) {
    for (const Token& t : tokens) push_back(t);
}

TokenList::TokenList(std::initializer_list<Token> tokens) {
    for (const Token& t : tokens) push_back(t);
}

TokenList::TokenList(const TokenList& other) {
    copyFrom(other);
}

TokenList& TokenList::operator=(const TokenList& other) {
    // Without this test, assigning a list to itself would clear the words before copying them.
    if (this != &other) {
        clear();
        copyFrom(other);
    }
    return *this;
}

// Goes word by word into a new arena, so characters left behind by `truncate` in the other list
// are not carried over.
void TokenList::copyFrom(const TokenList& other) {
    append(other, 0, other.size());
}

Token TokenList::at(std::size_t index) const {
    if (index >= size()) throw std::out_of_range("token index " + std::to_string(index) + " past the end");
    return (*this)[index];
}

// Finds the first run that starts after `index` and steps back one: with runs starting at 0, 5 and
// 9, word 7 belongs to the run at 5. The index must be that of a held word.
const SourceLabel& TokenList::fileOf(std::size_t index) const {
    if (runs_.size() == 1) return runs_.front().file;
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), index,
                                        [](std::size_t i, const Run& run) { return i < run.first; });
    return std::prev(after)->file;
}

std::string_view TokenList::raw(std::size_t index) const {
    const Record& r = records_[index];
    return {charsOf(r), r.length & kMaxLength};
}

// A separate text follows the raw characters as a 4-byte length and then the text itself. For Abc
// the raw word takes bytes 0 to 2, the length 3 to 6 and ABC 7 to 9. Without the flag, the raw
// characters serve as the text.
std::string_view TokenList::text(std::size_t index) const {
    const Record& r = records_[index];
    const char* chars = charsOf(r);
    const std::uint32_t rawLength = r.length & kMaxLength;
    if ((r.length & kOwnText) == 0) return {chars, rawLength};
    std::uint32_t textLength = 0;
    // The length can start at any byte, so it is copied out instead of being read through an
    // integer pointer.
    std::memcpy(&textLength, chars + rawLength, sizeof textLength);
    return {chars + rawLength + sizeof textLength, textLength};
}

TokenView TokenList::view(std::size_t index) const {
    const Record& r = records_[index];
    TokenView v;
    v.raw = raw(index);
    v.text = text(index);
    v.line = r.line;
    v.quoted = (r.length & kQuoted) != 0;
    v.offset = r.offset;
    v.file = fileOf(index);
    return v;
}

bool TokenList::fits(std::size_t length, std::uint64_t offset) const {
    // Room in the arena's places for the word with an upper-cased copy, in a new block.
    const std::size_t slots = (2 * length + sizeof(std::uint32_t)) / kSlotBytes + 2;
    return length <= kMaxLength && offset <= std::numeric_limits<std::uint32_t>::max() &&
           size() < std::numeric_limits<std::uint32_t>::max() && slots_.size() + slots <= kSlots;
}

// Words are never split, so when the last block has too little room its remaining bytes stay
// unused and a new block is opened. Sizes double from 256 bytes up to 1 MiB, and a longer word
// gets a block of exactly its own size.
char* TokenList::reserve(std::size_t bytes, std::uint32_t& place) {
    if (blocks_.empty() || blocks_.back().size - blocks_.back().used < bytes) {
        const std::size_t grown =
            blocks_.empty() ? kFirstBlock : std::min(blocks_.back().size * 2, kLargestBlock);
        Block b;
        b.size = std::max(grown, bytes);
        const std::size_t slots = (b.size + kSlotBytes - 1) / kSlotBytes;
        // Thrown before anything has been changed, so the list still holds what it held.
        if (slots_.size() + slots > kSlots) throw std::length_error("the token list's arena is full");
        b.data.reset(new char[b.size]);
        b.slot = slots_.size();
        slots_.push_back(b.data.get());
        // The further slots of a large block are null and only keep their numbers taken, so that
        // the next block's places do not overlap it.
        slots_.resize(b.slot + slots, nullptr);
        blocks_.push_back(std::move(b));
    }
    Block& b = blocks_.back();
    // A block of more than one slot holds one word, at its start.
    place = static_cast<std::uint32_t>((b.slot << kSlotBits) + b.used);
    char* at = b.data.get() + b.used;
    b.used += bytes;
    return at;
}

void TokenList::pushRecord(const Record& record, const SourceLabel& file) {
    // The run is opened before the record is added, so records_.size() is still the index of the
    // new word.
    if (runs_.empty() || !runs_.back().file.sameAs(file)) runs_.push_back({records_.size(), file});
    records_.push_back(record);
}

void TokenList::push(std::string_view raw, bool quoted, std::int32_t line, std::uint64_t offset,
                     const SourceLabel& file) {
    if (!fits(raw.size(), offset)) throw std::length_error("a word too long for the token list");
    // An unquoted word without lower-case letters is its own upper case, so the second copy is
    // left out.
    const bool upper = !quoted && hasLowerAscii(raw);
    const std::size_t bytes = raw.size() + (upper ? sizeof(std::uint32_t) + raw.size() : 0);
    Record r;
    char* chars = reserve(bytes, r.place);
    std::memcpy(chars, raw.data(), raw.size());
    r.length = static_cast<std::uint32_t>(raw.size()) | (quoted ? kQuoted : 0) | (upper ? kOwnText : 0);
    if (upper) {
        const auto length = static_cast<std::uint32_t>(raw.size());
        std::memcpy(chars + raw.size(), &length, sizeof length);
        char* text = chars + raw.size() + sizeof length;
        for (std::size_t i = 0; i < raw.size(); ++i) text[i] = upperAscii(raw[i]);
    }
    r.line = line;
    r.offset = static_cast<std::uint32_t>(offset);
    // The record comes last: if `reserve` throws, no record points at characters that were never
    // written.
    pushRecord(r, file);
}

void TokenList::push_back(const Token& token) {
    const std::string_view raw = token.raw;
    const std::string_view text = token.text;
    // `fits` measures the raw word only, so the text gets its own length check; whether the arena
    // has slots for both is settled in `reserve`, which throws if not.
    if (!fits(raw.size(), token.offset) || text.size() > kMaxLength)
        throw std::length_error("a word too long for the token list");
    // The text is kept apart unless it is what the tokenizer gives for the raw text.
    bool derived = text.size() == raw.size();
    for (std::size_t i = 0; i < raw.size() && derived; ++i)
        derived = text[i] == (token.quoted ? raw[i] : upperAscii(raw[i]));
    if (derived) {
        push(raw, token.quoted, token.line, token.offset, token.file);
        return;
    }
    const std::size_t bytes = raw.size() + sizeof(std::uint32_t) + text.size();
    Record r;
    char* chars = reserve(bytes, r.place);
    std::memcpy(chars, raw.data(), raw.size());
    r.length = static_cast<std::uint32_t>(raw.size()) | (token.quoted ? kQuoted : 0) | kOwnText;
    const auto length = static_cast<std::uint32_t>(text.size());
    std::memcpy(chars + raw.size(), &length, sizeof length);
    std::memcpy(chars + raw.size() + sizeof length, text.data(), text.size());
    r.line = token.line;
    r.offset = static_cast<std::uint32_t>(token.offset);
    pushRecord(r, token.file);
}

void TokenList::append(std::size_t count, const Token& token) {
    for (std::size_t i = 0; i < count; ++i) push_back(token);
}

void TokenList::append(const TokenList& other, std::size_t from, std::size_t to) {
    // other[i] is a Token owning its texts, so nothing read from `other` depends on its arena
    // while this list grows, even when both are the same list.
    for (std::size_t i = from; i < to; ++i) push_back(other[i]);
}

void TokenList::appendTaken(TokenList&& other) {
    if (other.empty()) return;
    // Checked before the first change, which leaves both lists as they were when the arenas do not
    // fit together.
    if (slots_.size() + other.slots_.size() > kSlots ||
        size() + other.size() >= std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("the token list's arena is full");
    // The blocks keep their data; their slots follow this list's, so each place moves by whole slots.
    const std::size_t base = slots_.size();
    // With 3 slots already here the shift is 3145728, so a word at place 100 of `other` moves to
    // slot 3, position 100.
    const auto shift = static_cast<std::uint32_t>(base << kSlotBits);
    const std::size_t first = size();
    blocks_.reserve(blocks_.size() + other.blocks_.size());
    slots_.insert(slots_.end(), other.slots_.begin(), other.slots_.end());
    for (Block& b : other.blocks_) {
        b.slot += base;
        // The last block taken over becomes the one that `reserve` fills next; free room in this
        // list's former last block is no longer used.
        blocks_.push_back(std::move(b));
    }
    // If the first run of `other` has the label of the last run here, its words simply join that
    // run.
    for (const Run& run : other.runs_)
        if (runs_.empty() || !runs_.back().file.sameAs(run.file))
            runs_.push_back({first + run.first, run.file});
    records_.insert(records_.end(), other.records_.begin(), other.records_.end());
    // Only the records just added are shifted; those before `first` already have places in this
    // arena.
    for (auto r = records_.begin() + static_cast<std::ptrdiff_t>(first); r != records_.end(); ++r)
        r->place += shift;
    other.clear();
}

void TokenList::assign(const_iterator first, const_iterator last) {
    // Collected in a separate list because the range may lie in this one. Iterators without a list
    // give an empty result.
    TokenList words;
    if (first.list() != nullptr) words.append(*first.list(), first.index(), last.index());
    *this = std::move(words);
}

// Runs that start at or after `count` go as well; otherwise the next word pushed could be taken
// for part of a run whose words are gone. With runs at 0 and 5, a count of 5 drops the second and
// a count of 6 keeps it.
void TokenList::truncate(std::size_t count) {
    if (count >= size()) return;
    records_.resize(count);
    while (!runs_.empty() && runs_.back().first >= count) runs_.pop_back();
}

// Frees the arena, so views into the list become invalid. Slots point into the blocks and must go
// with them.
void TokenList::clear() {
    records_.clear();
    records_.shrink_to_fit();
    blocks_.clear();
    slots_.clear();
    runs_.clear();
}

std::size_t TokenList::memoryBytes() const {
    // A deque does not report its capacity, so records count by size while the vectors count by
    // capacity. Blocks count in full, used or not; the shared label texts are left out.
    std::size_t bytes = records_.size() * sizeof(Record) + runs_.capacity() * sizeof(Run) +
                        blocks_.capacity() * sizeof(Block) + slots_.capacity() * sizeof(const char*);
    for (const Block& b : blocks_) bytes += b.size;
    return bytes;
}

std::vector<Token> TokenList::toVector() const {
    std::vector<Token> out;
    out.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) out.push_back((*this)[i]);
    return out;
}

}  // namespace zan::deckread
