// The command line of a pass: joining the program's arguments into one text, splitting it into
// words for the parameter list, and the runner switches those words set.
#pragma once

#include <cstdint>
#include <string>

#include "core/runner_options.h"

// Joins the arguments after the program name: each followed by one blank, one holding a blank or
// a tab wrapped in double quotes. The caller appends the default game.
std::string Runner_JoinArguments(int argc, const char* const* argv);

// Splits `text` into words (bytes 1..32 separate; a double quote toggles quoting and is dropped),
// appends every word to the parameter list and applies the options among them. Null: only the
// per-pass resets.
void Runner_ParseCommandLine(const char* text);

// The words of the last parse, options and their arguments alike.
int Runner_GetParameterCount();
// A word of the parameter list, null when `index` is out of range.
const char* Runner_GetParameter(int index);
