/*
 * Turns assembly text into bytecode words plus metadata, then hands both to the chunk writers.
 * AssembleBytecode feeds lines to Assembler, which appends words to the open block and notes what
 * it cannot fill in yet. Branches are resolved when their block closes, string indices in
 * WriteAssembledProgram, and variable and function uses travel as lists beside the words. Several
 * codes can share one block, each entering at its own offset. The first AsmError stops the run and
 * becomes the message.
 */
#include "pack/bytecode_assembler.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace pack {

namespace {

// Carries the message alone; AssembleBytecode catches this type and puts the line number in front.
struct AsmError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// How the disassembler spells an opcode: with the t1 and t2 suffixes, the t1 suffix, or none.
enum class Suffixes { Two, One, None };

// A name may be the start of another one or occur twice, as "push", "push.i" and "call" do, so a
// lookup cannot stop at the first match; Mnemonic ranks the candidates.
struct OpcodeSpelling {
    const char* name;
    uint32_t byte;
};
constexpr OpcodeSpelling kOpcodes[] = {
    {"popv", 0x05},   {"conv", 0x07},   {"mul", 0x08},     {"div", 0x09},    {"rem", 0x0A},
    {"mod", 0x0B},    {"add", 0x0C},    {"sub", 0x0D},     {"and", 0x0E},    {"or", 0x0F},
    {"xor", 0x10},    {"neg", 0x11},    {"not", 0x12},     {"shl", 0x13},    {"shr", 0x14},
    {"set", 0x15},    {"pop", 0x45},    {"pushv", 0x80},   {"push.i", 0x84}, {"dup", 0x86},
    {"call", 0x99},   {"ret", 0x9C},    {"exit", 0x9D},    {"popz", 0x9E},   {"b", 0xB6},
    {"bt", 0xB7},     {"bf", 0xB8},     {"pushenv", 0xBA}, {"popenv", 0xBB}, {"push", 0xC0},
    {"push.l", 0xC1}, {"push.g", 0xC2}, {"push.b", 0xC3},  {"call", 0xD9},   {"break", 0xFF},
};
// Break sub-operations by name, with their immediates.
constexpr std::pair<const char*, int> kBreakNames[] = {
    {"restorearef", -9}, {"savearef", -8}, {"setstatic", -7}, {"isstaticok", -6}, {"setowner", -5},
    {"pushac", -4},      {"popaf", -3},    {"pushaf", -2},    {"chkindex", -1},
};
// Longest first, so ".ds" is not read as ".d".
constexpr std::pair<const char*, int> kSuffixNames[] = {
    {".ds", 7}, {".d", 0}, {".f", 1}, {".i", 2}, {".l", 3},  {".b", 4},
    {".v", 5},  {".s", 6}, {".~", 8}, {".u", 9}, {".e", 15},
};

// Bit 0x20 has to be tested first, because branch bytes have 0x80 set as well. So 0xB6 takes no
// suffix, 0x9C takes one and 0x0C takes two.
Suffixes SuffixesOf(uint32_t byte) {
    if (byte & 0x20) return Suffixes::None;
    return (byte & 0x80) ? Suffixes::One : Suffixes::Two;
}

bool IsBranch(uint32_t byte) {
    return byte == 0xB6 || byte == 0xB7 || byte == 0xB8 || byte == 0xBA || byte == 0xBB;
}

// Reads the suffixes of `rest` into types; false when it is not a list of suffixes.
bool ParseSuffixes(std::string rest, std::vector<int>* types) {
    // Strips one suffix at a time from the front: ".v.i" gives {5, 2}. On failure the types found
    // so far stay in the vector, so a caller has to drop it.
    while (!rest.empty()) {
        bool matched = false;
        for (const auto& [text, type] : kSuffixNames) {
            const size_t n = std::strlen(text);
            if (rest.compare(0, n, text) == 0) {
                types->push_back(type);
                rest.erase(0, n);
                matched = true;
                break;
            }
        }
        if (!matched) return false;
    }
    return true;
}

// The quoted flag keeps the string "true" apart from the word true, and lets an empty string count
// as a token.
struct Token {
    std::string text;
    bool quoted = false;
};

// Blanks and commas both separate tokens, and a semicolon outside quotes ends the line. An
// unquoted token holds at least one character, which Line relies on when it looks at the first
// one.
std::vector<Token> Tokenize(const std::string& line) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == ',' || c == '\r') {
            ++i;
            continue;
        }
        if (c == ';') break;
        Token t;
        if (c == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\' && i < line.size()) {
                    d = line[i++];
                    // Only n and t are translated; after a backslash any other character stands
                    // for itself, which is how a quote or a backslash gets into a string.
                    d = d == 'n' ? '\n' : d == 't' ? '\t' : d;
                }
                t.text += d;
            }
            if (!closed) throw AsmError("unterminated string");
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ',' && line[i] != ';' &&
                   line[i] != '\r')
                t.text += line[i++];
        }
        tokens.push_back(std::move(t));
    }
    return tokens;
}

