// The sprite rows of the resource family: queries, geometry, run-time sprites, saving, texture
// residency and nine-slice settings. Ids are checked against the sprite table before any use.
#include <cstring>
#include <memory>
#include <vector>

#include "builtins/resource_functions.h"
#include "builtins/resource_results.h"
#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/console.h"
#include "core/game_header.h"
#include "core/path_text.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "draw/hooks.h"
#include "draw/nine_slice.h"
#include "draw/sprite.h"
#include "gfx/bitmap.h"
#include "gfx/gl_texture.h"
#include "gfx/png_writer.h"
#include "gfx/surface.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"
#include "seq/sequence_manager.h"

using resource_results::SetReal;
using resource_results::SetString;
using resource_results::Truncated;

namespace {

// Yields null when the table holds no such sprite, so every caller tests the pointer before use.
// Handlers that need the id again, for a message or for Sprite_InvalidateInstanceBounds, read the
// argument themselves instead.
CSprite* SpriteArg(RValue* args, int index) {
    return Sprite_Data(Arg_GetInt32(args, index));
}

// True means strictly positive: 1 and 5 count as set, while 0 and -1 both count as clear.
bool Flag(RValue* args, int index) {
    return Arg_GetInt32(args, index) > 0;
}

// Queries -------------------------------------------------------------------------------------

void F_SpriteExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, Sprite_Exists(Arg_GetInt32(args, 0)) ? 1 : 0);
}

void F_SpriteGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetString(result, Sprite_Name(Arg_GetInt32(args, 0)));
}

// One body serves every integer query: the member pointer is a template argument, so each
// registration row gets its own instance with the plain handler signature. A missing sprite gives
// -1, which a script cannot tell from an origin that really is -1.
template <int32_t CSprite::*Field>
void F_SpriteField(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CSprite* sprite = SpriteArg(args, 0);
    SetReal(result, sprite ? sprite->*Field : -1);
}

// The bounding box edges are floats, so they need this separate template, and they pass through
// Truncated before they reach the script. A missing sprite gives -1, which is also a possible edge
// value.
template <float CSprite::*Field>
void F_SpriteBox(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CSprite* sprite = SpriteArg(args, 0);
    SetReal(result, sprite ? Truncated(sprite->*Field) : -1);
}

void F_SpriteGetSpeed(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The -1 is stored before the lookup, so the early return for a missing sprite needs no result
    // of its own. Many handlers below use the same pattern: set the failure value first, overwrite
    // it on success.
    SetReal(result, -1);
    const int32_t id = Arg_GetInt32(args, 0);
    const CSprite* sprite = Sprite_Data(id);
    if (!sprite) {
        DebugConsole().Output("Sprite id %d not found\n", id);
        return;
    }
    // When the sprite has a sequence, the speed held there wins over the sprite's own field.
    // F_SpriteSetSpeed writes both places so that the two agree after a change from script.
    SetReal(result, sprite->m_sequence ? sprite->m_sequence->m_playbackSpeed : sprite->m_playbackSpeed);
}

void F_SpriteGetSpeedType(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, -1);
    const int32_t id = Arg_GetInt32(args, 0);
    const CSprite* sprite = Sprite_Data(id);
    if (!sprite) {
        DebugConsole().Output("Sprite id %d not found\n", id);
        return;
    }
    // Follows the same precedence as F_SpriteGetSpeed. Speed and type must come from the same
    // holder, since a speed from the sequence paired with a type from the sprite could be read in
    // the wrong unit.
    SetReal(result,
            sprite->m_sequence ? sprite->m_sequence->m_playbackSpeedType : sprite->m_playbackSpeedType);
}

void F_SpriteSetSpeed(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    CSprite* sprite = Sprite_Data(id);
    if (!sprite) {
        DebugConsole().Output("Sprite id %d not found\n", id);
        return;
    }
    sprite->m_playbackSpeed = Arg_GetFloat(args, 1);
    sprite->m_playbackSpeedType = Arg_GetInt32(args, 2);
    // The getters read the sequence first, so a change made only to the sprite's fields would not
    // show up for a sprite that has one. The sprite's fields are written first and then copied
    // across.
    if (CSequence* sequence = sprite->m_sequence) {
        sequence->m_playbackSpeed = sprite->m_playbackSpeed;
        sequence->m_playbackSpeedType = sprite->m_playbackSpeedType;
    }
}

