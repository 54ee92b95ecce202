// The contact stack: merging reports of a fixture pair, the manifold limit, growth, cleared
// fixtures and the pop order; and the contact queries over the current contact.
#include <string>
#include <vector>

#include "core/console.h"
#include "physics_test_support.h"

namespace {

using physics_test::PhysicsTest;
using physics_test::TestContact;

class ContactStackTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        LoadObjectsWithPairs({run_test::Object("oA"), run_test::Object("oB")});
        CPhysicsWorld& world = NewWorld(60, 0.5f);
        for (int32_t i = 0; i < kFixtures; ++i) {
            CInstance* instance = Make(i % 2, 100001 + i, static_cast<float>(20 * i), 0);
            Attach(world, instance, b2_staticBody, 4, 4);
            fixtures_[i] = instance->m_physicsBody->m_body->GetFixtureList();
            instances_[i] = instance;
        }
    }
    static constexpr int32_t kFixtures = 12;
    b2Fixture* fixtures_[kFixtures] = {};
    CInstance* instances_[kFixtures] = {};
    PhysicsContactStack stack_;
};

TEST_F(ContactStackTest, ReportsOfOnePairMergeInEitherOrder) {
    TestContact ab(fixtures_[0], fixtures_[1], 1);
    TestContact ba(fixtures_[1], fixtures_[0], 2);
    TestContact ac(fixtures_[0], fixtures_[2], 1);
    EXPECT_TRUE(stack_.Push(&ab));
    EXPECT_TRUE(stack_.Push(&ac));
    EXPECT_TRUE(stack_.Push(&ba));
    ASSERT_EQ(stack_.Count(), 2);
    const PhysicsContactRecord& record = stack_.At(0);
    EXPECT_EQ(record.manifoldCount, 2);
    EXPECT_EQ(record.fixtureA, fixtures_[0]);
    EXPECT_EQ(record.fixtureB, fixtures_[1]);
    EXPECT_EQ(record.manifolds[0].pointCount, 1);
    EXPECT_EQ(record.manifolds[1].pointCount, 2);
    // The world data is the library's world manifold of each report, both point slots kept.
    b2WorldManifold expected;
    ba.GetWorldManifold(&expected);
    EXPECT_EQ(record.worldData[1].normalX, expected.normal.x);
    EXPECT_EQ(record.worldData[1].normalY, expected.normal.y);
    EXPECT_EQ(record.worldData[1].point1X, expected.points[1].x);
    EXPECT_EQ(record.worldData[1].point1Y, expected.points[1].y);
    EXPECT_EQ(stack_.At(1).manifoldCount, 1);
}

TEST_F(ContactStackTest, TheNinthReportOfAPairIsDroppedWithAWarning) {
    TestContact ab(fixtures_[0], fixtures_[1]);
    for (int32_t i = 0; i < 8; ++i) EXPECT_TRUE(stack_.Push(&ab));
    EXPECT_EQ(run_test::Console().find("Too many manifolds"), std::string::npos);
    EXPECT_FALSE(stack_.Push(&ab));
    EXPECT_FALSE(stack_.Push(&ab));
    EXPECT_EQ(stack_.At(0).manifoldCount, 8);
    EXPECT_EQ(stack_.Count(), 1);
    const std::string& console = run_test::Console();
    const size_t first = console.find("WARNING: Too many manifolds in collision\n");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(console.find("WARNING: Too many manifolds in collision\n", first + 1), std::string::npos);
}

TEST_F(ContactStackTest, TheArrayGrowsByTenAndNeverShrinks) {
    std::vector<TestContact> contacts;
    contacts.reserve(66);
    for (int32_t i = 0; i < kFixtures; ++i)
        for (int32_t j = i + 1; j < kFixtures; ++j) contacts.emplace_back(fixtures_[i], fixtures_[j]);
    for (size_t n = 0; n < 25; ++n) {
        stack_.Push(&contacts[n]);
        EXPECT_EQ(stack_.Capacity(), 10 * (static_cast<int32_t>(n) / 10 + 1));
    }
    // Every pair still merges into its own record after the moves.
    for (size_t n = 0; n < 25; ++n) stack_.Push(&contacts[n]);
    EXPECT_EQ(stack_.Count(), 25);
    for (int32_t i = 0; i < 25; ++i) EXPECT_EQ(stack_.At(i).manifoldCount, 2);
    stack_.Clear();
    EXPECT_EQ(stack_.Capacity(), 30);
    EXPECT_EQ(stack_.Count(), 0);
}

