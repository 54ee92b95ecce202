// The camera and view built-ins, called through the built-in table as compiled code calls them.
#include "room/camera_builtins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera_test_support.h"
#include "core/builtin_variables.h"
#include "core/call_dispatch.h"
#include "core/function_object.h"
#include "core/ref_array.h"
#include "support/script_error_catch.h"

namespace {

using camera_test::CameraTest;
using camera_test::Same;

// Each test runs a built-in by name through the same table and dispatcher that compiled code uses,
// then checks the returned value, the script error text or the state of the camera manager. The
// fixture clears the table and registers the camera family before each test, so ids and counts
// start the same every time. Cameras made through the table are looked up again with
// CCameraManager::GetCamera, which ties the script-facing ids to the C++ objects. The view
// functions are tested last, because they pass through the built-in variables, which that test
// sets up and clears itself.
void NoOp(RValue&, CInstance*, CInstance*, int, RValue*) {}

// Puts 1 at every fifth index and 0 elsewhere. With length 16 the ones fall on 0, 5, 10 and 15,
// the diagonal of a 4 x 4 matrix stored row by row, so Array(16) is the identity. Array(15) has
// the right kind but is one entry short.
RValue Array(int length) {
    RValue v;
    v.arr = RefDynamicArrayOfRValue::New();
    v.flags = 0;
    v.kind = kValueArray;
    v.arr->Resize(length);
    for (int i = 0; i < length; ++i) *v.arr->ElementAt(i) = RValue_Real(i % 5 == 0 ? 1 : 0);
    return v;
}

// Reads 16 entries row by row, so index 7 goes to row 1, column 3. For a value of another kind or
// length it returns an all-zero matrix instead of reading past the array, and the comparison in
// the caller then fails as well.
Matrix4x4 FromArray(const RValue& v) {
    Matrix4x4 m{};
    EXPECT_EQ(v.Kind(), kValueArray);
    if (v.Kind() != kValueArray || v.arr->Length() != 16) return m;
    for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = static_cast<float>(v.arr->ElementAt(i)->real);
    return m;
}

class CameraBuiltinsTest : public CameraTest {
protected:
    void SetUp() override {
        CameraTest::SetUp();
        // The table is emptied before registering, so the camera family starts at entry 0. The
        // order test indexes the table from 0 and depends on this.
        Builtin_ClearTable();
        InitCameraFunctions();
        result_ = RValue_Undefined();
    }
    void TearDown() override {
        RValue_Free(&result_);
        Builtin_ClearTable();
        CameraTest::TearDown();
    }

    // Looks the name up, passes the arguments as an array of pointers and returns a reference to
    // result_. The next call overwrites that value, so a test must read what it needs before
    // calling again. The pointers aim into the by-value vector, which lives until the call
    // returns.
    const RValue& Call(const char* name, std::vector<RValue> args) {
        int32_t id = -1;
        EXPECT_TRUE(Builtin_FindId(name, &id)) << name;
        std::vector<RValue*> pointers;
        for (RValue& a : args) pointers.push_back(&a);
        Builtin_Call(nullptr, nullptr, result_, static_cast<int>(args.size()), id, pointers.data());
        return result_;
    }
    double Real(const char* name, std::vector<RValue> args) { return Call(name, std::move(args)).real; }
    // Gives the text of the script error raised by the call, or an empty string when none is
    // raised. The tests below use the empty string to show that a call was accepted.
    std::string ErrorOf(const char* name, std::vector<RValue> args) {
        return ScriptErrorOf([&] { Call(name, std::move(args)); });
    }