// Shared by several rows whose functions have no effect here. It reads no arguments, which is why
// rows with two and three arguments can both point at it.
void F_SpriteReturnZero(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, 0);
}

// Geometry ------------------------------------------------------------------------------------

void F_SpriteSetOffset(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    CSprite* sprite = Sprite_Data(id);
    if (!sprite) return;
    sprite->m_xOrigin = Arg_GetInt32(args, 1);
    sprite->m_yOrigin = Arg_GetInt32(args, 2);
    // Instance bounds depend on the origin, so they are invalidated after both coordinates are
    // stored. Doing it earlier would allow bounds to be worked out from a half-changed origin.
    Sprite_InvalidateInstanceBounds(id);
}

void F_SpriteSetBBoxMode(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    CSprite* sprite = Sprite_Data(id);
    if (!sprite) return;
    sprite->SetBBoxMode(Arg_GetInt32(args, 1));
    Sprite_InvalidateInstanceBounds(id);
}

void F_SpriteSetBBox(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    CSprite* sprite = Sprite_Data(id);
    if (!sprite) return;
    // The four values are handed over in argument order, 1 to 4, without sorting or range checks
    // in this function. Whatever SetBBox makes of them is in place before the instance bounds are
    // invalidated.
    const float box[4] = {Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                          Arg_GetFloat(args, 4)};
    sprite->SetBBox(box);
    Sprite_InvalidateInstanceBounds(id);
}

void F_SpriteCollisionMask(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CSprite* sprite = SpriteArg(args, 0);
    // A missing sprite or one without frames is ignored silently, and this test comes before the
    // vector check. A vector sprite with no frames therefore raises no error.
    if (!sprite || sprite->m_frameCount <= 0) return;
    if (sprite->m_type == kSpriteVector) {
        Runtime_Error("sprite_collision_mask: not supported for vector sprites");
        return;
    }
    sprite->SetPrecise(true);
    // The box sits in the middle of the argument list, at 3 to 6. SetCollisionMask takes arguments
    // 1 and 2 before it and 7 and 8 after it, so the indices here must move together if the script
    // signature changes.
    const float box[4] = {Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetFloat(args, 5),
                          Arg_GetFloat(args, 6)};
    // The last argument is moved into the top byte of a 32-bit value: 128 becomes 0x80000000. Only
    // its low eight bits survive, so 300, which is 0x12C, ends up as 0x2C000000.
    sprite->SetCollisionMask(Flag(args, 1), Arg_GetInt32(args, 2), box, Arg_GetInt32(args, 7),
                             Arg_GetUint32(args, 8) << 24);
}

// Creation ------------------------------------------------------------------------------------

// A strip count the image can be cut into; 0 frames is no sprite at all.
bool CountAccepted(int32_t count) {
    return count >= 1;
}

// The number of arguments picks the form. With 6, the flags at 2 and 3 are the script's and the
// two flags around them are fixed to false; with 8, all four come from arguments 2 to 5 and the
// last two integers move to 6 and 7. Any other number leaves the id at -1.
void F_SpriteAdd(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    const char* name = Arg_GetString(args, 0);
    const int32_t count = Arg_GetInt32(args, 1);
    if (!CountAccepted(count)) return;
    int32_t id = -1;
    if (argc == 6) {
        id = Sprite_Add(name, count, false, Flag(args, 2), Flag(args, 3), false, Arg_GetInt32(args, 4),
                        Arg_GetInt32(args, 5));
    } else if (argc == 8) {
        id = Sprite_Add(name, count, Flag(args, 2), Flag(args, 3), Flag(args, 4), Flag(args, 5),
                        Arg_GetInt32(args, 6), Arg_GetInt32(args, 7));
    }
    SetReal(result, id);
}

