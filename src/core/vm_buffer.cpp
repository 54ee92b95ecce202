/*
 * Manages who frees a code object's bytes: a buffer releases them only when it owns them and they
 * lie outside the game-data image.
 */
#include "core/vm_buffer.h"

#include "core/game_data_state.h"
#include "core/hooks.h"
#include "core/memory_manager.h"

VMBuffer::VMBuffer(uint8_t* code, uint32_t length, int32_t locals, int32_t argument_word)
    : m_size(length), m_numLocals(locals), m_argumentWord(argument_word), m_pBuffer(code) {}

VMBuffer::~VMBuffer() {
    FreeDecoded();
    if (m_ownsCode && !GameData_HoldsPointer(m_pBuffer)) MemoryManager::Free(m_pBuffer);
}

void VMBuffer::AdoptCode(uint8_t* code, uint32_t length) {
    // Handing over the block already owned would free it and then keep the dead pointer, so the
    // new one must differ.
    if (m_ownsCode && !GameData_HoldsPointer(m_pBuffer)) MemoryManager::Free(m_pBuffer);
    m_pBuffer = code;
    m_size = length;
    m_ownsCode = code != nullptr;
}

void VMBuffer::FreeDecoded() {
    VMBuffer_FreeDecodedHook(this);
}

bool GameData_HoldsPointer(const void* p) {
    const GameDataState& state = Runner_GameData();
    const auto* byte = static_cast<const uint8_t*>(p);
    // The end is exclusive, and without a loaded image nothing is inside.
    return state.image && byte >= state.image && byte < state.image + state.size;
}
