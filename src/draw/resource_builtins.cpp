// What scripts may learn of their resources: the textures and texture coordinates of sprite
// frames, fonts and tilesets, the sprite and font information structs, glyph caching, and the
// texture calls on sizes, preloading, priority and the global scale. Texture values always go
// through the shared resolver: a script number is never followed as an address.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/arg_access.h"
#include "core/array.h"
#include "core/gc_roots.h"
#include "core/plain_object.h"
#include "core/real_array.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "core/utf8.h"
#include "draw/background.h"
#include "draw/font.h"
#include "draw/graphics_builtins_handlers.h"
#include "draw/hooks.h"
#include "draw/nine_slice.h"
#include "draw/resource_builtins.h"
#include "draw/sprite.h"
#include "gfx/image_decode.h"
#include "gfx/texture_table.h"

namespace {

// Texts for the calls that raise an error on a missing resource. F_SpriteGetInfo and F_FontGetInfo
// do not use them and simply leave the result as it was.
constexpr const char* kNoSprite = "Trying to get texture from non-existing sprite.";
constexpr const char* kNoFont = "trying to get texture from non-existing font";
constexpr const char* kNoTileset = "Trying to get texture from non-existing background.";

// The eight values of an entry on its page; the default array when there is no entry or its page
// has no size. 1/W, 1/H and the first four products are single precision.
void SetUvArray(RValue& result, const TPageEntry* entry, int count = 8) {
    // The defaults describe a whole page: left, top, right and bottom at 0, 0, 1, 1, no trim
    // offset, and a full share of the original size.
    double uv[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    // The texel sizes are 1 / the GPU record's size, kept in single precision.
    const TextureEntry* page = entry ? Texture_GetEntry(entry->tp) : nullptr;
    // Both texel sizes must be positive; otherwise the coordinates would all come out as zero or
    // worse, so the defaults stand.
    if (page && page->texelWidth > 0 && page->texelHeight > 0) {
        const float inv_w = page->texelWidth;
        const float inv_h = page->texelHeight;
        // An entry at x 64 with a crop width of 32 on a page 256 wide gives a left of 0.25 and a
        // right of 0.375. The offsets stored after these four are in pixels and are not scaled.
        uv[0] = static_cast<float>(entry->x) * inv_w;
        uv[1] = static_cast<float>(entry->y) * inv_h;
        uv[2] = static_cast<float>(entry->x + entry->cropWidth) * inv_w;
        uv[3] = static_cast<float>(entry->y + entry->cropHeight) * inv_h;
        uv[4] = entry->xoffset;
        uv[5] = entry->yoffset;
        // The share of the original size that the entry holds: a width of 48 out of 64 gives 0.75.
        // An original size of 0 would divide by zero, so it counts as 1.
        uv[6] = entry->ow > 0 ? static_cast<double>(entry->w) / entry->ow : 1.0;
        uv[7] = entry->oh > 0 ? static_cast<double>(entry->h) / entry->oh : 1.0;
    }
    // The old result is released before it is overwritten. The count may not exceed the 8 values
    // held above; fonts ask for the first 4 only.
    RValue_Free(&result);
    RValue_CreateRealArrayFrom(&result, count, uv);
}

// Null for anything that is not a page entry, a plain texture id included; SetUvArray then answers
// with the defaults.
const TPageEntry* EntryOf(const RValue* args, int index) {
    return Texture_Resolve(Arg_GetPtrOrInt(args, index)).entry;
}

// The texture id a texture argument names, -1 for none; an entry stands for its page.
int TextureIdOf(const RValue* args, int index) {
    return Texture_Resolve(Arg_GetPtrOrInt(args, index)).id;
}

// The payload is either a page entry handle or a plain texture id. Both reach the script as the
// same kind of value, and the resolver tells them apart when it is passed back.
void SetPointer(RValue& result, int64_t payload) {
    RValue_Free(&result);
    result = Graphics_PointerValue(payload);
}

void SetMinusOne(RValue& result) {
    RValue_Free(&result);
    result = RValue_Real(-1);
}

// A new plain struct in `value`; the caller defines its members.
HbObjectBase* NewStruct(RValue* value) {
    // The previous content is released first, so a result slot can be passed in directly. The new
    // object is not rooted here; a caller that allocates more while filling it has to do that.
    RValue_Free(value);
    RValue_NewStruct(value);
    value->flags = 0;
    HbObjectBase* object = value->obj;
    Object_InitPlain(object);
    object->m_className = "___struct___";
    return object;
}

// A new empty array in `value`.
void NewArray(RValue* value) {
    // The array pointer is stored by hand, so the kind must be set as well or the value would not
    // be read as an array. As with NewStruct, rooting is left to the caller.
    RValue_Free(value);
    value->arr = RefDynamicArrayOfRValue::New();
    value->flags = 0;
    value->kind = kValueArray;
}

// Raises the error and returns null for a missing font. The error call can return when errors are
// suppressed, so callers check for null and leave their result untouched.
CFontTK* ResolveFont(const RValue* args) {
    const int32_t index = Arg_GetInt32(args, 0);
    if (!Font_Exists(index)) {
        Runtime_ErrorText(kNoFont);
        return nullptr;
    }
    return Font_Data(index);
}

// The tileset counterpart of ResolveFont, with the same duty on the caller to stop at null.
CBackground* ResolveTileset(const RValue* args) {
    const int32_t index = Arg_GetInt32(args, 0);
    if (!Background_Exists(index)) {
        Runtime_ErrorText(kNoTileset);
        return nullptr;
    }
    return Background_Data(index);
}

// The page position of a font's texture: the entry's source corner, or 0, 0 for a texture id.
void PageOffset(const CFontTK* font, double* x, double* y) {
    *x = font->pageEntry ? font->pageEntry->x : 0;
    *y = font->pageEntry ? font->pageEntry->y : 0;
}

// One struct per frame, with the fields of its page entry; built last frame first, so the first
// store gives the array its length.
void DefineFrames(HbObjectBase* info, const CSprite* sprite) {
    RValue frames = RValue_Undefined();
    NewArray(&frames);
    // Until it is defined on the info struct the array is held only by this local, so it is rooted
    // while the loop allocates a struct for each frame.
    const GCRootScope root(frames.arr);
    // Runs from the last frame down to 0, and not at all for a sprite without frames.
    for (int32_t i = sprite->m_frameCount; i-- > 0;) {
        const TPageEntry* e =
            static_cast<size_t>(i) < sprite->m_frames.size() ? sprite->m_frames[i] : nullptr;
        RValue frame = RValue_Undefined();
        HbObjectBase* f = NewStruct(&frame);
        const GCRootScope frame_root(f);
        // A frame without an entry still gets its struct, only empty, so that array positions keep
        // matching frame numbers.
        if (e) {
            f->DefineInt("x", e->x, 0);
            f->DefineInt("y", e->y, 0);
            f->DefineInt("w", e->w, 0);
            f->DefineInt("h", e->h, 0);
            f->DefineInt("x_offset", e->xoffset, 0);
            f->DefineInt("y_offset", e->yoffset, 0);
            f->DefineInt("crop_width", e->cropWidth, 0);
            f->DefineInt("crop_height", e->cropHeight, 0);
            f->DefineInt("original_width", e->ow, 0);
            f->DefineInt("original_height", e->oh, 0);
            f->DefineInt("texture", e->tp, 0);
        }
        // The index is the frame number, not the order of building, so the script sees the frames
        // in their normal order.
        Array_SetElement(&frames, &frame, nullptr, i);
        RValue_Free(&frame);
    }
    info->DefineValue("frames", frames, 0);
    RValue_Free(&frames);
}

// Appends the value (released) at the end of the array.
void Push(RValue* array, RValue* value, int32_t index) {
    // The position comes from the index argument, not from the array's current length, so the
    // value lands at the end only if the caller counts upwards from 0.
    Array_SetElement(array, value, nullptr, index);
    RValue_Free(value);
}

// Releases the local hold once the array is a member, so the caller must not use its array value
// afterwards.
void DefineArray(HbObjectBase* info, const char* name, RValue* array) {
    info->DefineValue(name, *array, 0);
    RValue_Free(array);
}

// The strings are borrowed through pointers, so their owner has to stay alive and unchanged during
// the call. An empty list still defines the member, as an empty array.
void DefineNames(HbObjectBase* info, const char* name, const std::vector<const std::string*>& names) {
    RValue list = RValue_Undefined();
    NewArray(&list);
    const GCRootScope root(list.arr);
    for (size_t i = 0; i < names.size(); ++i) {
        RValue text = RValue_Undefined();
        RValue_InitString(&text, names[i]->c_str());
        Push(&list, &text, static_cast<int32_t>(i));
    }
    DefineArray(info, name, &list);
}

// The atlas pages of a skeleton sprite and, once its data is loaded, its animations, skins, bones
// and slots.
void DefineSkeleton(HbObjectBase* info, const CSkeletonSprite* skeleton) {
    // The atlas members and the premultiplied flag do not depend on the skeleton data, so they are
    // defined before the check for it.
    const int32_t pages = skeleton->GetAtlasPageCount();
    info->DefineInt("num_atlas", pages, 0);
    RValue textures = RValue_Undefined();
    NewArray(&textures);
    {
        // The inner block ends the root as soon as the array belongs to the info struct, before
        // the next array is started.
        const GCRootScope root(textures.arr);
        for (int32_t i = 0; i < pages; ++i) {
            RValue id = RValue_Real(skeleton->GetAtlasPageTexture(i));
            Push(&textures, &id, i);
        }
        DefineArray(info, "atlas_textures", &textures);
    }
    info->DefineBool("premultiplied", skeleton->GetPremultiplied(), 0);
    const SkSkeletonData* data = skeleton->Data();
    // Without loaded data the animation, skin, bone and slot members are missing altogether, not
    // empty.
    if (!data) return;
    // One vector of pointers is reused for both name lists, which is why it is cleared in between.
    std::vector<const std::string*> names;
    for (const auto& a : data->animations) names.push_back(&a->name);
    DefineNames(info, "animation_names", names);
    names.clear();
    for (const auto& s : data->skins) names.push_back(&s->name);
    DefineNames(info, "skin_names", names);
    RValue bones = RValue_Undefined();
    NewArray(&bones);
    {
        const GCRootScope root(bones.arr);
        for (const SkBoneData& b : data->bones) {
            RValue value = RValue_Undefined();
            HbObjectBase* s = NewStruct(&value);
            const GCRootScope bone_root(s);
            // The parent is given by name. A negative parent marks a bone that has none; its
            // member is still defined, with the value undefined.
            if (b.parent >= 0)
                s->DefineString("parent", data->bones[static_cast<size_t>(b.parent)].name.c_str(), 0);
            else
                s->DefineValue("parent", RValue_Undefined(), 0);
            s->DefineString("name", b.name.c_str(), 0);
            s->DefineInt("index", b.index, 0);
            s->DefineReal("length", b.length, 0);
            s->DefineReal("x", b.x, 0);
            s->DefineReal("y", b.y, 0);
            s->DefineReal("rotation", b.rotation, 0);
            s->DefineReal("scale_x", b.scaleX, 0);
            s->DefineReal("scale_y", b.scaleY, 0);
            s->DefineReal("shear_x", b.shearX, 0);
            s->DefineReal("shear_y", b.shearY, 0);
            s->DefineInt("transform_mode", static_cast<int32_t>(b.transformMode), 0);
            // Stored at the bone's own index, so the position in the array agrees with the index
            // member.
            Push(&bones, &value, b.index);
        }
        DefineArray(info, "bones", &bones);
    }
    RValue slots = RValue_Undefined();
    NewArray(&slots);
    const GCRootScope root(slots.arr);
    for (const SkSlotData& d : data->slots) {
        RValue value = RValue_Undefined();
        HbObjectBase* s = NewStruct(&value);
        const GCRootScope slot_root(s);
        s->DefineString("name", d.name.c_str(), 0);
        s->DefineInt("index", d.index, 0);
        // Both ends of the range are checked before the bone's name is read; a slot that fails
        // either check reports "(none)".
        const bool has_bone = d.bone >= 0 && static_cast<size_t>(d.bone) < data->bones.size();
        s->DefineString("bone", has_bone ? data->bones[static_cast<size_t>(d.bone)].name.c_str() : "(none)",
                        0);
        s->DefineString("attachment", d.attachmentName.c_str(), 0);
        s->DefineReal("red", d.color.r, 0);
        s->DefineReal("green", d.color.g, 0);
        s->DefineReal("blue", d.color.b, 0);
        s->DefineReal("alpha", d.color.a, 0);
        s->DefineInt("blend_mode", d.blendMode, 0);
        // The dark members exist only for slots that have a dark colour, so a script has to test
        // for them before reading.
        if (d.hasDark) {
            s->DefineReal("dark_red", d.dark.r, 0);
            s->DefineReal("dark_green", d.dark.g, 0);
            s->DefineReal("dark_blue", d.dark.b, 0);
            s->DefineReal("dark_alpha", d.dark.a, 0);
        }
        // As with the bones, the slot's own index decides its place in the array.
        Push(&slots, &value, d.index);
    }
    DefineArray(info, "slots", &slots);
}

// The message and sprite-frame keys of the sprite's sequence, when it has those tracks.
void DefineSequenceKeys(HbObjectBase* info, const SpriteSequenceInfo& sequence) {
    // Builds one array of key structs, each with its frame and one value. The member name and the
    // setter are passed in so that text messages and integer frame indices can share the same
    // loop.
    const auto define = [info](const char* name, auto& keys, const char* value_name, auto set_value) {
        RValue list = RValue_Undefined();
        NewArray(&list);
        const GCRootScope root(list.arr);
        for (const auto& [frame, value] : keys) {
            RValue key = RValue_Undefined();
            HbObjectBase* k = NewStruct(&key);
            const GCRootScope key_root(k);
            k->DefineReal("frame", frame, 0);
            set_value(k, value_name, value);
            // The key is appended in track order. Its frame is a real number kept as a member, so
            // it does not serve as the array position.
            list.arr->Push(key);
            RValue_Free(&key);
        }
        info->DefineValue(name, list, 0);
        RValue_Free(&list);
    };
    // A track the sequence lacks leaves its member undefined on the struct, while a track without
    // keys gives an empty array.
    if (sequence.hasMessages)
        define("messages", sequence.messages, "message",
               [](HbObjectBase* k, const char* n, const std::string& text) {
                   k->DefineString(n, text.c_str(), 0);
               });
    if (sequence.hasFrames)
        define("frame_info", sequence.frames, "image_index",
               [](HbObjectBase* k, const char* n, int32_t frame) { k->DefineInt(n, frame, 0); });
}

// One glyph of font_get_info: a page font's glyph with its rectangle, metrics and kerning pairs,
// or a sprite font's glyph with only the frame that draws it.
void DefineGlyph(HbObjectBase* glyphs, const CFontTK* font, const FontGlyph* g, double page_x,
                 double page_y) {
    // The character itself, encoded as UTF-8, becomes the member name: code 65 is stored under
    // "A". The buffer starts zeroed and a character takes at most 4 bytes, so the name stays
    // terminated.
    char name[8] = {};
    char* cursor = name;
    UTF8_Encode(&cursor, g->code);
    RValue glyph = RValue_Undefined();
    HbObjectBase* s = NewStruct(&glyph);
    const GCRootScope root(s);
    // In a sprite font the glyph's w holds the frame number, so that is what the char member
    // reports here, not a character code.
    if (font->sprite >= 0) {
        s->DefineInt("char", g->w, 0);
    } else {
        s->DefineInt("char", g->code, 0);
        // Glyph positions are relative to the font's own area. Adding the page offset makes them
        // positions on the texture page, so a glyph at 12 in a font placed at 100 reports 112.
        s->DefineReal("x", g->x + page_x, 0);
        s->DefineReal("y", g->y + page_y, 0);
        s->DefineInt("w", g->w, 0);
        s->DefineInt("h", g->h, 0);
        s->DefineInt("shift", g->shift, 0);
        s->DefineInt("offset", g->offset, 0);
        // The member is missing when the glyph has no kerning, so scripts cannot count on it.
        if (g->kerningCount > 0) {
            RValue kerning = RValue_Undefined();
            NewArray(&kerning);
            // Pairs are laid out flat, the other character then the amount, so 2 pairs fill 4
            // elements. The count is widened before doubling to avoid overflow. If the resize
            // fails the array is still defined, without the pairs.
            if (kerning.arr->Resize(2 * int64_t{g->kerningCount})) {
                const FontKerning* pairs = g->Kerning();
                for (int32_t i = 0; i < g->kerningCount; ++i) {
                    *kerning.arr->ElementAt(2 * i) = RValue_Real(pairs[i].other);
                    *kerning.arr->ElementAt(2 * i + 1) = RValue_Real(pairs[i].amount);
                }
            }
            s->DefineValue("kerning", kerning, 0);
            RValue_Free(&kerning);
        }
    }
    // The finished glyph goes into the table under its character, and the local hold on it is then
    // dropped.
    glyphs->DefineValue(name, glyph, 0);
    RValue_Free(&glyph);
}

}  // namespace

// Bitmap sprites get a texture value for the chosen frame. A sprite that cannot be resolved
// returns early with the result unchanged, while the two refused types store -1 first.
void F_SpriteGetTexture(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    int32_t sub = 0;
    const CSprite* sprite = Graphics_ResolveSprite(self, args, &sub, kNoSprite);
    if (!sprite) return;
    // -1 is stored first: it is the result when the error is suppressed.
    if (sprite->m_type == kSpriteVector) {
        SetMinusOne(result);
        return Runtime_ErrorText("sprite_get_texture: not supported for vector sprites");
    }
    if (sprite->m_type == kSpriteSkeleton) {
        SetMinusOne(result);
        return Runtime_ErrorText("sprite_get_texture: not supported for skeleton based sprites");
    }
    SetPointer(result, sprite->GetTexture(sub));
}

void F_SpriteGetUvs(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    int32_t sub = 0;
    const CSprite* sprite = Graphics_ResolveSprite(self, args, &sub, kNoSprite);
    if (!sprite) return;
    // Anything other than a bitmap sprite stops here, skeleton sprites included, and the result is
    // not written.
    if (sprite->m_type != kSpriteBitmap)
        return Runtime_ErrorText("sprite_get_uvs: not supported for vector sprites");
    const TPageEntry* entry = nullptr;
    // The check keeps the modulo from dividing by zero. An empty sprite keeps the null entry and
    // gets the default array.
    if (sprite->m_frameCount > 0) {
        sub %= sprite->m_frameCount;
        // The remainder takes the sign of the frame number, so negatives need one more step: with
        // 4 frames, -1 stays -1 and becomes 3, while 5 becomes 1.
        if (sub < 0) sub += sprite->m_frameCount;
        if (static_cast<size_t>(sub) < sprite->m_frames.size())
            entry = sprite->m_frames[static_cast<size_t>(sub)];
    }
    SetUvArray(result, entry);
}

// Defines the members common to all sprites first, then those that depend on the type. A missing
// sprite raises no error; the result just stays as it was.
void F_SpriteGetInfo(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = Arg_GetInt32(args, 0);
    const CSprite* sprite = Sprite_Exists(index) ? Sprite_Data(index) : nullptr;
    if (!sprite) return;
    HbObjectBase* info = NewStruct(&result);
    // The struct stays rooted to the end, since nearly every step below may allocate strings,
    // arrays or further structs.
    const GCRootScope root(info);
    info->DefineInt("width", sprite->m_width, 0);
    info->DefineInt("height", sprite->m_height, 0);
    info->DefineInt("xoffset", sprite->m_xOrigin, 0);
    info->DefineInt("yoffset", sprite->m_yOrigin, 0);
    info->DefineBool("transparent", sprite->m_transparent, 0);
    info->DefineBool("smooth", sprite->m_smooth, 0);
    info->DefineBool("preload", sprite->m_preload, 0);
    info->DefineInt("type", sprite->m_type, 0);
    info->DefineReal("bbox_left", sprite->m_bboxLeft, 0);
    info->DefineReal("bbox_top", sprite->m_bboxTop, 0);
    info->DefineReal("bbox_right", sprite->m_bboxRight, 0);
    info->DefineReal("bbox_bottom", sprite->m_bboxBottom, 0);
    info->DefineString("name", sprite->m_name ? sprite->m_name : "", 0);
    info->DefineInt("num_subimages", sprite->m_frameCount, 0);
    SpriteSequenceInfo sequence;
    // Speed and type both report -1 when there is no sequence or its information cannot be read.
    // The same flag decides at the end whether the key arrays are added.
    const bool has_sequence = sprite->m_sequence && Sprite_SequenceInfo(sprite->m_sequence, &sequence);
    info->DefineReal("frame_speed", has_sequence ? sequence.speed : -1, 0);
    info->DefineInt("frame_type", has_sequence ? sequence.speedType : -1, 0);
    info->DefineBool("use_mask", sprite->m_preciseMasks, 0);
    // Until the masks are unpacked their list cannot give the number, so the packed count stands
    // in. Asking for the information therefore does not unpack anything.
    const auto masks =
        sprite->m_masksReady ? static_cast<int32_t>(sprite->m_masks.size()) : sprite->m_packedMaskCount;
    info->DefineInt("num_masks", masks, 0);
    if (sprite->m_type == kSpriteBitmap) DefineFrames(info, sprite);
    if (sprite->m_type == kSpriteSkeleton && sprite->m_skeleton)
        DefineSkeleton(info, sprite->m_skeleton.get());
    // Defined in both cases, so a script can read the member and compare it with undefined without
    // checking that it exists.
    if (sprite->m_nineSlice)
        info->DefineObject("nineslice", sprite->m_nineSlice, 0);
    else
        info->DefineValue("nineslice", RValue_Undefined(), 0);
    if (has_sequence) DefineSequenceKeys(info, sequence);
}

// The page entry is preferred because its handle also carries the font's place on the page; a bare
// texture id would stand for the whole texture.
void F_FontGetTexture(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CFontTK* font = ResolveFont(args);
    if (!font) return;
    SetPointer(result, font->pageEntry ? TPageEntry_Handle(font->pageEntry) : font->texture);
}

void F_FontGetUvs(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CFontTK* font = ResolveFont(args);
    if (!font) return;
    // Only left, top, right and bottom are returned. A font without a page entry covers its whole
    // texture and gets 0, 0, 1, 1.
    SetUvArray(result, font->pageEntry, 4);
}

// Like its sprite counterpart, it leaves the result alone for a missing font and raises no error.
void F_FontGetInfo(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = Arg_GetInt32(args, 0);
    const CFontTK* font = Font_Exists(index) ? Font_Data(index) : nullptr;
    if (!font) return;
    HbObjectBase* info = NewStruct(&result);
    const GCRootScope info_root(info);
    info->DefineInt("ascenderOffset", font->ascenderOffset, 0);
    info->DefineInt("ascender", font->ascender, 0);
    info->DefineReal("size", font->size, 0);
    info->DefineInt("spriteIndex", font->sprite, 0);
    info->DefineInt("texture", font->GetTexture(), 0);
    info->DefineString("name", font->name ? font->name : "", 0);
    info->DefineBool("bold", font->bold != 0, 0);
    info->DefineBool("italic", font->italic != 0, 0);
    double page_x = 0, page_y = 0;
    // Worked out once here and handed to each glyph, as all of them share the font's place on the
    // page.
    PageOffset(font, &page_x, &page_y);
    RValue glyphs = RValue_Undefined();
    // Glyphs are collected in a struct keyed by character, not in an array, so two glyphs with the
    // same code would share one member.
    HbObjectBase* table = NewStruct(&glyphs);
    const GCRootScope root(table);
    // Empty slots and a missing glyph table are skipped, so the struct may hold fewer glyphs than
    // glyphCount.
    for (int32_t i = 0; i < font->glyphCount; ++i)
        if (font->glyphs && font->glyphs[i]) DefineGlyph(table, font, font->glyphs[i], page_x, page_y);
    info->DefineValue("glyphs", glyphs, 0);
    RValue_Free(&glyphs);
}

// Looks the glyph up by its character code and returns a struct with its position on the page. If
// the glyph does not exist or has no place, the result is left unchanged.
void F_FontCacheGlyph(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CFontTK* font = ResolveFont(args);
    if (!font) return;
    const uint32_t code = static_cast<uint32_t>(Arg_GetInt32(args, 1));
    const FontGlyph* glyph = font->GetGlyph(code);
    // A run-time glyph the cache could not place keeps its unplaced position.
    if (!glyph || (font->cells && glyph->x == -1 && glyph->y == -1)) return;
    // The same shift that DefineGlyph applies, so positions from this call and from the font
    // information agree.
    double page_x = 0, page_y = 0;
    PageOffset(font, &page_x, &page_y);
    HbObjectBase* position = NewStruct(&result);
    position->DefineReal("x", glyph->x + page_x, 0);
    position->DefineReal("y", glyph->y + page_y, 0);
}

// Follows the font version: the handle of the page entry if the tileset has one, otherwise the
// plain texture id.
void F_TilesetGetTexture(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CBackground* tileset = ResolveTileset(args);
    if (!tileset) return;
    const BackgroundTexture texture = tileset->GetTexture();
    SetPointer(result, texture.entry ? TPageEntry_Handle(texture.entry) : texture.id);
}

// Returns all eight values, trim offsets and size shares included. A tileset whose texture is not
// on a page gets the defaults.
void F_TilesetGetUVs(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CBackground* tileset = ResolveTileset(args);
    if (!tileset) return;
    SetUvArray(result, tileset->GetTexture().entry);
}

// Raises no error of its own: an argument that is not a page entry yields the default array.
void F_TextureGetUvs(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetUvArray(result, EntryOf(args, 0));
}

// A page entry stands for its page here, so the fraction returned is that of the page's texture
// and not of the entry.
void F_TextureGetWidth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    RValue_Free(&result);
    result = RValue_Real(Texture_GetWidthFraction(TextureIdOf(args, 0)));
}

void F_TextureGetHeight(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    RValue_Free(&result);
    result = RValue_Real(Texture_GetHeightFraction(TextureIdOf(args, 0)));
}

// An argument that names no texture is ignored without an error.
void F_TexturePreload(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int id = TextureIdOf(args, 0);
    if (id >= 0) Texture_Preload(id);
}

// Sets the priority of the whole page when given a page entry, so everything else on that page is
// affected too.
void F_TextureSetPriority(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int id = TextureIdOf(args, 0);
    const int32_t priority = Arg_GetInt32(args, 1);
    if (id >= 0) Texture_SetPriority(id, priority);
}

void F_TextureGlobalScale(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t scale = Arg_GetInt32(args, 0);
    // A power of two has a single bit set, so 8 & 7 is 0 and passes, while 6 & 5 is 4 and is
    // refused. Zero would also pass the bit test, which is why the sign test comes first. On an
    // error the previous scale stays in force.
    if (scale <= 0 || (scale & (scale - 1)) != 0)
        return Runtime_ErrorText(
            "texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
    g_TextureGlobalScale = scale;
}
