/*
 * Turns the game sections of the manifest into records and writes the asset chunks from them.
 * ReadManifestAssets runs first and fills one ManifestAssets; WriteAssetChunk is then called with
 * a tag and reads that struct without changing it. Sections refer to each other by name in the
 * JSON and by index in the records, so they are read in dependency order: code and sprites before
 * objects, objects before rooms. Sprite frames and font pages are decoded to RGBA, laid out
 * together on one texture page and encoded again as one PNG. A bad value ends the work with a
 * ManifestError that carries the key at fault.
 */
#include "pack/manifest_assets.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

namespace pack {
namespace {

// ReadObjects gives an object this many event lists and ParseEvent's kind is the index into them.
// The highest kind there is 14 (PreCreate), so a kind added above 14 needs a larger number here.
constexpr int kEventKinds = 15;
// The gap is also kept along the edges of the page, so an image starts at 2 or later in both
// directions.
constexpr int kPageGap = 2;  // clear pixels between images, so filtering never reads a neighbour
constexpr int kPageWidth = 1024;

// True as soon as the key exists, even when its value is JSON null; the reader of the section then
// has to deal with the null.
bool Has(json_object* root, const char* key, json_object** value) {
    return json_object_object_get_ex(root, key, value);
}

// The type is checked first because json_object_get_double converts other types too: a string
// would be parsed and a boolean would become 0 or 1. Integers are accepted, so 16 and 16.0 mean
// the same.
double GetNumber(json_object* value, const std::string& key) {
    if (!json_object_is_type(value, json_type_double) && !json_object_is_type(value, json_type_int))
        throw ManifestError(key, "must be a number");
    return json_object_get_double(value);
}

// Pixels are four bytes each, row after row with no padding, so the pixel at x, y starts at (y *
// width + x) * 4. LayOutPage copies rows on that assumption, for decoded PNGs and font pages
// alike.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// Uses libpng's simplified API: the begin call reads the header and fills in the size, and the
// finish call decodes the pixels. The key is needed just for the error message.
Image DecodePng(const std::vector<uint8_t>& bytes, const std::string& key) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        throw ManifestError(key, std::string("not a PNG file: ") + image.message);
    // The format must be set between the two calls, since PNG_IMAGE_SIZE and the decoder both
    // depend on it. It makes palette, grey and opaque files come out as 8-bit RGBA as well.
    image.format = PNG_FORMAT_RGBA;
    Image out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for tightly packed rows, which Image requires. The null background is
    // fine because the output keeps its alpha channel, so nothing is composited.
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        // The message is an array inside the struct, not memory owned by the decoder, so it can
        // still be read after this call.
        png_image_free(&image);
        throw ManifestError(key, std::string("a damaged PNG file: ") + image.message);
    }
    return out;
}

// Returns the code entry names in file order. The position in this list is the code index that
// object events, "SCPT" and "GLOB" store, so moving a line in the table renumbers the entries
// after it.
std::vector<std::string> ReadCodeTable(json_object* object, const std::string& path,
                                       const ManifestPaths& paths) {
    std::vector<std::string> names;
    ForEachKey(object, path, {{"table", [&](json_object* v, const std::string& k) {
                                   const std::vector<uint8_t> bytes = paths.Read(GetString(v, k), k);
                                   std::istringstream in(std::string(bytes.begin(), bytes.end()));
                                   std::set<std::string> seen;
                                   for (std::string line; std::getline(in, line);) {
                                       // Skipped lines take no index: the lines "# intro", "a", an
                                       // empty line and "b" give a the index 0 and b the index 1.
                                       if (line.empty() || line[0] == '#') continue;
                                       if (!seen.insert(line).second)
                                           throw ManifestError(k, "names " + line + " twice");
                                       names.push_back(line);
                                   }
                               }}});
    // Catches a missing "table" key as well as a file with nothing but blanks and comments, since
    // both leave the list empty.
    if (names.empty()) throw ManifestError(Child(path, "table"), "is missing or names no code entry");
    return names;
}

