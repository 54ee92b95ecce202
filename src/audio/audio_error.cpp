/*
 * Turns a pending mixer error into a log line; a report names the checkpoint that noticed the
 * error, which may come several calls after the one that caused it.
 */
#include "audio/audio_error.h"

#include "audio/mixer.h"
#include "core/console.h"

int Audio_CheckError(const char* context) {
    const int code = alGetError();
    if (code == AL_NO_ERROR) return code;
    if (context) {
        Console_Printf("OpenAL error: %d (%s)\n", code, context);
    } else {
        Console_Printf("OpenAL error: %d\n", code);
    }
    return code;
}