// The result has three values: -1 when the sprite does not exist or the argument count fits
// neither form, 0 when the frame count is refused or loading fails, and 1 on success. The id is
// tested first, so a count of 0 gives 0 for an existing sprite but -1 for a missing one.
void F_SpriteReplace(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    const int32_t id = Arg_GetInt32(args, 0);
    if (!Sprite_Exists(id) || (argc != 7 && argc != 9)) return;
    const char* name = Arg_GetString(args, 1);
    const int32_t count = Arg_GetInt32(args, 2);
    if (!CountAccepted(count)) {
        SetReal(result, 0);
        return;
    }
    bool loaded;
    // The short form fixes the outer two flags to true, whereas F_SpriteAdd fixes the same
    // positions to false. The long form takes all four from arguments 3 to 6, which pushes the
    // last two integers from 5 and 6 to 7 and 8.
    if (argc == 7)
        loaded = Sprite_Replace(id, name, count, true, Flag(args, 3), Flag(args, 4), true,
                                Arg_GetInt32(args, 5), Arg_GetInt32(args, 6));
    else
        loaded = Sprite_Replace(id, name, count, Flag(args, 3), Flag(args, 4), Flag(args, 5), Flag(args, 6),
                                Arg_GetInt32(args, 7), Arg_GetInt32(args, 8));
    SetReal(result, loaded ? 1 : 0);
}

void F_SpriteCreateFromSurface(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    // The form is checked before the surface is read, so a wrong argument count costs no read and
    // adds no entry to the sprite table.
    if (argc != 9 && argc != 11) return;
    std::unique_ptr<TBitmap> bitmap =
        Surface_GetBitmap(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                          Arg_GetInt32(args, 3), Arg_GetInt32(args, 4));
    // A surface that could not be read makes no sprite: an empty one would pass for success.
    if (!bitmap) return;
    // The table entry is made only once the pixels are in hand. Reversing the two steps would
    // leave an empty sprite behind each time a surface could not be read.
    const int32_t id = Sprite_AddEmpty();
    CSprite* sprite = Sprite_Data(id);
    if (!sprite) return;
    // The short form leaves out the first and fourth flags, fixed to true and false, so its
    // remaining arguments sit at lower indices than in the long form. Its final flag is the
    // opposite of background removal: argument 5 set to 1 gives remove_back true and a last
    // parameter of false. The long form passes true there regardless.
    if (argc == 9) {
        const bool remove_back = Flag(args, 5);
        sprite->CreateFromBitmap(bitmap.get(), true, remove_back, Flag(args, 6), false, Arg_GetInt32(args, 7),
                                 Arg_GetInt32(args, 8), !remove_back);
    } else {
        sprite->CreateFromBitmap(bitmap.get(), Flag(args, 5), Flag(args, 6), Flag(args, 7), Flag(args, 8),
                                 Arg_GetInt32(args, 9), Arg_GetInt32(args, 10), true);
    }
    // The bitmap is only lent to CreateFromBitmap through get(). The unique_ptr still owns it and
    // frees it when this function returns, so the sprite must not hold on to that pointer.
    SetReal(result, id);
}

void F_SpriteAddFromSurface(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    CSprite* sprite = Sprite_Data(id);
    if (!sprite) return;
    if (sprite->m_type == kSpriteVector) {
        Runtime_Error("sprite_add_from_surface: not supported with vector sprites");
        return;
    }
    // A new frame can only join sprites that hold their frames as bitmaps in memory. An empty list
    // is reported as a script error before the surface is read, so the failed call has no cost
    // beyond the checks.
    if (sprite->m_bitmaps.empty()) {
        Runtime_Error("sprite_add_from_surface() requires the destination sprite to have been duplicated");
        return;
    }
    std::unique_ptr<TBitmap> bitmap =
        Surface_GetBitmap(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3),
                          Arg_GetInt32(args, 4), Arg_GetInt32(args, 5));
    if (!bitmap) return;
    // The older form passes six arguments: no background removal and no smoothing.
    const bool remove_back = argc >= 8 && Flag(args, 6);
    // The argument count is tested first in both flags, because && then skips Flag and the
    // six-argument form never reads past its last argument at index 5.
    const bool smooth = argc >= 8 && Flag(args, 7);
    // Keeping the background and removing it exclude each other, so the last parameter is derived
    // from remove_back. In the six-argument form it is therefore true.
    sprite->AddFrameFromBitmap(bitmap.get(), remove_back, smooth, !remove_back);
    Sprite_InvalidateInstanceBounds(id);
}

