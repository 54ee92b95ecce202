#include "vm/code_verifier.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "core/builtin_table.h"
#include "core/builtin_variables.h"
#include "core/game_data_state.h"
#include "core/little_endian.h"
#include "core/script.h"
#include "core/variable_names.h"
#include "ext/extension_package.h"
#include "vm/bytecode.h"
#include "vm/disassembler.h"

namespace {

constexpr int64_t kVariableItem = 16;
// A with-frame is one unit whatever form it takes at run time (three to five words).
constexpr int64_t kWithFrame = 40;

constexpr uint32_t kPush = 0xC0, kPushV = 0x80, kPushI = 0x84, kPushLocal = 0xC1, kPushGlobal = 0xC2,
                   kPushBuiltin = 0xC3, kPop = 0x45, kPopV = 0x05, kDup = 0x86, kConv = 0x07, kSet = 0x15,
                   kCallV = 0x99, kCallI = 0xD9, kRet = 0x9C, kExit = 0x9D, kPopZ = 0x9E, kB = 0xB6,
                   kBt = 0xB7, kBf = 0xB8, kPushEnv = 0xBA, kPopEnv = 0xBB, kBreak = 0xFF;

constexpr int32_t kInstanceLocal = -7, kInstanceStackTop = -9, kInstanceKeyed = -10;

int64_t Width(int type) {
    return VM_StackTypeSize(type);
}

bool IsBranch(uint32_t byte) {
    return byte == kB || byte == kBt || byte == kBf || byte == kPushEnv || byte == kPopEnv;
}

// What a variable access takes from the stack for its instance: a popped instance number, or the
// items of the stack-target (-9) and keyed (-10) forms.
int64_t InstanceBytes(bool in_immediate, int32_t instance) {
    if (!in_immediate) return 4;
    if (instance == kInstanceStackTop) return kVariableItem;
    if (instance == kInstanceKeyed) return 2 * kVariableItem;
    return 0;
}

bool IsEarlyExit(uint32_t word) {
    return ((word >> 16) & 0xFF) == 0xF0;
}

struct Instruction {
    uint32_t offset;
    uint32_t word;
    uint32_t size;
};

// The stack of open with-frames, interned so that two states compare by one number: node 0 is the
// empty stack, any other node a frame {parent, depth at its top}.
struct WithNode {
    int32_t parent;
    int64_t top;
};

// What a stack item is, as far as reading it goes. Numbers of one width read as each other (the
// bits are reinterpreted, nothing is owned); a string owns a reference and a variable may own one,
// so each must be read whole and as what it is, or a handler takes a number for a pointer.
enum class Item : uint8_t { Word, Wide, String, Variable, WithFrame };

const char* ItemName(Item item) {
    switch (item) {
        case Item::Word:
            return "a 4-byte number";
        case Item::Wide:
            return "an 8-byte number";
        case Item::String:
            return "a string";
        case Item::Variable:
            return "a variable";
        case Item::WithFrame:
            break;
    }
    return "a with-frame";
}

int64_t ItemBytes(Item item) {
    switch (item) {
        case Item::Word:
            return 4;
        case Item::Wide:
        case Item::String:
            return 8;
        case Item::Variable:
            return kVariableItem;
        case Item::WithFrame:
            break;
    }
    return kWithFrame;
}

bool Owns(Item item) {
    return item == Item::String || item == Item::Variable;
}

// The item of a type code; false for the codes that have no bytes on the stack.
bool ItemOf(int type, Item* item) {
    switch (type) {
        case 0:
        case 3:
            *item = Item::Wide;
            return true;
        case 1:
        case 2:
        case 4:
            *item = Item::Word;
            return true;
        case 5:
            *item = Item::Variable;
            return true;
        case 6:
            *item = Item::String;
            return true;
        default:
            return false;
    }
}

// Whether a typed binary operator has an operation for the type pair (left, right), and the item of
// its result: a 4-byte number for a 32-bit integer or a boolean, a string for concatenation and
// repetition, else an 8-byte number (a double or a 64-bit integer).
bool TypedResult(uint32_t op, int left, int right, Item* result) {
    // add and mul have string pairs of their own; the others parse their string operands, which
    // then count as doubles.
    if (op != 0x0C && op != 0x08) {
        if (left == 6) left = 0;
        if (right == 6) right = 0;
    }
    const int pair = left * 16 + right;
    auto in = [pair](std::initializer_list<int> pairs) {
        return std::find(pairs.begin(), pairs.end(), pair) != pairs.end();
    };
    const std::initializer_list<int> arithmetic = {0x00, 0x02, 0x03, 0x20, 0x30, 0x22, 0x23, 0x32, 0x33};
    bool has = false;
    switch (op) {
        case 0x0C:  // add
            has = in(arithmetic) || in({0x06, 0x26, 0x36, 0x66});
            break;
        case 0x08:  // mul
            has = in(arithmetic) || in({0x06, 0x26});
            break;
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0D:
        case 0x13:
        case 0x14:
            has = in(arithmetic);
            break;
        case 0x0E:
        case 0x0F:
            has = in(arithmetic) || in({0x04, 0x40, 0x44});
            break;
        case 0x10:
            has = in(arithmetic) || pair == 0x44;
            break;
        default:
            break;
    }
    if (!has) return false;
    const bool narrow = pair == 0x22 || pair == 0x44 || (op == 0x0C && pair == 0x26);
    const bool text = (op == 0x0C && pair == 0x66) || (op == 0x08 && (pair == 0x06 || pair == 0x26));
    *result = narrow ? Item::Word : text ? Item::String : Item::Wide;
    return true;
}

// The items on the stack, interned like the with-frames: two states hold the same items exactly
// when they hold the same node. Node 0 is the empty stack; each node keeps its children by item,
// so a push is one look-up.
class ItemStacks {
public:
    ItemStacks() { nodes_.push_back({-1, Item::Word, {}}); }

