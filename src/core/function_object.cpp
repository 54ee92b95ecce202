#include "core/function_object.h"

namespace {

int NothingCallable(CInstance*, RValue*, RValue*, int, RValue*) {
    return 1;
}

}  // namespace

int (*JS_CallValue)(CInstance*, RValue*, RValue*, int, RValue*) = NothingCallable;
