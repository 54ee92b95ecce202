// Cameras on the CPU: matrices and their derived forms, rebuilding from the view, the visible area
// Apply records, following a target, the scripts and the collector proxy.
#include "room/camera.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "camera_test_support.h"
#include "core/function_object.h"
#include "core/script.h"
#include "gfx/graphics_view.h"
#include "support/script_error_catch.h"

namespace {

using camera_test::AllFinite;
using camera_test::CameraTest;
using camera_test::IsIdentity;
using camera_test::Same;

// The target sits at z 0 and the up vector has no z part, so a view built here aims at a point of
// the room plane. Matrices made this way are later compared bit for bit with the camera's own.
Matrix4x4 LookAt(float ex, float ey, float ez, float tx, float ty, float ux, float uy) {
    const float eye[3] = {ex, ey, ez}, target[3] = {tx, ty, 0}, up[3] = {ux, uy, 0};
    Matrix4x4 m;
    Matrix_BuildLookAt(m, eye, target, up);
    return m;
}

// The tolerance is absolute and applies to each element by itself; a failure prints the row and
// column that differ.
void ExpectNear(const Matrix4x4& a, const Matrix4x4& b, float tolerance) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << r << "," << c;
}

// The braces zero the other elements first, so Scale(1, 1, 1) is the identity and a 0 argument
// gives a matrix that has no inverse.
Matrix4x4 Scale(float x, float y, float z) {
    Matrix4x4 m{};
    m.m[0][0] = x, m.m[1][1] = y, m.m[2][2] = z, m.m[3][3] = 1;
    return m;
}

// Raising the view flag is left to MarkViewDirty. The test runs through the plain setters first
// and finds the flag still down, then calls MarkViewDirty and finds it up.
TEST_F(CameraTest, NewCameraIsBlankAndPlainAccessorsNeverDirtyIt) {
    CCamera camera;
    for (const Matrix4x4& m : {camera.GetProjMat(), camera.GetViewMat(), camera.GetViewProjMat(),
                               camera.GetInvProjMat(), camera.GetInvViewMat(), camera.GetInvViewProjMat()})
        EXPECT_TRUE(IsIdentity(m));
    EXPECT_TRUE(camera.IsOrthographic());
    EXPECT_EQ(camera.GetTarget(), -1);
    EXPECT_EQ(camera.GetID(), -1);
    // An unset script is the number -1 rather than undefined, so code reading these values can
    // rely on a numeric kind.
    for (const RValue* script :
         {&camera.GetBeginScript(), &camera.GetEndScript(), &camera.GetUpdateScript()}) {
        EXPECT_EQ(script->Kind(), kValueNumber);
        EXPECT_EQ(script->real, -1);
    }
    EXPECT_FALSE(camera.IsViewBased());
    EXPECT_FALSE(camera.m_clone);
    EXPECT_FALSE(camera.m_keep);
    EXPECT_EQ(camera.m_proxy, nullptr);

    camera.SetViewX(1), camera.SetViewY(2), camera.SetViewWidth(3), camera.SetViewHeight(4);
    camera.SetSpeedX(5), camera.SetSpeedY(6), camera.SetBorderX(7), camera.SetBorderY(8);
    camera.SetViewAngle(9), camera.SetTarget(10), camera.SetID(11);
    EXPECT_FALSE(camera.IsViewBased());
    EXPECT_EQ(camera.GetViewHeight(), 4);
    EXPECT_EQ(camera.GetBorderY(), 8);
    EXPECT_EQ(camera.GetViewAngle(), 9);
    EXPECT_EQ(camera.GetTarget(), 10);
    EXPECT_EQ(camera.GetID(), 11);
    camera.MarkViewDirty();
    EXPECT_TRUE(camera.IsViewBased());
}