// The result separates the cases: -1 for an id that is not in the table, 0 when Sprite_Delete
// reports failure, 1 when the sprite is gone.
void F_SpriteDelete(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    if (!Sprite_Exists(id)) {
        SetReal(result, -1);
        return;
    }
    SetReal(result, Sprite_Delete(id) ? 1 : 0);
}

// Skeleton and vector sprites raise an error and leave the result at -1, while a missing sprite
// gives -1 without an error. Otherwise the result is whatever Sprite_Duplicate returns.
void F_SpriteDuplicate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, -1);
    const int32_t id = Arg_GetInt32(args, 0);
    const CSprite* sprite = Sprite_Data(id);
    if (!sprite) return;
    if (sprite->m_type == kSpriteSkeleton) {
        Runtime_Error("sprite_duplicate: not supported for skeleton based sprites");
        return;
    }
    if (sprite->m_type == kSpriteVector) {
        Runtime_Error("sprite_duplicate: not supported for vector sprites");
        return;
    }
    SetReal(result, Sprite_Duplicate(id));
}

// The four type checks of assign and merge, destination before source, vector before skeleton.
// False when one of them raised.
bool TypesAccepted(const CSprite* destination, const CSprite* source, const char* function) {
    const struct {
        const CSprite* sprite;
        int32_t type;
        const char* text;
    } checks[] = {
        {destination, kSpriteVector,
         "not supported for vector sprites - destination sprite is a vector sprite"},
        {source, kSpriteVector, "not supported for vector sprites - source sprite is a vector sprite"},
        {destination, kSpriteSkeleton,
         "not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {source, kSpriteSkeleton,
         "not supported for skeleton based sprites - source sprite is a skeleton sprite"},
    };
    // The first matching row raises and ends the loop, so the row order decides which message the
    // script sees. With a skeleton destination and a vector source, the second row matches before
    // the third, and the source is the one reported. Both pointers must be non-null; the two
    // callers check that beforehand.
    for (const auto& check : checks) {
        if (check.sprite->m_type != check.type) continue;
        Runtime_Error("%s: %s", function, check.text);
        return false;
    }
    return true;
}

void F_SpriteAssign(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t destination = Arg_GetInt32(args, 0), source = Arg_GetInt32(args, 1);
    const CSprite* to = Sprite_Data(destination);
    const CSprite* from = Sprite_Data(source);
    // Both ids are resolved before anything changes, and the types are checked next. A refused
    // call therefore leaves the destination as it was.
    if (!to || !from) {
        Runtime_Error("Cannot assign to or from non-existing sprite");
        return;
    }
    if (!TypesAccepted(to, from, "sprite_assign")) return;
    if (!Sprite_Assign(destination, source)) {
        Runtime_Error("Error assigning a sprite.");
        return;
    }
    Sprite_InvalidateInstanceBounds(destination);
}

void F_SpriteMerge(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t destination = Arg_GetInt32(args, 0);
    CSprite* to = Sprite_Data(destination);
    const CSprite* from = SpriteArg(args, 1);
    if (!to || !from) {
        Runtime_Error("Cannot merge to or from non-existing sprite");
        return;
    }
    if (!TypesAccepted(to, from, "sprite_merge")) return;
    // Bounds are invalidated only if the merge reports success. A merge that returns false is
    // silent, unlike a failed sprite_assign, which raises an error.
    if (to->Merge(from)) Sprite_InvalidateInstanceBounds(destination);
}

void F_SpriteSetAlphaFromSprite(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CSprite* to = SpriteArg(args, 0);
    const CSprite* from = SpriteArg(args, 1);
    if (!to || !from) return;
    if (to->m_type == kSpriteVector) {
        Runtime_Error(
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector "
            "sprite");
        return;
    }
    if (from->m_type == kSpriteVector) {
        Runtime_Error(
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive transparency "
            "from is a vector sprite");
        return;
    }
    // A source without frames has no transparency to give, so the target is left untouched and no
    // error is raised.
    if (from->m_frameCount <= 0) return;
    to->SetAlphaFromSprite(from);
}

