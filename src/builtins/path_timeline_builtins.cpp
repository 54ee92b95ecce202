// The path and timeline rows of the resource family: queries, point edits and transforms of
// paths, and the moments of timelines. A missing path or timeline is never touched.
#include "builtins/resource_functions.h"
#include "builtins/resource_results.h"
#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/console.h"
#include "core/js_conversions.h"
#include "core/runtime_error.h"
#include "core/script.h"
#include "core/script_ref.h"
#include "run/path.h"
#include "seq/timeline.h"

using resource_results::SetReal;
using resource_results::SetString;

namespace {

CPath* PathArg(RValue* args, int index) {
    return Path_Get(Arg_GetInt32(args, index));
}

// Paths: queries ------------------------------------------------------------------------------

void F_PathExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, Path_Exists(Arg_GetInt32(args, 0)) ? 1 : 0);
}

void F_PathGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    SetString(result, Path_Exists(id) ? Path_GetName(id) : "<undefined>");
}

template <double (*Read)(const CPath&)>
void F_PathQuery(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CPath* path = PathArg(args, 0);
    SetReal(result, path ? Read(*path) : -1);
}
double Length(const CPath& p) {
    return p.GetLength();
}
double Kind(const CPath& p) {
    return p.GetKind();
}
double Precision(const CPath& p) {
    return p.GetPrecision();
}
double Number(const CPath& p) {
    return p.GetNumberOfPoints();
}

void F_PathGetClosed(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CPath* path = PathArg(args, 0);
    SetReal(result, path && path->GetClosed() ? 1 : 0);
}

template <float PathPoint::*Field>
void F_PathGetPoint(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CPath* path = PathArg(args, 0);
    SetReal(result, path ? path->GetPoint(Arg_GetInt32(args, 1)).*Field : -1);
}

template <float PathCurvePoint::*Field>
void F_PathGetAt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CPath* path = PathArg(args, 0);
    SetReal(result, path ? path->GetPosition(Arg_GetFloat(args, 1)).*Field : -1);
}

// Paths: changes ------------------------------------------------------------------------------

void F_PathSetKind(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPath* path = PathArg(args, 0)) path->SetKind(Arg_GetInt32(args, 1));
}
void F_PathSetClosed(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPath* path = PathArg(args, 0)) path->SetClosed(Arg_GetBool(args, 1));
}
void F_PathSetPrecision(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPath* path = PathArg(args, 0)) path->SetPrecision(Arg_GetInt32(args, 1));
}

void F_PathAdd(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, Path_Add());
}

void F_PathDuplicate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    if (!Path_Exists(id)) {
        SetReal(result, 0);
        Runtime_Error("Trying to duplicate non-existing path.");
        return;
    }
    SetReal(result, Path_Duplicate(id));
}

void F_PathAssign(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (!Path_Assign(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1))) Runtime_Error("Error assigning a path.");
}

void F_PathAppend(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CPath* destination = PathArg(args, 0);
    if (!destination) {
        Runtime_Error("Appending to non-existing path.");
        return;
    }
    const CPath* source = PathArg(args, 1);
    if (!source) {
        Runtime_Error("Appending a non-existing path.");
        return;
    }
    destination->Append(source);
}

void F_PathDelete(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    if (!Path_Exists(id)) {
        SetReal(result, 0);
        Runtime_Error("Trying to delete non-existing path.");
        return;
    }
    SetReal(result, Path_Delete(id) ? 1 : 0);
}

void F_PathAddPoint(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPath* path = PathArg(args, 0))
        path->AddPoint(Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3));
}
void F_PathInsertPoint(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPath* path = PathArg(args, 0))
        path->InsertPoint(Arg_GetInt32(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                          Arg_GetFloat(args, 4));
}
void F_PathChangePoint(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPath* path = PathArg(args, 0))
        path->ChangePoint(Arg_GetInt32(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                          Arg_GetFloat(args, 4));
}
void F_PathDeletePoint(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPath* path = PathArg(args, 0)) path->DeletePoint(Arg_GetInt32(args, 1));
}
void F_PathClearPoints(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPath* path = PathArg(args, 0)) path->Clear();
}
void F_PathReverse(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPath* path = PathArg(args, 0)) path->Reverse();
}
void F_PathMirror(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPath* path = PathArg(args, 0)) path->Mirror();
}
void F_PathFlip(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPath* path = PathArg(args, 0)) path->Flip();
}
void F_PathRotate(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPath* path = PathArg(args, 0)) path->Rotate(Arg_GetFloat(args, 1));
}
void F_PathRescale(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPath* path = PathArg(args, 0)) path->Scale(Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}
void F_PathShift(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPath* path = PathArg(args, 0)) path->Shift(Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

// Timelines -----------------------------------------------------------------------------------

CTimeLine* TimeLineArg(RValue* args, int index) {
    return TimeLine_Get(Arg_GetInt32(args, index));
}

void F_TimelineExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, TimeLine_Exists(Arg_GetInt32(args, 0)) ? 1 : 0);
}

void F_TimelineGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetString(result, TimeLine_NameOf(Arg_GetInt32(args, 0)));
}

void F_TimelineAdd(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, TimeLine_Add());
}

void F_TimelineDelete(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    if (!TimeLine_Exists(id)) {
        SetReal(result, 0);
        Runtime_Error("Trying to delete non-existing timeline.");
        return;
    }
    SetReal(result, TimeLine_Delete(id) ? 1 : 0);
}

