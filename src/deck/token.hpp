#pragma once
// One word or quoted string of a native deck, the compact list that holds a deck's words, and the
// test that tells keywords from data.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <iosfwd>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zan::deckread {

// The label of the source a token came from. Every token of a source shares one copy of the label,
// kept for the life of the program (a deck has few sources and may have millions of tokens).
class SourceLabel {
  public:
    SourceLabel() = default;
    SourceLabel(const std::string& label);  // NOLINT(google-explicit-constructor): a label is a string
    SourceLabel(const char* label)
        : SourceLabel(std::string(label)) {}  // NOLINT(google-explicit-constructor)
    const std::string& str() const;
    operator const std::string&() const { return str(); }  // NOLINT(google-explicit-constructor)
    bool empty() const { return str().empty(); }
    // Two labels with the same text are the same label.
    bool sameAs(const SourceLabel& other) const { return label_ == other.label_; }

  private:
    const std::string* label_ = nullptr;
};

bool operator==(const SourceLabel& a, const SourceLabel& b);
bool operator==(const SourceLabel& a, const std::string& b);
bool operator==(const SourceLabel& a, const char* b);
std::string operator+(const SourceLabel& a, const std::string& b);
std::string operator+(const SourceLabel& a, const char* b);
std::string operator+(const std::string& a, const SourceLabel& b);
std::string operator+(const char* a, const SourceLabel& b);
std::ostream& operator<<(std::ostream& out, const SourceLabel& label);

struct Token {
    std::string text;  // upper-cased when unquoted; as written when quoted
    std::string raw;   // as written (for a quoted token, the characters between the quotes)
    std::int32_t line = 0;
    SourceLabel file;  // label of the source holding the token
    bool quoted = false;
    std::uint64_t offset = 0;  // byte offset in its source of the first character (a quote's opening one)

    // True for a repeat token n*value (n a whole number above 0, value numeric); then sets
    // count and value. Leaves both untouched otherwise.
    bool parseRepeat(std::int32_t& count, double& value) const;
};

// The same test on a token's text: n*value with n a whole number above 0.
bool parseRepeatText(std::string_view text, std::int32_t& count, double& value);

// A token of a TokenList seen in place: the texts point into the list and stay valid until the
// list changes.
struct TokenView {
    std::string_view text;
    std::string_view raw;
    std::int32_t line = 0;
    bool quoted = false;
    std::uint64_t offset = 0;
    SourceLabel file;

    bool parseRepeat(std::int32_t& count, double& value) const { return parseRepeatText(text, count, value); }
    Token token() const;
};

// The words of a deck held near their own size: the characters of every word in one arena of
// blocks, and for each word its place in the arena, its length, line and offset in 16 bytes. The
// upper-cased text is kept only where it differs from the raw text, and the source label once per
// run of words from one source. `tokens[i]` gives a Token that owns its texts; `view(i)` looks at
// it in place. A list holds less than 2^32 words of less than 2^30 characters each, at offsets
// below 2^32: `fits` tells whether a word can be held.
class TokenList {
  public:
    TokenList();
    explicit TokenList(const std::vector<Token>& tokens);
    TokenList(std::initializer_list<Token> tokens);
    TokenList(const TokenList& other);
    // Not noexcept: moving a deque may allocate, and a failure must reach the caller as bad_alloc.
    TokenList(TokenList&& other);
    TokenList& operator=(const TokenList& other);
    TokenList& operator=(TokenList&& other);
    ~TokenList();

    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    Token operator[](std::size_t index) const { return view(index).token(); }
    // As operator[], throwing std::out_of_range past the end.
    Token at(std::size_t index) const;
    Token front() const { return (*this)[0]; }
    Token back() const { return (*this)[size() - 1]; }
    TokenView view(std::size_t index) const;

    // Cheap parts of word `index`, without copying its text.
    std::int32_t line(std::size_t index) const { return records_[index].line; }
    bool quoted(std::size_t index) const { return (records_[index].length & kQuoted) != 0; }
    std::string_view text(std::size_t index) const;
    std::string_view raw(std::size_t index) const;