    // Shared by the calls of one test and freed in TearDown, since a result may own an array or
    // other data.
    RValue result_;
};

RValue N(double v) {
    return RValue_Real(v);
}

TEST_F(CameraBuiltinsTest, TheFamilyIsRegisteredInOrderWithItsCounts) {
    const std::pair<const char*, int> expected[] = {
        {"camera_create", 0},
        {"camera_create_view", 4},
        {"camera_destroy", 1},
        {"camera_apply", 1},
        {"camera_get_active", 0},
        {"camera_get_default", 0},
        {"camera_set_default", 1},
        {"camera_set_view_mat", 2},
        {"camera_set_proj_mat", 2},
        {"camera_set_update_script", 2},
        {"camera_set_begin_script", 2},
        {"camera_set_end_script", 2},
        {"camera_set_view_pos", 3},
        {"camera_set_view_size", 3},
        {"camera_set_view_speed", 3},
        {"camera_set_view_border", 3},
        {"camera_set_view_angle", 2},
        {"camera_set_view_target", 2},
        {"camera_get_view_mat", 1},
        {"camera_get_proj_mat", 1},
        {"camera_get_update_script", 1},
        {"camera_get_begin_script", 1},
        {"camera_get_end_script", 1},
        {"camera_get_view_x", 1},
        {"camera_get_view_y", 1},
        {"camera_get_view_width", 1},
        {"camera_get_view_height", 1},
        {"camera_get_view_speed_x", 1},
        {"camera_get_view_speed_y", 1},
        {"camera_get_view_border_x", 1},
        {"camera_get_view_border_y", 1},
        {"camera_get_view_angle", 1},
        {"camera_get_view_target", 1},
        {"view_get_camera", 1},
        {"view_get_visible", 1},
        {"view_get_xport", 1},
        {"view_get_yport", 1},
        {"view_get_wport", 1},
        {"view_get_hport", 1},
        {"view_get_surface_id", 1},
        {"view_set_camera", 2},
        {"view_set_visible", 2},
        {"view_set_xport", 2},
        {"view_set_yport", 2},
        {"view_set_wport", 2},
        {"view_set_hport", 2},
        {"view_set_surface_id", 2},
    };
    // Asserted rather than expected, because the loop indexes both tables up to 46 and must not
    // run with a shorter one. A built-in that is added, removed or moved needs the same change in
    // the list above.
    ASSERT_EQ(g_BuiltinTable.count, 47);
    for (int i = 0; i < 47; ++i) {
        // The registered count is not a strict limit for all of them: camera_create_view is listed
        // with 4 but is also called with 10 arguments further down.
        EXPECT_STREQ(g_BuiltinTable.entries[i].name, expected[i].first);
        EXPECT_EQ(g_BuiltinTable.entries[i].argumentCount, expected[i].second) << expected[i].first;
    }
}

TEST_F(CameraBuiltinsTest, WrongCountsAreReportedByName) {
    Call("camera_create", {});
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* message;
    };
    // There are three behaviours here. Some functions want their exact count, camera_create and
    // camera_create_view have messages of their own, and the last five ignore surplus arguments,
    // shown by the empty message.
    const Case cases[] = {
        {"camera_apply", {}, "camera_apply() - wrong number of arguments"},
        {"camera_set_view_pos", {N(0), N(1)}, "camera_set_view_pos() - wrong number of arguments"},
        {"camera_get_view_x", {N(0), N(1)}, "camera_get_view_x() - wrong number of arguments"},
        {"camera_set_view_mat", {N(0)}, "camera_set_view_mat() - wrong number of arguments"},
        {"camera_create", {N(1)}, "camera_create() - doesn't take any arguments"},
        {"camera_create_view", {N(0), N(0), N(9)}, "camera_create_view() - must have at least 4 arguments"},
        {"camera_get_active", {N(1), N(2)}, ""},
        {"camera_get_default", {N(1)}, ""},
        {"camera_set_default", {N(0), N(1)}, ""},
        {"view_get_xport", {N(0), N(1), N(2)}, ""},
        {"view_set_xport", {N(0), N(1), N(2)}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.name, c.args), c.message) << c.name;
    // Camera 0 comes from the first line of the test. Had either refused create made a camera
    // before checking its count, it would have taken id 1.
    EXPECT_EQ(CCameraManager::GetCamera(1), nullptr) << "a refused create makes no camera";
}