TEST_F(CameraTest, SettingAMatrixRecomputesProductInversesAndTheOrthographicFlag) {
    CCamera camera;
    // This view doubles x, multiplies y by 4 and then moves x by 10. With a translation in it the
    // order of multiplication matters: under a projection that halves x, the product's translation
    // is 10 * 0.5 = 5 in one order and an unscaled 10 in the other.
    Matrix4x4 view = Scale(2, 4, 1);
    view.m[3][0] = 10;
    camera.SetViewMat(view);
    camera.SetProjMat(Scale(0.5f, 0.25f, 1));
    Matrix4x4 product;
    Matrix_Multiply(product, camera.GetViewMat(), camera.GetProjMat());
    EXPECT_TRUE(Same(camera.GetViewProjMat(), product));
    Matrix4x4 back;
    // A matrix times its inverse gives the identity only up to rounding, hence the tolerance here
    // where the product above is compared exactly.
    Matrix_Multiply(back, camera.GetViewMat(), camera.GetInvViewMat());
    ExpectNear(back, Scale(1, 1, 1), 1e-6f);
    Matrix_Multiply(back, camera.GetViewProjMat(), camera.GetInvViewProjMat());
    ExpectNear(back, Scale(1, 1, 1), 1e-6f);
    EXPECT_FLOAT_EQ(camera.GetInvProjMat().m[1][1], 4);
    float x, y, z;
    // The view maps x to 2x + 10, so the point it brings to the origin, which is the camera's
    // position, is x = -10 / 2 = -5.
    camera.GetPosition(&x, &y, &z);
    EXPECT_FLOAT_EQ(x, -5);  // the translation of the inverse view

    // A singular matrix keeps its uninverted copy as "inverse".
    const Matrix4x4 singular = Scale(0, 1, 1);
    // A zero x scale makes the product with the view singular as well, so both inverses fall back
    // to copies of their sources.
    camera.SetProjMat(singular);
    EXPECT_TRUE(Same(camera.GetInvProjMat(), singular));
    EXPECT_TRUE(Same(camera.GetInvViewProjMat(), camera.GetViewProjMat()));

    // Which elements make a projection or a view perspective.
    struct Case {
        bool projection;
        // A flat index, row by row: 6 is m[1][2] and 11 is m[2][3].
        int element;
        bool orthographic;
    };
    // Projection and view are judged by different elements: element 1 ends the orthographic state
    // when it is set in the projection, but not when it is set in the view.
    const Case cases[] = {{true, 1, false}, {true, 2, false},  {true, 4, false},  {true, 6, false},
                          {true, 8, false}, {true, 9, false},  {true, 11, false}, {true, 3, true},
                          {true, 12, true}, {true, 14, true},  {false, 2, false}, {false, 6, false},
                          {false, 1, true}, {false, 10, true}, {false, 13, true}};
    for (const Case& c : cases) {
        // A new camera for each case keeps the matrix not under test at the identity, so the flag
        // depends on one changed element.
        CCamera probe;
        Matrix4x4 m = Scale(1, 1, 1);
        // For element 10 this replaces a 1 on the diagonal; for the other cases it puts a value
        // where the identity has 0.
        m.m[c.element / 4][c.element % 4] = 0.5f;
        c.projection ? probe.SetProjMat(m) : probe.SetViewMat(m);
        EXPECT_EQ(probe.IsOrthographic(), c.orthographic) << c.projection << " " << c.element;
        // HasOrthoProjection asks less than IsOrthographic. Among these cases only m[2][3] of the
        // projection clears it, so a projection with element 1 set is not orthographic by the
        // first test and still passes the second.
        EXPECT_EQ(probe.HasOrthoProjection(), !(c.projection && c.element == 11)) << c.element;
    }
}