    int32_t Push(int32_t below, Item item) {
        const size_t slot = static_cast<size_t>(item);
        int32_t child = nodes_[static_cast<size_t>(below)].children[slot];
        if (child == 0) {
            child = static_cast<int32_t>(nodes_.size());
            nodes_.push_back({below, item, {}});
            nodes_[static_cast<size_t>(below)].children[slot] = child;
        }
        return child;
    }
    bool Empty(int32_t stack) const { return stack == 0; }
    Item Top(int32_t stack) const { return nodes_[static_cast<size_t>(stack)].item; }
    int32_t Below(int32_t stack) const { return nodes_[static_cast<size_t>(stack)].below; }

private:
    struct Node {
        int32_t below;
        Item item;
        std::array<int32_t, 5> children;  // by item; 0: none yet
    };
    std::vector<Node> nodes_;
};

struct State {
    int64_t depth = -1;  // -1: not reached
    int32_t with = 0;
    int32_t items = 0;
};

// What an instruction does to the items, when it takes and puts whole items of known kinds.
struct Effect {
    Item take[4];  // top first
    int takes = 0;
    int64_t variables = 0;  // taken after `take`: a call's arguments
    Item put[2];            // bottom first
    int puts = 0;

    void Take(Item item) { take[takes++] = item; }
    void TakeType(int type) {
        Item item;
        if (ItemOf(type, &item)) Take(item);
    }
    void Put(Item item) { put[puts++] = item; }
    void PutType(int type) {
        Item item;
        if (ItemOf(type, &item)) Put(item);
    }
};

class Verifier {
public:
    Verifier(const uint8_t* code, uint32_t length, const VMCodeLimits& limits, bool in_memory,
             VMCodeFault* fault)
        : code_(code), length_(length), limits_(limits), inMemory_(in_memory), fault_(fault) {
        nodes_.push_back({-1, 0});
    }

    bool Run(const uint32_t* entries, size_t entry_count, uint32_t* max_depth) {
        if (!Walk()) return false;
        for (size_t i = 0; i < insns_.size(); ++i)
            if (!CheckStatic(i)) return false;
        if (!CheckWithPairs()) return false;
        for (size_t e = 0; e < entry_count; ++e) {
            if (!IsTarget(entries[e]))
                return Fail(entries[e], "entry offset 0x%x is not an instruction", entries[e]);
            if (!Reach(entries[e], 0, 0, 0, entries[e])) return false;
        }
        // dup, swaps and the stack move walk many items at once: a bound on that walk, far above
        // what real code needs, keeps code built to make it slow from holding the game up.
        const uint64_t item_budget = 64 * static_cast<uint64_t>(insns_.size()) + 65536;
        while (!work_.empty()) {
            const size_t i = work_.back();
            work_.pop_back();
            if (!Step(i)) return false;
            if (itemWork_ > item_budget) return Fail(insns_[i].offset, "too many stack items to follow");
        }
        if (max_depth) *max_depth = static_cast<uint32_t>(std::min<int64_t>(maxDepth_, UINT32_MAX));
        return true;
    }

    // Before Run: keep what each instruction takes, for ItemsAt.
    void KeepOperandBytes() { keepTouched_ = true; }

    // After a successful Run: the items bottom first, and how many of them lie beneath the operands
    // of the instruction they were taken at.
    bool ItemsAt(uint32_t pc, VMItemsPlace place, std::vector<Item>* bottom_first, size_t* beneath) const {
        int32_t i = -1;
        if (place == VMItemsPlace::CallEndingAt) {
            for (size_t k = 0; k < insns_.size() && i < 0; ++k)
                if (insns_[k].offset + insns_[k].size == pc) i = static_cast<int32_t>(k);
        } else {
            i = IndexAt(pc);
        }
        if (i < 0 || states_.empty() || states_[static_cast<size_t>(i)].depth < 0) return false;
        int32_t stack = states_[static_cast<size_t>(i)].items;
        int64_t operands = touched_[static_cast<size_t>(i)];
        if (place == VMItemsPlace::EndAfter &&
            VMOpcode{insns_[static_cast<size_t>(i)].word}.Opcode() != kExit) {
            const auto end = ends_.find(pc);
            if (end == ends_.end()) return false;
            stack = end->second;
            operands = 0;
        }
        bottom_first->clear();
        for (; !stacks_.Empty(stack); stack = stacks_.Below(stack))
            bottom_first->push_back(stacks_.Top(stack));
        std::reverse(bottom_first->begin(), bottom_first->end());
        size_t top = bottom_first->size();
        while (operands > 0 && top > 0) operands -= ItemBytes((*bottom_first)[--top]);
        *beneath = top;
        return true;
    }

private:
    bool Fail(uint32_t offset, const char* format, ...) __attribute__((format(printf, 3, 4))) {
        char text[192];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        if (fault_) {
            fault_->offset = offset;
            fault_->what = text;
        }
        return false;
    }

    uint32_t Word(uint32_t offset) const { return LE_ReadU32(code_ + offset); }

    // Steps through the code from 0 by the instruction-length rule.
    bool Walk() {
        index_.assign(static_cast<size_t>(length_) / 4 + 1, -1);
        uint32_t pc = 0;
        while (pc < length_) {
            if (length_ - pc < 4) return Fail(pc, "instruction runs past the end of its code");
            const uint32_t word = Word(pc);
            if (!inMemory_ && (word & kVMOperandFlag) && ((word >> 16) & 0x0F) == kVMTypeDebugString)
                return Fail(pc, "debugger string operand in game code");
            const uint32_t size = VM_InstructionSize(word, inMemory_);
            if (size > length_ - pc) return Fail(pc, "instruction runs past the end of its code");
            index_[pc / 4] = static_cast<int32_t>(insns_.size());
            insns_.push_back({pc, word, size});
            pc += size;
        }
        return true;
    }