// Index of a name among the records, or a fault naming the key.
template <typename Record>
int32_t IndexOf(const std::vector<Record>& records, const std::string& name, const std::string& key,
                const std::string& section) {
    // Returns the first match, which is the sole one because the lists searched here have passed
    // CheckUniqueNames before.
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].name == name) return static_cast<int32_t>(i);
    throw ManifestError(key, "names no entry \"" + name + "\" of \"" + section + "\"");
}

// Run once a list is complete. It also refuses empty names, so a reference left empty in the
// manifest can never match a record by accident.
template <typename Record>
void CheckUniqueNames(const std::vector<Record>& records, const std::string& section) {
    std::set<std::string> seen;
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].name.empty()) throw ManifestError(Index(section, i) + ".name", "is missing");
        if (!seen.insert(records[i].name).second)
            throw ManifestError(Index(section, i) + ".name", "\"" + records[i].name + "\" is used twice");
    }
}

// Fills two lists in step: frames[i] holds the decoded images of sprites[i]. The frame indices in
// the record itself stay unset here, as they depend on the layout order that ReadManifestAssets
// decides.
void ReadSprites(json_object* value, const std::string& key, const ManifestPaths& paths,
                 std::vector<SpriteRecord>* sprites, std::vector<std::vector<Image>>* frames) {
    const std::vector<json_object*> items = GetArray(value, key);
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string path = Index(key, i);
        SpriteRecord s;
        std::vector<Image> images;
        bool centre = false;
        int32_t origin[2] = {0, 0};
        ForEachKey(items[i], path,
                   {
                       {"name", [&](json_object* v, const std::string& k) { s.name = GetString(v, k); }},
                       {"frames",
                        [&](json_object* v, const std::string& k) {
                            const std::vector<json_object*> files = GetArray(v, k);
                            for (size_t f = 0; f < files.size(); ++f) {
                                const std::string fk = Index(k, f);
                                images.push_back(DecodePng(paths.Read(GetString(files[f], fk), fk), fk));
                                // The record has one width and height for the whole sprite, taken
                                // from frame 0, so differing frames could not be described. The
                                // first frame is compared with itself and passes.
                                if (images.back().width != images.front().width ||
                                    images.back().height != images.front().height)
                                    throw ManifestError(fk, "has another size than the sprite's first frame");
                            }
                        }},
                       {"origin",
                        [&](json_object* v, const std::string& k) {
                            if (json_object_is_type(v, json_type_string)) {
                                if (GetString(v, k) != "center")
                                    throw ManifestError(k, "is [x, y] or \"center\"");
                                // Just noted here, because the size is known for certain only
                                // after the keys have been read; "origin" may stand before
                                // "frames".
                                centre = true;
                                return;
                            }
                            const std::vector<json_object*> xy = GetArray(v, k);
                            if (xy.size() != 2) throw ManifestError(k, "is [x, y] or \"center\"");
                            for (size_t n = 0; n < 2; ++n) origin[n] = GetInt32(xy[n], Index(k, n));
                        }},
                   });
        if (images.empty()) throw ManifestError(Child(path, "frames"), "names no frame");
        s.width = images[0].width;
        s.height = images[0].height;
        // "center" wins over the numbers and rounds down: a sprite 33 pixels wide gets an x origin
        // of 16.
        s.x_origin = centre ? s.width / 2 : origin[0];
        s.y_origin = centre ? s.height / 2 : origin[1];
        // Every sprite collides by its whole box (the full image).
        s.bbox_mode = 1;
        s.collision_kind = 0;
        // The edges are inclusive, hence the minus one: a width of 32 gives a right edge of 31.
        s.bbox_right = s.width - 1;
        s.bbox_bottom = s.height - 1;
        sprites->push_back(std::move(s));
        frames->push_back(std::move(images));
    }
    CheckUniqueNames(*sprites, key);
}