void F_TimelineMomentClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CTimeLine* timeline = TimeLineArg(args, 0)) timeline->DeleteMoment(Arg_GetInt32(args, 1));
}

void F_TimelineClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CTimeLine* timeline = TimeLineArg(args, 0)) timeline->Clear();
}

void F_TimelineSize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CTimeLine* timeline = TimeLineArg(args, 0);
    SetReal(result, timeline ? timeline->GetCount() : -1);
}

void F_TimelineMaxMoment(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CTimeLine* timeline = TimeLineArg(args, 0);
    SetReal(result, timeline ? timeline->GetTime(timeline->GetCount() - 1) : -1);
}

// A method as the script id or built-in index it calls; other values as integer ids.
int32_t ScriptIdOf(RValue* args, int index) {
    const RValue& value = args[index];
    if (value.Kind() != kValueStruct || !JS_IsCallable(&value)) return Arg_GetInt32(args, index);
    const auto* method = static_cast<const CScriptRef*>(value.obj);
    if (method->m_function) {
        const CScript* script = Script_FindByFunction(method->m_function);
        for (int32_t i = 0; script && i < Script_Count(); ++i)
            if (Script_Data(i) == script) return kFirstScriptId + i;
    }
    if (method->m_builtin)
        for (int32_t i = 0; i < g_BuiltinTable.count; ++i)
            if (g_BuiltinTable.entries[i].handler == method->m_builtin) return i;
    return -1;
}

void F_TimelineMomentAddScript(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CTimeLine* timeline = TimeLineArg(args, 0);
    if (!timeline) return;
    const int32_t step = Arg_GetInt32(args, 1);
    const int32_t script = ScriptIdOf(args, 2);
    if (timeline->FindMoment(step) >= 0)
        timeline->SetMomentScript(step, script);
    else
        timeline->AddMomentScript(step, script);
}

void F_TimelineMomentAdd(RValue&, CInstance*, CInstance*, int, RValue*) {
    DebugConsole().Output("timeline_moment_add :: deprecated function\n");
}

}  // namespace

void Resource_RegisterPathFunctions() {
    Builtin_Register("path_exists", F_PathExists, 1);
    Builtin_Register("path_get_name", F_PathGetName, 1);
    Builtin_Register("path_get_length", F_PathQuery<Length>, 1);
    Builtin_Register("path_get_kind", F_PathQuery<Kind>, 1);
    Builtin_Register("path_get_closed", F_PathGetClosed, 1);
    Builtin_Register("path_get_precision", F_PathQuery<Precision>, 1);
    Builtin_Register("path_get_number", F_PathQuery<Number>, 1);
    Builtin_Register("path_get_point_x", F_PathGetPoint<&PathPoint::x>, 2);
    Builtin_Register("path_get_point_y", F_PathGetPoint<&PathPoint::y>, 2);
    Builtin_Register("path_get_point_speed", F_PathGetPoint<&PathPoint::speed>, 2);
    Builtin_Register("path_get_x", F_PathGetAt<&PathCurvePoint::x>, 2);
    Builtin_Register("path_get_y", F_PathGetAt<&PathCurvePoint::y>, 2);
    Builtin_Register("path_get_speed", F_PathGetAt<&PathCurvePoint::speed>, 2);
    Builtin_Register("path_set_kind", F_PathSetKind, 2);
    Builtin_Register("path_set_closed", F_PathSetClosed, 2);
    Builtin_Register("path_set_precision", F_PathSetPrecision, 2);
    Builtin_Register("path_add", F_PathAdd, 0);
    Builtin_Register("path_duplicate", F_PathDuplicate, 1);
    Builtin_Register("path_assign", F_PathAssign, 2);
    Builtin_Register("path_append", F_PathAppend, 2);
    Builtin_Register("path_delete", F_PathDelete, 1);
    Builtin_Register("path_add_point", F_PathAddPoint, 4);
    Builtin_Register("path_insert_point", F_PathInsertPoint, 5);
    Builtin_Register("path_change_point", F_PathChangePoint, 5);
    Builtin_Register("path_delete_point", F_PathDeletePoint, 2);
    Builtin_Register("path_clear_points", F_PathClearPoints, 1);
    Builtin_Register("path_reverse", F_PathReverse, 1);
    Builtin_Register("path_mirror", F_PathMirror, 1);
    Builtin_Register("path_flip", F_PathFlip, 1);
    Builtin_Register("path_rotate", F_PathRotate, 2);
    Builtin_Register("path_rescale", F_PathRescale, 3);
    Builtin_Register("path_shift", F_PathShift, 3);
}

void Resource_RegisterTimelineFunctions() {
    Builtin_Register("timeline_exists", F_TimelineExists, 1);
    Builtin_Register("timeline_get_name", F_TimelineGetName, 1);
    Builtin_Register("timeline_add", F_TimelineAdd, 0);
    Builtin_Register("timeline_delete", F_TimelineDelete, 1);
    Builtin_Register("timeline_moment_clear", F_TimelineMomentClear, 2);
    Builtin_Register("timeline_clear", F_TimelineClear, 1);
    Builtin_Register("timeline_moment_add", F_TimelineMomentAdd, 3);
    Builtin_Register("timeline_moment_add_script", F_TimelineMomentAddScript, 3);
    Builtin_Register("timeline_size", F_TimelineSize, 1);
    Builtin_Register("timeline_max_moment", F_TimelineMaxMoment, 1);
}