    // An instruction start, or the code length (the code ends there).
    bool IsTarget(int64_t offset) const {
        if (offset == length_) return true;
        return offset >= 0 && offset < length_ && offset % 4 == 0 &&
               index_[static_cast<size_t>(offset / 4)] >= 0;
    }
    int32_t IndexAt(int64_t offset) const {
        return offset >= 0 && offset < length_ && offset % 4 == 0 ? index_[static_cast<size_t>(offset / 4)]
                                                                  : -1;
    }

    bool CheckVariable(const Instruction& in, uint32_t ref_word, bool local) {
        const VMVariableRef ref{ref_word};
        const int32_t id = ref.Id();
        // A local is a user variable like any other: its id is its name's, the locals count only
        // sizes the struct that holds it.
        if (local && id < kFirstUserVariableId)
            return Fail(in.offset, "local variable id %d is not a user variable", id);
        if (id < kFirstUserVariableId) {
            if (id >= limits_.builtinVariables)
                return Fail(in.offset, "variable id %d is not a built-in variable", id);
        } else if (id - kFirstUserVariableId >= limits_.userVariables) {
            return Fail(in.offset, "variable id %d names no variable", id);
        }
        return true;
    }

    bool CheckString(const Instruction& in, uint32_t index) {
        if (index >= limits_.stringCount)
            return Fail(in.offset, "string index %u outside the string table", index);
        const uint64_t slot = static_cast<uint64_t>(limits_.stringEntries) + 4 * static_cast<uint64_t>(index);
        if (!limits_.image || slot + 4 > limits_.imageSize)
            return Fail(in.offset, "string %u outside the file", index);
        const uint64_t entry = LE_ReadU32(limits_.image + slot);
        if (entry + 4 > limits_.imageSize) return Fail(in.offset, "string %u outside the file", index);
        const uint64_t end = entry + 4 + LE_ReadU32(limits_.image + entry);
        if (end + 1 > limits_.imageSize || limits_.image[end] != 0)
            return Fail(in.offset, "string %u outside the file", index);
        return true;
    }

    bool CheckCall(const Instruction& in, int32_t id, int32_t argc) {
        const VMFunctionTarget target = VM_ClassifyFunction(id);
        bool known = false;
        switch (target.kind) {
            case VMFunctionKind::Builtin:
                known = target.index < limits_.builtinFunctions;
                break;
            case VMFunctionKind::Script:
                known = target.index < limits_.scripts;
                break;
            case VMFunctionKind::ScriptFromFirstArgument:
                if (argc < 1) return Fail(in.offset, "call of the script in argument 0 without arguments");
                known = true;
                break;
            case VMFunctionKind::Extension:
                known = limits_.extensionExists && limits_.extensionExists(target.index);
                break;
            case VMFunctionKind::Invalid:
                break;
        }
        if (!known) return Fail(in.offset, "function id %d names no function", id);
        return true;
    }

    // What every instruction must satisfy, reachable or not.
    bool CheckStatic(size_t i) {
        const Instruction& in = insns_[i];
        const VMOpcode op{in.word};
        const uint32_t byte = op.Opcode();
        if (std::strcmp(VM_OpcodeName(byte, in.word), "unknown") == 0)
            return Fail(in.offset, "unknown opcode 0x%02x", byte);
        const uint8_t* operand = code_ + in.offset + 4;
        if (byte == kBreak) {
            const int32_t sub = op.Immediate();
            if (sub == 0) return Fail(in.offset, "breakpoint in loaded code");
            if (sub < -10 || sub > 0) return Fail(in.offset, "unhandled break %d", sub);
        }
        // The early exit of a with block holds its form where the offset would be, and goes on after it.
        if (IsBranch(byte) && !(byte == kPopEnv && IsEarlyExit(in.word))) {
            const int64_t target = op.BranchTarget(in.offset);
            if (!IsTarget(target))
                return Fail(in.offset, "branch target 0x%llx is not an instruction",
                            static_cast<long long>(target));
        }
        switch (byte) {
            case kPush:
                if (op.T1() == 6) return CheckString(in, LE_ReadU32(operand));
                if (op.T1() == kVMTypeDebugString &&
                    LE_ReadU32(operand) >= static_cast<uint32_t>(limits_.debuggerStrings))
                    return Fail(in.offset, "debugger string %u outside its table", LE_ReadU32(operand));
                if (op.T1() == 5) {
                    const VMVariableRef ref{LE_ReadU32(operand)};
                    return CheckVariable(in, ref.word,
                                         ref.InstanceInImmediate() && ref.Instance(op) == kInstanceLocal);
                }
                return true;
            case kPop:
                if (op.T1() != 2 && op.T1() != 5) return true;
                {
                    const VMVariableRef ref{LE_ReadU32(operand)};
                    return CheckVariable(in, ref.word,
                                         ref.InstanceInImmediate() && ref.Instance(op) == kInstanceLocal);
                }
            case kPushLocal:
            case kPushGlobal:
            case kPushBuiltin:
                if (VM_TypeSize(op.T1()) < 4)
                    return Fail(in.offset, "%s without its variable", VM_OpcodeName(byte, in.word));
                if (byte == kPushBuiltin) {
                    const int32_t id = VMVariableRef{LE_ReadU32(operand)}.Id();
                    if (id >= limits_.builtinVariables)
                        return Fail(in.offset, "variable id %d is not a built-in variable", id);
                    return true;
                }
                return CheckVariable(in, LE_ReadU32(operand), byte == kPushLocal);
            case kCallI:
                if (op.T1() != 2) return Fail(in.offset, "call.i without a 4-byte function id");
                if (op.Immediate() < 0) return Fail(in.offset, "call with %d arguments", op.Immediate());
                return CheckCall(in, LE_ReadI32(operand), op.Immediate());
            case kCallV:
                if (op.T1() != 5) return Fail(in.offset, "call of a value of type %d", op.T1());
                if (op.Immediate() < 0) return Fail(in.offset, "call with %d arguments", op.Immediate());
                return true;
            default:
                return true;
        }
    }

