// Instructions as text lines for tracing: "[address] offset : bytes  mnemonic  operand". Reads only
// inside the code and the tables: a string index outside its table, or a variable or built-in id
// nobody has, prints as its number.
#pragma once

#include <cstdint>

class VMBuffer;
class tagIConsole;

// Writes the line of the instruction at `offset` of `length` code bytes and answers the offset of
// the next one. `name` is the code's name.
uint32_t VM_Disassemble(const char* name, const uint8_t* code, uint32_t length, uint32_t offset,
                        tagIConsole* out);
// Every instruction of the buffer, from offset 0 to its length.
void VM_DisassembleBuffer(const char* name, const VMBuffer* buffer, tagIConsole* out);

// The strings of code the debugger sent (type-7 operands index them); empty until a debugger
// hands some over. The table is not copied.
void VM_SetDebuggerStrings(const char* const* strings, int32_t count);
// How many strings the debugger handed over.
int32_t VM_DebuggerStringCount();
// Entry `index` of the game data's string table, or of the debugger's strings; null outside the
// table (or for a null entry).
const char* VM_GameString(uint32_t index);
const char* VM_DebuggerString(uint32_t index);