// Reports out of the first order go through the pair index rather than the record after the
// last merge; pairs popped mid-frame and pushed again must not find their old records.
TEST_F(ContactStackTest, ReportsInAnyOrderMergeIntoTheirFirstRecord) {
    std::vector<TestContact> contacts;
    contacts.reserve(66);
    for (int32_t i = 0; i < kFixtures; ++i)
        for (int32_t j = i + 1; j < kFixtures; ++j) contacts.emplace_back(fixtures_[i], fixtures_[j]);
    const size_t n = contacts.size();
    for (size_t k = 0; k < n; ++k) stack_.Push(&contacts[k]);
    for (size_t k = n; k-- > 0;) stack_.Push(&contacts[k]);
    for (size_t k = 0; k < n; ++k) stack_.Push(&contacts[(k * 29) % n]);
    ASSERT_EQ(stack_.Count(), static_cast<int32_t>(n));
    for (size_t k = 0; k < n; ++k) {
        EXPECT_EQ(stack_.At(static_cast<int32_t>(k)).fixtureA, contacts[k].GetFixtureA());
        EXPECT_EQ(stack_.At(static_cast<int32_t>(k)).fixtureB, contacts[k].GetFixtureB());
        EXPECT_EQ(stack_.At(static_cast<int32_t>(k)).manifoldCount, 3);
    }
    // The last ten popped; five of them come back, then every pair once more.
    for (int32_t k = 0; k < 10; ++k) stack_.Pop();
    for (size_t k = n - 10; k < n - 5; ++k) stack_.Push(&contacts[k]);
    for (size_t k = 0; k < n; ++k) stack_.Push(&contacts[(k * 29) % n]);
    ASSERT_EQ(stack_.Count(), static_cast<int32_t>(n));
    for (size_t k = 0; k < n; ++k) {
        const int32_t expected = k < n - 10 ? 4 : k < n - 5 ? 2 : 1;
        EXPECT_EQ(stack_.At(static_cast<int32_t>(k)).manifoldCount, expected) << k;
    }
    // Emptied by pops, the stack starts the next frame afresh.
    while (stack_.Pop()) {
    }
    stack_.Push(&contacts[3]);
    stack_.Push(&contacts[3]);
    ASSERT_EQ(stack_.Count(), 1);
    EXPECT_EQ(stack_.At(0).manifoldCount, 2);
}

// Clearing a few records unlinks them from the pair index one by one, clearing many empties it
// whole; either way no pair merges into a record of before the clear.
TEST_F(ContactStackTest, AClearedStackStartsEveryPairAfresh) {
    std::vector<TestContact> contacts;
    contacts.reserve(66);
    for (int32_t i = 0; i < kFixtures; ++i)
        for (int32_t j = i + 1; j < kFixtures; ++j) contacts.emplace_back(fixtures_[j], fixtures_[i]);
    for (size_t before : {size_t{60}, size_t{3}, size_t{0}}) {
        for (size_t k = 0; k < before; ++k) stack_.Push(&contacts[k]);
        stack_.Clear();
        for (TestContact& contact : contacts) stack_.Push(&contact);
        ASSERT_EQ(stack_.Count(), 66) << before;
        for (int32_t k = 0; k < 66; ++k) EXPECT_EQ(stack_.At(k).manifoldCount, 1) << before << " " << k;
        stack_.Clear();
    }
}

TEST_F(ContactStackTest, RecordsPopLastFirstAndAPoppedPairStartsAfresh) {
    TestContact ab(fixtures_[0], fixtures_[1]);
    TestContact cd(fixtures_[2], fixtures_[3]);
    stack_.Push(&ab);
    stack_.Push(&cd);
    EXPECT_EQ(stack_.Pop()->fixtureA, fixtures_[2]);
    EXPECT_EQ(stack_.Pop()->fixtureA, fixtures_[0]);
    EXPECT_EQ(stack_.Pop(), nullptr);
    stack_.Push(&ab);
    ASSERT_EQ(stack_.Count(), 1);
    EXPECT_EQ(stack_.At(0).manifoldCount, 1);
    // A pair popped mid-way does not merge into a record beyond the count either.
    stack_.Push(&cd);
    stack_.Pop();
    stack_.Push(&cd);
    EXPECT_EQ(stack_.Count(), 2);
    EXPECT_EQ(stack_.At(1).manifoldCount, 1);
}

TEST_F(ContactStackTest, AClearedFixtureIsNulledInEveryRecordAndNoLongerMerges) {
    TestContact ab(fixtures_[0], fixtures_[1]);
    TestContact ca(fixtures_[2], fixtures_[0]);
    TestContact cd(fixtures_[2], fixtures_[3]);
    stack_.Push(&ab);
    stack_.Push(&ca);
    stack_.Push(&cd);
    stack_.ClearFixture(fixtures_[0]);
    EXPECT_EQ(stack_.At(0).fixtureA, nullptr);
    EXPECT_EQ(stack_.At(0).fixtureB, fixtures_[1]);
    EXPECT_EQ(stack_.At(1).fixtureB, nullptr);
    EXPECT_EQ(stack_.At(2).fixtureA, fixtures_[2]);
    // A report of the pair after the clear gets a record of its own.
    stack_.Push(&ab);
    EXPECT_EQ(stack_.Count(), 4);
}