    // pushenv's target is a popenv that leads back to the instruction after that pushenv; the blocks
    // they enclose nest.
    bool CheckWithPairs() {
        std::vector<std::pair<uint32_t, uint32_t>> blocks;
        for (const Instruction& in : insns_) {
            const VMOpcode op{in.word};
            if (op.Opcode() != kPushEnv) continue;
            const int64_t target = op.BranchTarget(in.offset);
            const int32_t j = IndexAt(target);
            const bool paired = j >= 0 && VMOpcode{insns_[j].word}.Opcode() == kPopEnv &&
                                !IsEarlyExit(insns_[j].word) &&
                                VMOpcode{insns_[j].word}.BranchTarget(target) == in.offset + in.size;
            if (!paired) return Fail(in.offset, "pushenv target is not the popenv of its block");
            if (target <= in.offset) return Fail(in.offset, "pushenv target lies before it");
            blocks.push_back({in.offset, static_cast<uint32_t>(target)});
        }
        std::sort(blocks.begin(), blocks.end());
        std::vector<std::pair<uint32_t, uint32_t>> open;
        for (const auto& block : blocks) {
            while (!open.empty() && open.back().second < block.first) open.pop_back();
            if (!open.empty() && block.second > open.back().second)
                return Fail(block.first, "with block overlaps the one at 0x%x", open.back().first);
            open.push_back(block);
        }
        return true;
    }

    int32_t Intern(int32_t parent, int64_t top) {
        auto [it, added] =
            interned_.emplace(std::make_pair(parent, top), static_cast<int32_t>(nodes_.size()));
        if (added) nodes_.push_back({parent, top});
        return it->second;
    }
    int64_t WithTop(int32_t node) const { return nodes_[static_cast<size_t>(node)].top; }

    // Enters the instruction at `offset` with this state (the code length ends the path).
    bool Reach(int64_t offset, int64_t depth, int32_t with, int32_t items, uint32_t from) {
        maxDepth_ = std::max(maxDepth_, depth);
        if (offset == length_) {
            if (keepTouched_) ends_[from] = items;
            return LeavesNoResult(from, "the end of the code", items);
        }
        const int32_t i = IndexAt(offset);
        if (i < 0)
            return Fail(from, "jump to 0x%llx, which is not an instruction", static_cast<long long>(offset));
        if (states_.empty()) states_.assign(insns_.size(), State{});
        if (keepTouched_ && touched_.empty()) touched_.assign(insns_.size(), 0);
        State& s = states_[static_cast<size_t>(i)];
        if (s.depth < 0) {
            s = {depth, with, items};
            work_.push_back(static_cast<size_t>(i));
            return true;
        }
        if (s.depth != depth)
            return Fail(insns_[i].offset, "stack depth %lld here, %lld on another path",
                        static_cast<long long>(depth), static_cast<long long>(s.depth));
        if (s.with != with)
            return Fail(insns_[i].offset, "with blocks differ between the paths that reach it");
        if (s.items != items) return ItemsDiffer(insns_[i].offset, items, s.items);
        return true;
    }

    // Names the first item, from the top, in which two stacks of one depth differ.
    bool ItemsDiffer(uint32_t offset, int32_t here, int32_t there) {
        for (int n = 1;; ++n) {
            if (stacks_.Empty(here) || stacks_.Empty(there) || stacks_.Top(here) != stacks_.Top(there)) {
                return Fail(offset, "stack item %d from the top is %s here, %s on another path", n,
                            stacks_.Empty(here) ? "nothing" : ItemName(stacks_.Top(here)),
                            stacks_.Empty(there) ? "nothing" : ItemName(stacks_.Top(there)));
            }
            here = stacks_.Below(here);
            there = stacks_.Below(there);
        }
    }

    // The end of a run drops what is left on the stack unreleased. Debugger-sent code may not leave
    // a string or a variable there, or every evaluation would leak it; a game whose code does loses
    // a value a run, which is no reason to refuse the game.
    bool LeavesNothingOwned(uint32_t offset, const char* what, int32_t stack) {
        if (!inMemory_) return true;
        for (; !stacks_.Empty(stack); stack = stacks_.Below(stack)) {
            ++itemWork_;
            if (Owns(stacks_.Top(stack)))
                return Fail(offset, "%s leaves %s on the stack", what, ItemName(stacks_.Top(stack)));
        }
        return true;
    }

    // A run that ends without ret has no result and lets go of what it leaves: debugger-sent code
    // may leave a whole variable on top, or nothing.
    bool LeavesNoResult(uint32_t offset, const char* what, int32_t stack) {
        if (!inMemory_ || stacks_.Empty(stack)) return true;
        if (stacks_.Top(stack) != Item::Variable)
            return Fail(offset, "%s leaves %s on top of the stack", what, ItemName(stacks_.Top(stack)));
        return LeavesNothingOwned(offset, what, stacks_.Below(stack));
    }

    // Takes one item of `item`'s kind off `*stack`.
    bool TakeItem(const Instruction& in, const char* name, Item item, int32_t* stack) {
        if (stacks_.Empty(*stack) || stacks_.Top(*stack) != item)
            return Fail(in.offset, "%s reads %s as %s", name,
                        stacks_.Empty(*stack) ? "nothing" : ItemName(stacks_.Top(*stack)), ItemName(item));
        *stack = stacks_.Below(*stack);
        return true;
    }

    // The whole items in the top `bytes` of `stack`, top first, and the stack beneath them; false
    // when `bytes` ends inside an item (`*split` names it) or reaches a with-frame.
    bool TopItems(int32_t stack, int64_t bytes, std::vector<Item>* items, int32_t* rest, Item* split) {
        int64_t covered = 0;
        while (covered < bytes) {
            if (stacks_.Empty(stack)) return false;
            const Item item = stacks_.Top(stack);
            *split = item;
            if (item == Item::WithFrame) return false;
            covered += ItemBytes(item);
            items->push_back(item);
            stack = stacks_.Below(stack);
            ++itemWork_;
        }
        *rest = stack;
        return covered == bytes;
    }