// Base 0 accepts decimal, 0x hex and octal with a leading zero, so "010" is 8. The whole text has
// to be consumed, and the value is left unset on failure.
bool ParseInteger(const std::string& text, int64_t* value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0') {
        // Hex words above the signed range.
        errno = 0;
        const unsigned long long u = std::strtoull(text.c_str(), &end, 0);
        // strtoull accepts a minus sign and wraps the result, so a negative number that is too
        // small for 64 bits has to be refused here.
        if (errno != 0 || *end != '\0' || text[0] == '-') return false;
        *value = static_cast<int64_t>(u);
        return true;
    }
    *value = v;
    return true;
}

int64_t Integer(const Token& token, const char* what) {
    int64_t v;
    if (token.quoted || !ParseInteger(token.text, &v))
        throw AsmError(std::string("expected ") + what + ", found \"" + token.text + "\"");
    return v;
}

// Takes the signed and the unsigned spelling of a word: -1 and 65535 both give 0xFFFF.
uint32_t Immediate16(int64_t v) {
    if (v < -32768 || v > 0xFFFF) throw AsmError("immediate " + std::to_string(v) + " outside 16 bits");
    return static_cast<uint32_t>(v) & 0xFFFF;
}

// The old numbering of a new opcode's handler index (the loader converts it back).
uint32_t OldOpcodeWord(uint32_t word) {
    // Only the low five bits of the opcode byte are renumbered; the top three stay. Indices 5 to
    // 20 become 1 to 16, the comparison spreads over 17 to 22 by its kind, and 22 to 29 become 23
    // to 30. So 0x0C turns into 0x08, and 0x15 with kind 3 into 0x13. Indices 1 to 4 and 30 throw,
    // which rules out push.l, push.g, push.b and the 0x84 form of push.i in the old layout.
    const uint32_t op = (word >> 24) & 0x1F;
    uint32_t old;
    if (op == 0) {
        old = 0;
    } else if (op >= 5 && op <= 20) {
        old = op - 4;
    } else if (op == 21) {
        const uint32_t kind = (word >> 8) & 0xFF;
        if (kind < 1 || kind > 6)
            throw AsmError("comparison kind " + std::to_string(kind) + " has no old opcode");
        old = 16 + kind;
    } else if (op >= 22 && op <= 29) {
        old = op + 1;
    } else if (op == 31) {
        old = 31;
    } else {
        throw AsmError("opcode has no old numbering");
    }
    return (word & ~(0x1Fu << 24)) | (old << 24);
}

// Assembles one program in a single pass, writing straight into the caller's AssembledProgram. The
// caller raises line_ before each call to Line and calls Finish once after the last.
class Assembler {
public:
    explicit Assembler(AssembledProgram* program) : p_(*program) {}

    void Line(const std::string& raw) {
        std::vector<Token> tokens = Tokenize(raw);
        if (tokens.empty()) return;
        size_t at = 0;
        // A line may start with several labels, all of which get the offset of whatever follows. A
        // label can also stand alone, even after the last instruction of a block.
        while (at < tokens.size() && !tokens[at].quoted && tokens[at].text.size() > 1 &&
               tokens[at].text.back() == ':') {
            DefineLabel(tokens[at].text.substr(0, tokens[at].text.size() - 1));
            ++at;
        }
        if (at == tokens.size()) return;
        std::vector<Token> rest(tokens.begin() + static_cast<long>(at), tokens.end());
        if (!rest[0].quoted && rest[0].text[0] == '.')
            Directive(rest, raw);
        else
            Instruction(rest);
    }

    // The last block has no following .code directive to close it, so its branches would stay
    // unresolved without this call.
    void Finish() { EndBlock(); }

