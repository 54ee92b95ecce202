// oScreenshot: screenshots and GIF recordings.
// Each function links its frame; the bodies are still to be written.
#include "builtins/misc_builtins.h"
#include "game/game_code.h"
#include "game/game_functions.h"

namespace game {

void tsk_Object_oScreenshot_Create_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oScreenshot_Create_0", self);
}

void tsk_Object_oScreenshot_Step_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oScreenshot_Step_0", self);
}

void tsk_Object_oScreenshot_KeyPress_80(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oScreenshot_KeyPress_80", self);
}

void tsk_Object_oScreenshot_KeyPress_71(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oScreenshot_KeyPress_71", self);
}

void tsk_Object_oScreenshot_PreCreate_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oScreenshot_PreCreate_0", self);
    Perform_Event_Inherited(self, other);
}

}  // namespace game
