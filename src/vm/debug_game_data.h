// The game-data description the debugger asks for (command 2): every code object, object with its
// events, script, function, creation code and timeline, each with the handle of its bytecode.
#pragma once

#include <cstdint>

class IBuffer;

// The name of the debug side file's instance creation code number n (counted over every room);
// null when there is none. Installed by the runner, which reads the side file.
extern const char* (*DebugGameData_InstanceCodeName)(int32_t n);

// The whole reply packet at the buffer's position: header, version, platform and the six blocks.
void Debug_SendGameData(IBuffer* reply);
void Debug_WriteCodeObjects(IBuffer* reply);
void Debug_WriteObjects(IBuffer* reply);
void Debug_WriteScripts(IBuffer* reply);
void Debug_WriteFunctions(IBuffer* reply);
void Debug_WriteCreationCode(IBuffer* reply);
void Debug_WriteTimelines(IBuffer* reply);
