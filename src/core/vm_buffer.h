// The bytecode of one code object: its code bytes (inside the game-data image, or owned) with the
// record's locals count and argument word, and the two tables the interpreter's pre-decoder makes
// from them (null until then). A code object owns and deletes its buffers. The same class holds a
// code object's line table: then the length is 4 x the number of words.
#pragma once

#include <cstdint>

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

    uint32_t m_size = 0;
    int32_t m_numLocals = 0;
    int32_t m_argumentWord = 0;
    uint8_t* m_pBuffer = nullptr;
    void** m_pConvertedBuffer = nullptr;  // one handler per instruction, plus a null entry
    int32_t* m_pJumpBuffer = nullptr;     // one instruction index per code word, plus one

protected:
    bool m_ownsCode = false;
};

// Whether `p` points inside the pass's game-data image.
bool GameData_HoldsPointer(const void* p);