// Saving --------------------------------------------------------------------------------------

// Copies the overlap of a frame bitmap into a width x height block (other pixels stay as they
// are), so a frame of another size never reads or writes past either block.
void CopyFrame(const CBitmap32& frame, std::vector<uint8_t>* block, int32_t block_width, int32_t block_height,
               int32_t x_at) {
    // The width is cut at the right edge of the block: a frame 40 pixels wide placed at x 96 in a
    // block 128 wide copies 32 pixels per row. An x_at at or beyond the block width makes w zero
    // or negative, which the test below turns into no copy.
    const int32_t w = std::min(frame.GetWidth(), block_width - x_at);
    const int32_t h = std::min(frame.GetHeight(), block_height);
    const uint8_t* pixels = frame.GetData(nullptr);
    if (w <= 0 || h <= 0 || !pixels) return;
    // Rows are copied one at a time because the two sides have different strides: block_width on
    // the way in, the frame's own width on the way out. For row 2 at x_at 96 in a block 128 wide,
    // the target offset is (2 * 128 + 96) * 4 = 1408 bytes. The casts to size_t keep the products
    // out of 32-bit arithmetic.
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(block->data() + (static_cast<size_t>(y) * block_width + x_at) * 4,
                    pixels + static_cast<size_t>(y) * frame.GetWidth() * 4, static_cast<size_t>(w) * 4);
}

// Null means either an index outside the list or a slot with no bitmap, and both callers treat the
// two alike. The sprite keeps ownership of the returned bitmap.
const CBitmap32* FrameBitmap(const CSprite& sprite, int32_t frame) {
    if (frame < 0 || static_cast<size_t>(frame) >= sprite.m_bitmaps.size()) return nullptr;
    return sprite.m_bitmaps[static_cast<size_t>(frame)].get();
}

