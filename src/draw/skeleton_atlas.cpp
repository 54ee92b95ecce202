// Atlas text reader, the runtime's callbacks, the attachment loader and attachment geometry.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/memory_manager.h"
#include "draw/skeleton_runtime.h"

namespace {

int32_t NoTexture(SkAtlasPage*, const char*) {
    return 0;
}
void NoDispose(SkAtlasPage*) {}
void NoError(const char*) {}

SkeletonCallbacks g_callbacks{NoTexture, NoDispose, Skeleton_ReadFile, NoError};

// Splits a line at tabs.
std::vector<std::string> Fields(const std::string& line) {
    // Empty fields are kept, so "a\t\tb" gives three entries and an empty line gives one. The
    // result is never empty, which is why Create can read f[0] unchecked.
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}

// The whole text must be a decimal int32: "12px" and "" fail, and *out is written only on success.
bool ParseInt(const std::string& text, int32_t* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtol reports overflow through errno but never clears it, so a stale value would reject a
    // good number. The INT32 bounds catch what fits a 64-bit long but not the result.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

bool ParseFloat(const std::string& text, float* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // strtof accepts "inf" and "nan" and turns an overflow into infinity. None of them may reach
    // the offset arithmetic, so only finite values pass.
    if (*end != '\0' || !std::isfinite(value)) return false;
    *out = value;
    return true;
}

}  // namespace

// Null members are replaced by the defaults, so a host may fill in only part of the table and
// callers never test a callback for null.
void Skeleton_SetCallbacks(const SkeletonCallbacks& callbacks) {
    g_callbacks = callbacks;
    if (!g_callbacks.createAtlasTexture) g_callbacks.createAtlasTexture = NoTexture;
    if (!g_callbacks.disposeAtlasTexture) g_callbacks.disposeAtlasTexture = NoDispose;
    if (!g_callbacks.readFile) g_callbacks.readFile = Skeleton_ReadFile;
    if (!g_callbacks.error) g_callbacks.error = NoError;
}

const SkeletonCallbacks& Skeleton_Callbacks() {
    return g_callbacks;
}

// Returns the file's bytes in a MemoryManager block, so the block goes back through
// MemoryManager::Free. Null means failure; an empty file still gives a block, with *length 0.
char* Skeleton_ReadFile(const char* path, int32_t* length) {
    *length = 0;
    FILE* file = std::fopen(path, "rb");
    if (!file) return nullptr;
    char* data = nullptr;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        // The strict upper bound leaves room for the extra byte allocated below: size + 1 still
        // fits an int32.
        if (size >= 0 && size < INT32_MAX && std::fseek(file, 0, SEEK_SET) == 0) {
            data = static_cast<char*>(
                MemoryManager::Alloc(static_cast<size_t>(size) + 1, __FILE__, __LINE__, true));
            // A short read counts as failure: the block is freed and *length stays 0, so a caller
            // never sees part of a file.
            if (data && std::fread(data, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size)) {
                *length = static_cast<int32_t>(size);
            } else {
                MemoryManager::Free(data);
                data = nullptr;
            }
        }
    }
    std::fclose(file);
    return data;
}

