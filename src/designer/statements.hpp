#pragma once
// The deck's keyword statements as the designer's importers read them: the statement stream of the
// simulator's reader (zan::deckread) with n*v repeats expanded and each value placed in the inlined
// deck text, number reading and writing, and the value readers that map statements to the model.
#include <cstddef>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "deck/statement_stream.hpp"
#include "deck/token.hpp"
#include "designer/builder_model.hpp"

namespace studio {

// A value as the reader's tokenizer gave it; `line` and `offset` are its place in the inlined text.
using ImportToken = zan::deckread::Token;
// Values held as the reader holds them.
using ImportTokens = zan::deckread::TokenList;

struct ImportStatement {
    std::string keyword;  // upper case, no star; empty only for values before the first statement
    ImportTokens values;
    int line = 0;
    std::size_t start = 0, end = 0;
    int section = 0;  // 0 header, 1 GRID, 2 MODEL, 3 ROCKFLUID, 4 INITIAL, 5 NUMERICAL, 6 RUN
};

// A statement whose values the designer's forms cannot hold; the message is "*" + keyword.
class Unsupported : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The designer's section (1 GRID ... 6 RUN) the section keyword `keyword` opens; 0 for any other
// keyword and for *GEOMECH, whose statements stay in the section before it.
int designerSectionOpenedBy(const std::string& keyword);
// A section keyword of the designer's sections that takes no values (*ROCKFLUID, *INITIAL, ...):
// the deck writer writes it, so it is neither a form's statement nor kept text.
bool bareSectionKeyword(const std::string& keyword);

// The stream's statements as the importers read them, repeats expanded.
std::vector<ImportStatement> importStatements(const zan::deckread::StatementStream& stream);
// The statements of deck text without includes; `endOffset` is where reading stops (after *STOP).
// Throws zan::DeckError.
std::vector<ImportStatement> splitStatements(const std::string& text, std::size_t& endOffset);
std::string keywordName(const ImportToken& token);

bool parseNumber(const std::string& text, double& value);
std::string fullNumberText(double v);
std::string shortestNumberText(double v);
std::string valueText(const ImportToken& token);
std::string joinValueTexts(const ImportTokens& tokens, std::size_t start);
// The number at the start of the first value; Unsupported ("*" + keyword) when there is no value.
double leadingNumber(const ImportTokens& values, const std::string& keyword);
// Well names from `start` on the statement's own line: quoted names, and well numbers registered in
// `numbers`. `stop` is the index of the first value not taken.
std::vector<std::string> readWellList(const ImportStatement& statement, std::size_t start,
                                      const std::map<int, std::string>& numbers, std::size_t& stop);
// Region n of the model, grown with default regions as needed; region n's generator is switched off.
BuilderModel::SatRegion& satRegionAt(BuilderModel& model, int n);
std::string trimmed(const std::string& s);
std::string upperCased(std::string s);

// Reads the values of one statement in order; every failed read throws Unsupported.
class ValueCursor {
  public:
    explicit ValueCursor(const ImportStatement& statement) : st_(statement) {}

    [[noreturn]] void fail() const;
    bool atEnd() const { return pos_ >= st_.values.size(); }
    // Nothing may follow: values left after the reads fail.
    void requireEnd() const {
        if (!atEnd()) fail();
    }
    std::size_t index() const { return pos_; }
    void setIndex(std::size_t i) { pos_ = i; }
    const ImportStatement& statement() const { return st_; }

    double readNumber();
    int readInt();
    std::vector<double> readNumbers(std::size_t n);
    Table readRows();
    std::string readKeyword();
    bool acceptKeyword(const std::string& name);
    std::string readString();
    std::string restText();

    // Cell arrays (CON, IVAR, JVAR, KVAR, ALL) of a grid of ni x nj x nk cells.
    bool readArraySpec(int ni, int nj, int nk, ArraySpec& target);
    bool readUniformValue(int ni, int nj, int nk, double& value);

  private:
    const ImportStatement& st_;
    std::size_t pos_ = 0;
};

}  // namespace studio
