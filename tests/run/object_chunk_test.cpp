/*
 * Builds object chunks in memory, loads them, and checks the resulting objects or the error text.
 * The first two tests cover good data: which fields each format version carries, what the others
 * default to, and how empty entries keep their index. The remaining ones damage offsets, counts,
 * code ids or parents, and expect the load to stop with a message naming the object and to leave
 * no objects behind where that is checked.
 */
#include "run_test_support.h"

namespace {

using run_test::Handle;
using run_test::LoadObjects;
using run_test::Object;
using run_test::RunTest;

class ObjectChunkTest : public RunTest {};

TEST_F(ObjectChunkTest, RecordsOfEveryVersionRoundTrip) {
    for (uint8_t version : {5, 8, 9, 17}) {
        SCOPED_TRACE(version);
        // Each version loads into an empty table, so the two objects are again 0 and 1.
        Object_FreeAll();
        pack::ObjectRecord a = Object("oPlayer");
        // The high bit is a marker kept apart from the index, so the low bits give sprite 3. With
        // all bits set, as for the second object, the word means no sprite and loads as -1.
        a.sprite_word = 0x80000003u;
        a.visible = false;
        a.solid = true;
        a.persistent = true;
        a.depth = -20;
        a.mask = 4;
        a.uses_physics = true;
        a.shape_kind = 1;
        a.density = 0.75f;
        a.friction = 0.6f;
        a.awake = false;
        a.kinematic = true;
        a.points = {1, 2, 3, 4, 5, 6};
        Handle(a, kEventStep, 0, 2);
        Handle(a, kEventAlarm, 3, 1);
        pack::ObjectRecord b = Object("oEnemy");
        b.sprite_word = 0xFFFFFFFFu;
        ASSERT_EQ(LoadObjects({a, b}, version), "");

        const CObject* o = Object_Data(0);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->m_name, "oPlayer");
        EXPECT_EQ(o->m_spriteIndex, 3);
        EXPECT_TRUE(Object_SpriteOverlayMarker());
        // The record sets solid and persistent and clears visible. The tracked flag is added by
        // the load.
        EXPECT_EQ(o->m_flags & 0x1F, kObjectSolid | kObjectPersistent | kObjectTracked);
        EXPECT_EQ(o->m_depth, -20);
        EXPECT_EQ(o->m_maskIndex, 4);
        // The record holds values that differ from the defaults, so a field that an older version
        // lacks is easy to see. Version 8 has physics and points, but friction falls back to 0.2,
        // awake to true and kinematic to false.
        EXPECT_EQ(o->m_usesPhysics, version >= 6);
        EXPECT_EQ(o->m_physicsPoints.size(), version >= 6 ? 6u : 0u);
        EXPECT_FLOAT_EQ(o->m_friction, version >= 9 ? 0.6f : 0.2f);
        EXPECT_EQ(o->m_awake, version < 9);
        EXPECT_EQ(o->m_kinematic, version >= 9);
        ASSERT_NE(o->GetOwnEvent(kEventStep, 0), nullptr);
        ASSERT_NE(o->GetOwnEvent(kEventStep, 0)->m_code, nullptr);
        EXPECT_EQ(o->GetOwnEvent(kEventStep, 0)->m_code->m_index, 2);
        EXPECT_TRUE(o->FindEvent(kEventAlarm, 3));
        EXPECT_FALSE(o->FindEvent(kEventAlarm, 4));
        EXPECT_EQ(Object_Data(1)->m_spriteIndex, -1);
        EXPECT_EQ(Object_Data(1)->m_flags & 0x1F, kObjectVisible | kObjectTracked);
    }
}