// Reads one tab-separated record per line: a page has 4 fields, a region 10, and a region belongs
// to the nearest page above it. The first bad line ends the loop and its message becomes the
// result, with a null atlas; error may be null.
std::unique_ptr<SkAtlas> SkAtlas::Create(const char* text, size_t length, const char* directory,
                                         std::string* error) {
    auto atlas = std::make_unique<SkAtlas>();
    std::string message;
    size_t at = 0;
    int line_number = 0;
    while (at < length && message.empty()) {
        size_t end = at;
        while (end < length && text[end] != '\n') ++end;
        std::string line(text + at, end - at);
        at = end + 1;
        // Blank lines are counted before they are skipped, so the number in a message matches the
        // line in the text.
        ++line_number;
        // With CRLF endings the last field would otherwise be "64\r", which ParseInt refuses.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const std::vector<std::string> f = Fields(line);
        const std::string where = "atlas line " + std::to_string(line_number);
        // The field count is part of the match, so a page line with a missing field is reported as
        // an unknown form, not as a bad page.
        if (f[0] == "page" && f.size() == 4) {
            SkAtlasPage page;
            page.name = f[1];
            if (page.name.empty() || !ParseInt(f[2], &page.width) || !ParseInt(f[3], &page.height)) {
                message = where + ": bad page";
            } else if (page.width <= 0 || page.height <= 0) {
                message = where + ": page '" + page.name + "' has no size";
            } else {
                atlas->pages.push_back(page);
            }
        } else if (f[0] == "region" && f.size() == 10) {
            SkAtlasRegion r;
            r.name = f[1];
            // Checked before the fields because the page index below is the page count minus one,
            // which would be -1 here.
            if (atlas->pages.empty()) {
                message = where + ": region '" + r.name + "' before any page";
            } else if (r.name.empty() || !ParseInt(f[2], &r.x) || !ParseInt(f[3], &r.y) ||
                       !ParseInt(f[4], &r.width) || !ParseInt(f[5], &r.height) ||
                       !ParseFloat(f[6], &r.offsetX) || !ParseFloat(f[7], &r.offsetY) ||
                       !ParseInt(f[8], &r.originalWidth) || !ParseInt(f[9], &r.originalHeight) ||
                       r.width < 0 || r.height < 0 || r.originalWidth < 0 || r.originalHeight < 0) {
                message = where + ": bad region";
            } else {
                // An index stays good while later page lines make the pages vector grow; a pointer
                // to the page would not.
                r.page = static_cast<int32_t>(atlas->pages.size()) - 1;
                atlas->UpdateUVs(r);
                atlas->regions.push_back(r);
            }
        } else {
            message = where + ": unknown form";
        }
    }
    if (!message.empty()) {
        if (error) *error = message;
        return nullptr;
    }
    // Textures only once the whole text is known good, so a bad text leaves none behind.
    const std::string dir = directory ? directory : "";
    // The directory and page name are joined as they stand, so the directory must bring its own
    // trailing separator. The joined path lives only for the duration of the callback.
    for (SkAtlasPage& page : atlas->pages) {
        page.rendererObject = g_callbacks.createAtlasTexture(&page, (dir + page.name).c_str());
    }
    // The destructor passes pages to the dispose callback only when this is set, so it comes after
    // the loop has given each page its rendererObject.
    atlas->ownsTextures = true;
    return atlas;
}

// The dispose callback is looked up at this moment, so it is the one installed last that receives
// the pages, even if another one created their textures.
SkAtlas::~SkAtlas() {
    if (!ownsTextures) return;
    for (SkAtlasPage& page : pages) g_callbacks.disposeAtlasTexture(&page);
}

// Turns the pixel rectangle into fractions of the page. On a page 256 wide, x 64 and width 32 give
// u 0.25 and u2 0.375. With a bad page index or an empty page the old values stay.
void SkAtlas::UpdateUVs(SkAtlasRegion& r) const {
    if (r.page < 0 || r.page >= static_cast<int32_t>(pages.size())) return;
    const SkAtlasPage& page = pages[static_cast<size_t>(r.page)];
    if (page.width <= 0 || page.height <= 0) return;
    r.u = static_cast<float>(r.x) / static_cast<float>(page.width);
    r.v = static_cast<float>(r.y) / static_cast<float>(page.height);
    // The sum is made in float, so a large x plus a large width cannot overflow an int32.
    r.u2 = (static_cast<float>(r.x) + static_cast<float>(r.width)) / static_cast<float>(page.width);
    r.v2 = (static_cast<float>(r.y) + static_cast<float>(r.height)) / static_cast<float>(page.height);
}

// Names are not required to be unique; the first match in text order wins. The pointer is into the
// regions vector, so it lasts only while the atlas lives and its regions are not changed.
const SkAtlasRegion* SkAtlas::FindRegion(const std::string& name) const {
    for (const SkAtlasRegion& r : regions) {
        if (r.name == name) return &r;
    }
    return nullptr;
}

const char* SkTransformModeName(SkTransformMode mode) {
    switch (mode) {
        case SkTransformMode::Normal:
            return "normal";
        case SkTransformMode::OnlyTranslation:
            return "onlyTranslation";
        case SkTransformMode::NoRotationOrReflection:
            return "noRotationOrReflection";
        case SkTransformMode::NoScale:
            return "noScale";
        case SkTransformMode::NoScaleOrReflection:
            return "noScaleOrReflection";
    }
    // Reached only by a value outside the listed modes, such as one cast from an integer.
    return "normal";
}

