// The bytecode of one code object: its code bytes (inside the game-data image, or owned) with the
// record's locals count and argument word, and the two tables the interpreter's pre-decoder makes
// from them (null until then). A code object owns and deletes its buffers. The same class holds a
// code object's line table: then the length is 4 x the number of words.
#pragma once

#include <cstdint>

struct VMDecodedTables;
struct VMActivation;

class VMBuffer {
public:
    VMBuffer() = default;
    // Over borrowed bytes (the game-data image): the buffer never frees them.
    VMBuffer(uint8_t* code, uint32_t length, int32_t locals, int32_t argument_word);
    virtual ~VMBuffer();
    VMBuffer(const VMBuffer&) = delete;
    VMBuffer& operator=(const VMBuffer&) = delete;

    // Hands the buffer bytes from MemoryManager::Alloc, which it frees when it goes (unless they lie
    // inside the game-data image, which is never freed here).
    void AdoptCode(uint8_t* code, uint32_t length);
    // Releases the decoded tables through the pre-decoder (VMBuffer_FreeDecodedHook).
    void FreeDecoded();
    // Builds or shares the decoded tables (vm/predecode.cpp). Code not decoded before is verified
    // first, from entry offset 0; a fault ends the run through VM_Error with `name`, the fault and
    // its offset, and the answer is false (the code must not run).
    bool PreDecode(const char* name = nullptr, VMActivation* activation = nullptr);

    uint32_t m_size = 0;
    int32_t m_numLocals = 0;
    int32_t m_argumentWord = 0;
    uint8_t* m_pBuffer = nullptr;
    void** m_pConvertedBuffer = nullptr;    // one handler per instruction, plus a null entry
    int32_t* m_pJumpBuffer = nullptr;       // one instruction index per code word, plus one
    VMDecodedTables* m_pDecoded = nullptr;  // the shared record holding both tables
    uint32_t m_maxStackDepth = 0;           // bytes of value stack the code needs at most

protected:
    bool m_ownsCode = false;
};

// Whether `p` points inside the pass's game-data image.
bool GameData_HoldsPointer(const void* p);