TEST_F(CameraBuiltinsTest, CreatingCamerasAndReadingThemBack) {
    EXPECT_EQ(Real("camera_create", {}), 0);
    EXPECT_EQ(Real("camera_create", {}), 1);
    EXPECT_EQ(Real("camera_create_view", {N(0), N(0), N(640), N(480)}), 2);
    const CCamera* view = CCameraManager::GetCamera(2);
    // Not view based means that the matrices were already built when the camera was created, so
    // they can be compared without applying it first.
    EXPECT_FALSE(view->IsViewBased());
    // With four arguments the rest take defaults: angle 0, target -1, speeds -1 and borders 0.
    EXPECT_EQ(Real("camera_get_view_angle", {N(2)}), 0);
    EXPECT_EQ(Real("camera_get_view_target", {N(2)}), -1);
    EXPECT_EQ(Real("camera_get_view_speed_x", {N(2)}), -1);
    EXPECT_EQ(Real("camera_get_view_speed_y", {N(2)}), -1);
    EXPECT_EQ(Real("camera_get_view_border_x", {N(2)}), 0);
    // The eye sits over the centre of the view, 640 / 2 = 320 and 480 / 2 = 240, and looks along z
    // from -16000 towards 0.
    const float eye[3] = {320, 240, -16000}, target[3] = {320, 240, 0}, up[3] = {0, 1, 0};
    Matrix4x4 look;
    Matrix_BuildLookAt(look, eye, target, up);
    EXPECT_TRUE(Same(FromArray(Call("camera_get_view_mat", {N(2)})), look));

    // Ten different values, so that two swapped arguments would show. The getters below are listed
    // in argument order, which makes the expected value of getter i simply i + 1.
    EXPECT_EQ(Real("camera_create_view", {N(1), N(2), N(3), N(4), N(5), N(6), N(7), N(8), N(9), N(10)}), 3);
    const char* getters[] = {"camera_get_view_x",       "camera_get_view_y",       "camera_get_view_width",
                             "camera_get_view_height",  "camera_get_view_angle",   "camera_get_view_target",
                             "camera_get_view_speed_x", "camera_get_view_speed_y", "camera_get_view_border_x",
                             "camera_get_view_border_y"};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Real(getters[i], {N(3)}), i + 1) << getters[i];
        // No camera has id 8, so each getter gives -1. For speed and target -1 is also an ordinary
        // value, as the defaults above show, so a script cannot tell the two cases apart by the
        // result.
        EXPECT_EQ(Real(getters[i], {N(8)}), -1) << getters[i] << " of no camera";
    }
}

TEST_F(CameraBuiltinsTest, SettersChangeTheCameraAndMarkOnlyTheViewDirty) {
    Call("camera_create", {});
    CCamera* camera = CCameraManager::GetCamera(0);
    struct Case {
        const char* name;
        std::vector<RValue> args;
        bool dirty;
    };
    // Speed, border and target leave the built matrices valid. Position, size and angle change
    // what the camera shows, so those must mark the view for a rebuild.
    const Case cases[] = {
        {"camera_set_view_speed", {N(0), N(3), N(4)}, false},
        {"camera_set_view_border", {N(0), N(5), N(6)}, false},
        {"camera_set_view_target", {N(0), N(100004)}, false},
        {"camera_set_view_pos", {N(0), N(10), N(20)}, true},
        {"camera_set_view_size", {N(0), N(320), N(240)}, true},
        {"camera_set_view_angle", {N(0), N(45)}, true},
    };
    for (const Case& c : cases) {
        // Rebuilding clears the mark left by the previous case. Without it, every case after the
        // first dirty one would look dirty too.
        camera->RebuildAtViewCentre();
        EXPECT_EQ(Real(c.name, c.args), -1) << c.name;
        EXPECT_EQ(camera->IsViewBased(), c.dirty) << c.name;
        std::vector<RValue> none = c.args;
        // The same call aimed at id 5, which does not exist, must return quietly. The values
        // checked after the loop also show that it did not fall through to camera 0.
        none[0] = N(5);
        EXPECT_EQ(Real(c.name, none), -1) << c.name << " of no camera";
    }
    EXPECT_EQ(camera->GetSpeedY(), 4);
    EXPECT_EQ(camera->GetBorderX(), 5);
    EXPECT_EQ(camera->GetTarget(), 100004);
    EXPECT_EQ(camera->GetViewY(), 20);
    EXPECT_EQ(camera->GetViewWidth(), 320);
    EXPECT_EQ(camera->GetViewAngle(), 45);
}

