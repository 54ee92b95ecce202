// The byte form of a dynamic value inside a saved game, and the saved global variables built on it.
// Numbers, strings, integers, pointers' bits and nested arrays survive; structs and methods keep
// only their kind. Every read is checked against the bytes the buffer holds, so a damaged save is
// refused with a reason rather than read past its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IBuffer;
struct RValue;

// Writes the value at the buffer's position: the kind as u32, then its payload. False when the
// buffer could not take every byte.
bool RValue_Serialise(const RValue* value, IBuffer* buffer);
// Reads one value into `value`, whose old content is not released; its flags word is kept. On
// failure (a short read, a kind above 13, a text without terminator, an array longer than the
// bytes left could hold, arrays nested deeper than 256) it returns false with `error` naming the
// reason and offset, and `value` holds something that can be released.
bool RValue_Deserialise(RValue* value, IBuffer* buffer, std::string* error = nullptr);
// How many struct, method and pointer values have been written so far; a save compares the count
// before and after to tell whether it holds values that cannot be restored.
uint64_t RValue_UnrestorableWritten();

// The saved global variables read but not yet applied.
struct SavedGlobals {
    std::vector<RValue> values;  // slot k of the global object
    std::vector<uint8_t> flags;  // the global-variable flags
    SavedGlobals() = default;
    SavedGlobals(const SavedGlobals&) = delete;
    SavedGlobals& operator=(const SavedGlobals&) = delete;
    ~SavedGlobals();
};
enum class GlobalsRead { kOk, kCountChanged, kDamaged };

// The global count n, slots 0 .. n - 1 of the global object, the flag count m and m flags.
bool Variable_SaveGlobals(IBuffer* buffer);
// Reads the section without changing anything; kCountChanged when the saved count of globals is
// not the game's.
GlobalsRead Variable_ReadGlobals(IBuffer* buffer, SavedGlobals* out, std::string* error);
// Moves the values into the global object's slots and replaces the flags (none for m = 0).
void Variable_ApplyGlobals(SavedGlobals* saved);
// Read and apply in one: "Save game format has changed" is raised as a runtime error for another
// count of globals; false for that and for a damaged section, which changes nothing.
bool Variable_LoadGlobals(IBuffer* buffer);
