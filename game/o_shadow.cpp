// oShadow: the darkness around the cannon. A room-sized mask, black where nothing cut light into
// it, is drawn over the room at the opacity `darkness`; then the next mask is rendered with the
// pulsing centre hole, and the twenty front stars twinkle on top. Enemies and bullets cut their
// own holes into the mask during the frame, so they show in the next one.
#include <cmath>

#include "builtins/math_builtins.h"
#include "builtins/misc_builtins.h"
#include "draw/draw_state.h"
#include "draw/primitives.h"
#include "game/game_code.h"
#include "game/game_functions.h"

namespace game {

namespace {

constexpr double kWhite = 16777215;
constexpr double kBlack = 0;
constexpr double kNormal = 0;
constexpr double kSubtract = 3;
constexpr double kCentreHole = 16;
constexpr double kPulseGain = 0.7;
constexpr double kPulseFall = 0.1;
// A star's alpha counts from 0 up to this and shows as 1 - |1 - alpha|: 0.5 shows half, 1 full,
// 1.5 half again. At 0.005 to 0.01 a draw, one life takes about 200 to 400 draws.
constexpr double kStarCycle = 2;
constexpr double kStarSpeedMin = 0.005, kStarSpeedMax = 0.01;

Value Member(const Value& star, const GameCodeNameRecord& variable) {
    Value out;
    Variable_ReadFromValue(&star.v, variable.id, kNoIndex, &out.v, false, false);
    return out;
}

Value NewSurface(CInstance* self) {
    return Call(self, self, g_fn_surface_create, ReadBuiltin(self, g_var_room_width).v,
                ReadBuiltin(self, g_var_room_height).v);
}

// Clears the mask to black and cuts the centre hole, its rings raised by `alpha`.
void RenderMask(CInstance* self, CInstance* other, const Value& surface, double alpha) {
    // Everything up to the reset draws into the mask, not the screen. The circle subtracts from
    // the black just laid down, so the clear must come first; it also wipes the holes cut earlier.
    CallBuiltin(self, self, "surface_set_target", surface.v);
    Call(self, self, g_fn_draw_clear, Num(kBlack));
    Call(self, self, g_fn_gpu_set_blendmode, Num(kSubtract));
    CallScript(tsk_Script_drawCircle, self, other, Num(ReadBuiltin(self, g_var_room_width).Real() / 2),
               Num(ReadBuiltin(self, g_var_room_height).Real() / 2), Num(kCentreHole), Num(alpha));
    // Blend mode and target are shared drawing state: left as they are, whatever draws next would
    // subtract, and into the mask.
    Call(self, self, g_fn_gpu_set_blendmode, Num(kNormal));
    CallBuiltin(self, self, "surface_reset_target");
}

// A spent star moves to a whole-pixel spot outside the cannon's hole and starts dark again.
void Respawn(EventFrame& frame, CInstance* self, const Value& star) {
    const double width = ReadBuiltin(self, g_var_room_width).Real();
    const double height = ReadBuiltin(self, g_var_room_height).Real();
    // Starts true so that at least one spot is drawn. The loop ends only on a spot outside the
    // circle, so the room must reach further than 16 pixels from its centre.
    bool inside = true;
    while (inside) {
        frame.Line(16);
        const RValue x = Num(Math_IRandom(static_cast<int64_t>(width)));
        WriteToValue(star.v, g_var_x, x);
        frame.Line(17);
        const RValue y = Num(Math_IRandom(static_cast<int64_t>(height)));
        WriteToValue(star.v, g_var_y, y);
        frame.Line(18);
        inside =
            Call(self, self, g_fn_point_in_circle, x, y, Num(width / 2), Num(height / 2), Num(kCentreHole))
                .Bool();
    }
    frame.Line(19);
    // Zero shows as fully transparent, so the jump to the new spot is not seen.
    WriteToValue(star.v, g_var_alpha, Num(0));
    frame.Line(20);
    WriteToValue(star.v, g_var_alphaSpeed, Num(Math_RandomRange(kStarSpeedMin, kStarSpeedMax)));
}

}  // namespace

void tsk_Object_oShadow_Create_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oShadow_Create_0", self);
    frame.Line(0);
    WriteReal(self, g_var_darkness, 1 - ReadGlobal(g_var_start).Real());
    frame.Line(1);
    Write(self, g_var_darkSurface, NewSurface(self).v);
    frame.Line(2);
    // Draw shows the mask before it renders the next one, so the first has to be ready here.
    RenderMask(self, other, Read(self, g_var_darkSurface), 1);
    frame.Line(8);
    WriteReal(self, g_var_radius, 0);
}

