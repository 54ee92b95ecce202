// The sprite built-ins and the typed sprite entries of compiled code. Each handler resolves its
// sprite and subimage, reads the rest in position order and calls one CSprite drawer.
#include <cmath>

#include "core/arg_access.h"
#include "core/conversions.h"
#include "core/runtime_error.h"
#include "draw/draw_state.h"
#include "draw/graphics_builtins.h"
#include "draw/graphics_builtins_handlers.h"
#include "draw/hooks.h"
#include "draw/skeleton_sprite.h"
#include "draw/sprite.h"

namespace {

// This is both the neutral colour of the plain forms and the 24-bit mask in the typed
// DrawSpriteExt, so changing it would change which colour bits that entry keeps.
constexpr uint32_t kWhite = 0xFFFFFFu;
constexpr const char* kNoSprite = "Trying to draw non-existing sprite.";

// All 32 bits pass through, so -1 arrives as 0xFFFFFFFF. The typed DrawSpriteExt differs in that
// it masks its colour.
uint32_t Colour(const RValue* args, int index) {
    return static_cast<uint32_t>(Arg_GetInt32(args, index));
}

// A negative subimage stands for the caller's image; with no caller there is none to read. Any
// float image index converts (the low 32 bits of the whole number, as argument ints do).
double ImageIndex(CInstance* self) {
    SpritePose pose;
    // The null test comes first, so the pose is never asked for without an instance, and the pose
    // is read only when the call reports success. In the other cases the index is 0. Widening the
    // float to double loses nothing.
    return self && Draw_InstancePose(self, nullptr, &pose) ? static_cast<double>(pose.imageIndex) : 0.0;
}

int32_t TruncatedImage(CInstance* self) {
    // Without a floor, the fraction is dropped toward zero: 2.7 gives 2 and -0.5 gives 0.
    // Graphics_CallerImage turns the same -0.5 into -1, so the two are not interchangeable.
    return Real_ToInt32(ImageIndex(self));
}

CSprite* ResolveSprite(CInstance* self, const RValue* args, int32_t* subimage) {
    return Graphics_ResolveSprite(self, args, subimage, kNoSprite);
}

// The part, general and four-corner forms draw bitmaps only.
bool RefusesType(const CSprite* sprite, const char* vector_text, const char* skeleton_text) {
    // The sprite must not be null here. A result of true means that the error has already been
    // raised and the caller has only to return. The texts are parameters because each one names
    // the built-in that refused.
    if (sprite->m_type == kSpriteVector) {
        Runtime_ErrorText(vector_text);
        return true;
    }
    if (sprite->m_type == kSpriteSkeleton) {
        Runtime_ErrorText(skeleton_text);
        return true;
    }
    return false;
}

// The instance being drawn is the caller for this call only.
class DrawingInstance {
public:
    // The previous instance is saved in the initialiser list, before the body overwrites the
    // global. The other way round, the destructor would restore the wrong one.
    explicit DrawingInstance(CInstance* instance) : was_(g_SkeletonCurrentInstance) {
        g_SkeletonCurrentInstance = instance;
    }
    // Restoring the saved value, and not null, lets draws nest: an inner draw hands the outer one
    // its instance back.
    ~DrawingInstance() { g_SkeletonCurrentInstance = was_; }
    // A copy would run the destructor a second time and could put the old instance back at the
    // wrong moment, so copying is ruled out.
    DrawingInstance(const DrawingInstance&) = delete;
    DrawingInstance& operator=(const DrawingInstance&) = delete;

private:
    CInstance* was_;
};

void DrawInstanceSprite(CInstance* self) {
    SpritePose pose;
    // No caller or no pose means that nothing is drawn and no error is raised. A pose that names a
    // missing sprite is reported below.
    if (!self || !Draw_InstancePose(self, nullptr, &pose)) return;
    CSprite* sprite = Sprite_Data(pose.spriteIndex);
    if (!sprite) {
        Runtime_ErrorText(kNoSprite);
        return;
    }
    // The object needs a name: an unnamed temporary would be destroyed at the end of this
    // statement, before the draw. It lasts until the function returns.
    DrawingInstance drawing(self);
    // The image index goes in with its fraction, unlike in the handlers, which pass a whole
    // subimage.
    sprite->Draw(pose.blend, pose.imageIndex, pose.x, pose.y, pose.xScale, pose.yScale, pose.angle,
                 pose.alpha);
}

// The typed entries' lookup: their own report, and image_index truncated.
CSprite* TypedSprite(CInstance* self, int32_t index, int32_t* subimage) {
    // The lookup comes before the subimage is touched, so for a missing sprite the caller's pose
    // is never read and *subimage stays as it was.
    CSprite* sprite = Sprite_Data(index);
    if (__builtin_expect(sprite == nullptr, 0)) {
        Runtime_Error("Unable to render sprite %d\n", index);
        return nullptr;
    }
    // With subimage -1 and an image_index of 2.7 the caller gets frame 2. Zero and above are kept,
    // with no check against the number of frames.
    if (*subimage < 0) *subimage = TruncatedImage(self);
    return sprite;
}

// Only the success of the query matters here, and the size is thrown away. DrawTiledOverRoom asks
// again when it needs the numbers.
bool InRoom() {
    int32_t width = 0, height = 0;
    return Draw_CurrentRoomSize(&width, &height);
}

void DrawTiledOverRoom(CSprite* sprite, int32_t subimage, uint32_t colour, float x, float y, float xscale,
                       float yscale, float alpha) {
    int32_t width = 0, height = 0;
    if (!Draw_CurrentRoomSize(&width, &height)) return;
    // The area to cover runs from 0, 0 to the room's size, so a 640 by 480 room passes 0, 0, 640,
    // 480. The position and the scales apply to the sprite, not to that area.
    sprite->DrawTiled(subimage, true, true, colour, x, y, xscale, yscale, 0, 0, static_cast<float>(width),
                      static_cast<float>(height), alpha);
}

}  // namespace