// Rasterises the characters "first" to "last" of a font file into one image per font. As with
// sprites, pages[i] belongs to fonts[i], and the place on the shared texture page is filled in
// later.
void ReadFonts(json_object* value, const std::string& key, const ManifestPaths& paths,
               std::vector<FontRecord>* fonts, std::vector<Image>* pages) {
    const std::vector<json_object*> items = GetArray(value, key);
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string path = Index(key, i);
        FontRecord font;
        std::string file;
        // 0 stands for "not given"; the range check on the key starts at 1, so a given size can't
        // be mistaken for it.
        double pixels = 0;
        int first = 32, last = 127;
        bool antialias = true;
        ForEachKey(
            items[i], path,
            {
                {"name", [&](json_object* v, const std::string& k) { font.name = GetString(v, k); }},
                {"file", [&](json_object* v, const std::string& k) { file = GetString(v, k); }},
                {"pixels",
                 [&](json_object* v, const std::string& k) {
                     pixels = GetNumber(v, k);
                     // Written as a negated range so that a NaN, for which both comparisons are
                     // false, is refused too.
                     if (!(pixels >= 1 && pixels <= 256)) throw ManifestError(k, "must be from 1 to 256");
                 }},
                {"first",
                 [&](json_object* v, const std::string& k) {
                     first = static_cast<int>(GetInteger(v, k, 1, 0xFFFF));
                 }},
                {"last", [&](json_object* v,
                             const std::string& k) { last = static_cast<int>(GetInteger(v, k, 1, 0xFFFF)); }},
                {"antialias", [&](json_object* v, const std::string& k) { antialias = GetBool(v, k); }},
                {"bold", [&](json_object* v, const std::string& k) { font.bold = GetBool(v, k); }},
            });
        if (file.empty()) throw ManifestError(Child(path, "file"), "is missing");
        if (pixels == 0) throw ManifestError(Child(path, "pixels"), "is missing");
        // Checked after all keys, since either bound may be left at its default: "first" 200 with
        // no "last" fails here, as last is still 127. Equal bounds are allowed and give one
        // character.
        if (last < first) throw ManifestError(Child(path, "last"), "lies before \"first\"");
        Image page;
        std::string fault;
        // The rasteriser sizes in points at 96 dots per inch.
        if (!RasteriseFont(paths.Find(file), static_cast<float>(pixels * 72.0 / 96.0), first, last, &font,
                           &page.rgba, &page.width, &page.height, &fault, antialias))
            throw ManifestError(Child(path, "file"), fault);
        // The record keeps the size in pixels, while the rasteriser was given points: 16 pixels
        // are passed on as 12 points but stored as 16.
        font.size = static_cast<float>(pixels);
        fonts->push_back(std::move(font));
        pages->push_back(std::move(page));
    }
    CheckUniqueNames(*fonts, key);
}

