// The asset rows of the resource family: an asset's id and kind by name, and the asset tags.
#include <vector>

#include "builtins/asset_lookup.h"
#include "builtins/hooks.h"
#include "builtins/resource_functions.h"
#include "builtins/resource_results.h"
#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"

using resource_results::SetReal;

namespace {

// The old value is freed first because the fields are then overwritten directly. The tag list
// built-ins call this ahead of their argument checks, so an early return still leaves an empty
// array as the result.
void EmptyArrayResult(RValue& result) {
    RValue_Free(&result);
    result.arr = RefDynamicArrayOfRValue::New();
    result.flags = 0;
    result.kind = kValueArray;
}

// The old length is the index of the new slot: at length 3 the array grows to 4 and element 3 is
// written. When Resize fails, the value is dropped.
void AppendReal(RValue& array, double value) {
    const int32_t at = array.arr->Length();
    if (array.arr->Resize(at + 1)) *array.arr->ElementAt(at) = RValue_Real(value);
}

// Grows the array as AppendReal does. A null text is stored as an empty string rather than
// skipped, so positions still match the source list.
void AppendString(RValue& array, const char* text) {
    const int32_t at = array.arr->Length();
    if (!array.arr->Resize(at + 1)) return;
    RValue* element = array.arr->ElementAt(at);
    element->flags = 0;
    RValue_InitString(element, text ? text : "");
}

// The kind written by the lookup is dropped here. An unknown, null or empty name gives -1.
void F_AssetGetIndex(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    int kind = kAssetNone;
    SetReal(result, Asset_LookupIndexByName(Arg_GetString(args, 0), &kind));
}

void F_AssetGetType(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    int kind = kAssetNone;
    // A miss is told by the negative id, and the answer is then kAssetNone, -1.
    if (Asset_LookupIndexByName(Arg_GetString(args, 0), &kind) < 0) kind = kAssetNone;
    SetReal(result, kind);
}

// The tag strings of a tags argument, pointing into the argument for the length of the call; false
// after the console line when the argument is neither a string nor an array of strings.
bool ReadTags(const char* builtin, const RValue* args, int index, std::vector<const char*>* tags) {
    const RValue& value = args[index];
    if (value.Kind() == kValueString) {
        tags->push_back(Arg_GetString(args, index));
        return true;
    }
    if (value.Kind() != kValueArray) {
        // The index counts from 0 and the message from 1, so index 1 is reported as parameter 2.
        DebugConsole().Output("%s: parameter %d should be string or array of strings\n", builtin, index + 1);
        return false;
    }
    if (!value.arr) {
        DebugConsole().Output("%s: array parameter %d invalid\n", builtin, index + 1);
        return false;
    }
    for (int32_t i = 0; i < value.arr->Length(); ++i) {
        const RValue* element = value.arr->ElementAt(i);
        // Elements that aren't strings, or have no text, are skipped without a message: an array
        // of "a", 5 and "b" gives two tags. An empty array still returns true, so callers may pass
        // on a count of 0.
        if (element->Kind() == kValueString && element->str && element->str->m_text)
            tags->push_back(element->str->m_text);
    }
    return true;
}

// The asset named by argument 0: a name gives its id and kind; a number needs the kind in
// argument `kind_index`. False after the asset-type error when it is missing.
bool ReadAsset(const char* builtin, int argc, const RValue* args, int kind_index, int* id, int* kind) {
    // A name settles both id and kind, so a kind argument passed along with it is not read.
    if (args[0].Kind() == kValueString) {
        *kind = kAssetNone;
        *id = Asset_LookupIndexByName(Arg_GetString(args, 0), kind);
        // True even for an unknown name: the id is then -1 and the kind kAssetNone, and the tag
        // function called next receives those.
        return true;
    }
    // This test has to come before args[kind_index] is read below. With kind_index 2, a call with
    // two arguments and a numeric asset stops here.
    if (argc <= kind_index) {
        Runtime_Error("%s() - asset type argument is required", builtin);
        return false;
    }
    *id = Arg_GetInt32(args, 0);
    *kind = Arg_GetInt32(args, kind_index);
    return true;
}

void F_TagGetAssetIds(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    EmptyArrayResult(result);
    if (argc != 2) {
        Runtime_Error("tag_get_asset_ids() - wrong number of arguments");
        return;
    }
    std::vector<const char*> tags;
    if (!ReadTags("tag_get_asset_ids", args, 0, &tags)) return;
    // Starts at 0 so that nothing is appended if the call leaves it alone.
    int count = 0;
    int32_t* ids =
        Builtins_TagsGetAssetIds(tags.data(), static_cast<int>(tags.size()), Arg_GetInt32(args, 1), &count);
    for (int i = 0; i < count; ++i) AppendReal(result, ids[i]);
    // The id block is this handler's to free, once its values have been copied into the result.
    MemoryManager::Free(ids);
}

void F_TagGetAssets(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    EmptyArrayResult(result);
    if (argc != 1) {
        Runtime_Error("tag_get_assets() - wrong number of arguments");
        return;
    }
    std::vector<const char*> tags;
    if (!ReadTags("tag_get_assets", args, 0, &tags)) return;
    int count = 0;
    void** names = Builtins_TagsGetAssetNames(tags.data(), static_cast<int>(tags.size()), &count);
    for (int i = 0; i < count; ++i) AppendString(result, static_cast<const char*>(names[i]));
    MemoryManager::Free(names);
}

void F_AssetGetTags(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    EmptyArrayResult(result);
    if (argc < 1 || argc > 2) {
        Runtime_Error("asset_get_tags() - wrong number of arguments");
        return;
    }
    int id = -1, kind = kAssetNone;
    // The kind is at index 1 here, since no tags argument stands between it and the asset.
    if (!ReadAsset("asset_get_tags", argc, args, 1, &id, &kind)) return;
    int count = 0;
    // This list is reached through pointers to const and isn't freed here, unlike the lists in the
    // two handlers above.
    const char* const* tags = Builtins_TagsGetAssetTags(id, kind, &count);
    for (int i = 0; i < count; ++i) AppendString(result, tags[i]);
}

// The tag edits and queries: (asset, tags[, kind]) → 1 or 0. `console` names the built-in in the
// console lines: both has-built-ins call themselves "asset_has_tag" there.
template <typename Operation>
void TagCall(const char* builtin, const char* console, RValue& result, int argc, RValue* args, Operation op) {
    // Set first so that each early return below answers 0.
    SetReal(result, 0);
    if (argc < 2 || argc > 3) {
        Runtime_Error("%s() - wrong number of arguments", builtin);
        return;
    }
    int id = -1, kind = kAssetNone;
    // The asset is read before the tags, so when both are wrong the asset type error is the one
    // raised.
    if (!ReadAsset(builtin, argc, args, 2, &id, &kind)) return;
    std::vector<const char*> tags;
    if (!ReadTags(console, args, 1, &tags)) return;
    SetReal(result, op(id, kind, tags.data(), static_cast<int>(tags.size())) ? 1 : 0);
}

void F_AssetAddTags(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TagCall("asset_add_tags", "asset_add_tags", result, argc, args, Builtins_TagsAddAssetTags);
}

void F_AssetRemoveTags(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TagCall("asset_remove_tags", "asset_remove_tags", result, argc, args, Builtins_TagsRemoveAssetTags);
}

// The first spells its own name "asset_has_tag" in its errors too.
void F_AssetHasTags(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TagCall("asset_has_tag", "asset_has_tag", result, argc, args,
            [](int id, int kind, const char* const* tags, int count) {
                // The final flag separates this query from F_AssetHasAnyTag, which passes false to
                // the same function.
                return Builtins_TagsAssetHasTags(id, kind, tags, count, true);
            });
}

void F_AssetHasAnyTag(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TagCall("asset_has_any_tag", "asset_has_tag", result, argc, args,
            [](int id, int kind, const char* const* tags, int count) {
                return Builtins_TagsAssetHasTags(id, kind, tags, count, false);
            });
}

// Has no tags to read, so it stays outside TagCall but keeps its order: answer 0, check the count,
// read the asset, run the operation.
void F_AssetClearTags(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0);
    if (argc < 1 || argc > 2) {
        Runtime_Error("asset_clear_tags() - wrong number of arguments");
        return;
    }
    int id = -1, kind = kAssetNone;
    if (!ReadAsset("asset_clear_tags", argc, args, 1, &id, &kind)) return;
    SetReal(result, Builtins_TagsClearAssetTags(id, kind) ? 1 : 0);
}

}  // namespace

void Resource_RegisterAssetFunctions() {
    Builtin_Register("asset_get_index", F_AssetGetIndex, 1);
    Builtin_Register("asset_get_type", F_AssetGetType, 1);
}

// The number registered is the fewest arguments each handler accepts, and the handlers check argc
// themselves because some take an optional kind: asset_add_tags is registered with 2 and accepts 2
// or 3.
void Resource_RegisterTagFunctions() {
    Builtin_Register("tag_get_asset_ids", F_TagGetAssetIds, 2);
    Builtin_Register("tag_get_assets", F_TagGetAssets, 1);
    Builtin_Register("asset_get_tags", F_AssetGetTags, 1);
    Builtin_Register("asset_add_tags", F_AssetAddTags, 2);
    Builtin_Register("asset_remove_tags", F_AssetRemoveTags, 2);
    Builtin_Register("asset_has_tags", F_AssetHasTags, 2);
    Builtin_Register("asset_has_any_tag", F_AssetHasAnyTag, 2);
    Builtin_Register("asset_clear_tags", F_AssetClearTags, 1);
}