    // Line number used in error messages. EndBlock sets it back to the branch's own line, since a
    // missing label is noticed only later.
    int line_ = 0;

private:
    // A branch waiting for its target: `word` is the index of its instruction in the block, `line`
    // is kept for the error message.
    struct Fixup {
        size_t word;
        std::string label;
        int line;
    };

    // The reference points into a vector, so it must not be held across a .code directive, which
    // adds a block.
    AssembledBlock& Block() {
        if (p_.blocks.empty() || !in_block_) throw AsmError("instruction outside a .code block");
        return p_.blocks.back();
    }
    // The code declared last, so directives after an .entry apply to that entry and not to the
    // .code it lives in.
    AssembledCode& Code() {
        if (p_.codes.empty()) throw AsmError("directive outside a .code block");
        return p_.codes.back();
    }
    // Byte offset from the start of the block at which the next word will go.
    uint32_t Offset() { return static_cast<uint32_t>(4 * Block().words.size()); }

    void DefineLabel(const std::string& name) {
        Block();
        if (!labels_.emplace(name, Offset()).second) throw AsmError("label \"" + name + "\" defined twice");
    }

    // Waiting until the block closes lets a branch refer to a label further down. Labels are
    // cleared as well, so another block may reuse the names, while all entries within a block
    // share them.
    void EndBlock() {
        if (!in_block_) return;
        AssembledBlock& block = p_.blocks.back();
        for (const Fixup& f : fixups_) {
            auto it = labels_.find(f.label);
            if (it == labels_.end()) {
                line_ = f.line;
                throw AsmError("undefined label \"" + f.label + "\"");
            }
            // The distance is counted in words from the branch instruction itself. A branch at
            // word 5 to a label at byte 8 gives (8 - 20) / 4 = -3.
            const int64_t distance =
                (static_cast<int64_t>(it->second) - 4 * static_cast<int64_t>(f.word)) / 4;
            if (distance < -(1 << 22) || distance >= (1 << 22)) {
                line_ = f.line;
                throw AsmError("branch to \"" + f.label + "\" outside 23 bits");
            }
            // The mask keeps a negative distance out of the bits above: -3 becomes 0x7FFFFD. The
            // OR works because Instruction leaves these 23 bits zero.
            block.words[f.word] |= static_cast<uint32_t>(distance) & 0x7FFFFF;
        }
        fixups_.clear();
        labels_.clear();
        in_block_ = false;
    }

    void CodeHeader(AssembledCode* code, const std::vector<Token>& t) {
        if (t.size() < 2 || t[1].quoted) throw AsmError(t[0].text + " needs a name");
        code->name = t[1].text;
        // Names are unique across .code and .entry alike, so CodeIndex has just one possible
        // match. The new code is not in the list yet and cannot collide with itself.
        for (const AssembledCode& other : p_.codes)
            if (other.name == code->name) throw AsmError("code \"" + code->name + "\" defined twice");
        for (size_t i = 2; i < t.size(); ++i) {
            const size_t eq = t[i].text.find('=');
            if (t[i].quoted || eq == std::string::npos)
                throw AsmError("expected KEY=N, found \"" + t[i].text + "\"");
            const std::string key = t[i].text.substr(0, eq);
            Token value{t[i].text.substr(eq + 1), false};
            const int64_t v = Integer(value, "a number");
            // Arguments must fit 13 bits, because WriteAssembledProgram packs the flags from bit
            // 13 upwards.
            if (key == "args" && v >= 0 && v < (1 << 13))
                code->args = static_cast<uint32_t>(v);
            else if (key == "locals" && v >= 0 && v <= 0xFFFF)
                code->locals = static_cast<uint32_t>(v);
            else if (key == "flags" && v >= 0 && v < 8)
                code->flags = static_cast<uint32_t>(v);
            else
                throw AsmError("bad " + t[i].text);
        }
        // Tests the values and not the keys, so args=0 is still accepted in the old layout.
        if (!p_.new_layout && (code->args || code->locals || code->flags))
            throw AsmError("the old layout has no args, locals or flags");
    }