// Lays the images out on one page, tallest first in shelves; returns each image's entry in the
// order given.
std::vector<TexturePageEntry> LayOutPage(const std::vector<const Image*>& images, Image* page) {
    // Only the indices are sorted, so entries[i] still belongs to images[i] and the callers' frame
    // numbers stay valid.
    std::vector<size_t> order(images.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // With the tallest first, the first image of a shelf sets its height and the later ones fit
    // below it. The sort is stable, so images of equal height keep the manifest's order and the
    // same input gives the same page.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return images[a]->height > images[b]->height; });
    std::vector<TexturePageEntry> entries(images.size());
    // x and y are the top left corner of the next image, and shelf is the height of the tallest
    // image on the current shelf.
    int x = kPageGap, y = kPageGap, shelf = 0;
    for (size_t i : order) {
        const Image& im = *images[i];
        // The widest image that fits is 1020 pixels, 1020 + 2 * 2 = 1024. Without this check a
        // wider one would still run past the page edge after moving to a fresh shelf, and its rows
        // would spill into the next ones.
        if (im.width + 2 * kPageGap > kPageWidth)
            throw ManifestError("sprites", "an image is wider than the texture page");
        // Starts a new shelf when the image and its right gap don't fit. At x = 900 a width of 130
        // needs 1032 pixels, so the image moves to x = 2; if the shelf at y = 2 was 50 high, the
        // new one starts at y = 54.
        if (x + im.width + kPageGap > kPageWidth) {
            x = kPageGap;
            y += shelf + kPageGap;
            shelf = 0;
        }
        TexturePageEntry& e = entries[i];
        e.fields[0] = static_cast<uint16_t>(x);
        e.fields[1] = static_cast<uint16_t>(y);
        // The image is copied whole and unscaled, so the same width, and below it the same height,
        // goes into three fields.
        e.fields[2] = e.fields[6] = e.fields[8] = static_cast<uint16_t>(im.width);
        e.fields[3] = e.fields[7] = e.fields[9] = static_cast<uint16_t>(im.height);
        x += im.width + kPageGap;
        shelf = std::max(shelf, im.height);
    }
    // The height is the smallest power of two from 16 up that holds the last shelf and its gap: y
    // = 2 with a shelf of 50 needs 54, which gives 64. With no images at all the page is 1024 by
    // 16 and clear.
    int height = 16;
    while (height < y + shelf + kPageGap) height *= 2;
    page->width = kPageWidth;
    page->height = height;
    // Filled with zeros, so the gaps and unused parts are transparent.
    page->rgba.assign(static_cast<size_t>(kPageWidth) * static_cast<size_t>(height) * 4, 0);
    // Copying waits until now because the page height, and so the buffer size, is known only after
    // the last image is placed. Row 0 of an image at x = 104, y = 2 goes to byte (2 * 1024 + 104)
    // * 4 = 8608.
    for (size_t i = 0; i < images.size(); ++i) {
        const Image& im = *images[i];
        for (int row = 0; row < im.height; ++row)
            std::copy_n(
                im.rgba.begin() + static_cast<ptrdiff_t>(row) * im.width * 4, im.width * 4,
                page->rgba.begin() +
                    (static_cast<ptrdiff_t>(entries[i].fields[1] + row) * kPageWidth + entries[i].fields[0]) *
                        4);
    }
    return entries;
}

// {kind, subtype} of an event name part "Create_0", "Collision_oPlayer", ...
bool ParseEvent(const std::string& rest, const std::vector<ObjectRecord>& objects, int32_t* kind,
                int32_t* subtype) {
    static const std::map<std::string, int32_t> kinds = {
        {"Create", 0}, {"Destroy", 1}, {"Alarm", 2},    {"Step", 3},     {"Collision", 4},
        {"Other", 7},  {"Draw", 8},    {"KeyPress", 9}, {"Gesture", 13}, {"PreCreate", 14}};
    // Splits at the first underscore, so an object name after "Collision_" may contain underscores
    // itself: "Collision_o_Big" gives "o_Big".
    const size_t underscore = rest.find('_');
    if (underscore == std::string::npos) return false;
    auto it = kinds.find(rest.substr(0, underscore));
    if (it == kinds.end()) return false;
    *kind = it->second;
    const std::string number = rest.substr(underscore + 1);
    // For a collision the subtype is the index of the other object, so the object list must be
    // complete before this is called.
    if (*kind == 4) {
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i].name == number) {
                *subtype = static_cast<int32_t>(i);
                return true;
            }
        return false;
    }
    // Digits only, and at most six of them, so std::stoi below can neither throw nor overflow.
    // "Alarm_11" gives kind 2 and subtype 11; "Step_" and "Step_-1" are refused.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 6)
        return false;
    *subtype = std::stoi(number);
    return true;
}