int32_t Graphics_CallerImage(CInstance* self) {
    // The floor has to come before the conversion, which would otherwise drop the fraction toward
    // zero. The result can be negative, and the handlers pass it on without another replacement.
    return Real_ToInt32(std::floor(ImageIndex(self)));
}

CSprite* Graphics_ResolveSprite(CInstance* self, const RValue* args, int32_t* subimage, const char* missing) {
    // Argument 1 is read before argument 0, so when both are bad the error names the subimage. The
    // subimage is also stored when the sprite turns out to be missing.
    int32_t sub = Arg_GetInt32(args, 1);
    if (sub < 0) sub = Graphics_CallerImage(self);
    *subimage = sub;
    const int32_t index = Arg_GetInt32(args, 0);
    // Existence is tested first so that the caller's own text is raised. Callers test the returned
    // pointer for null before they use it.
    if (!Sprite_Exists(index)) {
        Runtime_ErrorText(missing);
        return nullptr;
    }
    return Sprite_Data(index);
}

void F_DrawSelf(RValue&, CInstance* self, CInstance*, int, RValue*) {
    DrawInstanceSprite(self);
}

void F_DrawSprite(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    int32_t sub = 0;
    CSprite* sprite = ResolveSprite(self, args, &sub);
    if (!sprite) return;
    const auto p = ReadFloats<2>(args, 2);
    sprite->DrawSimple(sub, p.v[0], p.v[1]);
}

void F_DrawSpriteExt(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    int32_t sub = 0;
    CSprite* sprite = ResolveSprite(self, args, &sub);
    if (!sprite) return;
    const auto p = ReadFloats<5>(args, 2);
    const uint32_t colour = Colour(args, 7);
    const float alpha = Arg_GetFloat(args, 8);
    // Draw takes a fractional image index, hence the cast. Whole numbers up to 16777216 survive it
    // exactly.
    sprite->Draw(colour, static_cast<float>(sub), p.v[0], p.v[1], p.v[2], p.v[3], p.v[4], alpha);
}

void F_DrawSpritePos(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The caller plays no part in this form: a negative subimage is passed to DrawPos as it stands
    // and is not replaced by image_index.
    const int32_t sub = Arg_GetInt32(args, 1);
    CSprite* sprite = Sprite_Data(Arg_GetInt32(args, 0));
    if (!sprite) {
        Runtime_ErrorText(kNoSprite);
        return;
    }
    if (RefusesType(sprite, "draw_sprite_pos: not supported for vector sprites",
                    "draw_sprite_pos: not supported for skeleton based sprites"))
        return;
    const auto p = ReadFloats<9>(args, 2);
    // Eight floats place the four corners and the ninth follows them. The colour has all 32 bits
    // set, unlike the 24-bit white used elsewhere.
    sprite->DrawPos(sub, 0xFFFFFFFFu, p.v[0], p.v[1], p.v[2], p.v[3], p.v[4], p.v[5], p.v[6], p.v[7], p.v[8]);
}

void F_DrawSpriteStretched(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    int32_t sub = 0;
    CSprite* sprite = ResolveSprite(self, args, &sub);
    if (!sprite) return;
    const auto p = ReadFloats<4>(args, 2);
    // The plain form borrows the current drawing alpha, while the _ext form takes its own from
    // argument 7.
    sprite->DrawStretched(sub, kWhite, p.v[0], p.v[1], p.v[2], p.v[3], Draw_GetAlpha());
}

void F_DrawSpriteStretchedExt(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    int32_t sub = 0;
    CSprite* sprite = ResolveSprite(self, args, &sub);
    if (!sprite) return;
    const auto p = ReadFloats<4>(args, 2);
    const uint32_t colour = Colour(args, 6);
    const float alpha = Arg_GetFloat(args, 7);
    sprite->DrawStretched(sub, colour, p.v[0], p.v[1], p.v[2], p.v[3], alpha);
}