    int32_t PutItems(int32_t stack, const std::vector<Item>& top_first) {
        itemWork_ += top_first.size();
        for (auto it = top_first.rbegin(); it != top_first.rend(); ++it) stack = stacks_.Push(stack, *it);
        return stack;
    }

    // dup: copies of whole items. Variables and strings are copied with a reference of their own,
    // so a copy of the type's item must hold them alone; numbers are copied as bytes, of any width.
    bool DupItems(const Instruction& in, int type, int64_t bytes, int32_t* stack) {
        std::vector<Item> items;
        int32_t rest;
        Item split;
        if (!TopItems(*stack, bytes, &items, &rest, &split))
            return Fail(in.offset, "dup splits %s", ItemName(split));
        Item expected = Item::Word;
        ItemOf(type, &expected);
        for (const Item item : items) {
            const bool number = item == Item::Word || item == Item::Wide;
            if (Owns(expected) ? item != expected : !number)
                return Fail(in.offset, "dup reads %s as %s", ItemName(item), ItemName(expected));
        }
        *stack = PutItems(*stack, items);
        return true;
    }

    // dup's swap mode: the `beneath` bytes under the top `above` bytes come up, whole items moved.
    bool SwapItems(const Instruction& in, int64_t above, int64_t beneath, int32_t* stack) {
        std::vector<Item> upper, lower;
        int32_t middle, rest;
        Item split;
        if (!TopItems(*stack, above, &upper, &middle, &split) ||
            !TopItems(middle, beneath, &lower, &rest, &split))
            return Fail(in.offset, "dup swap splits %s", ItemName(split));
        *stack = PutItems(PutItems(rest, upper), lower);
        return true;
    }

    // The stack move, word by word as the handler moves bytes: the top w bytes go to `at`, the w
    // bytes there come down, then `drop` bytes leave the top. What is left must be whole items,
    // each string and variable once: a copy would be released twice, a lost one never.
    bool MoveItems(const Instruction& in, int64_t w, int64_t at, int64_t drop, int32_t* stack) {
        std::vector<Item> items;
        int32_t rest = *stack;
        int64_t covered = 0;
        while (covered < std::max(at + w, drop)) {
            if (stacks_.Empty(rest) || stacks_.Top(rest) == Item::WithFrame)
                return Fail(in.offset, "stack move reaches a with-frame");
            items.push_back(stacks_.Top(rest));
            covered += ItemBytes(items.back());
            rest = stacks_.Below(rest);
        }
        struct Cell {
            size_t item;
            int64_t part;
        };
        std::vector<Cell> cells;
        for (size_t i = 0; i < items.size(); ++i)
            for (int64_t part = 0; part < ItemBytes(items[i]) / 4; ++part) cells.push_back({i, part});
        itemWork_ += cells.size();
        const size_t n = static_cast<size_t>(w / 4), p = static_cast<size_t>(at / 4);
        const std::vector<Cell> saved(cells.begin(), cells.begin() + static_cast<ptrdiff_t>(n));
        const std::vector<Cell> there(cells.begin() + static_cast<ptrdiff_t>(p),
                                      cells.begin() + static_cast<ptrdiff_t>(p + n));
        std::copy(there.begin(), there.end(), cells.begin() + static_cast<ptrdiff_t>(p - n));
        std::copy(saved.begin(), saved.end(), cells.begin() + static_cast<ptrdiff_t>(p));
        cells.erase(cells.begin(), cells.begin() + static_cast<ptrdiff_t>(drop / 4));

        std::vector<Item> left;
        std::vector<int> seen(items.size(), 0);
        for (size_t c = 0; c < cells.size();) {
            const size_t item = cells[c].item;
            const size_t length = static_cast<size_t>(ItemBytes(items[item]) / 4);
            bool whole = cells[c].part == 0 && c + length <= cells.size();
            for (size_t k = 0; whole && k < length; ++k)
                whole = cells[c + k].item == item && cells[c + k].part == static_cast<int64_t>(k);
            if (!whole) return Fail(in.offset, "stack move splits %s", ItemName(items[item]));
            ++seen[item];
            left.push_back(items[item]);
            c += length;
        }
        for (size_t i = 0; i < items.size(); ++i) {
            if (!Owns(items[i]) || seen[i] == 1) continue;
            return Fail(in.offset, "stack move %s %s", seen[i] ? "copies" : "drops", ItemName(items[i]));
        }
        *stack = PutItems(rest, left);
        return true;
    }

    // The constant an instruction pushes as the integer argument of a call, read back from the
    // instructions that end just before index `end`; false when they are not such a constant.
    bool ConstantArgument(size_t end, int64_t* value, size_t* start) const {
        if (end == 0) return false;
        size_t at = end - 1;
        VMOpcode op{insns_[at].word};
        if (op.Opcode() == kConv && op.T2() == 5 && op.Mode() == 0) {
            if (at == 0) return false;
            --at;
            op = VMOpcode{insns_[at].word};
        }
        const uint8_t* operand = code_ + insns_[at].offset + 4;
        if (op.Opcode() == kPushI || (op.Opcode() == kPush && op.T1() == 15)) {
            *value = op.Immediate();
        } else if (op.Opcode() == kPush && op.T1() == 2) {
            *value = LE_ReadI32(operand);
        } else if (op.Opcode() == kPush && op.T1() == 0) {
            double d;
            uint64_t bits = LE_ReadU32(operand) | static_cast<uint64_t>(LE_ReadU32(operand + 4)) << 32;
            std::memcpy(&d, &bits, sizeof d);
            if (!(d >= -1 && d <= UINT32_MAX) || d != static_cast<double>(static_cast<int64_t>(d)))
                return false;
            *value = static_cast<int64_t>(d);
        } else {
            return false;
        }
        *start = at;
        return true;
    }