// Works in two passes: first all objects are read, then the code table is searched for their
// events. An event can't be attached earlier, as its owner, or the object it collides with, may
// come later in the list. Sprites must already be in `a`, because "sprite" is resolved to an index
// at once.
void ReadObjects(json_object* value, const std::string& key, ManifestAssets* a) {
    const std::vector<json_object*> items = GetArray(value, key);
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string path = Index(key, i);
        ObjectRecord o;
        ForEachKey(
            items[i], path,
            {
                {"name", [&](json_object* v, const std::string& k) { o.name = GetString(v, k); }},
                {"sprite",
                 [&](json_object* v, const std::string& k) {
                     o.sprite_word =
                         static_cast<uint32_t>(IndexOf(a->sprites, GetString(v, k), k, "sprites"));
                 }},
                {"persistent", [&](json_object* v, const std::string& k) { o.persistent = GetBool(v, k); }},
                {"visible", [&](json_object* v, const std::string& k) { o.visible = GetBool(v, k); }},
                {"depth", [&](json_object* v, const std::string& k) { o.depth = GetInt32(v, k); }},
            });
        // One list per event kind, including kinds that ParseEvent doesn't produce, which stay
        // empty.
        o.events.resize(kEventKinds);
        a->objects.push_back(std::move(o));
    }
    CheckUniqueNames(a->objects, key);
    if (!a->has_code) throw ManifestError(key, "needs \"code\", whose entries are the objects' events");
    for (size_t c = 0; c < a->code_names.size(); ++c) {
        const std::string& name = a->code_names[c];
        const std::string prefix = "tsk_Object_";
        // Entries without the prefix, such as scripts, belong to no object and are passed over; an
        // entry with the prefix must find both an owner and an event.
        if (name.rfind(prefix, 0) != 0) continue;
        // The longest object name that the entry starts with, so "oPlayer" never takes "oPlayerExplode".
        int32_t owner = -1;
        for (size_t i = 0; i < a->objects.size(); ++i) {
            const std::string& object = a->objects[i].name;
            // The underscore after the name is part of the match. With objects "oA" and "oA_B",
            // the entry "tsk_Object_oA_B_Create_0" matches both, and the longer name wins; "oA"
            // would leave "B_Create_0", which is no event.
            if (name.compare(prefix.size(), object.size() + 1, object + "_") == 0 &&
                (owner < 0 || object.size() > a->objects[static_cast<size_t>(owner)].name.size()))
                owner = static_cast<int32_t>(i);
        }
        if (owner < 0)
            throw ManifestError(key, "code entry " + name + " belongs to no object of \"objects\"");
        ObjectRecord& o = a->objects[static_cast<size_t>(owner)];
        int32_t kind = 0, subtype = 0;
        if (!ParseEvent(name.substr(prefix.size() + o.name.size() + 1), a->objects, &kind, &subtype))
            throw ManifestError(key, "code entry " + name + " names no event of " + o.name);
        // The code index c is the link to the "CODE" chunk. Events of one kind are stored in the
        // order of the code table, not sorted by subtype.
        o.events[static_cast<size_t>(kind)].push_back({subtype, {static_cast<int32_t>(c)}});
    }
}