// The region is looked up by path; name only labels the attachment. The corner offsets are not
// computed here, since UpdateOffset needs the attachment's size, scale, rotation and position to
// be set first.
std::unique_ptr<SkRegionAttachment> SkAtlasAttachmentLoader::NewRegionAttachment(const std::string& name,
                                                                                 const std::string& path,
                                                                                 std::string* error) const {
    const SkAtlasRegion* region = m_atlas ? m_atlas->FindRegion(path) : nullptr;
    if (!region) {
        if (error) *error = "region '" + path + "' not found in the atlas";
        return nullptr;
    }
    auto attachment = std::make_unique<SkRegionAttachment>(name);
    attachment->path = path;
    attachment->SetRegion(*region);
    // The texture handle is copied, so a later change to the page's rendererObject does not reach
    // this attachment.
    attachment->rendererObject = m_atlas->pages[static_cast<size_t>(region->page)].rendererObject;
    return attachment;
}

std::unique_ptr<SkMeshAttachment> SkAtlasAttachmentLoader::NewMeshAttachment(const std::string& name,
                                                                             const std::string& path,
                                                                             std::string* error) const {
    const SkAtlasRegion* region = m_atlas ? m_atlas->FindRegion(path) : nullptr;
    if (!region) {
        if (error) *error = "region '" + path + "' not found in the atlas";
        return nullptr;
    }
    auto attachment = std::make_unique<SkMeshAttachment>(name);
    attachment->path = path;
    attachment->rendererObject = m_atlas->pages[static_cast<size_t>(region->page)].rendererObject;
    // UpdateUVs sizes its output from regionUVs, so it has to run again whenever regionUVs is
    // filled or replaced.
    attachment->UpdateUVs(region);
    return attachment;
}

void SkRegionAttachment::SetRegion(const SkAtlasRegion& r) {
    regionOffsetX = r.offsetX;
    regionOffsetY = r.offsetY;
    regionWidth = static_cast<float>(r.width);
    regionHeight = static_cast<float>(r.height);
    // An original size of 0 means that nothing was trimmed, so the packed size stands in for it.
    regionOriginalWidth = static_cast<float>(r.originalWidth > 0 ? r.originalWidth : r.width);
    regionOriginalHeight = static_cast<float>(r.originalHeight > 0 ? r.originalHeight : r.height);
    // The corner order must match the one in UpdateOffset, which pairs offset[i] with uvs[i]. The
    // bottom corners take v2 because v grows down the image while y grows up.
    uvs[0] = r.u, uvs[1] = r.v2;   // bottom left
    uvs[2] = r.u, uvs[3] = r.v;    // top left
    uvs[4] = r.u2, uvs[5] = r.v;   // top right
    uvs[6] = r.u2, uvs[7] = r.v2;  // bottom right
}

// Computes the four corners in bone space, leaving out the trimmed border. With width 100,
// original width 50, packed width 40, region offset 5 and scale 1, rsx is 2, lx is -50 + 10 = -40
// and lx2 is -40 + 80 = 40. Call it again after any of its inputs changes.
void SkRegionAttachment::UpdateOffset() {
    // Without a packed region the attachment's own size is the whole image.
    const float ow = regionOriginalWidth > 0 ? regionOriginalWidth : width;
    const float oh = regionOriginalHeight > 0 ? regionOriginalHeight : height;
    const float pw = regionWidth > 0 ? regionWidth : width;
    const float ph = regionHeight > 0 ? regionHeight : height;
    // ow is 0 only when width is 0 too, so the test avoids 0 / 0 and collapses the quad to zero
    // size.
    const float rsx = ow != 0 ? width / ow * scaleX : 0;
    const float rsy = oh != 0 ? height / oh * scaleY : 0;
    const float lx = -width / 2 * scaleX + regionOffsetX * rsx;
    const float ly = -height / 2 * scaleY + regionOffsetY * rsy;
    const float lx2 = lx + pw * rsx;
    const float ly2 = ly + ph * rsy;
    const float radians = rotation * static_cast<float>(M_PI / 180.0);
    const float cs = std::cos(radians), sn = std::sin(radians);
    const float corners[8] = {lx, ly, lx, ly2, lx2, ly2, lx2, ly};
    for (int i = 0; i < 8; i += 2) {
        // Scale is already in the corners, so they are rotated about the attachment's own origin
        // and only then moved by x and y.
        offset[i] = corners[i] * cs - corners[i + 1] * sn + x;
        offset[i + 1] = corners[i] * sn + corners[i + 1] * cs + y;
    }
}

