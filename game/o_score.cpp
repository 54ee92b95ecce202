// oScore: the points won or lost, shown where they were: the text fades over 20 steps while it rises
// by two pixels, and the popup then removes itself.
#include "builtins/misc_builtins.h"
#include "draw/draw_state.h"
#include "draw/graphics_builtins.h"
#include "game/game_code.h"
#include "game/game_functions.h"
#include "run/instance_destroy.h"

namespace game {

namespace {

constexpr int kFont = 1;
constexpr int kCentre = 1;
constexpr int kMiddle = 1;

}  // namespace

void tsk_Object_oScore_Create_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oScore_Create_0", self);
    frame.Line(0);
    WriteReal(self, g_var_amount, 0);
}

void tsk_Object_oScore_Step_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oScore_Step_0", self);
    frame.Line(0);
    const double alpha = ReadBuiltin(self, g_var_image_alpha).Real() - 0.05;
    WriteReal(self, g_var_image_alpha, alpha);
    // A faded popup draws nothing more; left in the room, every shot would add one that runs for
    // the rest of the room.
    frame.Line(1);
    if (Compare(Num(alpha), Num(0)) != 1) Instance_DestroyTarget(self, other, -1, true);
}

void tsk_Object_oScore_Draw_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oScore_Draw_0", self);
    frame.Line(0);
    DrawSetFont(kFont);
    DrawSetHAlign(kCentre);
    DrawSetVAlign(kMiddle);
    frame.Line(1);
    const Value alpha = ReadBuiltin(self, g_var_image_alpha);
    Draw_SetAlpha(static_cast<float>(alpha.Real()));
    frame.Line(2);
    const double rise = Call(self, self, g_fn_floor, Num((1 - alpha.Real()) * 3)).Real();
    Call(self, self, g_fn_draw_text, ReadBuiltin(self, g_var_x).v,
         Num(ReadBuiltin(self, g_var_y).Real() - rise), Read(self, g_var_amount).v);
    frame.Line(3);
    Draw_SetAlpha(1);
}

void tsk_Object_oScore_PreCreate_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oScore_PreCreate_0", self);
    Perform_Event_Inherited(self, other);
}

}  // namespace game