void tsk_Object_oShadow_Destroy_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oShadow_Destroy_0", self);
    frame.Line(0);
    Call(self, self, g_fn_surface_free, Read(self, g_var_darkSurface).v);
}

void tsk_Object_oShadow_Draw_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oShadow_Draw_0", self);
    frame.Line(0);
    const Value darkness = Read(self, g_var_darkness);
    // Besides the mask this skips the stars and the pulse: neither advances while darkness is 0.
    if (Compare(darkness.v, Num(0)) == 0) return;
    frame.Line(1);
    // A surface can be lost between frames, so it is checked before use. The handle is read again
    // below, so that both the drawing and the rendering get the new one.
    if (!Call(self, self, g_fn_surface_exists, Read(self, g_var_darkSurface).v).Bool())
        Write(self, g_var_darkSurface, NewSurface(self).v);
    frame.Line(3);
    const Value surface = Read(self, g_var_darkSurface);
    Call(self, self, g_fn_draw_surface_ext, surface.v, Num(0), Num(0), Num(1), Num(1), Num(0), Num(kWhite),
         darkness.v);
    frame.Line(4);
    // Comes after the mask is on the screen, since the clear removes the holes cut since the last
    // draw. A radius of 0 gives 1, the value used in Create; a radius of 1 gives 1.7.
    RenderMask(self, other, surface, 1 + Read(self, g_var_radius).Real() * kPulseGain);
    frame.Line(10);
    Write(
        self, g_var_radius,
        CallScript(tsk_Script_Approach, self, other, Read(self, g_var_radius).v, Num(0), Num(kPulseFall)).v);

    const double dark = darkness.Real();
    const Value stars = ReadGlobal(g_var_frontStars);
    for (int32_t i = 0; i < Call(self, self, g_fn_array_length, stars.v).Real(); ++i) {
        frame.Line(11);
        const Value star = ArrayRead(stars, i);
        const double alpha = Member(star, g_var_alpha).Real();
        frame.Line(12);
        // Scaled by darkness too, so the stars fade with the mask: alpha 1.5 at darkness 0.5 gives
        // 0.25.
        Draw_SetAlpha(static_cast<float>((1 - std::fabs(1 - alpha)) * dark));
        frame.Line(13);
        Draw_PointColour(static_cast<uint32_t>(Member(star, g_var_col).Real()),
                         static_cast<float>(Member(star, g_var_x).Real()),
                         static_cast<float>(Member(star, g_var_y).Real()));
        frame.Line(14);
        Draw_SetAlpha(1);
        frame.Line(15);
        const double next = alpha + Member(star, g_var_alphaSpeed).Real();
        // Stored in the shared global star, so the twinkle carries on from draw to draw; for a
        // star that is done, Respawn then overwrites it with 0.
        WriteToValue(star.v, g_var_alpha, Num(next));
        if (Compare(Num(next), Num(kStarCycle)) >= 0) Respawn(frame, self, star);
    }
}

void tsk_Object_oShadow_PreCreate_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oShadow_PreCreate_0", self);
    Perform_Event_Inherited(self, other);
}

}  // namespace game
