#include "core/plain_object.h"

void Object_InitPlain(HbObjectBase* obj) {
    obj->m_className = "Object";
    obj->m_flags |= kObjectExtensible;
}
