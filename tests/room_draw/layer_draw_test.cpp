// Layer drawing and the layered draw events: the order of layers, the begin and end protocol with
// effect hooks, shaders and scripts, instance and sprite elements, the forced depth, the event
// globals of layer scripts and the dispatch shortcut.
#include <gtest/gtest.h>

#include <utility>

#include "core/function_object.h"
#include "gfx/effects_manager.h"
#include "room_draw_fixture.h"

namespace {

using namespace room_draw_test;

// The effect methods log their call: the layer id argument and the event subtype they ran in.
template <const char* Method>
void LogMethod(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // With a layer id of 3 in the Draw End event this logs "layer_begin:3@73". A call with any
    // number of arguments other than one logs -1 as its id, so a wrong argument list shows in the
    // compared text.
    Log().push_back(std::string(Method) + ":" + std::to_string(argc == 1 ? args[0].v32 : -1) + "@" +
                    std::to_string(CurrentEvent().subtype));
}
// Named arrays are needed because a string literal cannot be a template argument. The same arrays
// serve as the names the methods are defined under, so the log and the lookup cannot drift apart.
constexpr char kBegin[] = "layer_begin";
constexpr char kEnd[] = "layer_end";

// An FX object whose host struct has logging layer_begin and layer_end methods.
RValue LoggingEffect() {
    RValue host = RValue_Undefined();
    RValue_NewStruct(&host);
    host.obj->DefineObject(kBegin, JS_CreateBuiltinFunction(LogMethod<kBegin>, 1, false), 0);
    host.obj->DefineObject(kEnd, JS_CreateBuiltinFunction(LogMethod<kEnd>, 1, false), 0);
    RValue fx = RValue_Undefined();
    // The effect definition is left empty, since these tests only need the two methods on the host
    // struct. The value is then filled in by hand as a struct that refers to the new object.
    fx.obj = new EffectInstance(host.obj, std::make_shared<EffectInfo>());
    fx.flags = 0;
    fx.kind = kValueStruct;
    return fx;
}

// Tests place layers and instances in the fixture's room, run a draw call and compare the joined
// log, in which a letter and number such as a72 stand for the object and the subtype it handled.
class LayerDrawTest : public RoomDrawTest {
protected:
    void SetUp() override { RoomDrawTest::SetUp(); }
    // Instances are linked at their layer's head: made last, met first.
    CInstance* On(CLayer* layer, int32_t object) { return room_.CreateInstanceLayer(layer, object, 0, 0); }
    static std::string Id(const CLayer* layer) { return std::to_string(layer->m_id); }
    static const ViewBounds kRect;
};
const ViewBounds LayerDrawTest::kRect = {0, 0, 320, 240};

TEST_F(LayerDrawTest, LayersDrawDeepestFirstEachInsideItsBeginAndEndProtocol) {
    LoadObjects({{0}});
    // The layers are added out of depth order, so the expected order, deep at 100 and then near at
    // 0, has to come from their depths. The hidden one at 50 would fall between them.
    CLayer* near = CLayerManager::AddLayer(&room_, 0, "near");
    CLayer* deep = CLayerManager::AddLayer(&room_, 100, "deep");
    CLayer* hidden = CLayerManager::AddLayer(&room_, 50, "hidden");
    hidden->m_visible = false;
    deep->m_shaderID = 7;
    deep->SetEffect(LoggingEffect());
    deep->SetBeginScript(RValue_Real(kScript));
    deep->SetEndScript(RValue_Real(kScript));
    for (CLayer* layer : {near, deep, hidden}) On(layer, 0);
    Room_DrawLayers(kRect);
    const std::string d = Id(deep);
    // The nesting is effect, shader, script, instances, and it unwinds in reverse. The final a0
    // belongs to the near layer, which has no effect, shader or script and so logs nothing else.
    EXPECT_EQ(Joined(), "layer_begin:" + d + "@0 shader_set:7 script:8/0/" + d + " v0 on" + d +
                            " a0 script:8/0/" + d + " v0 on" + d + " shader_reset layer_end:" + d + "@0 a0");
    const CInstance* scripts = Layer_ScriptInstance();
    ASSERT_NE(scripts, nullptr);
    EXPECT_FALSE(scripts->m_instanceFlags & kInstanceOnLayer) << "only during the call";
    EXPECT_EQ(scripts->m_layerId, -1);
}

TEST_F(LayerDrawTest, InstanceElementsDrawTheirEventOrTheirSpriteAndADeactivatedOneEndsTheWalk) {
    // a: a Draw event; b: only a sprite; c: nothing to draw; d: a sprite, after the deactivated one.
    LoadObjects({{0, 72, 73}, {}, {}, {}});
    FrameSprite frames;
    CLayer* layer = CLayerManager::AddLayer(&room_, 0, "things");
    // As the last made is met first, the walk goes drawn, transformed, simple, nothing, sequenced,
    // stopper, after. Changing the order of these lines changes which instances lie beyond the
    // stopper.
    CInstance* after = On(layer, 3);
    CInstance* stopper = On(layer, 1);
    CInstance* sequenced = On(layer, 0);
    CInstance* nothing = On(layer, 2);
    CInstance* simple = On(layer, 1);
    CInstance* transformed = On(layer, 1);
    CInstance* drawn = On(layer, 0);
    // Each in a square of its own, showing a frame of its own.
    float x = 20;
    // Positions run from x = 20 in steps of 40, which leaves room between the squares even for the
    // one drawn at twice its width.
    for (CInstance* i : {after, stopper, sequenced, simple, transformed, drawn}) {
        i->m_spriteIndex = frames.index;
        i->m_x = x, i->m_y = 40;
        x += 40;
    }
    transformed->m_imageIndex = 1;
    simple->m_imageIndex = 2;
    // Without this flag the instance takes the full form, which honours its scale: the 8 pixel
    // frame becomes 16 wide, so the pixel 12 to the right still shows frame 1.
    transformed->m_instanceFlags &= ~kInstanceSimpleTransform;
    transformed->m_xScale = 2;
    // The simple form draws at scale 1 whatever the instance says: a scale it ignores shows which
    // form drew.
    simple->m_instanceFlags |= kInstanceSimpleTransform;
    simple->m_xScale = 2;
    sequenced->m_instanceFlags |= kInstanceSequenceCreated;
    // Static because the event action is a lambda without captures, which can only reach variables
    // of static duration.
    static CInstance* current = nullptr;
    EventAction() = [](CInstance*, int) { current = g_SkeletonCurrentInstance; };
    stopper->SetDeactivated(true);  // still in place: the walk stops at it
    (void)nothing;

    Graphics_Clear(0, 0, 1, 1.0f);
    Room_DrawLayers(kRect);
    Graphics_FlushBatch();
    // Only one Draw event ran, although two of the instances are of object a: the one made by a
    // sequence is passed over here.
    EXPECT_EQ(Joined(), "a0");
    EXPECT_EQ(current, drawn) << "the current drawing instance during its Draw event";
    EXPECT_EQ(g_SkeletonCurrentInstance, nullptr);
    struct Seen {
        const char* what;
        const CInstance* instance;
        int at0, at12;  // the frame 0 and 12 pixels right of its position, -1 for none
    };
    for (const Seen& c :
         {Seen{"transformed, twice as wide", transformed, 1, 1}, Seen{"simple", simple, 2, -1},
          Seen{"its Draw event instead", drawn, -1, -1}, Seen{"a sequence's", sequenced, -1, -1},
          Seen{"deactivated", stopper, -1, -1}, Seen{"after the deactivated one", after, -1, -1}}) {
        SCOPED_TRACE(c.what);
        const int px = static_cast<int>(c.instance->m_x), py = static_cast<int>(c.instance->m_y);
        // The first probe lies just inside the square and the second, 12 to the right, lies beyond
        // an unscaled frame. The pair therefore tells scale 1 from scale 2.
        EXPECT_EQ(FrameAt(px + 1, py + 1), c.at0);
        EXPECT_EQ(FrameAt(px + 12, py + 1), c.at12);
        EXPECT_EQ(FrameAt(px - 1, py + 1), -1) << "nothing left of it";
    }

    // A sequence's instance still gets Draw Begin and Draw End.
    Log().clear();
    Room_PerformDrawEvent(kRect, 8, kDrawEventBegin);
    EXPECT_EQ(Joined(), "a72 a72");
}

TEST_F(LayerDrawTest, SpriteElementsDrawAtTheirPositionPlusTheLayerOffset) {
    FrameSprite frames;
    CLayer* layer = CLayerManager::AddLayer(&room_, 0, "sprites");
    // The offsets differ from each other, so swapping x and y would move the sprite: 10 + 5 gives
    // 15 and 20 + 7 gives 27.
    layer->m_xoffset = 5, layer->m_yoffset = 7;
    for (int32_t index : {frames.index, 99}) {  // 99 names no sprite
        CLayerSpriteElement* element = CLayerManager::NewSpriteElement();
        element->m_spriteIndex = index;
        // The fraction is dropped, not rounded: 2.7 shows frame 2.
        element->m_imageIndex = 2.7f;
        element->m_x = 10, element->m_y = 20;
        CLayerManager::AddElement(&room_, layer, element, false);
    }
    Graphics_Clear(0, 0, 1, 1.0f);
    Room_DrawLayers(kRect);
    Graphics_FlushBatch();
    // Frame 2 over (15, 27) to (22, 34).
    EXPECT_EQ(FrameAt(15, 27), 2);
    EXPECT_EQ(FrameAt(22, 34), 2);
    for (auto [x, y] : {std::pair{14, 27}, std::pair{15, 26}, std::pair{23, 34}, std::pair{22, 35}})
        EXPECT_EQ(Pixel(x, y), 0u) << x << "," << y;
}

TEST_F(LayerDrawTest, AForcedDepthReplacesEveryLayersDepth) {
    LoadObjects({{0}});
    static std::vector<float> depths;
    depths.clear();
    EventAction() = [](CInstance*, int) { depths.push_back(g_GraphicsDepth); };
    On(CLayerManager::AddLayer(&room_, 20000, "far"), 0);
    On(CLayerManager::AddLayer(&room_, -500, "close"), 0);
    Room_DrawLayers(kRect);
    // Depths are limited on their way to the graphics depth: 20000 becomes 16000, while -500 is
    // within range and passes unchanged. The far layer comes first because it is the deeper one.
    EXPECT_EQ(depths, (std::vector<float>{16000, -500}));

    Layer_ForceDrawDepth(true, 20000);
    // A forced depth goes through the same limit at the time it is set.
    EXPECT_FLOAT_EQ(g_LayerForcedDepth, 16000);
    depths.clear();
    Room_DrawLayers(kRect);
    EXPECT_EQ(depths, (std::vector<float>{16000, 16000}));
    depths.clear();
    Room_PerformDrawEvent(kRect, 8, 0);
    EXPECT_EQ(depths, (std::vector<float>{16000, 16000})) << "the other draw events too";
}

void LogMethodSelf(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    // Tests self for null before comparing, so a method run with no instance at all is logged as
    // "other" and does not match by accident when the camera manager has no instance either.
    Log().push_back(self && self == CCameraManager::ScriptInstance() ? "method:camera-instance"
                                                                     : "method:other");
    result = RValue_Real(0);
}

TEST_F(LayerDrawTest, LayerScriptsSeeTheEventAndLayerAndTheGlobalsComeBack) {
    LoadObjects({{64}});
    CLayer* layer = CLayerManager::AddLayer(&room_, 0, "gui");
    layer->SetBeginScript(RValue_Real(kScript));
    On(layer, 0);
    // The starting values differ from the 8 and 64 of the event that follows, so globals that were
    // not restored would be noticed.
    CurrentEvent().type = 3, CurrentEvent().subtype = 1, CurrentEvent().objectIndex = 42;
    Room_PerformDrawEvent(kRect, 8, kDrawEventGui);
    EXPECT_EQ(Joined(), "script:8/64/" + Id(layer) + " v0 on" + Id(layer) + " a64");
    EXPECT_EQ(CurrentEvent().type, 3);
    EXPECT_EQ(CurrentEvent().subtype, 1);
    EXPECT_EQ(CurrentEvent().objectIndex, 42);

    // A method runs as the camera manager's instance; -1 runs nothing.
    CCameraManager::RoomStart();
    Log().clear();
    RValue method;
    method.obj = JS_CreateBuiltinFunction(LogMethodSelf, 0, false);
    method.flags = 0;
    method.kind = kValueStruct;
    Layer_RunScript(layer->m_id, method, 8, 0);
    Layer_RunScript(layer->m_id, RValue_Real(-1), 8, 0);
    EXPECT_EQ(Joined(), "method:camera-instance");
    CCameraManager::RoomEnd();
}

TEST_F(LayerDrawTest, WithoutLayerScriptsAnEventFewHandleVisitsOnlyTheLayersItNeeds) {
    LoadObjects({{73}, {}});
    CLayer* first = CLayerManager::AddLayer(&room_, 10, "first");
    CLayer* other = CLayerManager::AddLayer(&room_, 20, "other");
    first->m_shaderID = 5;
    first->SetEffect(LoggingEffect());
    other->m_shaderID = 9;
    On(other, 1);
    // The shortcut applies only when there are no layer scripts, so the test first makes sure that
    // no earlier one left a script instance behind.
    ASSERT_EQ(Layer_ScriptInstance(), nullptr);

    Room_PerformDrawEvent(kRect, 8, kDrawEventGui);
    EXPECT_EQ(Joined(), "") << "nobody handles Draw GUI: no layer is visited";

    CInstance* handler = On(first, 0);
    // The layer is visited because it holds the event's one handler, yet the deactivated handler
    // does not run. The log has the layer's begin and end but no a73, and nothing from the other
    // layer's shader 9.
    handler->SetDeactivated(true);
    Room_PerformDrawEvent(kRect, 8, kDrawEventEnd);
    const std::string f = Id(first);
    EXPECT_EQ(Joined(), "layer_begin:" + f + "@73 shader_set:5 shader_reset layer_end:" + f + "@73");

    // Two handlers take the walk over every visible layer.
    handler->SetDeactivated(false);
    // With a second handler the result is in depth order again: the other layer at 20 comes before
    // the first at 10.
    On(other, 0);
    Log().clear();
    Room_PerformDrawEvent(kRect, 8, kDrawEventEnd);
    EXPECT_EQ(Joined(), "shader_set:9 a73 shader_reset layer_begin:" + f +
                            "@73 shader_set:5 a73 shader_reset layer_end:" + f + "@73");
}

TEST_F(LayerDrawTest, ARoomWithoutLayersDispatchesFromTheDeepestAndPreDrawClearsOnce) {
    // Switches to the form of game without layers, in which instances are ordered by their own
    // depth.
    GameDataV2 = false;
    LoadObjects({{72, 76}, {72, 76}, {72, 76}});
    // The depths 10, 0 and 5 go to objects a, b and c, so drawing from the deepest gives a, c, b,
    // which is neither the order of creation nor that of the object indices.
    room_.CreateInstanceDepth(10, 0, 0, 0);
    room_.CreateInstanceDepth(0, 1, 0, 0);
    room_.CreateInstanceDepth(5, 2, 0, 0);
    Room_PerformDrawEvent(kRect, 8, kDrawEventBegin);
    EXPECT_EQ(Joined(), "a72 c72 b72");

    Log().clear();
    g_GameOptions.windowColour = 0x00FF00;
    Graphics_Clear(0xFF000000u | kBlue, 0, 1, 1.0f);
    // Each handler logs the colour it finds and then paints the screen blue. Green for the first
    // handler alone shows that the window colour was cleared once, before any of them; a clear
    // before each would log green three times.
    EventAction() = [](CInstance*, int) {
        Log().push_back(Pixel(3, 3) == kGreen ? "green" : "blue");
        Graphics_Clear(0xFF000000u | kBlue, 0, 1, 1.0f);
    };
    EXPECT_TRUE(Room_PerformPreDrawEvent(kRect, 8, kDrawEventPre, true));
    EXPECT_EQ(Joined(), "a76 green c76 blue b76 blue");
    Log().clear();
    EXPECT_FALSE(Room_PerformPreDrawEvent(kRect, 8, kDrawEventPre, false));
}

}  // namespace