    // The handlers a try hook installs, entered with the depth it records plus the exception value:
    // the stack the call leaves.
    bool TryHandlers(size_t i, int64_t depth, int32_t with, int32_t items) {
        int64_t catch_offset, finally_offset;
        size_t start;
        if (!ConstantArgument(i, &catch_offset, &start) || !ConstantArgument(start, &finally_offset, &start))
            return true;
        const int64_t entered = depth - 2 * kVariableItem + kVariableItem;
        for (const int64_t handler : {catch_offset, finally_offset}) {
            if (handler == -1) continue;
            if (handler == length_ || !IsTarget(handler))
                return Fail(insns_[i].offset, "try handler 0x%llx is not an instruction",
                            static_cast<long long>(handler));
            if (!Reach(handler, entered, with, items, insns_[i].offset)) return false;
        }
        return true;
    }

    // The items a variable access takes for its instance, top first.
    static void TakeInstance(Effect* e, bool in_immediate, int32_t instance) {
        if (!in_immediate) {
            e->Take(Item::Word);
        } else if (instance == kInstanceStackTop) {
            e->Take(Item::Variable);
        } else if (instance == kInstanceKeyed) {
            e->Take(Item::Variable);
            e->Take(Item::Variable);
        }
    }

    // Walks one reached instruction: checks what it takes from the stack and passes its state on.
    bool Step(size_t i) {
        const Instruction& in = insns_[i];
        const VMOpcode op{in.word};
        const uint32_t byte = op.Opcode();
        const State s = states_[i];
        const int64_t available = s.depth - WithTop(s.with);
        const int64_t next = static_cast<int64_t>(in.offset) + in.size;
        const uint8_t* operand = code_ + in.offset + 4;
        int64_t need = 0, pop = 0, push = 0;
        bool falls = true;
        const char* name = VM_OpcodeName(byte, in.word);
        auto malformed = [&] { return Fail(in.offset, "malformed %s", name); };
        Effect e;
        // dup and the stack move rearrange items; they are walked apart from the effect.
        enum class Moves { None, Dup, Swap, Stack } moves = Moves::None;
        int64_t move_w = 0, move_at = 0, move_drop = 0;

        switch (byte) {
            case kPushI:
                push = 4;
                e.Put(Item::Word);
                break;
            case kPush: {
                const int t1 = op.T1();
                if (t1 == 5) {
                    const VMVariableRef ref{LE_ReadU32(operand)};
                    if (!ref.NoIndex() || ref.IsReference()) {
                        pop += 4;
                        e.Take(Item::Word);
                    }
                    pop += InstanceBytes(ref.InstanceInImmediate(), ref.Instance(op));
                    TakeInstance(&e, ref.InstanceInImmediate(), ref.Instance(op));
                    push = kVariableItem;
                    e.Put(Item::Variable);
                } else if (t1 <= 6) {
                    push = Width(t1);
                    e.PutType(t1);
                } else if (t1 == kVMTypeDebugString) {
                    push = 8;
                    e.Put(Item::String);
                } else if (t1 == 15) {
                    push = 4;
                    e.Put(Item::Word);
                } else {
                    return malformed();
                }
                need = pop;
                break;
            }
            case kPushV:
                need = pop = InstanceBytes(true, op.Immediate());
                TakeInstance(&e, true, op.Immediate());
                push = kVariableItem;
                e.Put(Item::Variable);
                break;
            case kPushLocal:
            case kPushGlobal:
            case kPushBuiltin:
                push = kVariableItem;
                e.Put(Item::Variable);
                break;
            case kPop:
            case kPopV: {
                const int t1 = op.T1(), t2 = op.T2();
                if (t1 == 15) {
                    // The stack move: the top item goes down into the stack.
                    const int64_t w = t2 <= 6 ? Width(t2) : 0;
                    const int64_t at = 4 * static_cast<int8_t>(in.word & 0xFF);
                    const int64_t drop = 4 * static_cast<int8_t>((in.word >> 8) & 0xFF);
                    if (at < w || drop < 0) return malformed();
                    need = std::max(at + w, drop);
                    pop = drop;
                    moves = Moves::Stack;
                    move_w = w;
                    move_at = at;
                    move_drop = drop;
                    break;
                }
                if (t1 != 2 && t1 != 5) return malformed();
                // popv has no operand: no index and the instance in the immediate.
                const VMVariableRef ref{byte == kPop ? LE_ReadU32(operand) : 0xA0000000u};
                // pop.i takes its value first, pop.v after the index and the instance.
                if (t1 == 2) e.TakeType(t2);
                if (!ref.NoIndex()) {
                    pop += 4;
                    e.Take(Item::Word);
                }
                pop += InstanceBytes(ref.InstanceInImmediate(), ref.Instance(op));
                TakeInstance(&e, ref.InstanceInImmediate(), ref.Instance(op));
                if (t2 == 8 || t2 == 9) {
                    if (t1 == 2) return malformed();
                    if (t2 == 8) {
                        // Deleting answers whether the variable went, in every scope.
                        if (!ref.InstanceInImmediate())
                            return Fail(in.offset, "delete through a popped instance");
                        push = kVariableItem;
                        e.Put(Item::Variable);
                    }
                } else if (t2 == 1 || t2 == 7 || t2 > 9) {
                    return malformed();
                } else {
                    pop += Width(t2);
                    if (t1 == 5) e.TakeType(t2);
                }
                need = pop;
                break;
            }
            case kPopZ: {
                const int t1 = op.T1();
                pop = t1 <= 6 ? Width(t1) : 0;
                need = pop;
                e.TakeType(t1);
                break;
            }
            case kDup: {
                const int type = static_cast<int>((in.word >> 16) & 0xFF);
                if (type > 6) break;
                const int64_t w = Width(type);
                const uint32_t imm = in.word & 0xFFFF;
                if (!(imm & 0x8000)) {
                    push = ((imm & 0x7FFF) + 1) * w;
                    need = push;
                    moves = Moves::Dup;
                    move_w = type;
                } else if (type == 2 || type == 5) {
                    move_w = (imm & 0x7FF) * w;
                    move_at = ((imm >> 11) & 0xF) * w;
                    need = move_w + move_at;
                    moves = Moves::Swap;
                }
                break;
            }
            case kConv: {
                need = pop = Width(op.T1());
                push = (op.Mode() & 1) ? 4 : (op.Mode() & 2) ? kVariableItem : Width(op.T2());
                e.TakeType(op.T1());
                if (op.Mode() & 1)
                    e.Put(Item::Word);
                else if (op.Mode() & 2)
                    e.Put(Item::Variable);
                else
                    e.PutType(op.T2());
                break;
            }
            case 0x11:  // neg
            case 0x12: {
                const int mode = op.Mode();
                const bool script = mode == 1 || mode == 2;
                need = pop = Width(op.T1());
                e.TakeType(op.T1());
                if (!script) {
                    push = op.T1() == 6 ? kVariableItem : pop;
                    if (op.T1() == 6)
                        e.Put(Item::Variable);
                    else
                        e.PutType(op.T1());
                } else {
                    push = byte == 0x12 && mode == 1 ? 4 : kVariableItem;
                    e.Put(push == 4 ? Item::Word : Item::Variable);
                }
                break;
            }
            case kSet:
                need = pop = Width(op.T1()) + Width(op.T2());
                push = 4;
                e.TakeType(op.T1());
                e.TakeType(op.T2());
                e.Put(Item::Word);
                break;
            case 0x08:
            case 0x09:
            case 0x0A:
            case 0x0B:
            case 0x0C:
            case 0x0D:
            case 0x0E:
            case 0x0F:
            case 0x10:
            case 0x13:
            case 0x14: {
                need = pop = Width(op.T1()) + Width(op.T2());
                e.TakeType(op.T1());
                e.TakeType(op.T2());
                const bool logic = byte >= 0x0E;
                // add has two script forms, rem none; sub, mul, div and mod take mode 1.
                const bool script = logic          ? op.Mode() != 0
                                    : byte == 0x0C ? op.Mode() == 1 || op.Mode() == 2
                                    : byte == 0x0A ? false
                                                   : op.Mode() == 1;
                Item result;
                if (script || op.T1() == 5 || op.T2() == 5) {
                    push = kVariableItem;
                    e.Put(Item::Variable);
                } else if (TypedResult(byte, op.T2(), op.T1(), &result)) {
                    push = ItemBytes(result);
                    e.Put(result);
                } else {
                    falls = false;  // no operation for the pair: the run ends with an execution error
                }
                break;
            }
            case kCallI:
            case kCallV: {
                const int64_t args = op.Immediate() + (byte == kCallV ? 2 : 0);
                need = pop = args * kVariableItem;
                push = kVariableItem;
                e.variables = args;
                e.Put(Item::Variable);
                break;
            }
            case kRet: {
                const int t1 = op.T1();
                need = (t1 == 0 || t1 == 3 || t1 == 6)   ? 8
                       : (t1 == 1 || t1 == 2 || t1 == 4) ? 4
                       : t1 == 5                         ? kVariableItem
                                                         : 0;
                if (available < need) return Fail(in.offset, "ret without its result");
                int32_t items = s.items;
                Item result;
                if (ItemOf(t1, &result) && !TakeItem(in, name, result, &items)) return false;
                return LeavesNothingOwned(in.offset, "ret", items);
            }
            case kExit:
                return LeavesNoResult(in.offset, "exit", s.items);
            case kB:
            case kBt:
            case kBf:
                if (byte != kB) {
                    need = pop = 4;
                    e.Take(Item::Word);
                }
                break;
            case kPushEnv:
                if (op.StructFlag()) {
                    need = pop = kVariableItem;
                    e.Take(Item::Variable);
                } else {
                    need = pop = 4;
                    e.Take(Item::Word);
                    // A target of -9 pushed just before brings its variable item along.
                    if (i > 0 && VM_PushesStackTargetConstant(code_, insns_[i - 1].offset)) {
                        need = pop = 4 + kVariableItem;
                        e.Take(Item::Variable);
                    }
                }
                push = kWithFrame;
                e.Put(Item::WithFrame);
                break;
            case kPopEnv:
                if (s.with == 0 || available != 0)
                    return Fail(in.offset, "popenv without its with-frame on top of the stack");
                break;
            case kBreak:
                switch (op.Immediate()) {
                    case -10:
                        need = kVariableItem;
                        push = 4;
                        e.Take(Item::Variable);
                        e.Put(Item::Variable);
                        e.Put(Item::Word);
                        break;
                    case -6:
                        push = 4;
                        e.Put(Item::Word);
                        break;
                    case -5:
                        need = pop = 4;
                        e.Take(Item::Word);
                        break;
                    case -4:
                    case -2:
                        need = 4 + kVariableItem;
                        pop = 4;
                        e.Take(Item::Word);
                        e.Take(Item::Variable);
                        e.Put(Item::Variable);
                        break;
                    case -3:
                        need = pop = 4 + 2 * kVariableItem;
                        e.Take(Item::Word);
                        e.Take(Item::Variable);
                        e.Take(Item::Variable);
                        break;
                    case -1:
                        need = 4;
                        e.Take(Item::Word);
                        e.Put(Item::Word);
                        break;
                    default:
                        break;
                }
                break;
            default:
                return malformed();
        }
        if (!touched_.empty()) touched_[i] = std::max(need, pop);
        if (available < need)
            return Fail(in.offset, "%s takes %lld bytes from a stack holding %lld", name,
                        static_cast<long long>(need), static_cast<long long>(available));

        int32_t items = s.items;
        switch (moves) {
            case Moves::Dup:
                if (!DupItems(in, static_cast<int>(move_w), need, &items)) return false;
                break;
            case Moves::Swap:
                if (!SwapItems(in, move_w, move_at, &items)) return false;
                break;
            case Moves::Stack:
                if (!MoveItems(in, move_w, move_at, move_drop, &items)) return false;
                break;
            case Moves::None:
                for (int t = 0; t < e.takes; ++t)
                    if (!TakeItem(in, name, e.take[t], &items)) return false;
                for (int64_t v = 0; v < e.variables; ++v)
                    if (!TakeItem(in, name, Item::Variable, &items)) return false;
                for (int p = 0; p < e.puts; ++p) items = stacks_.Push(items, e.put[p]);
                break;
        }

        const int64_t depth = s.depth - pop + push;
        maxDepth_ = std::max(maxDepth_, depth);
        const int64_t target = op.BranchTarget(in.offset);
        switch (byte) {
            case kB:
                return Reach(target, depth, s.with, items, in.offset);
            case kBt:
            case kBf:
                return Reach(next, depth, s.with, items, in.offset) &&
                       Reach(target, depth, s.with, items, in.offset);
            case kPushEnv: {
                const int32_t with = Intern(s.with, depth);
                return Reach(next, depth, with, items, in.offset) &&
                       Reach(target, depth, with, items, in.offset);
            }
            case kPopEnv: {
                const WithNode frame = nodes_[static_cast<size_t>(s.with)];
                if (!Reach(next, s.depth - kWithFrame, frame.parent, stacks_.Below(items), in.offset))
                    return false;
                return IsEarlyExit(in.word) || Reach(target, s.depth, s.with, items, in.offset);
            }
            case kCallI:
                if (op.Immediate() == 2 && LE_ReadI32(operand) == limits_.tryHookId &&
                    limits_.tryHookId >= 0 && s.depth >= 2 * kVariableItem &&
                    !TryHandlers(i, s.depth, s.with, items))
                    return false;
                return Reach(next, depth, s.with, items, in.offset);
            default:
                return !falls || Reach(next, depth, s.with, items, in.offset);
        }
    }