class ContactQueryTest : public ContactStackTest {
protected:
    // A record of two one-point manifolds between instances 0 and 1, made current.
    void SetUp() override {
        ContactStackTest::SetUp();
        TestContact first(fixtures_[0], fixtures_[1], 1);
        TestContact second(fixtures_[0], fixtures_[1], 1);
        second.Manifold().points[0].localPoint.Set(2, 0);
        stack_.Push(&first);
        stack_.Push(&second);
        first.GetWorldManifold(&worldFirst_);
        second.GetWorldManifold(&worldSecond_);
        World().m_currentContact = &stack_.At(0);
    }
    void TearDown() override {
        World().m_currentContact = nullptr;
        ContactStackTest::TearDown();
    }
    b2WorldManifold worldFirst_, worldSecond_;
};

TEST_F(ContactQueryTest, PointsCountAcrossManifoldsInPixels) {
    const CPhysicsWorld& world = World();
    for (CInstance* instance : {instances_[0], instances_[1]}) {
        EXPECT_EQ(world.GetContactPointCount(instance), 2);
        float x = -1, y = -1;
        ASSERT_TRUE(world.GetContactPoint(instance, 0, &x, &y));
        EXPECT_FLOAT_EQ(x, worldFirst_.points[0].x / 0.5f);
        EXPECT_FLOAT_EQ(y, worldFirst_.points[0].y / 0.5f);
        ASSERT_TRUE(world.GetContactPoint(instance, 1, &x, &y));
        EXPECT_FLOAT_EQ(x, worldSecond_.points[0].x / 0.5f);
        EXPECT_FALSE(world.GetContactPoint(instance, 2, &x, &y));
        EXPECT_FALSE(world.GetContactPoint(instance, -1, &x, &y));
        float nx = 0, ny = 0;
        ASSERT_TRUE(world.GetContactNormal(instance, 1, &nx, &ny));
        EXPECT_FLOAT_EQ(nx, worldSecond_.normal.x);  // unscaled
        EXPECT_FLOAT_EQ(ny, worldSecond_.normal.y);
    }
}

TEST_F(ContactQueryTest, OutsideTheContactOrAnEventThereIsNothing) {
    CPhysicsWorld& world = World();
    float x = 7, y = 7;
    for (CInstance* stranger : {instances_[2], static_cast<CInstance*>(nullptr)}) {
        EXPECT_EQ(world.GetContactPointCount(stranger), 0);
        EXPECT_FALSE(world.GetContactPoint(stranger, 0, &x, &y));
        EXPECT_FALSE(world.GetContactNormal(stranger, 0, &x, &y));
    }
    world.m_currentContact = nullptr;
    EXPECT_EQ(world.GetContactPointCount(instances_[0]), 0);
    EXPECT_FALSE(world.GetContactPoint(instances_[0], 0, &x, &y));
    EXPECT_EQ(x, 7);
}

// Removing a fixture: ids are per body; the fixture leaves the contact records before it dies.
TEST_F(ContactStackTest, FixtureIdsArePerBodyAndRemovalClearsTheRecords) {
    CPhysicsObject* a = instances_[0]->m_physicsBody;
    CPhysicsObject* b = instances_[1]->m_physicsBody;
    EXPECT_EQ(AddBox(instances_[0], 1, 1, 3, 0), 1);
    EXPECT_EQ(AddBox(instances_[0], 1, 1, -3, 0), 2);
    EXPECT_EQ(AddBox(instances_[1], 1, 1, 3, 0), 1);
    EXPECT_NE(a->GetFixture(0), nullptr);
    EXPECT_NE(b->GetFixture(0), nullptr);
    TestContact ab(a->GetFixture(0), b->GetFixture(0));
    World().m_contacts.Push(&ab);
    EXPECT_TRUE(a->RemoveFixture(0));
    EXPECT_EQ(World().m_contacts.At(0).fixtureA, nullptr);
    EXPECT_FALSE(a->RemoveFixture(0));
    EXPECT_FALSE(a->RemoveFixture(9));
    EXPECT_EQ(a->m_body->GetFixtureList()->GetNext()->GetNext(), nullptr);  // two left
    // A fixture of another body is not mapped.
    EXPECT_EQ(a->AddFixture(b->GetFixture(1)), 3);
    EXPECT_EQ(a->GetFixture(3), nullptr);
    World().m_contacts.Clear();
}

}  // namespace