TEST_F(CameraTest, CopyFromTakesMatricesViewAndAngleOnly) {
    CCamera source, copy;
    source.SetViewX(1), source.SetViewY(2), source.SetViewWidth(300), source.SetViewHeight(200);
    // Speed, border and target are given values that differ from a new camera's, so copying them
    // by mistake would show in the checks below.
    source.SetViewAngle(30), source.SetSpeedX(9), source.SetBorderX(9), source.SetTarget(4);
    // Without this rebuild both cameras would hold identity matrices and the comparisons would
    // pass even if nothing were copied.
    source.RebuildAtViewCentre();
    copy.CopyFrom(source);
    EXPECT_TRUE(Same(copy.GetViewMat(), source.GetViewMat()));
    EXPECT_TRUE(Same(copy.GetInvViewProjMat(), source.GetInvViewProjMat()));
    EXPECT_EQ(copy.GetViewWidth(), 300);
    EXPECT_EQ(copy.GetViewAngle(), 30);
    EXPECT_EQ(copy.GetSpeedX(), 0);
    EXPECT_EQ(copy.GetBorderX(), 0);
    EXPECT_EQ(copy.GetTarget(), -1);
}

TEST_F(CameraTest, OrthographicRebuildLooksFromInFrontOfTheViewCentre) {
    CCamera camera;
    camera.SetViewWidth(640), camera.SetViewHeight(480);
    camera.MarkViewDirty();
    // The rebuild lowers the view flag and places the eye at the middle of the view rectangle: 0 +
    // 640 / 2 = 320 and 0 + 480 / 2 = 240.
    camera.RebuildAtViewCentre();
    EXPECT_FALSE(camera.IsViewBased());
    EXPECT_TRUE(camera.IsOrthographic());
    float x, y, z;
    camera.GetPosition(&x, &y, &z);
    EXPECT_FLOAT_EQ(x, 320);
    EXPECT_FLOAT_EQ(y, 240);
    EXPECT_FLOAT_EQ(z, -16000);
    EXPECT_TRUE(Same(camera.GetViewMat(), LookAt(320, 240, -16000, 320, 240, 0, 1)));
    Matrix4x4 ortho;
    // The depth range is twice the eye's distance. Starting at z -16000 it reaches z 16000, which
    // puts the room plane at z 0 halfway through it.
    Matrix_BuildOrtho(ortho, 640, 480, 0, 32000);
    EXPECT_TRUE(Same(camera.GetProjMat(), ortho));

    // The angle turns the up vector the other way round.
    camera.SetViewAngle(90);
    // Here the centre is passed in, so the eye goes to 10, 20 whatever the view's position and
    // size say.
    camera.RebuildFromView(10, 20);
    // For 90 degrees the sine is about -1 and the cosine about 0, so the up vector points along
    // negative x. Same allows no rounding difference, so the angle has to be computed in the same
    // float steps as the camera's.
    const float a = 90 * -kDegreesToRadians;
    EXPECT_TRUE(Same(camera.GetViewMat(), LookAt(10, 20, -16000, 10, 20, std::sin(a), std::cos(a))));
}

TEST_F(CameraTest, PerspectiveRebuildBacksOffByTheWidthAndStaysFiniteWithoutOne) {
    CCamera camera;
    Matrix4x4 perspective;
    Matrix_BuildPerspective(perspective, 1, 1, 1, 100);
    // The rebuild chooses its branch from the projection the camera already holds, so a
    // perspective matrix has to be in place before it runs.
    camera.SetProjMat(perspective);
    ASSERT_FALSE(camera.HasOrthoProjection());
    camera.SetViewWidth(400), camera.SetViewHeight(300);
    camera.RebuildAtViewCentre();
    EXPECT_FALSE(camera.IsOrthographic());
    // The eye stands one view width in front of the room plane, at z -400, over the centre at 200,
    // 150.
    EXPECT_TRUE(Same(camera.GetViewMat(), LookAt(200, 150, -400, 200, 150, 0, 1)));
    // The rebuilt projection keeps nothing of the one set above: its width is 1, its height is the
    // negated ratio -300 / 400 = -0.75, and its depth runs from 1 to 32000.
    Matrix_BuildPerspective(perspective, 1, -300.0f / 400.0f, 1, 32000);
    EXPECT_TRUE(Same(camera.GetProjMat(), perspective));

    // With width 0 the ratio would be 300 / 0, which is infinite, or 0 / 0, which is not a number,
    // and the eye would fall onto its target. Both heights must still give finite matrices and
    // stay perspective.
    for (float height : {300.0f, 0.0f}) {
        camera.SetViewWidth(0), camera.SetViewHeight(height);
        camera.RebuildAtViewCentre();
        EXPECT_FALSE(camera.HasOrthoProjection()) << height;
        for (const Matrix4x4& m :
             {camera.GetProjMat(), camera.GetViewMat(), camera.GetViewProjMat(), camera.GetInvProjMat(),
              camera.GetInvViewMat(), camera.GetInvViewProjMat()})
            EXPECT_TRUE(AllFinite(m)) << height;
    }
}