    const uint8_t* code_;
    uint32_t length_;
    const VMCodeLimits& limits_;
    bool inMemory_;
    VMCodeFault* fault_;
    std::vector<Instruction> insns_;
    std::vector<int32_t> index_;  // instruction index by code word, -1 for operand words
    std::vector<State> states_;
    bool keepTouched_ = false;
    std::vector<int64_t> touched_;      // bytes each instruction takes or reads
    std::map<uint32_t, int32_t> ends_;  // the items left where an instruction ends the code
    std::vector<size_t> work_;
    std::vector<WithNode> nodes_;
    std::map<std::pair<int32_t, int64_t>, int32_t> interned_;
    ItemStacks stacks_;
    int64_t maxDepth_ = 0;
    uint64_t itemWork_ = 0;  // items walked by the rearranging instructions
};

bool ExtensionExists(int32_t index) {
    return ExtensionTable_GetArgumentCount(index) != -100;
}

}  // namespace

bool VM_PushesStackTargetConstant(const uint8_t* code, uint32_t start) {
    const VMOpcode op{LE_ReadU32(code + start)};
    if (op.Opcode() == kPushI || (op.Opcode() == kPush && op.T1() == 15))
        return op.Immediate() == kInstanceStackTop;
    return op.Opcode() == kPush && op.T1() == 2 && op.HasOperand() &&
           LE_ReadI32(code + start + 4) == kInstanceStackTop;
}