    // A word as the tokenizer splits it: `raw` as written, the text its upper case when unquoted.
    void push(std::string_view raw, bool quoted, std::int32_t line, std::uint64_t offset,
              const SourceLabel& file);
    void push_back(const Token& token);
    // `count` copies of `token`.
    void append(std::size_t count, const Token& token);
    // Appends words [from, to) of `other`.
    void append(const TokenList& other, std::size_t from, std::size_t to);
    // Appends every word of `other`, taking over its arena blocks instead of copying the characters,
    // and leaves `other` empty. Throws std::length_error, with both lists unchanged, when the arena's
    // places cannot hold the blocks.
    void appendTaken(TokenList&& other);
    // Keeps the first `count` words (the arena keeps the characters of the others).
    void truncate(std::size_t count);
    void clear();

    // True when a word of `length` characters at `offset` can still be appended.
    bool fits(std::size_t length, std::uint64_t offset) const;
    // Bytes the list has allocated (records, arena blocks and source runs), for the benches.
    std::size_t memoryBytes() const;

    std::vector<Token> toVector() const;

    class const_iterator {
      public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Token;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Token;
        const_iterator() = default;
        const_iterator(const TokenList* list, std::size_t index) : list_(list), index_(index) {}
        Token operator*() const { return (*list_)[index_]; }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++index_;
            return before;
        }
        const_iterator& operator+=(difference_type n) {
            index_ = static_cast<std::size_t>(static_cast<difference_type>(index_) + n);
            return *this;
        }
        const_iterator operator+(difference_type n) const { return const_iterator(*this) += n; }
        difference_type operator-(const const_iterator& other) const {
            return static_cast<difference_type>(index_) - static_cast<difference_type>(other.index_);
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }
        bool operator!=(const const_iterator& other) const { return index_ != other.index_; }
        std::size_t index() const { return index_; }
        const TokenList* list() const { return list_; }

      private:
        const TokenList* list_ = nullptr;
        std::size_t index_ = 0;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }
    // Holds the words [first, last) of one list (this one too) instead of its own.
    void assign(const_iterator first, const_iterator last);

    static constexpr std::uint32_t kMaxLength = (std::uint32_t{1} << 30) - 1;

  private:
    static constexpr std::uint32_t kQuoted = std::uint32_t{1} << 31;
    static constexpr std::uint32_t kOwnText = std::uint32_t{1} << 30;  // text stored after the raw text
    // The arena's places are numbered in slots of 1 MiB: a block of at most 1 MiB takes one slot, a
    // larger one (a single long word) as many as it covers, and a word's place is its slot times
    // 2^20 plus its position in the block.
    static constexpr unsigned kSlotBits = 20;
    static constexpr std::size_t kSlotBytes = std::size_t{1} << kSlotBits;
    static constexpr std::size_t kSlots = std::size_t{1} << (32 - kSlotBits);
    struct Record {
        std::uint32_t place = 0;
        std::uint32_t length = 0;  // raw length, with the two flags above
        std::int32_t line = 0;
        std::uint32_t offset = 0;
    };
    struct Block {
        std::unique_ptr<char[]> data;
        std::size_t size = 0, used = 0;
        std::size_t slot = 0;  // its first slot
    };
    struct Run {
        std::size_t first = 0;  // index of the first word of the run
        SourceLabel file;
    };
    // Room for `bytes` characters that stay in one block; sets their place.
    char* reserve(std::size_t bytes, std::uint32_t& place);
    void pushRecord(const Record& record, const SourceLabel& file);
    const char* charsOf(const Record& record) const {
        return slots_[record.place >> kSlotBits] + (record.place & (kSlotBytes - 1));
    }
    const SourceLabel& fileOf(std::size_t index) const;
    void copyFrom(const TokenList& other);

    std::deque<Record> records_;
    std::vector<Block> blocks_;
    std::vector<const char*> slots_;  // the block data starting at each slot; null inside a large block
    std::vector<Run> runs_;
};

// The keyword name a token stands for, without the asterisk, or "" for a data token:
// *NAME (a letter after the asterisk) always counts, a bare word only when it is a known keyword,
// a quoted token never.
std::string keywordOf(const Token& token);
std::string keywordOf(const TokenView& token);
std::string keywordOf(std::string_view text, bool quoted);

}  // namespace zan::deckread
