// Methods for sequence tests: compiled functions that log their name and self, put into a
// sequence's (or a key's) properties as scripts would.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/rvalue.h"
#include "core/script_objects.h"
#include "seq/keyframe_store.h"

namespace seq_test {

struct MethodCall {
    std::string name;
    HbObjectBase* self;
};

inline std::vector<MethodCall>& MethodLog() {
    static std::vector<MethodCall> log;
    return log;
}

template <const char* Name>
RValue& LogMethod(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    MethodLog().push_back({Name, reinterpret_cast<HbObjectBase*>(self)});
    return result;
}

// Defines the property as a new method of the function, bound to nothing.
inline void DefineMethod(HbObjectBase* obj, const char* property, CompiledScriptFunction function) {
    RValue value;
    RValue_NewMethod(&value, function, nullptr);
    obj->DefineObject(property, value.obj, 0);
}

// The shared method prototype that DefineMethod pins goes with the scope.
struct MethodScope {
    MethodScope() { MethodLog().clear(); }
    ~MethodScope() {
        MethodLog().clear();
        Method_ReleaseSharedPrototype();
    }
};

inline std::vector<std::string> LoggedNames() {
    std::vector<std::string> out;
    for (const MethodCall& call : MethodLog()) out.push_back(call.name);
    return out;
}

inline constexpr char kCreate[] = "create";
inline constexpr char kCleanUp[] = "clean_up";
inline constexpr char kStep[] = "step";
inline constexpr char kBegin[] = "begin";
inline constexpr char kEnd[] = "end";
inline constexpr char kDestroy[] = "destroy";
inline constexpr char kBroadcast[] = "broadcast";
inline constexpr char kAsync[] = "async";
inline constexpr char kMoment[] = "moment";

// A broadcast-message keyframe of the store at the frame carrying the texts in order.
inline Keyframe<CMessageEventKey*>* AddMessage(CKeyFrameStore<CMessageEventKey*>* store, float frame,
                                               const std::vector<std::string>& texts) {
    auto* key = new CMessageEventKey;
    key->m_channel = 0;
    key->m_messageCount = static_cast<int32_t>(texts.size());
    key->m_messages = static_cast<char**>(
        MemoryManager::Alloc(sizeof(char*) * (texts.size() + 1), __FILE__, __LINE__, true));
    for (size_t i = 0; i < texts.size(); ++i) key->m_messages[i] = String_Duplicate(texts[i].c_str());
    auto* channels = new Keyframe<CMessageEventKey*>::ChannelMap(1);
    channels->Insert(0, key);
    if (!store->AddKeyframe(false, channels, frame, 0)) {
        delete channels;
        return nullptr;
    }
    for (int32_t i = 0; i < store->m_count; ++i)
        if (store->At(i)->Frame() == frame) return store->At(i);
    return nullptr;
}

}  // namespace seq_test
