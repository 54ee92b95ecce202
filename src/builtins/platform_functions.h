// The platform family of built-ins (InitHobbFunctions): the machine and run queries, URLs, hashes
// and Base64, the GUI layer size and mapping, raw mouse positions, touch virtual keys, the pause
// event, the application-surface switches, analytics, cloud storage and the other platforms'
// stub names. This platform is Linux, code 6, so many answers are constants.
#pragma once

#include <cstdint>

struct HTTP_REQ_CONTEXT;

constexpr int kPlatformTypeLinux = 6;

// The "Hobb.." step of the built-in start-up.
void InitHobbFunctions();

int Hobb_GetPlatform();
// The platform the game is told it runs on (read by `os_type` too).
double OS_GetPlatformType();
// For tests only: the type OS_GetPlatformType reports from now on (a web platform, say); a
// negative type gives back this machine's own. Nothing in the command line or the game data
// reaches it.
void OS_SetPlatformTypeForTests(double type);

// The main loop saw the window lose the focus to another window.
void PauseEvent_Register();
// Once per frame in the input stage: a registration becomes the paused state for one frame, with a
// console line when it starts and when it ends.
void PauseEvent_Update();
bool PauseEvent_IsPaused();
// A registration waiting for the next update.
bool PauseEvent_IsRegistered();
// Both states back to their start (neither registered nor paused).
void PauseEvent_Reset();

// From the event module's start in InitGame, and from EndGame: the platform has nothing to do.
void Hobb_EventHook();
void Hobb_Shutdown();

// A window position mapped by the GUI layer's window-to-GUI matrix.
void Display_WindowToGUI(float x, float y, float* gui_x, float* gui_y);

// The completion of a cloud request (this platform never starts one): builds the event-67 map
// from the record's bytes, the description before `split` and the result text after it.
struct CloudRequestResult {
    int32_t id;
    int32_t status;  // negative: failed
    int32_t split;   // where the description ends in the received bytes
    const uint8_t* bytes;
    int32_t received;
};
int32_t CloudFuncAsync(const CloudRequestResult& request, int32_t* async_map);