TEST_F(CameraTest, ApplyRecordsTheVisibleArea) {
    CCamera camera;
    camera.SetViewWidth(640), camera.SetViewHeight(480);
    camera.MarkViewDirty();
    // Apply rebuilds a marked view before recording it, so no separate rebuild call is needed and
    // the flag is down afterwards.
    camera.Apply();
    EXPECT_FALSE(camera.IsViewBased());
    EXPECT_NEAR(g_ViewArea.x, 0, 1e-3);
    EXPECT_NEAR(g_ViewArea.y, 0, 1e-3);
    EXPECT_NEAR(g_ViewArea.width, 640, 1e-3);
    EXPECT_NEAR(g_ViewArea.height, 480, 1e-3);
    EXPECT_NEAR(g_ViewArea.angle, 0, 1e-3);
    // The right bound lies 0.999 past the view's edge: 0 + 640 + 0.999.
    EXPECT_NEAR(g_ViewAreaBounds.right, 640.999f, 1e-3);

    // Angles all round the circle come back, also past 180 degrees.
    for (float angle : {30.0f, 90.0f, 200.0f, 300.0f}) {
        camera.SetViewX(100), camera.SetViewAngle(angle);
        camera.MarkViewDirty();
        camera.Apply();
        // The angle is read back from the matrices the other way round.
        EXPECT_NEAR(g_ViewArea.angle, 360 - angle, 0.05) << angle;
        // The recorded position and size are those of the unturned rectangle, so they stay the
        // same whatever the angle is.
        EXPECT_NEAR(g_ViewArea.x, 100, 0.05) << angle;
        EXPECT_NEAR(g_ViewArea.width, 640, 0.05) << angle;
    }

    // A view of no height records angle 0 rather than dividing by it.
    CCamera flat;
    // A y scale of 0 cannot be inverted. The view is not marked dirty, so Apply works from this
    // matrix as it was set.
    flat.SetProjMat(Scale(1, 0, 1));
    flat.Apply();
    EXPECT_EQ(g_ViewArea.height, 0);
    EXPECT_EQ(g_ViewArea.angle, 0);
    EXPECT_TRUE(std::isfinite(g_ViewArea.x) && std::isfinite(g_ViewArea.y));

    // A perspective camera sees the room, or a unit square without one.
    Matrix4x4 perspective;
    Matrix_BuildPerspective(perspective, 1, 1, 1, 100);
    camera.SetProjMat(perspective);
    camera.Apply();
    // The 1000 by 800 comes from the room set up by CameraTest, not from the camera's 640 by 480
    // view.
    EXPECT_EQ(g_ViewArea.width, 1000);
    EXPECT_EQ(g_ViewArea.height, 800);
    Run_Room = nullptr;
    camera.Apply();
    EXPECT_EQ(g_ViewArea.width, 1);
    EXPECT_EQ(g_ViewArea.height, 1);
    // Put back before the tear-down, which would otherwise start without a current room.
    Run_Room = &room_;
}

