// The gamepad mapping database: which raw button, axis or hat of a kind of controller plays each
// role of the standard layout. Mappings are lines of text, "GUID,name,key:value,...", read from
// the built-in text, "gamecontrollerdb.txt" and SDL_GAMECONTROLLERCONFIG, and looked up by the 32
// hex digits of a device GUID. The database is a list, newest first, that lives for the whole
// process. Every text here comes from outside: parsing is bounded by the text's length and never
// stops the program. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kMappingSlotCount = 21;

enum MappingKind : int32_t {
    kMappingUnset = 0,
    kMappingAxis = 1,
    kMappingButton = 2,
    kMappingHat = 3,
};

// Slot flags: "+", "-" and "~" marks, kept but applied by nothing.
constexpr int32_t kMappingPositiveHalf = 1;
constexpr int32_t kMappingNegativeHalf = 2;
constexpr int32_t kMappingInverted = 4;

// Slot numbers: 0 a, 1 b, 2 x, 3 y, 4 leftshoulder, 5 rightshoulder, 6 lefttrigger,
// 7 righttrigger, 8 guide, 9 start, 10 leftstick, 11 rightstick, 12 dpup, 13 dpdown, 14 dpleft,
// 15 dpright, 16 leftx, 17 lefty, 18 rightx, 19 righty, 20 back.
constexpr int kMappingSlotBack = 20;
constexpr int kMappingSlotFirstAxis = 16;
// The key of a slot number ("a" .. "back").
const char* GamepadMapping_SlotKey(int slot);

struct MappingSlot {
    int32_t kind;     // MappingKind
    int32_t index;    // raw axis, button or hat; -1 unset
    int32_t hatMask;  // hat bits meaning "pressed" (1 up, 2 right, 4 down, 8 left); -1 unset
    int32_t flags;
};

class GamepadMapping {
public:
    // Copies of both texts; the running platform; every slot unset.
    GamepadMapping(const char* guid, const char* name);
    ~GamepadMapping();
    GamepadMapping(const GamepadMapping&) = delete;
    GamepadMapping& operator=(const GamepadMapping&) = delete;

    // "guid,name,platform:<name>," then "key:a<n>," / "key:b<n>," / "key:h<n>.<mask>," for each set
    // slot in slot order. A memory-manager block the caller frees.
    char* ToString() const;

    GamepadMapping* next = nullptr;
    char* guid = nullptr;
    char* name = nullptr;
    int32_t platform = 0;    // 0 Windows, 1 Mac OS X, 4 Android, 6 Linux
    int32_t inDatabase = 0;  // 1: the database owns it; 0: a pad does
    MappingSlot slots[kMappingSlotCount];
};

// One mapping string (zero-terminated; the length form takes any bytes): a new record the caller
// owns, or null without a first comma or a second one after it. Logs only bad slot values
// ("Unable to parse gamepad mapping value - %s").
GamepadMapping* GamepadMapping_Parse(const char* text);
GamepadMapping* GamepadMapping_Parse(const char* text, size_t length);

// Links the record in at the head of the database, which owns it from then on.
void GamepadMapping_AddToDatabase(GamepadMapping* mapping);
// The newest record of the database (follow `next`); null when empty.
GamepadMapping* GamepadMapping_Database();
// Tests and fuzzing: frees every record of the database, leaving it empty. Only while no pad
// holds one of them.
void GamepadMapping_ClearDatabaseForTest();

// Every line of a mapping text into the database (lines end at runs of CR and LF; "#" lines are
// comments; a line that does not parse logs "Unable to parse mapping string - %s\n"). The number
// added; 0 for a null text.
int GamepadMapping_AddFromText(const char* text, size_t length);
// The whole file from the save area when it is there, else from the bundle, confined to those two
// roots as every script path is; the number added (0 when neither has it or it is refused).
int GamepadMapping_AddFromFile(const char* name);

// The newest record for the running platform whose GUID equals the 16 bytes as 32 hex digits
// (case ignored); null when none.
GamepadMapping* GamepadMapping_Find(const uint8_t guid[16]);
// The 16 bytes as 32 lower-case hex digits and a terminator.
void GamepadMapping_GuidText(const uint8_t guid[16], char out[33]);

// Our own mapping text, compiled in (gamepad_mappings.txt).
extern const char kGamepadBuiltinMappings[];
extern const size_t kGamepadBuiltinMappingsLength;

// Start-up loading: the built-in text, then "gamecontrollerdb.txt", then SDL_GAMECONTROLLERCONFIG
// parsed as one mapping (ignored silently when it does not parse), so that for one GUID the
// environment beats the file and the file beats the built-in text.
void GamepadMapping_LoadDatabase();