// Resolves the object and layer names of the instances to indices, so it must run after
// ReadObjects. Layers are looked up within their own room, so two rooms may use the same layer
// names.
void ReadRooms(json_object* value, const std::string& key, ManifestAssets* a) {
    if (!a->has_objects) throw ManifestError(key, "needs \"objects\", whose names the instances use");
    const std::vector<json_object*> items = GetArray(value, key);
    // Declared outside the loop because instance ids must differ across all rooms: if the first
    // room has three instances, they get 100001 to 100003 and the next room starts at 100004.
    uint32_t next_id = 100001;
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string path = Index(key, i);
        RoomRecord r;
        r.flags = 0x20000;  // a record with layers
        r.has_layer_list = true;
        json_object* instances = nullptr;
        std::string instances_key;
        ForEachKey(
            items[i], path,
            {
                {"name", [&](json_object* v, const std::string& k) { r.name = GetString(v, k); }},
                {"width", [&](json_object* v, const std::string& k) { r.width = GetInt32(v, k); }},
                {"height", [&](json_object* v, const std::string& k) { r.height = GetInt32(v, k); }},
                {"speed", [&](json_object* v, const std::string& k) { r.speed = GetInt32(v, k); }},
                {"colour",
                 [&](json_object* v, const std::string& k) {
                     r.colour = static_cast<uint32_t>(GetInteger(v, k, 0, 0xFFFFFF));
                 }},
                {"layers",
                 [&](json_object* v, const std::string& k) {
                     const std::vector<json_object*> layers = GetArray(v, k);
                     for (size_t l = 0; l < layers.size(); ++l) {
                         LayerRecord layer;
                         // Layer ids start at 1 in each room and follow the order of the list.
                         layer.id = static_cast<int32_t>(l) + 1;
                         std::string kind;
                         ForEachKey(
                             layers[l], Index(k, l),
                             {
                                 {"name", [&](json_object* x,
                                              const std::string& n) { layer.name = GetString(x, n); }},
                                 {"depth", [&](json_object* x,
                                               const std::string& n) { layer.depth = GetInt32(x, n); }},
                                 {"kind",
                                  [&](json_object* x, const std::string& n) { kind = GetString(x, n); }},
                                 {"colour",
                                  [&](json_object* x, const std::string& n) {
                                      layer.bg_colour = static_cast<uint32_t>(GetInteger(x, n, 0, 0xFFFFFF));
                                  }},
                             });
                         // A missing "kind" leaves the string empty and ends in the fault below,
                         // so there is no default layer type.
                         if (kind == "instances")
                             layer.type = 2;
                         else if (kind == "background")
                             layer.type = 1;
                         else
                             throw ManifestError(Index(k, l) + ".kind", "is \"instances\" or \"background\"");
                         r.layers.push_back(std::move(layer));
                     }
                     CheckUniqueNames(r.layers, k);
                 }},
                {"instances",
                 [&](json_object* v, const std::string& k) {
                     // Kept aside until all keys of the room are read, because instances name
                     // layers and "layers" may come after them in the manifest.
                     instances = v;
                     instances_key = k;
                 }},
            });
        if (r.name.empty()) throw ManifestError(Child(path, "name"), "is missing");
        if (r.width <= 0 || r.height <= 0) throw ManifestError(path, "needs a width and a height above 0");
        if (instances) {
            const std::vector<json_object*> list = GetArray(instances, instances_key);
            for (size_t n = 0; n < list.size(); ++n) {
                const std::string ik = Index(instances_key, n);
                RoomInstanceEntry e;
                e.id = static_cast<int32_t>(next_id++);
                std::string layer_name;
                ForEachKey(list[n], ik,
                           {
                               {"object",
                                [&](json_object* x, const std::string& k) {
                                    e.object = IndexOf(a->objects, GetString(x, k), k, "objects");
                                }},
                               {"layer",
                                [&](json_object* x, const std::string& k) { layer_name = GetString(x, k); }},
                               {"x", [&](json_object* x, const std::string& k) { e.x = GetInt32(x, k); }},
                               {"y", [&](json_object* x, const std::string& k) { e.y = GetInt32(x, k); }},
                           });
                // A missing "layer" fails here too: the name is then empty, and no layer has an
                // empty name. The same holds for a room without layers.
                const int32_t layer =
                    IndexOf(r.layers, layer_name, Child(ik, "layer"), Child(path, "layers"));
                if (r.layers[static_cast<size_t>(layer)].type != 2)
                    throw ManifestError(Child(ik, "layer"),
                                        "\"" + layer_name + "\" is not an instance layer");
                // The layer lists the id and the room holds the full entry, so the two pushes must
                // stay together.
                r.layers[static_cast<size_t>(layer)].instances.push_back(e.id);
                r.instances.push_back(e);
            }
        }
        a->rooms.push_back(std::move(r));
    }
    CheckUniqueNames(a->rooms, key);
    // The last id handed out, or 100000 when no room has an instance.
    a->last_instance_id = next_id - 1;
}