// Gives each test a 640 by 480 camera that follows object 0 with borders of 32 and no speed limit,
// in a room of 1000 by 800. Tests override only the values they are about.
class FollowTest : public CameraTest {
protected:
    void SetUp() override {
        CameraTest::SetUp();
        // Objects are numbered in load order, so target 0 below means oPlayer.
        ASSERT_EQ(run_test::LoadObjects({run_test::Object("oPlayer"), run_test::Object("oOther")}), "");
        camera_ = std::make_unique<CCamera>();
        camera_->SetViewWidth(640), camera_->SetViewHeight(480);
        camera_->SetBorderX(32), camera_->SetBorderY(32);
        camera_->SetSpeedX(-1), camera_->SetSpeedY(-1);
        camera_->SetTarget(0);
    }
    void TearDown() override {
        camera_.reset();  // before the collector goes: its proxy is a collected object
        CameraTest::TearDown();
    }
    std::unique_ptr<CCamera> camera_;
};

TEST_F(FollowTest, TheViewFollowsWithinBordersRoomAndSpeed) {
    struct Case {
        float viewX, viewWidth, border, speed, targetX, expected;
    };
    // To follow right, x becomes target + border - width: 700 + 32 - 640 = 92. To follow left it
    // becomes target - border: 100 - 32 = 68. Centring gives 600 - 320 = 280. The room then limits
    // the result: 990 would ask for 382 but stops at 1000 - 640 = 360, and a view 1200 wide ends
    // at 1000 - 1200 = -200.
    const Case cases[] = {
        {0, 640, 32, -1, 700, 92},       // pushed by the right border
        {0, 640, 32, 10, 700, 10},       // at most the speed
        {0, 640, 32, 0, 700, 0},         // speed 0 keeps the view still
        {0, 640, 400, -1, 600, 280},     // a border of half the view or more centres
        {300, 640, 32, -1, 100, 68},     // pushed by the left border
        {300, 640, 32, 20, 100, 280},    // leftwards at most the speed
        {300, 640, 32, -1, 10, 0},       // not past the room's left edge
        {300, 640, 32, -1, 990, 360},    // nor past its right edge
        {0, 1200, 32, -1, 500, -200},    // wider than the room: the right edges meet
        {100, 640, 32, -1, 400.9f, 100}  // inside the borders nothing moves
    };
    CInstance* player = Make(0, 100001);
    for (const Case& c : cases) {
        camera_->SetViewX(c.viewX), camera_->SetViewWidth(c.viewWidth), camera_->SetBorderX(c.border);
        camera_->SetSpeedX(c.speed);
        player->m_x = c.targetX;
        // A y of 240 is the middle of the view's height and inside both borders, so y stays 0 and
        // the cases differ in x alone.
        player->m_y = 240;
        // One update for each case, so a speed of 10 shows as a single move of 10.
        camera_->Update();
        EXPECT_FLOAT_EQ(camera_->GetViewX(), c.expected) << c.targetX << " " << c.viewWidth << " " << c.speed;
        EXPECT_FLOAT_EQ(camera_->GetViewY(), 0);
        float x, y, z;
        camera_->GetPosition(&x, &y, &z);
        EXPECT_FLOAT_EQ(x, c.expected + c.viewWidth / 2);  // rebuilt at the new centre
    }
}