// stride counts floats, not bytes: with 8, the corners land at out[0], out[8], out[16] and
// out[24], and the floats between them are untouched. The bone's world transform must be current.
void SkRegionAttachment::ComputeWorldVertices(const SkBone& bone, float* out, size_t stride) const {
    for (int i = 0; i < 4; ++i) {
        const float ox = offset[i * 2], oy = offset[i * 2 + 1];
        out[i * stride] = ox * bone.a + oy * bone.b + bone.worldX;
        out[i * stride + 1] = ox * bone.c + oy * bone.d + bone.worldY;
    }
}

// Without weights, the points follow the slot's bone and out needs as many floats as vertices
// holds. With weights, out gets two floats per vertex, however many bones pull on it.
void SkVertexAttachment::ComputeWorldVertices(const SkSlot& slot, float* out) const {
    if (!IsWeighted()) {
        const SkBone& bone = slot.bone;
        for (size_t i = 0; i + 1 < vertices.size(); i += 2) {
            out[i] = vertices[i] * bone.a + vertices[i + 1] * bone.b + bone.worldX;
            out[i + 1] = vertices[i] * bone.c + vertices[i + 1] * bone.d + bone.worldY;
        }
        return;
    }
    const auto& skeleton_bones = slot.bone.skeleton.bones;
    size_t b = 0, v = 0, o = 0;
    while (b < bones.size()) {
        // bones holds a count and then that many bone indices per vertex, while vertices holds x,
        // y, weight per influence. With bones {2, 0, 3, 1, 5}, the first vertex blends bones 0 and
        // 3 and the second follows bone 5: nine floats are read and four written.
        const int32_t count = bones[b++];
        float wx = 0, wy = 0;
        for (int32_t n = 0; n < count; ++n, ++b, v += 3) {
            const SkBone& bone = skeleton_bones[static_cast<size_t>(bones[b])];
            const float vx = vertices[v], vy = vertices[v + 1], weight = vertices[v + 2];
            // Each x, y is local to its own bone. The weights are used as given, so unless they
            // add up to 1 the vertex shifts toward or away from the world origin.
            wx += (vx * bone.a + vy * bone.b + bone.worldX) * weight;
            wy += (vx * bone.c + vy * bone.d + bone.worldY) * weight;
        }
        out[o++] = wx;
        out[o++] = wy;
    }
}

// Maps region-local UVs into the page: with u 0.5 and u2 0.75, a local 0.5 becomes 0.625. A null
// region leaves them as they are. regionUVs is not altered, so the mapping can be repeated for
// another region.
void SkMeshAttachment::UpdateUVs(const SkAtlasRegion* region) {
    uvs.resize(regionUVs.size());
    const float u = region ? region->u : 0, v = region ? region->v : 0;
    const float w = region ? region->u2 - region->u : 1, h = region ? region->v2 - region->v : 1;
    for (size_t i = 0; i + 1 < regionUVs.size(); i += 2) {
        uvs[i] = u + regionUVs[i] * w;
        uvs[i + 1] = v + regionUVs[i + 1] * h;
    }
}

// The key is the slot plus the attachment's own name. Replacing an entry destroys the old
// attachment, so a pointer from GetAttachment, including one a slot still holds, dies with it.
void SkSkin::SetAttachment(int32_t slot, std::unique_ptr<SkAttachment> attachment) {
    for (Entry& e : entries) {
        if (e.slot == slot && e.attachment->name == attachment->name) {
            e.attachment = std::move(attachment);
            return;
        }
    }
    entries.push_back({slot, std::move(attachment)});
}

// The skin keeps ownership of the result. Null means that no entry matches both slot and name.
SkAttachment* SkSkin::GetAttachment(int32_t slot, const std::string& name) const {
    for (const Entry& e : entries) {
        if (e.slot == slot && e.attachment->name == name) return e.attachment.get();
    }
    return nullptr;
}
