#include "core/plain_object.h"

#include "core/function_object.h"
#include "core/gc_roots.h"
#include "core/object_model.h"
#include "core/struct_text.h"

namespace {

HbObjectBase* g_PlainPrototype = nullptr;
// The container that keeps it. A game that ends releases its container, and what it held may be
// collected, so a prototype kept by an older container is never used again.
GCObjectContainer* g_PlainPrototypeKeeper = nullptr;

void PlainToString(RValue& result, CInstance* self, CInstance* other, int, RValue*) {
    Struct_ToText(self, other, result, 0, nullptr);
}

HbObjectBase* PlainPrototype() {
    if (g_PlainPrototype && g_PlainPrototypeKeeper == g_pObjectContainer) return g_PlainPrototype;
    RValue holder;
    RValue_NewStruct(&holder);
    HbObjectBase* prototype = holder.obj;
    prototype->m_prototype = nullptr;
    prototype->m_className = "[[Object]]";
    prototype->m_flags |= kObjectExtensible;
    prototype->DefineObject("toString", JS_CreateBuiltinFunction(PlainToString, 0, false),
                            kPropertyConfigurable | kPropertyWritable);
    prototype->m_getOwnProperty = JS_DefaultGetOwnProperty;
    GC_AddGlobalObject(prototype);
    g_PlainPrototype = prototype;
    g_PlainPrototypeKeeper = g_pObjectContainer;
    return prototype;
}

}  // namespace

void Object_InitPlain(HbObjectBase* obj) {
    obj->m_className = "Object";
    obj->m_flags |= kObjectExtensible;
    obj->m_getOwnProperty = JS_DefaultGetOwnProperty;
    obj->m_deleteProperty = JS_DefaultDeleteProperty;
    obj->m_defineOwnProperty = JS_DefaultDefineOwnProperty;
    obj->m_prototype = PlainPrototype();
    GC_WriteBarrier(obj, obj->m_prototype);
}

HbObjectBase* Object_PlainPrototype() {
    return g_PlainPrototype;
}