// Reads the animation curves, which refer to no other section. The checks on points run while they
// are added, so a fault names the exact point.
void ReadCurves(json_object* value, const std::string& key, ManifestAssets* a) {
    const std::vector<json_object*> items = GetArray(value, key);
    for (size_t i = 0; i < items.size(); ++i) {
        AnimCurveRecord curve;
        ForEachKey(
            items[i], Index(key, i),
            {
                {"name", [&](json_object* v, const std::string& k) { curve.name = GetString(v, k); }},
                {"channels",
                 [&](json_object* v, const std::string& k) {
                     const std::vector<json_object*> channels = GetArray(v, k);
                     for (size_t c = 0; c < channels.size(); ++c) {
                         AnimCurveChannelRecord ch;
                         ForEachKey(
                             channels[c], Index(k, c),
                             {
                                 {"name",
                                  [&](json_object* x, const std::string& n) { ch.name = GetString(x, n); }},
                                 {"type",
                                  [&](json_object* x, const std::string& n) {
                                      const std::string type = GetString(x, n);
                                      if (type == "linear")
                                          ch.type = 0;
                                      else if (type == "smooth")
                                          ch.type = 1;
                                      else if (type == "bezier")
                                          ch.type = 2;
                                      else
                                          throw ManifestError(n, "is \"linear\", \"smooth\" or \"bezier\"");
                                  }},
                                 {"iterations",
                                  [&](json_object* x, const std::string& n) {
                                      ch.iterations = static_cast<int32_t>(GetInteger(x, n, 1, 1024));
                                  }},
                                 {"points",
                                  [&](json_object* x, const std::string& n) {
                                      const std::vector<json_object*> points = GetArray(x, n);
                                      for (size_t p = 0; p < points.size(); ++p) {
                                          const std::string pk = Index(n, p);
                                          const std::vector<json_object*> v6 = GetArray(points[p], pk);
                                          // The short form gives the position and value and leaves
                                          // the other four numbers at 0.
                                          if (v6.size() != 2 && v6.size() != 6)
                                              throw ManifestError(pk, "is [x, value] or six numbers");
                                          float f[6] = {};
                                          for (size_t q = 0; q < v6.size(); ++q)
                                              f[q] = static_cast<float>(GetNumber(v6[q], Index(pk, q)));
                                          // Positions must rise strictly: 0, 0.5, 0.5 fails at the
                                          // third point. The comparison is made on the stored
                                          // floats, so two numbers that differ only beyond float
                                          // precision count as equal.
                                          if (!ch.points.empty() && f[0] <= ch.points.back().posx)
                                              throw ManifestError(pk, "must lie after the point before it");
                                          ch.points.push_back({f[0], f[1], f[2], f[3], f[4], f[5]});
                                      }
                                  }},
                             });
                         if (ch.points.empty()) throw ManifestError(Index(k, c) + ".points", "is missing");
                         curve.channels.push_back(std::move(ch));
                     }
                 }},
            });
        a->curves.push_back(std::move(curve));
    }
    CheckUniqueNames(a->curves, key);
}

}  // namespace

// A has_ flag records that the section was present, even if its list is empty; WriteAssetChunk and
// the later sections test the flags, not the lists.
ManifestAssets ReadManifestAssets(json_object* root, const ManifestPaths& paths) {
    ManifestAssets a;
    json_object* v = nullptr;
    if (Has(root, "code", &v)) {
        a.has_code = true;
        a.code_names = ReadCodeTable(v, "code", paths);
    }
    if (Has(root, "options", &v)) {
        a.has_options = true;
        ForEachKey(v, "options",
                   {
                       {"flags",
                        [&](json_object* x, const std::string& k) {
                            // The upper bound is that of a signed 64-bit integer, the type the
                            // limits are given in, so the top bit of the flags can't be set from
                            // the manifest.
                            a.options.flags = static_cast<uint64_t>(GetInteger(x, k, 0, INT64_MAX));
                        }},
                       {"window_colour",
                        [&](json_object* x, const std::string& k) {
                            a.options.window_colour = static_cast<int32_t>(GetInteger(x, k, 0, 0xFFFFFF));
                        }},
                   });
    }
    // These own the pixels until the page is built. The layout below takes pointers into them, so
    // nothing may be added to either once that list is being made.
    std::vector<std::vector<Image>> sprite_frames;
    std::vector<Image> font_pages;
    if (Has(root, "sprites", &v)) {
        a.has_sprites = true;
        ReadSprites(v, "sprites", paths, &a.sprites, &sprite_frames);
    }
    if (Has(root, "fonts", &v)) {
        a.has_fonts = true;
        ReadFonts(v, "fonts", paths, &a.fonts, &font_pages);
    }
    if (a.has_sprites || a.has_fonts) {
        std::vector<const Image*> images;
        for (size_t s = 0; s < a.sprites.size(); ++s)
            for (const Image& frame : sprite_frames[s]) {
                // The index is taken before the push, so it is the image's position in the layout
                // list and also in page_entries. Sprites with 3 and 2 frames get 0 to 2 and 3 to
                // 4, and the first font gets 5.
                a.sprites[s].frames.push_back(static_cast<int32_t>(images.size()));
                images.push_back(&frame);
            }
        for (size_t f = 0; f < a.fonts.size(); ++f) {
            a.fonts[f].page_entry = static_cast<int32_t>(images.size());
            images.push_back(&font_pages[f]);
        }
        Image page;
        a.page_entries = LayOutPage(images, &page);
        TextureRecord texture;
        texture.image =
            EncodePng(static_cast<uint32_t>(page.width), static_cast<uint32_t>(page.height), page.rgba);
        // The one texture of the game; sprites and fonts share it.
        a.textures.push_back(std::move(texture));
    }
    if (Has(root, "objects", &v)) {
        a.has_objects = true;
        ReadObjects(v, "objects", &a);
    }
    if (Has(root, "rooms", &v)) {
        a.has_rooms = true;
        ReadRooms(v, "rooms", &a);
    }
    if (Has(root, "curves", &v)) {
        a.has_curves = true;
        ReadCurves(v, "curves", &a);
    }
    return a;
}