    void Directive(const std::vector<Token>& t, const std::string& raw) {
        const std::string& d = t[0].text;
        if (d == ".layout") {
            // The layout decides how each instruction is encoded, so it cannot change once there
            // is code.
            if (!p_.codes.empty()) throw AsmError(".layout comes before any code");
            if (t.size() != 2 || (t[1].text != "old" && t[1].text != "new"))
                throw AsmError(".layout takes old or new");
            p_.new_layout = t[1].text == "new";
        } else if (d == ".code") {
            // Closing the previous block first resolves its branches while it is still the last
            // one in the list.
            EndBlock();
            AssembledCode code;
            CodeHeader(&code, t);
            code.block = p_.blocks.size();
            p_.blocks.emplace_back();
            p_.codes.push_back(std::move(code));
            in_block_ = true;
        } else if (d == ".entry") {
            if (!p_.new_layout) throw AsmError(".entry needs the new layout");
            AssembledCode code;
            CodeHeader(&code, t);
            // Belongs to the open block. With no block open, Offset() throws on the next line
            // before this index is used.
            code.block = p_.blocks.size() - 1;
            code.entry_offset = Offset();
            p_.codes.push_back(std::move(code));
        } else if (d == ".source") {
            AssembledCode& code = Code();
            std::string text;
            if (t.size() == 2 && t[1].quoted) {
                text = t[1].text;
            } else {
                // Unquoted source is cut from the raw line, since the tokens have already lost
                // commas, spacing and anything after a semicolon. With nothing after the directive
                // the text is empty.
                const size_t at = raw.find(".source") + 7;
                text = raw.substr(std::min(raw.size(), raw.find_first_not_of(" \t", at)));
            }
            // Repeated directives build up a multi-line text. The flag, not the text, tells
            // whether there is a source, so an empty first line still gets its line break.
            if (code.has_source) code.source += "\n";
            code.source += text;
            code.has_source = true;
        } else if (d == ".line") {
            if (t.size() != 2) throw AsmError(".line takes a source position");
            const int64_t position = Integer(t[1], "a source position");
            if (position < 0 || position > UINT32_MAX) throw AsmError("source position outside 32 bits");
            AssembledCode& code = Code();
            // Pairs of byte offset and source position. The offset counts from the start of the
            // block, even below an .entry.
            code.line_table.push_back(Offset());
            code.line_table.push_back(static_cast<uint32_t>(position));
        } else if (d == ".word") {
            if (t.size() != 2) throw AsmError(".word takes one number");
            const int64_t v = Integer(t[1], "a word");
            if (v < INT32_MIN || v > UINT32_MAX) throw AsmError("word outside 32 bits");
            // Stored as given, without OldOpcodeWord, so an instruction written this way must
            // already use the numbering of the chosen layout.
            Block().words.push_back(static_cast<uint32_t>(v));
        } else {
            throw AsmError("unknown directive \"" + d + "\"");
        }
    }

    // The opcode and types a mnemonic token names; `operands` picks between the two calls.
    void Mnemonic(const std::string& token, size_t operands, uint32_t* byte, int* t1, int* t2,
                  int* immediate) {
        *immediate = 0;
        // Named break operations need an exact match and bring their own immediate, so they are
        // tried before the opcode table.
        for (const auto& [name, value] : kBreakNames) {
            if (token == name) {
                *byte = 0xFF;
                *t1 = *t2 = 15;
                *immediate = value;
                return;
            }
        }
        int best = -1;
        std::vector<int> best_types;
        bool best_exact = false;
        size_t best_length = 0;
        for (int i = 0; i < static_cast<int>(std::size(kOpcodes)); ++i) {
            const OpcodeSpelling& op = kOpcodes[i];
            const size_t n = std::strlen(op.name);
            if (token.compare(0, n, op.name) != 0) continue;
            std::vector<int> types;
            if (!ParseSuffixes(token.substr(n), &types)) continue;
            // An opcode with more suffixes than it can take is no candidate; one with fewer
            // remains as a weaker match.
            const size_t wanted = SuffixesOf(op.byte) == Suffixes::Two   ? 2
                                  : SuffixesOf(op.byte) == Suffixes::One ? 1
                                                                         : 0;
            if (types.size() > wanted) continue;
            const bool exact = types.size() == wanted;
            // The two calls share a spelling: with exactly two operands, function and argument
            // count, it is 0xD9, otherwise 0x99.
            if (op.byte == 0xD9 && operands != 2) continue;
            if (op.byte == 0x99 && operands == 2) continue;
            // A full set of suffixes beats an incomplete one, and only then does the longer name
            // win. So "push.i" is push (0xC0) with type 2, because the 0x84 entry would still lack
            // its suffix, while "push.i.e" can only be 0x84.
            if (best >= 0 && (best_exact > exact || (best_exact == exact && best_length >= n))) continue;
            best = i;
            best_types = types;
            best_exact = exact;
            best_length = n;
        }
        if (best < 0) throw AsmError("unknown mnemonic \"" + token + "\"");
        *byte = kOpcodes[best].byte;
        // A missing suffix is one of the empty-suffix types.
        *t1 = best_types.size() > 0 ? best_types[0] : (*byte == 0xFF ? 15 : 10);
        *t2 = best_types.size() > 1 ? best_types[1]
                                    : (*byte == 0xFF                        ? 15
                                       : SuffixesOf(*byte) == Suffixes::Two ? 10
                                                                            : 0);
        // Branches use these bits for their distance, so the type fields have to be zero.
        if (SuffixesOf(*byte) == Suffixes::None && *byte != 0xFF) *t1 = *t2 = 0;
    }