void F_DrawSpritePart(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    int32_t sub = 0;
    CSprite* sprite = ResolveSprite(self, args, &sub);
    // The null test has to stand on the left, because RefusesType reads the sprite's type. Both
    // failures have reported themselves by now, so a bare return is enough.
    if (!sprite || RefusesType(sprite, "draw_sprite_part: not supported for vector sprites",
                               "draw_sprite_part: not supported for skeleton based sprites"))
        return;
    const auto p = ReadFloats<6>(args, 2);
    // The two ones are the scales, which the _ext form reads from arguments 8 and 9.
    sprite->DrawPart(sub, kWhite, p.v[0], p.v[1], p.v[2], p.v[3], p.v[4], p.v[5], 1, 1, Draw_GetAlpha());
}

void F_DrawSpritePartExt(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    int32_t sub = 0;
    CSprite* sprite = ResolveSprite(self, args, &sub);
    if (!sprite || RefusesType(sprite, "draw_sprite_part_ext: not supported for vector sprites",
                               "draw_sprite_part_ext: not supported for skeleton based sprites"))
        return;
    // Eight floats from position 2 end at 9, which puts the colour at 10 and the alpha at 11.
    const auto p = ReadFloats<8>(args, 2);
    const uint32_t colour = Colour(args, 10);
    const float alpha = Arg_GetFloat(args, 11);
    sprite->DrawPart(sub, colour, p.v[0], p.v[1], p.v[2], p.v[3], p.v[4], p.v[5], p.v[6], p.v[7], alpha);
}

void F_DrawSpriteGeneral(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    int32_t sub = 0;
    CSprite* sprite = ResolveSprite(self, args, &sub);
    if (!sprite || RefusesType(sprite, "draw_sprite_general: not supported for vector sprites",
                               "draw_sprite_general: not supported for skeleton based sprites"))
        return;
    const auto p = ReadFloats<9>(args, 2);
    uint32_t c[4];
    // Four colours fill positions 11 to 14, one per corner, and the alpha follows at 15.
    for (int i = 0; i < 4; ++i) c[i] = Colour(args, 11 + i);
    const float alpha = Arg_GetFloat(args, 15);
    sprite->DrawGeneral(sub, c[0], c[1], c[2], c[3], p.v[0], p.v[1], p.v[2], p.v[3], p.v[4], p.v[5], p.v[6],
                        p.v[7], p.v[8], alpha);
}

void F_DrawSpriteTiled(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    // The room is tested before any argument is read, so outside a room the call does nothing at
    // all: even a missing sprite or a bad argument raises no error.
    if (!InRoom()) return;
    int32_t sub = 0;
    CSprite* sprite = ResolveSprite(self, args, &sub);
    if (!sprite) return;
    const auto p = ReadFloats<2>(args, 2);
    DrawTiledOverRoom(sprite, sub, kWhite, p.v[0], p.v[1], 1, 1, Draw_GetAlpha());
}

void F_DrawSpriteTiledExt(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    if (!InRoom()) return;
    int32_t sub = 0;
    CSprite* sprite = ResolveSprite(self, args, &sub);
    if (!sprite) return;
    const auto p = ReadFloats<4>(args, 2);
    const uint32_t colour = Colour(args, 6);
    const float alpha = Arg_GetFloat(args, 7);
    DrawTiledOverRoom(sprite, sub, colour, p.v[0], p.v[1], p.v[2], p.v[3], alpha);
}

void DrawSelf(CInstance* self) {
    DrawInstanceSprite(self);
}

void DrawSprite(CInstance* self, int32_t sprite, int32_t subimage, float x, float y) {
    // TypedSprite runs in the condition and rewrites the local subimage through its pointer, so
    // the body already sees the resolved frame. A null sprite has been reported and skips the
    // draw.
    if (CSprite* s = TypedSprite(self, sprite, &subimage)) s->DrawSimple(subimage, x, y);
}

void DrawSpriteExt(CInstance* self, int32_t sprite, int32_t subimage, int32_t colour, float x, float y,
                   float xscale, float yscale, float angle, float alpha) {
    // The mask drops the top byte, so 0xFF0000FF is drawn as 0x0000FF.
    if (CSprite* s = TypedSprite(self, sprite, &subimage))
        s->Draw(static_cast<uint32_t>(colour) & kWhite, static_cast<float>(subimage), x, y, xscale, yscale,
                angle, alpha);
}

void DrawSpritePart(CInstance* self, int32_t sprite, int32_t subimage, float left, float top, float width,
                    float height, float x, float y) {
    if (CSprite* s = TypedSprite(self, sprite, &subimage))
        s->DrawPart(subimage, kWhite, left, top, width, height, x, y, 1, 1, Draw_GetAlpha());
}