TEST_F(CameraBuiltinsTest, MatrixSettersCheckTheArrayAndRebuildADirtyViewFirst) {
    Call("camera_create_view", {N(0), N(0), N(640), N(480)});
    CCamera* camera = CCameraManager::GetCamera(0);
    const Matrix4x4 before = camera->GetViewMat();
    RValue short_array = Array(15);
    RValue text;
    RValue_InitString(&text, "matrix");
    // Two separate checks: an array of 15 entries fails on its length, while a string fails
    // earlier for not being an array and gets a different message.
    EXPECT_EQ(ErrorOf("camera_set_view_mat", {N(0), short_array}),
              "camera_set_view_mat() - must be 16 entries in array");
    EXPECT_EQ(ErrorOf("camera_set_proj_mat", {N(0), text}),
              "camera_set_proj_mat() - array invalid (has it been created properly?)");
    EXPECT_EQ(ErrorOf("camera_set_proj_mat", {N(0), short_array}),
              "camera_set_proj_mat() - must be 16 entries in array");
    // A refused matrix must leave the camera as it was, so the copy taken before the calls still
    // matches.
    EXPECT_TRUE(Same(camera->GetViewMat(), before));

    // The projection follows a view moved since the last rebuild.
    Call("camera_set_view_pos", {N(0), N(100), N(0)});
    RValue identity = Array(16);
    // The view is still waiting for a rebuild here. Setting the projection has to build it first,
    // or the move to x = 100 would be lost: the position then reads 100 + 640 / 2 = 420.
    EXPECT_EQ(Real("camera_set_proj_mat", {N(0), identity}), -1);
    EXPECT_FALSE(camera->IsViewBased());
    EXPECT_TRUE(camera_test::IsIdentity(camera->GetProjMat()));
    float x, y, z;
    camera->GetPosition(&x, &y, &z);
    EXPECT_FLOAT_EQ(x, 420);
    Call("camera_set_view_mat", {N(0), identity});
    EXPECT_TRUE(camera_test::IsIdentity(camera->GetViewMat()));
    EXPECT_TRUE(camera_test::IsIdentity(camera->GetInvViewProjMat()));
    // The camera is looked up before the argument is examined, so even a string raises no error
    // when the id is unknown.
    EXPECT_EQ(ErrorOf("camera_set_view_mat", {N(4), text}), "") << "no camera, nothing checked";
    RValue_Free(&text);
    RValue_Free(&short_array);
    RValue_Free(&identity);
}

TEST_F(CameraBuiltinsTest, TheProjectionGetterGivesWhatApplySends) {
    Call("camera_create_view", {N(0), N(0), N(640), N(480)});
    const CCamera* camera = CCameraManager::GetCamera(0);
    Matrix4x4 flipped = camera->GetProjMat();
    // Negating the second entry of each row flips the vertical axis, since points are multiplied
    // as rows from the left. GetProjMat itself stays unflipped; the flip belongs to the current
    // target.
    for (auto& row : flipped.m) row[1] = -row[1];
    EXPECT_TRUE(Same(FromArray(Call("camera_get_proj_mat", {N(0)})), flipped));
    EXPECT_TRUE(Same(camera->GetTargetProjMat(), flipped));
    EXPECT_EQ(Real("camera_get_proj_mat", {N(3)}), -1);
}

TEST_F(CameraBuiltinsTest, ActiveDefaultAndDestroy) {
    Call("camera_create", {});
    Call("camera_create", {});
    EXPECT_EQ(Real("camera_get_active", {}), -1);
    EXPECT_EQ(Real("camera_get_default", {}), -1);
    // The getter just before left a number in result_, so undefined here also shows that a stale
    // result does not leak into the next call.
    EXPECT_EQ(Call("camera_set_default", {N(5)}).Kind(), kValueUndefined) << "the result is left alone";
    EXPECT_EQ(Real("camera_get_default", {}), -1) << "no camera 5";
    Call("camera_set_default", {N(1)});
    EXPECT_EQ(Real("camera_get_default", {}), 1);
    CCameraManager::SetActiveCamera(1);
    EXPECT_EQ(Real("camera_get_active", {}), 1);
    EXPECT_EQ(Real("camera_apply", {N(1)}), -1);
    EXPECT_EQ(Real("camera_get_active", {}), 1) << "applying does not change the active camera";
    // Camera 1 is both active and default at this point, so destroying it must clear both.
    // Otherwise the ids would still name a camera that is gone.
    EXPECT_EQ(Real("camera_destroy", {N(1)}), -1);
    EXPECT_EQ(Real("camera_get_active", {}), -1);
    EXPECT_EQ(Real("camera_get_default", {}), -1);
    EXPECT_EQ(CCameraManager::GetCamera(1), nullptr);
    EXPECT_NE(CCameraManager::GetCamera(0), nullptr);
}