    // INSTANCE.NAME[] [ref]: the operand word's flags and the instruction's immediate.
    void Variable(const std::vector<Token>& t, size_t at, uint32_t* operand, uint32_t* immediate,
                  std::string* name) {
        // Builds the operand from flag bits, with bit 31 set when there is no index. "self.x"
        // gives 0xA0000000 and immediate 0xFFFF, "self.x[]" gives 0x20000000, and "inst100005.x"
        // gives 0xE0000000 with immediate 5.
        if (at >= t.size() || t[at].quoted) throw AsmError("expected a variable INSTANCE.NAME");
        std::string text = t[at].text;
        const size_t dot = text.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 >= text.size())
            throw AsmError("expected a variable INSTANCE.NAME, found \"" + text + "\"");
        const std::string instance = text.substr(0, dot);
        *name = text.substr(dot + 1);
        bool indexed = false;
        // The length test leaves a name that is just "[]" alone, as stripping it would leave
        // nothing.
        if (name->size() > 2 && name->compare(name->size() - 2, 2, "[]") == 0) {
            indexed = true;
            name->erase(name->size() - 2);
        }
        bool ref = false;
        for (size_t i = at + 1; i < t.size(); ++i) {
            if (t[i].text != "ref" || t[i].quoted) throw AsmError("unexpected \"" + t[i].text + "\"");
            ref = true;
        }
        if (ref && !p_.new_layout) throw AsmError("the old layout's use chains cover the reference flag");
        static const std::map<std::string, int> kInstances = {
            {"self", -1},     {"other", -2},   {"all", -3},     {"noone", -4},
            {"global", -5},   {"builtin", -6}, {"local", -7},   {"localself", -8},
            {"stacktop", -9}, {"keyed", -10},  {"scopes", -11}, {"enclosing", -12},
            {"level", -13},   {"none", -14},   {"arg", -15},    {"static", -16}};
        int64_t number = 0;
        bool in_immediate = true, is_id = false;
        if (auto it = kInstances.find(instance); it != kInstances.end()) {
            number = it->second;
        } else if (instance == "stack") {
            // The instance comes from the stack, so the immediate stays 0 and its flag bit is left
            // out.
            in_immediate = false;
        } else if (instance.rfind("obj", 0) == 0 && ParseInteger(instance.substr(3), &number) &&
                   number >= 0) {
        } else if (instance.rfind("inst", 0) == 0 && ParseInteger(instance.substr(4), &number) &&
                   number >= 100000) {
            number -= 100000;
            is_id = true;
            if (number > 32767) throw AsmError("immediate " + std::to_string(number) + " outside 16 bits");
        } else {
            throw AsmError("unknown instance \"" + instance + "\"");
        }
        // Tighter than Immediate16, which allows up to 65535: Instruction reads the immediate back
        // as signed, so a larger object number would turn into a negative instance.
        if (number > 32767) throw AsmError("immediate " + std::to_string(number) + " outside 16 bits");
        *immediate = Immediate16(number);
        *operand = (indexed ? 0 : 0x80000000u) | (ref ? 0x10000000u : 0) | (in_immediate ? 0x20000000u : 0) |
                   (is_id ? 0x40000000u : 0);
        // Collects each local once per code, in order of first use. WriteAssembledProgram passes
        // these lists on for the new layout.
        if (instance == "local" && std::find(Code().local_names.begin(), Code().local_names.end(), *name) ==
                                       Code().local_names.end())
            Code().local_names.push_back(*name);
    }

    // Must run after the instruction word is appended and before its operand, since it records the
    // last word as the place of use. Uses are chained by name alone, and the first use of a name
    // fixes the instance stored for it.
    void UseVariable(const std::string& name, int instance) {
        const std::string chain = "var." + name;
        p_.variables.emplace(chain, std::make_pair(instance, name));
        AssembledBlock& block = Block();
        block.uses.push_back(
            {block.words.size() - 1, chain, p_.new_layout ? UseChain::VariableNew : UseChain::VariableOld});
    }

    void Instruction(const std::vector<Token>& t) {
        uint32_t byte;
        int t1, t2, immediate;
        Mnemonic(t[0].text, t.size() - 1, &byte, &t1, &t2, &immediate);
        AssembledBlock& block = Block();
        // Opcode in bits 24 to 31, t2 in 20 to 23, t1 in 16 to 19 and the immediate below:
        // conv.i.v is 0x07520000.
        uint32_t word = byte << 24 | static_cast<uint32_t>(t2) << 20 | static_cast<uint32_t>(t1) << 16 |
                        (static_cast<uint32_t>(immediate) & 0xFFFF);
        const size_t at = block.words.size();
        std::vector<uint32_t> operand;
        auto no_more = [&](size_t n) {
            if (t.size() > n) throw AsmError("unexpected \"" + t[n].text + "\"");
        };
        std::string use_name;
        int use_instance = 0;
        std::string function;
        std::string string_operand;
        bool has_string = false;
        if (IsBranch(byte)) {
            size_t i = 1;
            if (byte == 0xBA && i < t.size() && t[i].text == "struct" && !t[i].quoted) {
                // Bit 23 lies just above the distance, so EndBlock leaves it as it is.
                word |= 0x00800000u;
                ++i;
            }
            if (i >= t.size() || t[i].quoted) throw AsmError("expected a label");
            fixups_.push_back({at, t[i].text, line_});
            no_more(i + 1);
        } else if (byte == 0xFF) {
            if (t.size() > 1) {
                if (t[0].text != "break") {
                    // Restating the immediate of a named operation is allowed if it is the same
                    // signed number: chkindex takes -1 but not 65535.
                    if (Integer(t[1], "the immediate") != immediate)
                        throw AsmError("immediate does not match " + t[0].text);
                } else {
                    word = (word & ~0xFFFFu) | Immediate16(Integer(t[1], "the immediate"));
                }
            }
            no_more(2);
        } else if (byte == 0x84) {
            if (t.size() < 2) throw AsmError("push.i takes the value");
            word |= Immediate16(Integer(t[1], "the value"));
            no_more(2);
        } else if (byte == 0x15) {
            if (t.size() < 2) throw AsmError("set takes the comparison kind");
            const int64_t kind = Integer(t[1], "the comparison kind");
            // The old layout is narrower still: OldOpcodeWord accepts kinds 1 to 6 only.
            if (kind < 1 || kind > 15) throw AsmError("comparison kind outside 1 to 15");
            word |= static_cast<uint32_t>(kind) << 8;
            no_more(2);
        } else if (byte >= 0x07 && byte <= 0x14) {
            if (t.size() > 1) {
                const int64_t mode = Integer(t[1], "the mode");
                if (mode < 0 || mode > 15) throw AsmError("mode outside 0 to 15");
                word |= static_cast<uint32_t>(mode) << 8;
            }
            // shr's unsigned flag, bit 15.
            if (byte == 0x14 && t.size() > 2 && t[2].text == "unsigned") {
                // The flag is looked for after the mode, so the mode has to be written out:
                // "shr.i.i 0 unsigned".
                word |= 0x8000u;
                no_more(3);
            } else {
                no_more(2);
            }
        } else if (!(byte & 0x40)) {
            // What is left without bit 0x40 has no operand word, just an optional immediate that
            // defaults to 0.
            if (t.size() > 1) word |= Immediate16(Integer(t[1], "the immediate"));
            no_more(2);
        } else if (byte == 0x45 || (byte >= 0xC1 && byte <= 0xC3) || (byte == 0xC0 && t1 == 5)) {
            uint32_t flags, imm;
            Variable(t, 1, &flags, &imm, &use_name);
            // Restores the sign, so that WriteAssembledProgram can recognize builtin as -6.
            use_instance = static_cast<int16_t>(imm);
            // A variable takes exactly one operand word, which rules out the 8-byte types and
            // those without an operand.
            if (VMOperandWidth(t1) != 4) throw AsmError("a variable operand needs a 4-byte type");
            word |= imm;
            operand.push_back(flags);
        } else if (byte == 0xD9) {
            if (t1 != 2) throw AsmError("call takes a 4-byte function id (call.i)");
            int64_t id;
            // A plain number is written as the id. Anything else, including a quoted number, is a
            // function name: its operand starts as 0 and a use is recorded below. Mnemonic picks
            // this opcode only with two operands, so both tokens exist.
            if (!t[1].quoted && ParseInteger(t[1].text, &id)) {
                operand.push_back(static_cast<uint32_t>(id));
            } else {
                function = t[1].text;
                operand.push_back(0);
            }
            word |= Immediate16(Integer(t[2], "the argument count"));
        } else if (byte == 0xC0) {
            if (t1 == 15) {
                if (t.size() < 2) throw AsmError("push.e takes the value");
                word |= Immediate16(Integer(t[1], "the value"));
                no_more(2);
            } else if (VMOperandWidth(t1) == 0) {
                no_more(1);
            } else {
                if (t.size() < 2) throw AsmError("push takes a value");
                no_more(2);
                operand = Value(t1, t[1], &string_operand, &has_string);
            }
        }
        // Has to wait until the operands are parsed, as the old comparison opcode depends on the
        // kind stored in bits 8 to 15.
        if (!p_.new_layout) word = OldOpcodeWord(word);
        block.words.push_back(word);
        if (!use_name.empty()) UseVariable(use_name, use_instance);
        for (uint32_t w : operand) block.words.push_back(w);
        if (!function.empty()) {
            const std::string chain = "fn." + function;
            p_.functions.emplace(chain, function);
            // The new layout chains function uses through the operand word, the old one through
            // the instruction word.
            block.uses.push_back({p_.new_layout ? at + 1 : at, chain,
                                  p_.new_layout ? UseChain::FunctionNew : UseChain::FunctionOld});
        }
        // The operand is still 0 here; the index of the string is known only once there is a
        // writer to ask.
        if (has_string) block.strings.push_back({at + 1, string_operand});
    }

    // Operand size in bytes by type number: 8 for .d and .l, 4 for the other types that have an
    // operand, 0 for those without.
    static int VMOperandWidth(int type) {
        static const int kWidths[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
        return kWidths[type & 15];
    }

    std::vector<uint32_t> Value(int type, const Token& token, std::string* text, bool* is_string) {
        // Low word first: the double 1.0, 0x3FF0000000000000, becomes 0 and then 0x3FF00000.
        auto words64 = [](uint64_t bits) {
            return std::vector<uint32_t>{static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32)};
        };
        switch (type) {
            case 0:
            case 1: {
                char* end = nullptr;
                const double v = std::strtod(token.text.c_str(), &end);
                if (token.quoted || token.text.empty() || *end != '\0')
                    throw AsmError("expected a number, found \"" + token.text + "\"");
                if (type == 0) {
                    uint64_t bits;
                    std::memcpy(&bits, &v, sizeof bits);
                    return words64(bits);
                }
                // A .f value is parsed as a double and narrowed here, so digits beyond float
                // precision are rounded away.
                const float f = static_cast<float>(v);
                uint32_t bits;
                std::memcpy(&bits, &f, sizeof bits);
                return {bits};
            }
            case 2:
            case 7: {
                const int64_t v = Integer(token, "an integer");
                // Signed and unsigned spellings both fit: -1 and 0xFFFFFFFF give the same word.
                if (v < INT32_MIN || v > UINT32_MAX) throw AsmError("integer outside 32 bits");
                return {static_cast<uint32_t>(v)};
            }
            case 3:
                return words64(static_cast<uint64_t>(Integer(token, "an integer")));
            case 4:
                if (!token.quoted && token.text == "true") return {1};
                if (!token.quoted && token.text == "false") return {0};
                throw AsmError("expected true or false, found \"" + token.text + "\"");
            case 6:
                if (!token.quoted) throw AsmError("expected a quoted string, found \"" + token.text + "\"");
                *text = token.text;
                *is_string = true;
                return {0};
            default:
                throw AsmError("no operand for this type");
        }
    }

    AssembledProgram& p_;
    // False before the first .code and after Finish, when labels and instructions are refused.
    bool in_block_ = false;
    // Label name to byte offset within the open block.
    std::map<std::string, uint32_t> labels_;
    std::vector<Fixup> fixups_;
};

}  // namespace