// Writes the chunk for one tag from the records and returns true. An unknown tag returns false
// with nothing written, while a known tag whose section was not in the manifest throws with `path`
// as the key.
bool WriteAssetChunk(GameDataWriter& writer, const std::string& tag, const ManifestAssets& a,
                     uint8_t bytecode_version, const std::string& path) {
    const auto need = [&](bool given, const char* section) {
        if (!given)
            throw ManifestError(path,
                                "takes its data from \"" + std::string(section) + "\", which is missing");
    };
    if (tag == "OPTN") {
        need(a.has_options, "options");
        WriteOptionsChunk(writer, a.options);
    } else if (tag == "CODE") {
        need(a.has_code, "code");
        CodeChunkInfo code;
        // The records carry a name and no code, in table order, so that a record's position equals
        // the index stored by events, scripts and globals.
        for (const std::string& name : a.code_names) code.records.push_back({name, {}, {}, 0, 0});
        WriteCodeChunk(writer, code);
    } else if (tag == "SCPT" || tag == "GLOB") {
        need(a.has_code, "code");
        std::vector<ScriptEntry> scripts;
        std::vector<uint32_t> globals;
        for (size_t i = 0; i < a.code_names.size(); ++i) {
            const std::string& name = a.code_names[i];
            // rfind with position 0 tests for a prefix. The two prefixes exclude each other, so an
            // entry lands in one list at most: with "tsk_GlobalScript_a" and "tsk_Script_b" as the
            // table, "GLOB" holds 0 and "SCPT" holds b with index 1.
            if (name.rfind("tsk_Script_", 0) == 0)
                scripts.push_back(
                    {false, name, static_cast<uint32_t>(i), name.rfind("tsk_Script____struct___", 0) == 0});
            if (name.rfind("tsk_GlobalScript_", 0) == 0) globals.push_back(static_cast<uint32_t>(i));
        }
        if (tag == "SCPT")
            WriteScriptChunk(writer, scripts);
        else
            WriteListChunk(writer, "GLOB", globals);
    } else if (tag == "TPAG") {
        // Either section is enough, as the page is built when sprites or fonts are given.
        need(a.has_sprites || a.has_fonts, "sprites");
        WriteTexturePageChunk(writer, a.page_entries);
    } else if (tag == "TXTR") {
        need(a.has_sprites || a.has_fonts, "sprites");
        WriteTextureChunk(writer, true, a.textures);
    } else if (tag == "SPRT") {
        need(a.has_sprites, "sprites");
        WriteSpriteChunk(writer, 2, a.sprites);
    } else if (tag == "FONT") {
        need(a.has_fonts, "fonts");
        WriteFontChunk(writer, a.fonts, bytecode_version > 16);
    } else if (tag == "OBJT") {
        need(a.has_objects, "objects");
        WriteObjectChunk(writer, a.objects, bytecode_version);
    } else if (tag == "ROOM") {
        need(a.has_rooms, "rooms");
        WriteRoomChunk(writer, a.rooms, bytecode_version);
    } else if (tag == "ACRV") {
        need(a.has_curves, "curves");
        WriteAnimCurveChunk(writer, a.curves);
    } else {
        return false;
    }
    return true;
}

}  // namespace pack