TEST_F(ObjectChunkTest, EmptyEntriesAndTheInternalObject) {
    std::vector<pack::ObjectRecord> objects(25);
    for (size_t i = 0; i < objects.size(); ++i) objects[i] = Object("o" + std::to_string(i));
    // One gap lies in the middle and one at the end. Indices do not close up: "o12" stays 12, and
    // the internal object takes 25 although 24 is empty.
    objects[7].empty = true;
    objects[24].empty = true;
    ASSERT_EQ(LoadObjects(objects), "");
    EXPECT_FALSE(Object_Exists(7));
    EXPECT_FALSE(Object_Exists(24));
    EXPECT_STREQ(Object_Name(7), "<undefined>");
    EXPECT_EQ(Object_InternalIndex(), 25);
    EXPECT_STREQ(Object_Name(25), "__HbInternalObject__25");
    EXPECT_EQ(Object_Find("o12"), 12);
    EXPECT_EQ(Object_Find("nothing"), -1);
    Object_Prepare();
    // The count is 25 entries, empty ones included, plus the internal object.
    EXPECT_NE(run_test::Console().find("Preparing 26 objects:\n"), std::string::npos);
    const CObject fresh;
    EXPECT_EQ(fresh.m_flags, 0x12);
    EXPECT_EQ(fresh.m_spriteIndex, -1);
    EXPECT_EQ(fresh.m_parentIndex, -1);
    EXPECT_EQ(fresh.m_maskIndex, -1);
}

TEST_F(ObjectChunkTest, DamagedChunksStopTheLoadNamingObjectAndOffset) {
    pack::GameDataWriter writer;
    pack::WriteObjectChunk(writer, {Object("a")}, 17);
    std::vector<uint8_t> good = writer.Build();
    // This image serves only to locate the chunk, so that the damage can be aimed at exact bytes.
    GameDataImage probe(good.data(), good.size());
    std::vector<GameDataChunk> chunks;
    std::string error;
    ASSERT_TRUE(probe.Chunks(&chunks, &error));
    // The four bytes at payload + 4 hold the position of the first record within the whole image,
    // lowest byte first.
    const uint32_t payload = chunks[0].offset;
    const uint32_t record =
        good[payload + 4] | good[payload + 5] << 8 | good[payload + 6] << 16 | good[payload + 7] << 24;

    struct Case {
        const char* what;
        uint32_t at;
        uint32_t value;
    };
    // Huge counts test the size arithmetic: even at four bytes an item, 0x40000000 items come to
    // 2^32 bytes, which is 0 in 32 bits.
    const Case cases[] = {
        {"record offset", payload + 4, 0xFFFFFFF0u},
        {"point count", record + 64, 0x40000000u},
        {"event type count", record + 80, 0x3FFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages a fresh copy, so exactly one field is wrong at a time. The chunk's own
        // bounds stay valid and can be reused.
        std::vector<uint8_t> bad = good;
        for (int i = 0; i < 4; ++i) bad[c.at + i] = static_cast<uint8_t>(c.value >> (8 * i));
        GameDataImage image(bad.data(), bad.size());
        ASSERT_FALSE(Object_Load(image, chunks[0], 17, &error));
        // Searching backwards from position 0 matches only at the very start, so this checks the
        // prefix.
        EXPECT_EQ(error.rfind("OBJT: object 0: ", 0), 0u) << error;
        EXPECT_NE(error.find("at offset 0x"), std::string::npos) << error;
        EXPECT_FALSE(Object_Exists(0));
    }
}

TEST_F(ObjectChunkTest, HandlerCodeIdMustNameACodeEntry) {
    pack::ObjectRecord a = Object("a");
    Handle(a, kEventCreate, 0, 99);
    const std::string error = LoadObjects({a});
    EXPECT_NE(error.find("OBJT: object 0: action code id names no code entry"), std::string::npos) << error;
}

TEST_F(ObjectChunkTest, ParentCycleStopsTheLoad) {
    // A names object 1 as its parent and B names object 0, so a walk up the parents would never
    // end.
    const std::string error = LoadObjects({Object("A", 1), Object("B", 0)});
    EXPECT_NE(error.find("OBJT: object 0 (A)"), std::string::npos) << error;
    EXPECT_NE(error.find("cycle"), std::string::npos) << error;
    // Both records are readable by themselves, yet the failed load keeps neither.
    EXPECT_EQ(Object_Count(), 0);
}

}  // namespace