VMCodeLimits VM_CurrentCodeLimits() {
    const GameDataState& data = Runner_GameData();
    VMCodeLimits limits;
    limits.image = data.image;
    limits.imageSize = data.size;
    limits.stringCount = data.stringCount;
    limits.stringEntries = data.stringEntries;
    limits.debuggerStrings = VM_DebuggerStringCount();
    limits.builtinVariables = g_BuiltinVariables.count;
    limits.userVariables = Variable_UserIdCount();
    limits.builtinFunctions = g_BuiltinTable.count;
    limits.scripts = Script_Count();
    int32_t hook = -1;
    if (Builtin_FindId("@@try_hook@@", &hook) && hook >= kFirstScriptId) hook = -1;
    limits.tryHookId = hook;
    limits.extensionExists = ExtensionExists;
    return limits;
}

bool VM_VerifyCode(const uint8_t* code, uint32_t length, const uint32_t* entries, size_t entry_count,
                   const VMCodeLimits& limits, bool in_memory, uint32_t* max_depth, VMCodeFault* fault) {
    if (!code && length > 0) {
        if (fault) *fault = {0, "no code bytes"};
        return false;
    }
    Verifier verifier(code, length, limits, in_memory, fault);
    return verifier.Run(entries, entry_count, max_depth);
}

bool VM_StackItemsAt(const uint8_t* code, uint32_t length, uint32_t entry, const VMCodeLimits& limits,
                     bool in_memory, uint32_t pc, VMItemsPlace place, VMStackItems* out) {
    if (!code) return false;
    Verifier verifier(code, length, limits, in_memory, nullptr);
    verifier.KeepOperandBytes();
    if (!verifier.Run(&entry, 1, nullptr)) return false;
    std::vector<Item> items;
    if (!verifier.ItemsAt(pc, place, &items, &out->beneath)) return false;
    out->items.clear();
    for (const Item item : items) {
        const int64_t bytes = ItemBytes(item);
        const VMStackItem kind = item == Item::String     ? VMStackItem::String
                                 : item == Item::Variable ? VMStackItem::Variable
                                                          : VMStackItem::Other;
        out->items.push_back({kind, static_cast<uint32_t>(bytes)});
    }
    return true;
}
