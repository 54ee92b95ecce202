// Skeleton files: an atlas text and a skeleton JSON text (the input holds both, the atlas first,
// split at the first zero byte), read as a skeletal sprite reads them, then posed: the setup pose,
// and every animation applied over a few updates, so indices the file names reach the bones.
#include <cstring>
#include <memory>
#include <string>

#include "draw/skeleton_runtime.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::InitRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const void* zero = std::memchr(data, 0, size);
    const size_t atlas_length = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - data) : 0;
    const size_t json_start = zero ? atlas_length + 1 : 0;

    std::string error;
    std::unique_ptr<SkAtlas> atlas = SkAtlas::Create(text, atlas_length, "", &error);
    SkSkeletonJson reader(atlas.get());
    std::unique_ptr<SkSkeletonData> skeleton_data =
        reader.ReadSkeletonData(text + json_start, size - json_start);
    if (!skeleton_data) return 0;

    SkSkeleton skeleton(*skeleton_data);
    skeleton.SetToSetupPose();
    skeleton.UpdateWorldTransform();
    SkAnimationStateData state_data(*skeleton_data);
    for (const auto& animation : skeleton_data->animations) {
        SkAnimationState state(state_data);
        state.SetAnimation(0, animation.get(), true);
        for (int step = 0; step < 3; ++step) {
            state.Update(0.37f);
            state.Apply(skeleton);
            skeleton.UpdateWorldTransform();
        }
    }
    return 0;
}
