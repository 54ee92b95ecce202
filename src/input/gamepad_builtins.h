// The script's gamepad functions over the gamepad table and the mapping database. Device indexes
// outside the table give neutral answers (false, 0, "", undefined) and never errors; only a button
// threshold or an axis dead zone outside 0..1 is a runtime error. Main thread only.
#pragma once

// Script button codes 32769..32784 name the layout buttons 0..15 of a mapped pad; axis codes
// 32785..32788 name leftx, lefty, rightx, righty. Every other code passes unchanged.
constexpr int kScriptButtonFirst = 32769;
constexpr int kScriptButtonLast = 32784;
constexpr int kScriptAxisFirst = 32785;
constexpr int kScriptAxisLast = 32788;
int Gamepad_ScriptButtonCode(int code);
int Gamepad_ScriptAxisCode(int code);

// The "Gamepad" start-up group: registers the 29 names, then loads the mapping database and
// starts the evdev driver, so pads exist from the moment the functions do.
void Gamepad_RegisterFunctions();
