/*
 * Checks that the plain setup gives structs one shared prototype, and that this prototype outlives
 * collections. Structs from the collector fixture go through Object_InitPlain and have their name,
 * hooks and flags compared, then the prototype is watched through a weak reference while
 * GC_Collect runs. The second test takes an object with a class name of its own and finds the same
 * prototype behind it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/function_object.h"
#include "core/gc_collector.h"
#include "core/object_model.h"
#include "core/plain_object.h"
#include "core/weak_ref.h"
#include "gc_test_support.h"

namespace {

using gc_test::Alive;
using gc_test::CollectorTest;
using gc_test::Keep;
using gc_test::NewStruct;
using gc_test::Watch;

TEST_F(CollectorTest, PlainObjectsShareOnePrototypeThatSurvivesFullCollections) {
    HbObjectBase* a = NewStruct();
    HbObjectBase* b = NewStruct();
    // Cleared first, so the IsExtensible check below proves that Object_InitPlain sets the flag
    // itself.
    a->m_flags &= ~kObjectExtensible;
    Object_InitPlain(a);
    Object_InitPlain(b);
    EXPECT_STREQ(a->m_className, "Object");
    EXPECT_TRUE(a->IsExtensible());
    EXPECT_EQ(a->m_getOwnProperty, JS_DefaultGetOwnProperty);
    EXPECT_EQ(a->m_defineOwnProperty, JS_DefaultDefineOwnProperty);
    EXPECT_EQ(a->m_deleteProperty, JS_DefaultDeleteProperty);
    HbObjectBase* prototype = a->m_prototype;
    ASSERT_NE(prototype, nullptr);
    EXPECT_EQ(b->m_prototype, prototype);
    EXPECT_EQ(Object_PlainPrototype(), prototype);
    EXPECT_STREQ(prototype->m_className, "[[Object]]");
    EXPECT_EQ(prototype->m_prototype, nullptr);
    EXPECT_TRUE(prototype->IsExtensible());
    RValue method;
    JS_GetProperty(prototype, &method, "toString");
    ASSERT_EQ(method.Kind(), kValueStruct);
    EXPECT_TRUE(JS_IsFunctionObject(method.obj));
    EXPECT_EQ(method.flags & kPropertyDefault, kPropertyConfigurable | kPropertyWritable);

    CWeakRef* watched_prototype = Watch(prototype);
    Keep("a", a);
    for (int i = 0; i < 3; ++i) GC_Collect(4);
    EXPECT_TRUE(Alive(watched_prototype));
    GC_Collect(4);
    EXPECT_TRUE(Alive(watched_prototype)) << "kept by the global container, not by its structs";
    // A struct set up after the collections must find the same prototype, not a new one.
    HbObjectBase* later = NewStruct();
    Object_InitPlain(later);
    EXPECT_EQ(later->m_prototype, prototype);
}

TEST_F(CollectorTest, AClassNameSetAfterThePlainSetupReplacesObject) {
    CWeakRef* weak = new CWeakRef();
    EXPECT_STREQ(weak->m_className, "WeakRef");
    EXPECT_EQ(weak->m_prototype, Object_PlainPrototype());
    EXPECT_STREQ(weak->m_prototype->m_className, "[[Object]]");
}

}  // namespace