TEST_F(FollowTest, TargetsAreLookedUpAfreshEachUpdate) {
    // Made first and placed at 900, where following it would give 900 + 32 - 640 = 292 instead of
    // the expected 92.
    CInstance* hidden = Make(0, 100001, 900, 0);
    hidden->m_instanceFlags |= kInstanceFlagDeactivated;
    CInstance* player = Make(0, 100002, 700, 0);
    player->m_instanceFlags |= kInstanceBBoxDirty;
    camera_->Update();
    EXPECT_FLOAT_EQ(camera_->GetViewX(), 92) << "the first live instance of the object";
    EXPECT_FALSE(player->m_instanceFlags & kInstanceBBoxDirty) << "a stale box is recomputed";

    // By instance id; a deleted or destroyed instance is not followed.
    camera_->SetViewX(0);
    // This value is taken as an instance id, while the 0 used so far named an object.
    camera_->SetTarget(100002);
    // The flag alone stops the following although the instance still exists; clearing it lets the
    // next update find the instance again.
    player->m_instanceFlags |= kInstanceDeleted;
    camera_->Update();
    EXPECT_FLOAT_EQ(camera_->GetViewX(), 0);
    player->m_instanceFlags &= ~kInstanceDeleted;
    camera_->Update();
    EXPECT_FLOAT_EQ(camera_->GetViewX(), 92);
    // The instance now answers to id 5, so looking up 100002 finds nothing and the view stays
    // where it was.
    player->SetId(5, true);  // gone between two frames: its id names nothing now
    player->m_x = 300;
    camera_->Update();
    EXPECT_FLOAT_EQ(camera_->GetViewX(), 92);

    // A dirty view is rebuilt even when nothing is followed.
    camera_->SetTarget(-1);
    // The rebuilt centre is 50 + 640 / 2 = 370, the x expected below.
    camera_->SetViewX(50);
    camera_->MarkViewDirty();
    camera_->Update();
    EXPECT_FALSE(camera_->IsViewBased());
    float x, y, z;
    camera_->GetPosition(&x, &y, &z);
    EXPECT_FLOAT_EQ(x, 370);
}

// What the test scripts saw.
struct ScriptCall {
    CInstance* self = nullptr;
    // The start value differs from the event objects 3 and 7 used below, so a script that did not
    // run cannot look like one that did.
    int eventObject = -2;
    int calls = 0;
};
// The script bodies are plain functions without a fixture to reach, so they report through this
// global, which CameraScriptTest clears in its set-up.
ScriptCall g_call;

// Returns a string rather than a number, so that the result owns memory the calling side has to
// release.
RValue& ScriptBody(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    g_call.self = self;
    g_call.eventObject = CurrentEvent().objectIndex;
    ++g_call.calls;
    RValue_InitString(&result, "released by the camera");
    return result;
}

void MethodBody(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    g_call.self = self;
    g_call.eventObject = CurrentEvent().objectIndex;
    ++g_call.calls;
    result = RValue_Real(1);
}

// Wraps a new built-in function object as a struct value, the form in which a method reaches the
// script setters. The object belongs to the collector, not to the caller.
RValue MethodValue() {
    RValue v;
    v.obj = JS_CreateBuiltinFunction(MethodBody, 0, false);
    v.flags = 0;
    v.kind = kValueStruct;
    return v;
}

// Adds script 0, whose body is ScriptBody, and gives the camera id 7 while the current event
// object is 3, so that switching to the camera and restoring afterwards can both be seen.
class CameraScriptTest : public FollowTest {
protected:
    void SetUp() override {
        FollowTest::SetUp();
        g_call = ScriptCall{};
        // Static, so the pointer handed to the script table stays valid after this function
        // returns.
        static GameCodeScriptEntry entries[] = {
            {"tsk_Script_Follow", reinterpret_cast<void*>(ScriptBody), nullptr}};
        GameCode_SetScriptTable(entries, 1);
        const ScriptRecord records[] = {{"tsk_Script_Follow", 0}};
        Script_LoadRecords(records, 1);
        Script_Prepare();
        CCameraManager::RoomStart();
        camera_->SetID(7);
        CurrentEvent().objectIndex = 3;
    }
    void TearDown() override {
        Script_Free();
        FollowTest::TearDown();
    }
};

