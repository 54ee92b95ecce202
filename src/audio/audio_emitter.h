// Emitters (positioned sound sources voices play on) and the one listener.
#pragma once

#include <cstdint>
#include <vector>

struct CAudioVoice;

struct CAudioEmitter {
    void Reset();
    void AddVoice(CAudioVoice* voice);
    void RemoveVoice(CAudioVoice* voice);

    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
    bool active = false;
    float falloffReference = 100.0f;
    float falloffMaximum = 100000.0f;
    float falloffFactor = 1.0f;
    float gain = 1.0f;
    float pitch = 1.0f;
    uint32_t listenerMask = 1;
    std::vector<CAudioVoice*> voices;  // not owned; a slot may be empty
};

struct CAudioListener {
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float orientation[6] = {0, 0, -1, 0, 0, 1};  // look-at, then up
    float gain = 1.0f;
    bool dirty = true;
};

extern std::vector<CAudioEmitter*> g_AudioEmitters;
extern CAudioListener g_AudioListener;

// -1 while the engine is off.
int Audio_CreateEmitter();
void Audio_FreeEmitter(int index);
bool Audio_EmitterExists(int index);
int Audio_EmitterCount();
// The record of a valid index, or none.
CAudioEmitter* Audio_GetEmitter(int index);
void Audio_EmitterSetPosition(int index, float x, float y, float z);
void Audio_EmitterSetVelocity(int index, float x, float y, float z);
void Audio_EmitterGetPosition(int index, float* x, float* y, float* z);
void Audio_EmitterGetVelocity(int index, float* x, float* y, float* z);
void Audio_EmitterSetFalloff(int index, float reference, float maximum, float factor);
void Audio_EmitterSetGain(int index, float gain);
float Audio_EmitterGetGain(int index);
void Audio_EmitterSetPitch(int index, float pitch);
float Audio_EmitterGetPitch(int index);
uint32_t Audio_EmitterGetListenerMask(int index);
void Audio_EmitterSetListenerMask(int index, uint32_t mask);

void Audio_ListenerSetPosition(int index, float x, float y, float z);
void Audio_ListenerSetVelocity(int index, float x, float y, float z);
void Audio_ListenerSetOrientation(int index, float ax, float ay, float az, float ux, float uy, float uz);
void Audio_SetMasterGain(int index, float gain);
float Audio_GetMasterGain(int index);
// New maps the script owns; -1 for a listener other than 0.
int Audio_ListenerGetData(int index);
int Audio_GetListenerInfo(int index);
int Audio_GetListenerCount();
uint32_t Audio_GetListenerMask();
void Audio_SetListenerMask(uint32_t mask);
uint32_t Audio_VoiceGetListenerMask(int id);
void Audio_VoiceSetListenerMask(int id, uint32_t mask);

// The per-tick emitter and listener work.
void Audio_UpdateEmitters();
void Audio_UpdateListener();
// Deletes every emitter record.
void Audio_FreeEmitters();