TEST_F(CameraBuiltinsTest, ScriptsAreStoredAsGivenAndReadBackAsCopies) {
    Call("camera_create", {});
    RValue method;
    method.obj = JS_CreateBuiltinFunction(NoOp, 0, false);
    method.flags = 0;
    method.kind = kValueStruct;
    EXPECT_EQ(Real("camera_set_begin_script", {N(0), method}), -1);
    // Comparing the object pointer shows that the getter hands back the same function object and
    // not a new one.
    EXPECT_EQ(Call("camera_get_begin_script", {N(0)}).obj, method.obj);
    Call("camera_set_update_script", {N(0), N(3)});
    EXPECT_EQ(Real("camera_get_update_script", {N(0)}), 3);
    // A script that was not set reads as -1.
    EXPECT_EQ(Real("camera_get_end_script", {N(0)}), -1);
    RValue text;
    RValue_InitString(&text, "script");
    // A number or a method is accepted and a string is not. This message is written with " :: "
    // instead of the brackets used by the matrix setters.
    EXPECT_EQ(ErrorOf("camera_set_end_script", {N(0), text}),
              "camera_set_end_script :: invalid script reference");
    RValue_Free(&text);
}

// The view functions read and write the built-in view variables. Until the variable family is
// registered by the run loop, the test gives the two it uses (same rules) itself.
bool PortX(CInstance*, int32_t index, RValue* out) {
    // Without a room the getter still writes a result, -1, and reports success; the setter below
    // does nothing in that case.
    if (!Run_Room) return BuiltinVar_OutReal(out, -1), true;
    BuiltinVar_OutReal(out, Run_Room->m_views[BuiltinVar_FixedIndex(index, 8)]->portX);
    return true;
}
bool SetPortX(CInstance*, int32_t index, RValue* value) {
    if (Run_Room) Run_Room->m_views[BuiltinVar_FixedIndex(index, 8)]->portX = BuiltinVar_ReadInt(value);
    return true;
}
bool Visible(CInstance*, int32_t index, RValue* out) {
    if (!Run_Room) return BuiltinVar_OutReal(out, -1), true;
    BuiltinVar_OutTruth(out, Run_Room->m_views[BuiltinVar_FixedIndex(index, 8)]->visible);
    return true;
}
bool SetVisible(CInstance*, int32_t index, RValue* value) {
    if (Run_Room) Run_Room->m_views[BuiltinVar_FixedIndex(index, 8)]->visible = BuiltinVar_ReadTruth(value);
    return true;
}

TEST_F(CameraBuiltinsTest, ViewFunctionsGoThroughTheViewVariables) {
    BuiltinVar_Init();
    // Registered just when the name is not found, so the test also works once the real variables
    // are in place, without a second entry under the same name.
    if (BuiltinVar_Find("view_xport") < 0) BuiltinVar_Register("view_xport", PortX, SetPortX);
    if (BuiltinVar_Find("view_visible") < 0) BuiltinVar_Register("view_visible", Visible, SetVisible);
    room_.m_views[0]->portX = 11;
    room_.m_views[2]->portX = 22;
    EXPECT_EQ(Real("view_get_xport", {N(2)}), 22);
    EXPECT_EQ(Real("view_get_xport", {N(9)}), 11) << "outside 0..7 means view 0";
    // 7.6 is rounded to 8 and not cut to 7. The truth value below turns between 0.4 and 0.6, so it
    // is not a plain test against zero.
    EXPECT_EQ(Call("view_set_xport", {N(2), N(7.6)}).Kind(), kValueUndefined);
    EXPECT_EQ(room_.m_views[2]->portX, 8);
    Call("view_set_visible", {N(3), N(0.4)});
    EXPECT_FALSE(room_.m_views[3]->visible);
    Call("view_set_visible", {N(3), N(0.6)});
    EXPECT_TRUE(room_.m_views[3]->visible);
    // With no room the read gives -1 and the write of 50 is dropped. The room is put back before
    // the last check, which still finds the 8 from above.
    Run_Room = nullptr;
    EXPECT_EQ(Real("view_get_xport", {N(2)}), -1);
    Call("view_set_xport", {N(2), N(50)});
    Run_Room = &room_;
    EXPECT_EQ(room_.m_views[2]->portX, 8);
    BuiltinVar_Clear();
}

}  // namespace