TEST_F(CameraScriptTest, ScriptsRunAsTheScriptInstanceWithTheCameraAsEventObject) {
    // At 700 this instance would pull the view to 92, which tells following apart from the script
    // that replaces it.
    Make(0, 100001, 700, 0);
    EXPECT_FALSE(camera_->RunBeginScript()) << "-1 is no script";
    EXPECT_EQ(g_call.calls, 0);

    camera_->SetUpdateScript(RValue_Real(0));
    camera_->Update();
    EXPECT_EQ(g_call.calls, 1);
    EXPECT_EQ(g_call.self, CCameraManager::ScriptInstance());
    EXPECT_EQ(g_call.eventObject, 7);
    EXPECT_EQ(CurrentEvent().objectIndex, 3) << "restored";
    EXPECT_FLOAT_EQ(camera_->GetViewX(), 0) << "an update script replaces following";
    camera_->SetUpdateScript(RValue_Real(-1));
    camera_->Update();
    EXPECT_FLOAT_EQ(camera_->GetViewX(), 92);

    // A method takes the same path as a numbered script: same self, same event object, same
    // restoring.
    const RValue method = MethodValue();
    camera_->SetEndScript(method);
    EXPECT_TRUE(camera_->RunEndScript());
    EXPECT_EQ(g_call.calls, 2);
    EXPECT_EQ(g_call.self, CCameraManager::ScriptInstance());
    EXPECT_EQ(g_call.eventObject, 7);
    EXPECT_EQ(CurrentEvent().objectIndex, 3);
}

TEST_F(CameraScriptTest, OnlyNumbersBoolsAndMethodsAreScriptReferences) {
    // These start as numbers and then get another kind together with that kind's own payload
    // field; the bool keeps its value in real.
    RValue int32 = RValue_Real(0), int64 = RValue_Real(0), flag = RValue_Real(0);
    int32.kind = kValueInt32, int32.v32 = 3;
    int64.kind = kValueInt64, int64.v64 = 3;
    flag.kind = kValueBool, flag.real = 1;
    for (const RValue& good : {RValue_Real(3), RValue_Real(3.5), int32, int64, flag, MethodValue()})
        EXPECT_EQ(ScriptErrorOf([&] { CheckScriptReference(good, "camera_set_end_script"); }), "");
    RValue text;
    RValue_InitString(&text, "script");
    RValue plain;
    plain.flags = 0;
    // A struct that is not a function, so its kind matches a method's and the check has to look at
    // the object itself.
    RValue_NewStruct(&plain);
    for (const RValue& bad : {text, RValue_Undefined(), plain})
        EXPECT_EQ(ScriptErrorOf([&] { camera_->SetBeginScript(bad); }),
                  "camera_set_begin_script :: invalid script reference");
    EXPECT_EQ(ScriptErrorOf([&] { camera_->SetUpdateScript(text); }),
              "camera_set_update_script :: invalid script reference");
    EXPECT_EQ(camera_->GetBeginScript().real, -1) << "refused values are not stored";
    RValue_Free(&text);
}

TEST_F(CameraScriptTest, TheProxyKeepsMethodsAliveAndOutlivesItsCameraSafely) {
    // Allocated by hand because the test deletes it midway, while its proxy still exists.
    auto* camera = new CCamera;
    camera->SetBeginScript(RValue_Real(2));
    EXPECT_EQ(camera->m_proxy, nullptr) << "numbers need no proxy";
    const RValue method = MethodValue();
    // Watches the method through a weak reference, which does not itself keep the method alive.
    CWeakRef* method_alive = gc_test::Watch(method.obj);
    camera->SetUpdateScript(method);
    ASSERT_NE(camera->m_proxy, nullptr);
    EXPECT_EQ(camera->m_proxy->m_kind, kObjectContainer);
    EXPECT_EQ(camera->m_proxy->m_camera, camera);
    const Camera_GCProxy* proxy = camera->m_proxy;
    camera_test::CollectAll();
    EXPECT_TRUE(gc_test::Alive(method_alive));
    EXPECT_TRUE(camera_test::InSlotTable(proxy));

    // Destroyed first, collected afterwards: the proxy's mark and release must not reach it.
    delete camera;
    // Reading the proxy is still valid here: no collection has run since the camera was deleted,
    // so only the link back to the camera has gone.
    EXPECT_EQ(proxy->m_camera, nullptr);
    camera_test::CollectAll();
    // The proxy may be freed by now, so its address is looked up without being followed.
    EXPECT_FALSE(camera_test::InSlotTable(proxy));
    EXPECT_FALSE(gc_test::Alive(method_alive));
}

}  // namespace
