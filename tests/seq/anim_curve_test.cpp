/*
 * Checks animation curves from the bare objects up to the "ACRV" chunk that fills the curve list.
 * Channels built by hand with Channel() have their sample caches compared with double-precision
 * models of both smooth types, and are then read through Evaluate. Further tests change points and
 * channels through script properties and change stamps, which decide when a cache is rebuilt. The
 * last fixture writes a chunk, loads it and damages one field at a time. Channel() registers its
 * result as a global object for the collector, so a test must remove it when done, or once a
 * listed curve holds it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/little_endian.h"
#include "core/ref_array.h"
#include "pack/anim_curve_chunk_writer.h"
#include "seq_test_support.h"
#include "support/script_error_catch.h"
#include "support/test_support.h"

namespace {

using seq_test::ArrayOf;
using seq_test::Get;
using seq_test::SeqTest;
using seq_test::Set;
using seq_test::StructOf;
using seq_test::Text;

class AnimCurveTest : public SeqTest {};

// One point as the tests write it. The handles are offsets from the point itself and default to
// zero, so {x, y} is enough for linear and Catmull-Rom cases.
struct P {
    float x, y, inX = 0, inY = 0, outX = 0, outY = 0;
};

// Builds a channel with its points in the order given. The caller owes a GC_RemoveGlobalObject for
// it.
CAnimCurveChannel* Channel(int32_t type, int32_t iterations, const std::vector<P>& points) {
    auto* channel = new CAnimCurveChannel;
    // Registered before the points are allocated, so that a collection during those allocations
    // cannot take the channel.
    GC_AddGlobalObject(channel);
    channel->m_type = type;
    channel->m_iterations = iterations;
    std::vector<CCurvePoint*> made;
    for (const P& p : points) {
        auto* point = new CCurvePoint;
        point->m_posx = p.x;
        point->m_value = p.y;
        point->m_inHandleX = p.inX;
        point->m_inHandleY = p.inY;
        point->m_outHandleX = p.outX;
        point->m_outHandleY = p.outY;
        made.push_back(point);
    }
    channel->SetPoints(made);
    return channel;
}

// A cache entry in double precision, so that the model's own rounding stays far below the
// tolerance of the comparison.
struct Sample {
    double x, y;
};

// The Catmull-Rom build in double precision throughout, with the normalisation that starts max at
// the smallest positive float (or, for `true_range`, at the lowest value).
std::vector<Sample> CatmullRomModel(const std::vector<P>& pts, int n, bool true_range = false) {
    const size_t count = pts.size();
    // The seed of max matters when all values are negative. For -5, -2, -8 max stays just above 0,
    // so the range is 8, while `true_range` finds -2 and gives 6.
    double min = 3.4028235e38, max = true_range ? -3.4028235e38 : 1.17549435e-38;
    for (const P& p : pts) {
        min = std::min(min, double{p.y});
        max = std::max(max, double{p.y});
    }
    double range = max - min;
    // A range below 1 is not stretched, and a flat curve does not divide by zero.
    if (!(range > 1.0)) range = 1.0;
    // The first and last points are doubled, because a segment needs a neighbour on each side and
    // the end segments have none.
    std::vector<Sample> q(count + 2);
    for (size_t i = 0; i < count; ++i) q[i + 1] = {pts[i].x, (pts[i].y - min) / range};
    q[0] = q[1];
    q[count + 1] = q[count];
    auto knot = [](Sample a, Sample b) {
        double d = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
        // Doubled end points are at distance 0, so this applies to every curve and not only to
        // coincident input. The substitute gives a knot step of 0.0001^0.25 = 0.1; a step of 0
        // would make blend divide by zero.
        if (d == 0) d = 0.0001;
        // d is the squared distance, so the power 0.25 yields the square root of the distance, the
        // centripetal spacing.
        return std::pow(d, 0.25);
    };
    // Gives p at ta and r at tb, linear between them and extended beyond. ta and tb must differ.
    auto blend = [](double t, double ta, double tb, Sample p, Sample r) {
        return Sample{((tb - t) * p.x + (t - ta) * r.x) / (tb - ta),
                      ((tb - t) * p.y + (t - ta) * r.y) / (tb - ta)};
    };
    std::vector<Sample> out;
    for (size_t s = 0; s + 1 < count; ++s) {
        const double t0 = 0, t1 = t0 + knot(q[s], q[s + 1]), t2 = t1 + knot(q[s + 1], q[s + 2]),
                     t3 = t2 + knot(q[s + 2], q[s + 3]);
        // x may neither step back nor pass the segment's end point. The limit starts at the
        // segment's first point and rises with each sample, so that the entries stay ordered by x.
        double bound = q[s + 1].x;
        for (int j = 0; j < n; ++j) {
            // j stops short of n, so t2 is not sampled here. The next segment begins with that
            // point, and the line after the loops adds the last one.
            const double t = t1 + j * (t2 - t1) / n;
            // Three rounds of blending reduce four points to one: three results here, then two,
            // then the sample.
            const Sample a1 = blend(t, t0, t1, q[s], q[s + 1]), a2 = blend(t, t1, t2, q[s + 1], q[s + 2]),
                         a3 = blend(t, t2, t3, q[s + 2], q[s + 3]);
            const Sample b1 = blend(t, t0, t2, a1, a2), b2 = blend(t, t1, t3, a2, a3);
            const Sample c = blend(t, t1, t2, b1, b2);
            const double x = std::min(std::max(bound, c.x), double{q[s + 2].x});
            bound = x;
            // Only y was normalised, so only y is scaled back.
            out.push_back({x, c.y * range + min});
        }
    }
    // The total is n * (count - 1) + 1 entries, for example 16 * 2 + 1 = 33 for three points.
    out.push_back({pts.back().x, pts.back().y});
    return out;
}

std::vector<Sample> BezierModel(const std::vector<P>& pts, int iterations) {
    std::vector<Sample> out;
    // A Bezier segment gets twice as many samples as a Catmull-Rom one: with 16 iterations and
    // three points, 32 * 2 + 1 = 65.
    const int m = 2 * iterations;
    // With fewer than one iteration no segment is sampled and only the last point remains.
    for (size_t s = 0; iterations >= 1 && s + 1 < pts.size(); ++s) {
        const P& a = pts[s];
        const P& b = pts[s + 1];
        // The inner control points are the end points plus their handles. A point (0.5, 1) with
        // in-handle (-0.1, 0.5) puts the third control point at (0.4, 1.5).
        const double x[4] = {a.x, a.x + a.outX, b.x + b.inX, b.x},
                     y[4] = {a.y, a.y + a.outY, b.y + b.inY, b.y};
        for (int j = 0; j < m; ++j) {
            const double u = static_cast<double>(j) / m, w = 1 - u;
            // The cubic Bernstein weights, which add up to 1 for any u.
            const double k[4] = {w * w * w, 3 * w * w * u, 3 * w * u * u, u * u * u};
            out.push_back({k[0] * x[0] + k[1] * x[1] + k[2] * x[2] + k[3] * x[3],
                           k[0] * y[0] + k[1] * y[1] + k[2] * y[2] + k[3] * y[3]});
        }
    }
    out.push_back({pts.back().x, pts.back().y});
    return out;
}

// Returns the largest difference in x or y over the entries both lists have. A difference in
// length goes unseen, so sizes need a check of their own.
double MaxDifference(const std::vector<AnimCurveSample>& cache, const std::vector<Sample>& model) {
    double worst = 0;
    for (size_t i = 0; i < cache.size() && i < model.size(); ++i)
        worst = std::max({worst, std::fabs(cache[i].x - model[i].x), std::fabs(cache[i].y - model[i].y)});
    return worst;
}

TEST_F(AnimCurveTest, ObjectsStartEmpty) {
    CCurvePoint point;
    EXPECT_EQ(point.m_kind, 13);
    for (float v : {point.m_posx, point.m_value, point.m_inHandleX, point.m_inHandleY, point.m_outHandleX,
                    point.m_outHandleY})
        EXPECT_EQ(v, 0);
    EXPECT_STREQ(point.m_className, "CurvePoint");
    EXPECT_STREQ(point.m_prototype->m_className, "CurvePointPrototype");
    CAnimCurveChannel channel;
    EXPECT_EQ(channel.m_kind, 12);
    EXPECT_EQ(channel.m_type, 0);
    EXPECT_EQ(channel.m_iterations, 16);
    EXPECT_TRUE(channel.m_points.empty());
    EXPECT_TRUE(channel.m_cache.empty());
    EXPECT_STREQ(channel.m_prototype->m_className, "AnimationCurveChannelPrototype");
    CAnimCurve curve;
    EXPECT_EQ(curve.m_kind, 11);
    // A curve constructed directly belongs to no slot. AnimCurve_Create is what puts one in the
    // list and numbers it.
    EXPECT_EQ(curve.m_index, -1);
    EXPECT_STREQ(curve.m_className, "AnimationCurve");
    EXPECT_STREQ(curve.m_prototype->m_className, "AnimationCurvePrototype");
}

TEST_F(AnimCurveTest, CurveListSlotsDoubleAndNamesFindTheLowest) {
    std::vector<CAnimCurve*> c;
    // The slot array doubles when it is full: the third curve takes it from 2 to 4, the fourth
    // still fits, and the fifth takes it to 8.
    const int32_t slots_after[] = {1, 2, 4, 4, 8};
    for (int i = 0; i < 5; ++i) {
        c.push_back(AnimCurve_Create());
        EXPECT_EQ(c.back()->m_index, i);
        EXPECT_EQ(AnimCurve_SlotCount(), slots_after[i]);
    }
    c[1]->SetName("ease");
    c[3]->SetName("ease");
    EXPECT_EQ(AnimCurve_FindIndex("ease"), 1);
    EXPECT_EQ(AnimCurve_Find("ease"), c[1]);
    // Names are compared with case.
    EXPECT_EQ(AnimCurve_FindIndex("Ease"), -1);
    EXPECT_EQ(AnimCurve_FindIndex(""), -1) << "unnamed never match";
    EXPECT_EQ(AnimCurve_Find("none"), nullptr);
    EXPECT_STREQ(AnimCurve_GetName(3), "ease");
    EXPECT_EQ(AnimCurve_GetName(0), nullptr);
    // With 8 slots and 5 curves, 5 is a slot inside the array that is empty, while 8 is the first
    // index past its end.
    for (int32_t bad : {-1, 5, 8, 100}) {
        EXPECT_FALSE(AnimCurve_Exists(bad)) << bad;
        EXPECT_EQ(AnimCurve_GetByIndex(bad), nullptr) << bad;
        EXPECT_EQ(AnimCurve_GetName(bad), nullptr) << bad;
    }
    AnimCurve_Destroy(c[1]);
    EXPECT_FALSE(AnimCurve_Exists(1));
    EXPECT_FALSE(AnimCurve_IsListed(c[1]));
    // Destroying a curve empties its slot without shifting the others, so the second "ease" is
    // still number 3.
    EXPECT_EQ(AnimCurve_FindIndex("ease"), 3);
    EXPECT_EQ(AnimCurve_LiveCount(), 4);
    AnimCurve_Destroy(c[1]);  // not listed: ignored
    EXPECT_EQ(AnimCurve_LiveCount(), 4);
    EXPECT_EQ(AnimCurve_Create()->m_index, 1) << "the lowest empty slot";
}

TEST_F(AnimCurveTest, CacheSizesFollowTypeAndIterations) {
    const std::vector<P> three = {{0, 0}, {0.5f, 1}, {1, 0}};
    // `entries` follows from the type: one per point for linear, iterations * segments + 1 for
    // type 1, twice the iterations for type 2. A null `message` means nothing may be printed.
    struct Case {
        int32_t type, iterations;
        std::vector<P> points;
        size_t entries;
        const char* message;
    } cases[] = {
        {0, 16, three, 3, nullptr},
        {1, 16, three, 33, nullptr},
        {2, 16, three, 65, nullptr},
        {1, 0, three, 1, nullptr},
        {2, 0, three, 1, nullptr},
        {7, 16, three, 3, nullptr},  // unknown types build linearly
        {1,
         16,
         {{0, 1}},
         0,
         "Cannot evaluate catmull-rom animation curve, a minimum of 2 points is required\n"},
        {2, 16, {{0, 1}}, 0, "Cannot evaluate bezier animation curve, a minimum of 2 points is required\n"},
        {1, 65536 * 300, three, 0, "animation curve channel: too many samples, cache left empty\n"},
        {2, 2147483647, three, 0, "animation curve channel: too many samples, cache left empty\n"},
    };
    // The last two cases ask for about 39 million samples and for 2 * 2147483647 per segment,
    // which does not fit in 32 bits. Both must be refused before anything is built.
    for (const Case& c : cases) {
        CAnimCurveChannel* channel = Channel(c.type, c.iterations, c.points);
        testing::internal::CaptureStdout();
        EXPECT_EQ(channel->GetCache().size(), c.entries) << c.type << "/" << c.iterations;
        // The second refresh of the same channel. A refused cache stays empty, so it is tried
        // again and the message is printed a second time.
        channel->Evaluate(0.5f);
        const std::string out = testing::internal::GetCapturedStdout();
        if (c.message)
            EXPECT_EQ(out, std::string(c.message) + c.message) << "logged at every refresh";
        else
            EXPECT_EQ(out, "");
        // With zero iterations the only entry is the last point, whose x is 1.
        if (c.entries == 1) {
            EXPECT_FLOAT_EQ(channel->m_cache[0].x, 1);
        }
        GC_RemoveGlobalObject(channel);
    }
}

TEST_F(AnimCurveTest, SmoothCachesMatchADoublePrecisionModel) {
    const std::vector<P> rise = {{0, 0}, {0.5f, 1}, {1, 0}};
    // With no value above zero, the seed of max decides the range here.
    const std::vector<P> negative = {{0, -5}, {0.4f, -2}, {1, -8}};
    // The first two points share a place, so an inner segment has zero length too.
    const std::vector<P> coincident = {{0, 1}, {0, 1}, {0.6f, 3}, {1, 2}};
    const std::vector<P> wide = {{0, 100}, {0.3f, -40}, {0.7f, 250}, {1, 10}};
    const std::vector<P> handles = {
        {0, 0, 0, 0, 0.2f, 1}, {0.5f, 1, -0.1f, 0.5f, 0.1f, -0.5f}, {1, 0, -0.3f, 0.2f}};
    struct Case {
        const char* name;
        int32_t type, iterations;
        const std::vector<P>& points;
    } cases[] = {
        {"rise", 1, 16, rise},       {"negative", 1, 8, negative}, {"coincident", 1, 4, coincident},
        {"wide", 1, 5, wide},        {"bezier", 2, 16, handles},   {"bezier few", 2, 3, handles},
        {"bezier line", 2, 2, rise},
    };
    // The tolerance is absolute, so it is strictest for "wide", whose values reach 250.
    for (const Case& c : cases) {
        CAnimCurveChannel* channel = Channel(c.type, c.iterations, c.points);
        const std::vector<AnimCurveSample>& cache = channel->GetCache();
        const std::vector<Sample> model =
            c.type == 1 ? CatmullRomModel(c.points, c.iterations) : BezierModel(c.points, c.iterations);
        // This has to stop the test, because MaxDifference compares only the common length.
        ASSERT_EQ(cache.size(), model.size()) << c.name;
        EXPECT_LT(MaxDifference(cache, model), 2e-4) << c.name;
        GC_RemoveGlobalObject(channel);
    }
    // The normalisation quirk matters: with the true range the all-negative curve comes out
    // differently.
    CAnimCurveChannel* channel = Channel(1, 8, negative);
    // A range of 6 instead of 8 changes the distances between the normalised points, and with them
    // the knots and the shape.
    EXPECT_GT(MaxDifference(channel->GetCache(), CatmullRomModel(negative, 8, true)), 1e-3);
    GC_RemoveGlobalObject(channel);
}

TEST_F(AnimCurveTest, EvaluateInterpolatesBetweenSamples) {
    // x is first limited to 0..1: -3 reads as 0 and 7 as 1. Inside that range a curve that stops
    // short is extended along its end segment: (0.2, 1) to (0.4, 3) has slope 10, so x = 0 gives
    // -1 and x = 0.8 gives 7.
    struct Case {
        std::vector<P> points;
        float x, want;
    } cases[] = {
        {{{0, 0}, {1, 10}}, 0.5f, 5},
        {{{0, 0}, {1, 10}}, -3, 0},
        {{{0, 0}, {1, 10}}, 7, 10},
        {{{0.2f, 1}, {0.4f, 3}}, 0, -1},
        {{{0.2f, 1}, {0.4f, 3}}, 0.8f, 7},
        {{{0, 0}, {0.5f, 1}, {0.5f, 2}}, 0.3f, 0.6f},
        {{{0, 0}, {0.5f, 1}, {0.5f, 2}}, 0.5f, 1},
        {{{0, 0}, {0.5f, 1}, {0.5f, 2}}, 0.75f, 1},
        {{{0, 0}, {0.5f, 1}, {0.5f, 2}}, 1, 1},
        {{}, 0.5f, 0},           // empty cache
        {{{0.3f, 4}}, 0.9f, 4},  // one sample
        {{{0, 0}, {0.25f, 1}, {0.5f, 4}, {0.75f, 9}, {1, 16}}, 0.6f, 6},
    };
    // Where two points share x = 0.5 the interval has no width, and the first of them supplies the
    // value, so 0.5, 0.75 and 1 all give 1. In the five-point case 0.6 lies 0.4 of the way from 4
    // to 9, which is 6.
    for (const Case& c : cases) {
        CAnimCurveChannel* channel = Channel(0, 16, c.points);
        EXPECT_NEAR(channel->Evaluate(c.x), c.want, 1e-5) << c.points.size() << " points at " << c.x;
        GC_RemoveGlobalObject(channel);
    }
}

TEST_F(AnimCurveTest, TheCacheIsRebuiltOnlyAfterAChange) {
    CAnimCurveChannel* channel = Channel(1, 16, {{0, 0}, {0.5f, 1}, {1, 0}});
    const float first = channel->Evaluate(0.25f);
    // A rebuild takes a new stamp, so an unchanged serial after the next evaluation shows that the
    // cache was reused.
    const int32_t serial = SequenceChangeSerial_Get();
    EXPECT_EQ(channel->Evaluate(0.25f), first);
    EXPECT_EQ(SequenceChangeSerial_Get(), serial) << "no rebuild, no stamp";

    // A point changed through its script property shows in the next evaluation.
    Set(channel->m_points[1], "value", RValue_Real(3));
    const float raised = channel->Evaluate(0.25f);
    EXPECT_GT(raised, first);
    // Restoring the value must bring back the first result, so nothing of the raised curve may
    // linger in the cache.
    Set(channel->m_points[1], "value", RValue_Real(1));
    EXPECT_FLOAT_EQ(channel->Evaluate(0.25f), first);
    // And a point changed directly, marked changed, likewise.
    channel->m_points[2]->m_value = 5;
    // A plain write to the field leaves no trace, so the mark has to follow it or the old samples
    // would be used.
    channel->m_points[2]->MarkChanged();
    // This evaluation also does the rebuild, which has to happen before m_cache is read directly
    // below.
    EXPECT_NE(channel->Evaluate(0.9f), 0);
    EXPECT_FLOAT_EQ(channel->m_cache.back().y, 5);
    GC_RemoveGlobalObject(channel);
}

TEST_F(AnimCurveTest, CurvesTakeTheLatestStampOfTheirChannels) {
    CAnimCurve* curve = AnimCurve_Create();
    CAnimCurveChannel* a = Channel(0, 16, {{0, 0}, {1, 1}});
    CAnimCurveChannel* b = Channel(0, 16, {{0, 0}, {1, 1}});
    // Channels whose points are newer than they are rebuild on their first refresh.
    a->GetCache();
    b->GetCache();
    curve->SetChannels({a, b});
    // Marked after the channels have settled, so the curve's own stamp is the newest when it is
    // read on the next line.
    curve->MarkChanged();
    const int32_t stamp = curve->m_changeStamp;
    EXPECT_FALSE(curve->IsChangedSince(stamp));
    b->MarkChanged();
    EXPECT_TRUE(curve->IsChangedSince(stamp));
    // The query itself copies the channel's newer stamp into the curve.
    EXPECT_EQ(curve->m_changeStamp, b->m_changeStamp);
    GC_RemoveGlobalObject(a);
    GC_RemoveGlobalObject(b);
}

TEST_F(AnimCurveTest, ScalarPropertiesReadAndWriteAsTheirTypes) {
    CAnimCurveChannel* channel = Channel(0, 16, {{0, 0}, {1, 10}});
    CCurvePoint* point = channel->m_points[1];
    EXPECT_EQ(Get(point, "posx").real, 1);
    EXPECT_EQ(Get(point, "value").real, 10);
    Set(point, "posx", Text("0.5"));  // any value is converted to a real
    EXPECT_FLOAT_EQ(point->m_posx, 0.5f);

    RValue unnamed = Get(channel, "name");
    EXPECT_STREQ(RValue_StringText(&unnamed), "") << "unnamed";
    // Text values are freed by the reader; the real numbers read in this test need no such call.
    RValue_Free(&unnamed);
    Set(channel, "name", Text("alpha"));
    EXPECT_STREQ(channel->m_name, "alpha");
    RValue name = Get(channel, "name");
    EXPECT_STREQ(RValue_StringText(&name), "alpha");
    RValue_Free(&name);

    // The cache is filled first, since otherwise finding it empty after the type change would
    // prove nothing.
    channel->GetCache();
    ASSERT_FALSE(channel->m_cache.empty());
    Set(channel, "type", RValue_Real(2));
    EXPECT_EQ(channel->m_type, 2);
    EXPECT_TRUE(channel->m_cache.empty()) << "setting the type empties the cache";
    // Type 2 with 16 iterations and one segment: 2 * 16 + 1 = 33.
    EXPECT_EQ(channel->GetCache().size(), 33u);
    Set(channel, "iterations", RValue_Real(4.7));
    // The fraction is cut off, not rounded: 4.7 becomes 4.
    EXPECT_EQ(channel->m_iterations, 4);
    EXPECT_TRUE(channel->m_cache.empty());
    EXPECT_EQ(Get(channel, "iterations").real, 4);
    EXPECT_EQ(Get(channel, "type").real, 2);

    // The extra argument is an array index. On a scalar property any given index is an error, even
    // 0, and a refused write must leave the field as it was.
    for (const char* property : {"posx", "value"}) {
        EXPECT_EQ(ScriptErrorOf([&] { Get(point, property, 0); }),
                  "trying to index a property which is not an array");
        EXPECT_EQ(ScriptErrorOf([&] { Set(point, property, RValue_Real(9), 2); }),
                  "trying to index a property which is not an array");
    }
    EXPECT_FLOAT_EQ(point->m_value, 10) << "unchanged";
    EXPECT_EQ(ScriptErrorOf([&] { Set(channel, "type", RValue_Real(1), 0); }),
              "trying to index a property which is not an array");
    EXPECT_EQ(channel->m_type, 2);
    GC_RemoveGlobalObject(channel);
}

TEST_F(AnimCurveTest, ListPropertiesAreReadAsArraysAndReplacedWhole) {
    CAnimCurveChannel* channel = Channel(0, 16, {{0, 0}, {1, 10}});
    CAnimCurve* curve = AnimCurve_Create();
    curve->SetChannels({channel});
    // The listed curve now holds the channel, so it no longer needs its own entry as a global
    // object.
    GC_RemoveGlobalObject(channel);

    RValue points = Get(channel, "points");
    ASSERT_EQ(points.Kind(), kValueArray);
    ASSERT_EQ(points.arr->Length(), 2);
    // The array refers to the same point objects, not to copies, so a change made through it
    // reaches the channel.
    EXPECT_EQ(points.arr->ElementAt(1)->obj, channel->m_points[1]);
    EXPECT_EQ(Get(channel, "points", 0).obj, channel->m_points[0]);
    // The length itself is already out of range: two elements allow 0 and 1.
    EXPECT_EQ(ScriptErrorOf([&] { Get(channel, "points", 2); }),
              "Trying to access entry 2 in an array with 2 elements");
    EXPECT_EQ(ScriptErrorOf([&] { Get(curve, "channels", -1); }),
              "Trying to access entry -1 in an array with 1 elements");
    EXPECT_EQ(ScriptErrorOf([&] { Set(channel, "points", RValue_Real(1), 0); }),
              "Can't currently set an individual element of the points property");
    EXPECT_EQ(ScriptErrorOf([&] { Set(curve, "channels", RValue_Real(1), 0); }),
              "Can't currently set an individual element of the channels property");

    const std::vector<CCurvePoint*> old = channel->m_points;
    // The first entry is valid and the second is not. The whole array has to be checked before the
    // list changes, or the channel would be left half replaced.
    RValue bad = ArrayOf({StructOf(old[0]), RValue_Real(3)});
    EXPECT_EQ(ScriptErrorOf([&] { Set(channel, "points", bad); }),
              "Entry 1 in array passed to points property is not a point");
    EXPECT_EQ(channel->m_points, old) << "old points kept";
    // This entry is an object, but a point where a channel is wanted, so the kind is checked as
    // well.
    RValue wrong_kind = ArrayOf({StructOf(old[0])});
    EXPECT_EQ(ScriptErrorOf([&] { Set(curve, "channels", wrong_kind); }),
              "Entry 0 in array passed to channels property is not an animation curve channel");
    EXPECT_EQ(curve->m_channels.size(), 1u);
    Set(channel, "points", RValue_Real(4));  // not an array: ignored
    EXPECT_EQ(channel->m_points, old);

    // Replaced in array order.
    EXPECT_FLOAT_EQ(channel->Evaluate(0.5f), 5);
    old[0]->m_value = 20;
    // The point at x = 1 comes first now. The list keeps the order of the array and is not sorted
    // by position.
    RValue reversed = ArrayOf({StructOf(old[1]), StructOf(old[0])});
    Set(channel, "points", reversed);
    ASSERT_EQ(channel->m_points.size(), 2u);
    EXPECT_EQ(channel->m_points[0], old[1]);
    RValue single = ArrayOf({StructOf(old[0])});
    Set(channel, "points", single);
    // One point gives one sample, whose value holds at any x.
    EXPECT_FLOAT_EQ(channel->Evaluate(0.7f), 20) << "the next evaluation sees the new list";
    RValue none = ArrayOf({});
    Set(curve, "channels", none);
    EXPECT_TRUE(curve->m_channels.empty());
    for (RValue* v : {&points, &bad, &wrong_kind, &reversed, &single, &none}) RValue_Free(v);
}

// ---- The "ACRV" chunk ----

class AnimCurveChunkTest : public AnimCurveTest {
protected:
    // Builds a file that holds just this chunk and keeps its bytes, so a test can alter them and
    // call LoadBytes again.
    std::string Load(const std::vector<pack::AnimCurveRecord>& curves) {
        pack::GameDataWriter writer;
        pack::WriteAnimCurveChunk(writer, curves);
        bytes_ = writer.Build();
        return LoadBytes();
    }
    // Returns an empty string on success, otherwise the loader's message. The chunk is looked up
    // anew each time, because bytes_ may have been rebuilt.
    std::string LoadBytes() {
        if (!tessel_test::FindChunk(bytes_, "ACRV", &chunk_)) return "no ACRV chunk";
        GameDataImage image(bytes_.data(), bytes_.size());
        std::string error;
        return AnimCurve_Load(image, chunk_, &error) ? "" : error;
    }
    std::vector<uint8_t> bytes_;
    GameDataChunk chunk_{};
};

// One curve with a channel of each smooth type, and one default record with neither name nor
// channels. The damage cases rely on the first curve having a channel with points.
std::vector<pack::AnimCurveRecord> TwoCurves() {
    pack::AnimCurveRecord scale;
    scale.name = "intro_scale";
    pack::AnimCurveChannelRecord x;
    x.name = "x";
    x.type = 1;
    x.iterations = 16;
    x.points = {{0, 0.5f}, {0.6f, 1.2f}, {1, 1}};
    pack::AnimCurveChannelRecord y;
    y.name = "y";
    y.type = 2;
    y.iterations = 4;
    // After x and y come the in-handle and then the out-handle. The first point uses only the
    // latter, the second only the former.
    y.points = {{0, 0, 0, 0, 0.1f, 0.3f}, {1, 1, -0.2f, 0.1f, 0, 0}};
    scale.channels = {x, y};
    pack::AnimCurveRecord empty;
    return {scale, empty};
}

TEST_F(AnimCurveChunkTest, RoundTripPutsCurveIInSlotI) {
    ASSERT_EQ(Load(TwoCurves()), "");
    ASSERT_EQ(AnimCurve_SlotCount(), 2);
    CAnimCurve* scale = AnimCurve_GetByIndex(0);
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->m_index, 0);
    EXPECT_TRUE(scale->m_builtIn);
    EXPECT_STREQ(scale->m_name, "intro_scale");
    ASSERT_EQ(scale->m_channels.size(), 2u);
    CAnimCurveChannel* x = scale->m_channels[0];
    EXPECT_STREQ(x->m_name, "x");
    EXPECT_EQ(x->m_type, 1);
    EXPECT_EQ(x->m_iterations, 16);
    ASSERT_EQ(x->m_points.size(), 3u);
    EXPECT_FLOAT_EQ(x->m_points[1]->m_posx, 0.6f);
    EXPECT_FLOAT_EQ(x->m_points[1]->m_value, 1.2f);
    CAnimCurveChannel* y = scale->m_channels[1];
    EXPECT_FLOAT_EQ(y->m_points[0]->m_outHandleY, 0.3f);
    EXPECT_FLOAT_EQ(y->m_points[1]->m_inHandleX, -0.2f);
    EXPECT_FLOAT_EQ(y->m_points[1]->m_inHandleY, 0.1f);
    // One Bezier segment with 4 iterations: 2 * 4 + 1 = 9.
    EXPECT_EQ(y->GetCache().size(), 9u);
    // Curve 0, channel 0 evaluates through its Catmull-Rom cache.
    EXPECT_EQ(x->GetCache().size(), 33u);
    EXPECT_FLOAT_EQ(x->Evaluate(0), 0.5f);
    EXPECT_FLOAT_EQ(x->Evaluate(1), 1);
    // 0.6 is an inner point that the curve passes through. The value is interpolated from the
    // samples around it, hence the looser comparison.
    EXPECT_NEAR(x->Evaluate(0.6f), 1.2f, 1e-4);
    CAnimCurve* empty = AnimCurve_GetByIndex(1);
    ASSERT_NE(empty, nullptr);
    // A missing name is loaded as null, not as an empty string.
    EXPECT_EQ(empty->m_name, nullptr);
    EXPECT_TRUE(empty->m_channels.empty());
    // Loading again starts from an empty list.
    ASSERT_EQ(LoadBytes(), "");
    // Two and not four: the second load replaces the curves of the first.
    EXPECT_EQ(AnimCurve_LiveCount(), 2);
}

TEST_F(AnimCurveChunkTest, BadChunksStopTheLoadNamingTheOffset) {
    struct Case {
        const char* what;
        // `at` is where the chunk's data starts in the file. The entry count is at +4 and the
        // first curve's offset at +8. Offsets count from the start of the file, so the value 4
        // lies inside the file but ahead of the chunk. A count of 0x40000000 four-byte entries
        // would wrap to 0 bytes in 32-bit arithmetic.
        std::function<void(std::vector<uint8_t>&, uint32_t)> corrupt;
    } cases[] = {
        {"entry count",
         [](std::vector<uint8_t>& b, uint32_t at) { LE_WriteU32(b.data() + at + 4, 0x40000000u); }},
        {"curve record offset is 0",
         [](std::vector<uint8_t>& b, uint32_t at) { LE_WriteU32(b.data() + at + 8, 0); }},
        {"curve record offset outside the chunk",
         [](std::vector<uint8_t>& b, uint32_t at) { LE_WriteU32(b.data() + at + 8, 0xFFFFFFF0u); }},
        {"curve record offset outside the chunk",
         [](std::vector<uint8_t>& b, uint32_t at) { LE_WriteU32(b.data() + at + 8, 4); }},
        {"curve name",
         [](std::vector<uint8_t>& b, uint32_t at) {
             // The record is found through the offset table. Within it the name is at +0, the
             // channel count at +8, and the first channel follows with its name at +12, iterations
             // at +20 and point count at +24.
             const uint32_t record = LE_ReadU32(b.data() + at + 8);
             LE_WriteU32(b.data() + record, 0x7FFFFFF0u);
         }},
        {"channel count 1073741824 runs past the end of the chunk",
         [](std::vector<uint8_t>& b, uint32_t at) {
             const uint32_t record = LE_ReadU32(b.data() + at + 8);
             LE_WriteU32(b.data() + record + 8, 0x40000000u);
         }},
        {"channel name",
         [](std::vector<uint8_t>& b, uint32_t at) {
             const uint32_t record = LE_ReadU32(b.data() + at + 8);
             // The name offset is put 8 bytes past the end of the whole file, not just of the
             // chunk.
             LE_WriteU32(b.data() + record + 12, static_cast<uint32_t>(b.size()) + 8);
         }},
        {"channel iterations 70000 out of range",
         [](std::vector<uint8_t>& b, uint32_t at) {
             const uint32_t record = LE_ReadU32(b.data() + at + 8);
             LE_WriteU32(b.data() + record + 20, 70000);
         }},
        {"channel iterations -1 out of range",
         [](std::vector<uint8_t>& b, uint32_t at) {
             const uint32_t record = LE_ReadU32(b.data() + at + 8);
             // All bits set reads back as -1, so the field is checked as a signed number.
             LE_WriteU32(b.data() + record + 20, 0xFFFFFFFFu);
         }},
        {"point count 268435456 runs past the end of the chunk",
         [](std::vector<uint8_t>& b, uint32_t at) {
             const uint32_t record = LE_ReadU32(b.data() + at + 8);
             // 0x10000000 is the 268435456 that the message must quote.
             LE_WriteU32(b.data() + record + 24, 0x10000000u);
         }},
    };
    for (const Case& c : cases) {
        // Each case starts from fresh, valid bytes. It also leaves two curves in the list, so the
        // final count of 0 shows that a failed load drops the earlier curves too.
        ASSERT_EQ(Load(TwoCurves()), "");
        const uint32_t at = chunk_.offset;
        c.corrupt(bytes_, at);
        const std::string error = LoadBytes();
        // A reverse search limited to position 0 is a test for the prefix.
        EXPECT_EQ(error.rfind("ACRV: ", 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(c.what), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(" at offset 0x"), std::string::npos) << error;
        EXPECT_EQ(AnimCurve_LiveCount(), 0) << "nothing of a bad chunk stays: " << c.what;
    }
}

}  // namespace