int32_t AssembledProgram::CodeIndex(const std::string& name) const {
    for (size_t i = 0; i < codes.size(); ++i)
        if (codes[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

bool AssembleBytecode(const std::string& text, AssembledProgram* out, std::string* error) {
    // Assembled into a local program and moved out at the end, so a failed run leaves *out
    // untouched.
    AssembledProgram program;
    Assembler assembler(&program);
    try {
        size_t start = 0;
        // The <= lets a last line without a line break through; text that ends in one gets a final
        // empty line, which does nothing.
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            ++assembler.line_;
            assembler.Line(text.substr(start, end - start));
            start = end + 1;
        }
        // Inside the try block because resolving the last block's branches can still fail.
        assembler.Finish();
    } catch (const AsmError& e) {
        if (error) *error = "line " + std::to_string(assembler.line_) + ": " + e.what();
        return false;
    }
    *out = std::move(program);
    return true;
}

void WriteAssembledProgram(GameDataWriter& writer, const AssembledProgram& program) {
    CodeChunkInfo code;
    code.new_layout = program.new_layout;
    // For each block, the index of the code that carries its words, or -1 until one is found. A
    // .code is stored before its entries, so it becomes the owner.
    std::vector<int32_t> owner(program.blocks.size(), -1);
    uint32_t max_locals = 0;
    for (size_t i = 0; i < program.codes.size(); ++i) {
        const AssembledCode& c = program.codes[i];
        CodeRecord r;
        r.name = c.name;
        r.locals = c.locals;
        // Two arguments with flags 1 give 2 + 8192 = 8194.
        r.argument_word = c.args | c.flags << 13;
        max_locals = std::max(max_locals, c.locals);
        if (owner[c.block] < 0) {
            const AssembledBlock& block = program.blocks[c.block];
            owner[c.block] = static_cast<int32_t>(i);
            r.words = block.words;
            // Patches the record's copy of the words, so the program stays unchanged and can be
            // written again.
            for (const auto& [word, text] : block.strings) r.words[word] = writer.StringIndex(text);
            r.uses = block.uses;
        } else {
            // Entries repeat no words; they name the owning record and their offset in it. For
            // .code, .entry, .code the second record shares record 0 and the third carries its own
            // words.
            r.shares = owner[c.block];
            r.entry_offset = c.entry_offset;
        }
        code.records.push_back(std::move(r));
    }
    // Has to come first: it returns the use count per chain, which the variable and function
    // chunks both store.
    std::map<std::string, uint32_t> counts = WriteCodeChunk(writer, code);

    VariableChunkInfo vars;
    vars.new_layout = program.new_layout;
    vars.max_locals = max_locals;
    // The map holds the instance first and the name second, while the record wants them the other
    // way round. Its third field is -6 for builtin variables and 0 for all others.
    for (const auto& [chain, use] : program.variables)
        vars.variables.push_back(
            {use.second, use.first, use.first == -6 ? -6 : 0, counts[chain], "use." + chain});
    WriteVariableChunk(writer, vars);

    FunctionChunkInfo funcs;
    funcs.new_layout = program.new_layout;
    for (const auto& [chain, name] : program.functions)
        funcs.functions.push_back({name, counts[chain], "use." + chain});
    // Only codes that touched a local get an entry, and the old layout gets none.
    if (program.new_layout)
        for (const AssembledCode& c : program.codes)
            if (!c.local_names.empty()) funcs.code_locals.push_back({c.name, c.local_names});
    WriteFunctionChunk(writer, funcs);
}

// Keeps one entry per code, in code order, holding the index of its text. Codes with, without and
// with a source give 0, 0xFFFFFFFF and 1.
DebugFileInfo AssembledDebugFile(const AssembledProgram& program) {
    DebugFileInfo info;
    for (const AssembledCode& c : program.codes) {
        if (c.has_source) {
            info.entries.push_back(static_cast<uint32_t>(info.texts.size()));
            info.texts.push_back(c.source);
        } else {
            info.entries.push_back(0xFFFFFFFFu);
        }
    }
    return info;
}

}  // namespace pack