void F_SpriteSave(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const CSprite* sprite = SpriteArg(args, 0);
    if (!sprite) return;
    if (sprite->m_type == kSpriteVector) {
        Runtime_Error("sprite_save: not supported for vector sprites");
        return;
    }
    // Only bitmap sprites have frames to save, so a skeleton sprite ends up with null here and
    // takes the same console message as a bad frame index.
    const CBitmap32* frame =
        sprite->m_type == kSpriteBitmap ? FrameBitmap(*sprite, Arg_GetInt32(args, 1)) : nullptr;
    if (!frame || sprite->m_width <= 0 || sprite->m_height <= 0) {
        DebugConsole().Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    // The image has the sprite's size, not the frame's. Starting from zero leaves any area that a
    // smaller frame does not cover fully transparent.
    std::vector<uint8_t> block(static_cast<size_t>(sprite->m_width) * sprite->m_height * 4, 0);
    CopyFrame(*frame, &block, sprite->m_width, sprite->m_height, 0);
    write_png_file(Arg_GetString(args, 2), block.data(), sprite->m_width, sprite->m_height);
}

void F_SpriteSaveStrip(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const CSprite* sprite = SpriteArg(args, 0);
    const char* name = Arg_GetString(args, 1);
    if (!sprite || !name || !*name) return;
    if (sprite->m_type == kSpriteVector) {
        Runtime_Error("sprite_save_strip: not supported for vector sprites");
        return;
    }
    // Held in 64 bits so that the multiplication below cannot overflow: 50000 frames of 50000
    // pixels make 2500000000, which is too large for an int32_t.
    const int64_t count = sprite->m_frameCount;
    if (count <= 0 || sprite->m_type != kSpriteBitmap || sprite->m_width <= 0 || sprite->m_height <= 0)
        return;
    const int64_t strip_width = count * sprite->m_width;
    // The limit of 536870911 pixels keeps the width, and the byte length of a row at four bytes
    // per pixel, within an int32_t. It also bounds f * m_width in the loop, which is computed in
    // 32 bits.
    if (strip_width > INT32_MAX / 4) return;
    const auto width = static_cast<int32_t>(strip_width);
    std::vector<uint8_t> block(static_cast<size_t>(width) * sprite->m_height * 4, 0);
    // Byte 3 of each pixel is its alpha. Frames copied later overwrite all four bytes, so this
    // background shows only where a frame is smaller than its cell, not through a frame's own
    // transparent pixels.
    for (size_t i = 3; i < block.size(); i += 4) block[i] = 0xFF;  // opaque black
    for (int32_t f = 0; f < count; ++f) {
        const CBitmap32* frame = FrameBitmap(*sprite, f);
        // One missing frame abandons the whole strip. The file is written only after the loop, so
        // nothing partial reaches the disk.
        if (!frame) {
            DebugConsole().Output("sprite_save_strip() failed - Missing bitmap data\n");
            return;
        }
        CopyFrame(*frame, &block, width, sprite->m_height, f * sprite->m_width);
    }
    write_png_file(name, block.data(), width, sprite->m_height);
}

// Texture residency ---------------------------------------------------------------------------

enum class Residency { kPrefetch, kFlush };

// The frame textures of a bitmap sprite, or the atlas pages of a skeleton sprite, made resident
// or flushed. The result of the sprite: 0 done (also for a missing sprite), -1 for a vector or
// skeleton sprite; `stop` is set for those two, which end a multi call.
int32_t Reside(int32_t id, Residency what, const char* function, bool* stop) {
    *stop = false;
    CSprite* sprite = Sprite_Data(id);
    if (!sprite) {
        DebugConsole().Output("%s: Sprite id %d not found\n", function, id);
        return 0;
    }
    if (sprite->m_type == kSpriteVector) {
        DebugConsole().Output("%s: not supported for vector sprites (sprite id %d)\n", function, id);
        *stop = true;
        return -1;
    }
    if (sprite->m_type == kSpriteSkeleton) {
        if (!sprite->m_skeleton) {
            DebugConsole().Output("%s: spine sprite does not have skeleton (sprite id %d)\n", function, id);
        } else {
            // A page without a valid texture is logged and skipped, and the other pages are still
            // handled. The caller then gets -1 even though the work on a skeleton sprite was done.
            for (int32_t page = 0; page < sprite->m_skeleton->GetAtlasPageCount(); ++page) {
                GLTexture* gl = Texture_GetGLTexture(sprite->m_skeleton->GetAtlasPageTexture(page));
                if (!gl)
                    DebugConsole().Output("%s: spine sprite atlas texture not valid (sprite id %d)\n",
                                          function, id);
                else if (what == Residency::kPrefetch)
                    PrefetchTexture(gl);
                else
                    FlushTexture(gl);
            }
        }
        *stop = true;
        return -1;
    }
    for (int32_t f = 0; f < sprite->m_frameCount; ++f) {
        int32_t texture = -1;
        if (static_cast<size_t>(f) < sprite->m_textures.size())
            texture = sprite->m_textures[static_cast<size_t>(f)];
        // The entry in m_textures is preferred, and a missing or negative one falls back to the
        // frame's tp. With m_textures holding -1 for frame 0 and a tp of 7, texture 7 is used. The
        // size tests guard both lists, since either may be shorter than m_frameCount.
        if (texture < 0 && static_cast<size_t>(f) < sprite->m_frames.size() &&
            sprite->m_frames[static_cast<size_t>(f)])
            texture = sprite->m_frames[static_cast<size_t>(f)]->tp;
        GLTexture* gl = Texture_GetGLTexture(texture);
        if (!gl) continue;
        if (what == Residency::kPrefetch)
            PrefetchTexture(gl);
        else
            FlushTexture(gl);
    }
    return 0;
}

void ResideOne(RValue& result, RValue* args, Residency what, const char* function) {
    SetReal(result, -1);
    // Vertices already queued may still refer to a texture about to be flushed, so the batch goes
    // out first. Prefetching takes nothing away and skips this.
    if (what == Residency::kFlush) Graphics_FlushBatch();
    bool stop = false;
    const int32_t outcome = Reside(Arg_GetInt32(args, 0), what, function, &stop);
    // A missing sprite also counts as 0 here, so only vector and skeleton sprites leave the -1 in
    // place. The stop flag has no use for a single sprite.
    if (outcome == 0) SetReal(result, 0);
}

void ResideMany(RValue& result, RValue* args, Residency what, const char* function) {
    SetReal(result, -1);
    const RValue& list = args[0];
    if (list.Kind() != kValueArray) {
        DebugConsole().Output("%s: parameter should be array of sprite indices\n", function);
        return;
    }
    if (!list.arr || !list.arr->m_items) {
        DebugConsole().Output("%s: array parameter invalid\n", function);
        return;
    }
    // Flushing the batch once is enough for the whole list, as the loop below queues no drawing.
    // It comes after the array checks, so an invalid argument does not disturb the batch.
    if (what == Residency::kFlush) Graphics_FlushBatch();
    for (int32_t i = 0; i < list.arr->Length(); ++i) {
        bool stop = false;
        // Each element is passed as if it were an argument list of one value, which gives array
        // entries the same conversion as a direct argument.
        Reside(Arg_GetInt32(list.arr->ElementAt(i), 0), what, function, &stop);
        // Sprites before the stopping one stay processed, and the result remains -1. For a bitmap,
        // a skeleton and another bitmap, the first two are handled and the third is never reached.
        // A missing id only logs a message and the loop goes on; an empty array gives 0.
        if (stop) return;
    }
    SetReal(result, 0);
}

void F_SpritePrefetch(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    ResideOne(result, args, Residency::kPrefetch, "sprite_prefetch");
}
void F_SpriteFlush(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    ResideOne(result, args, Residency::kFlush, "sprite_flush");
}
void F_SpritePrefetchMulti(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    ResideMany(result, args, Residency::kPrefetch, "sprite_prefetch_multi");
}
void F_SpriteFlushMulti(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    ResideMany(result, args, Residency::kFlush, "sprite_flush_multi");
}

// Nine-slice ----------------------------------------------------------------------------------

void SetObject(RValue& result, HbObjectBase* object) {
    // The old value is released before its fields are overwritten, since the release needs the old
    // kind and payload to know what it is freeing.
    RValue_Free(&result);
    result.obj = object;
    result.flags = 0;
    result.kind = kValueStruct;
}

void F_SpriteNineSliceCreate(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetObject(result, new CNineSliceData());
}

void F_SpriteGetNineSlice(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (argc != 1) {
        Runtime_Error("Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
        return;
    }
    const int32_t id = Arg_GetInt32(args, 0);
    CSprite* sprite = Sprite_Data(id);
    if (!sprite) {
        DebugConsole().Output("Sprite id %d not found\n", id);
        return;
    }
    // The settings object is created on first request and stored in the sprite before it is
    // returned. The script thus holds the sprite's own object, and a later call finds it already
    // there.
    if (!sprite->m_nineSlice) sprite->SetNineSlice(new CNineSliceData());
    SetObject(result, sprite->m_nineSlice);
}

void F_SpriteSetNineSlice(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (argc != 2) {
        Runtime_Error("Invalid number of arguments passed to sprite_set_nineslice() - should be 2 arguments");
        return;
    }
    const int32_t id = Arg_GetInt32(args, 0);
    CSprite* sprite = Sprite_Data(id);
    if (!sprite) {
        DebugConsole().Output("Sprite id %d not found\n", id);
        return;
    }
    const RValue& value = args[1];
    // The number -1 removes the settings. Other numbers fall through to the message at the end and
    // leave the sprite unchanged.
    if (value.Kind() == kValueNumber && value.real == -1) {
        sprite->SetNineSlice(nullptr);
        Sprite_InvalidateInstanceBounds(id);
        return;
    }
    // The tests run from left to right: the value must be a struct before obj is read, obj must be
    // non-null before m_kind is read, and m_kind must match before the cast is valid. Any other
    // struct is refused with the console message.
    if (value.Kind() == kValueStruct && value.obj && value.obj->m_kind == kObjectNineSlice) {
        sprite->SetNineSlice(static_cast<CNineSliceData*>(value.obj));
        Sprite_InvalidateInstanceBounds(id);
        return;
    }
    DebugConsole().Output(
        "Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n");
}

}  // namespace

void Resource_RegisterSpriteFunctions() {
    // The header format selects the argument counts of the creation functions. At 800 and above,
    // sprite_add is registered with 6 arguments, below that with 8. The handlers tell the forms
    // apart by argc, so a count changed here must match one they accept.
    const bool gen8 = g_GameHeader.headerFormat >= 800;
    const bool layers = GameDataV2;
    Builtin_Register("sprite_exists", F_SpriteExists, 1);
    Builtin_Register("sprite_get_name", F_SpriteGetName, 1);
    Builtin_Register("sprite_get_number", F_SpriteField<&CSprite::m_frameCount>, 1);
    Builtin_Register("sprite_get_width", F_SpriteField<&CSprite::m_width>, 1);
    Builtin_Register("sprite_get_height", F_SpriteField<&CSprite::m_height>, 1);
    Builtin_Register("sprite_get_xoffset", F_SpriteField<&CSprite::m_xOrigin>, 1);
    Builtin_Register("sprite_get_yoffset", F_SpriteField<&CSprite::m_yOrigin>, 1);
    Builtin_Register("sprite_get_bbox_mode", F_SpriteField<&CSprite::m_bboxMode>, 1);
    Builtin_Register("sprite_get_bbox_left", F_SpriteBox<&CSprite::m_bboxLeft>, 1);
    Builtin_Register("sprite_get_bbox_right", F_SpriteBox<&CSprite::m_bboxRight>, 1);
    Builtin_Register("sprite_get_bbox_top", F_SpriteBox<&CSprite::m_bboxTop>, 1);
    Builtin_Register("sprite_get_bbox_bottom", F_SpriteBox<&CSprite::m_bboxBottom>, 1);
    Builtin_Register("sprite_collision_mask", F_SpriteCollisionMask, 9);
    Builtin_Register("sprite_set_cache_size", F_SpriteReturnZero, 2);
    Builtin_Register("sprite_set_cache_size_ext", F_SpriteReturnZero, 3);
    Builtin_Register("font_set_cache_size", F_SpriteReturnZero, 2);
    Builtin_Register("sprite_get_tpe", F_SpriteReturnZero, 2);
    Builtin_Register("sprite_set_offset", F_SpriteSetOffset, 3);
    Builtin_Register("sprite_set_bbox_mode", F_SpriteSetBBoxMode, 2);
    Builtin_Register("sprite_set_bbox", F_SpriteSetBBox, 5);
    Builtin_Register("sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2);
    Builtin_Register("sprite_add", F_SpriteAdd, gen8 ? 6 : 8);
    Builtin_Register("sprite_create_from_surface", F_SpriteCreateFromSurface, gen8 ? 9 : 11);
    Builtin_Register("sprite_add_from_surface", F_SpriteAddFromSurface, gen8 ? 8 : 6);
    Builtin_Register("sprite_replace", F_SpriteReplace, gen8 ? 7 : 9);
    if (gen8) Builtin_Register("sprite_save_strip", F_SpriteSaveStrip, 2);
    Builtin_Register("sprite_delete", F_SpriteDelete, 1);
    Builtin_Register("sprite_duplicate", F_SpriteDuplicate, 1);
    Builtin_Register("sprite_assign", F_SpriteAssign, 2);
    Builtin_Register("sprite_merge", F_SpriteMerge, 2);
    Builtin_Register("sprite_save", F_SpriteSave, 3);
    Builtin_Register("sprite_prefetch", F_SpritePrefetch, 1);
    Builtin_Register("sprite_prefetch_multi", F_SpritePrefetchMulti, 1);
    Builtin_Register("sprite_flush", F_SpriteFlush, 1);
    Builtin_Register("sprite_flush_multi", F_SpriteFlushMulti, 1);
    // The speed functions are registered only when GameDataV2 is set; otherwise these three names
    // are not added here.
    if (layers) {
        Builtin_Register("sprite_set_speed", F_SpriteSetSpeed, 3);
        Builtin_Register("sprite_get_speed_type", F_SpriteGetSpeedType, 1);
        Builtin_Register("sprite_get_speed", F_SpriteGetSpeed, 1);
    }
    Builtin_Register("sprite_get_nineslice", F_SpriteGetNineSlice, 1);
    Builtin_Register("sprite_set_nineslice", F_SpriteSetNineSlice, 2);
    Builtin_Register("sprite_nineslice_create", F_SpriteNineSliceCreate, 0);
}
