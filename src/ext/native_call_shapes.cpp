#include "ext/native_call_shapes.h"

#include <array>
#include <type_traits>
#include <utility>

namespace {

template <unsigned Mask, size_t I>
using Param = std::conditional_t<((Mask >> I) & 1u) != 0, const char*, double>;

template <unsigned Mask, size_t I>
Param<Mask, I> Pick(const double* reals, const char* const* texts) {
    if constexpr (((Mask >> I) & 1u) != 0)
        return texts[I];
    else
        return reals[I];
}

template <unsigned Mask, bool ReturnsString, size_t... I>
void CallWith(void* function, [[maybe_unused]] const double* reals, [[maybe_unused]] const char* const* texts,
              RValue* result, std::index_sequence<I...>) {
    using Return = std::conditional_t<ReturnsString, const char*, double>;
    using Function = Return (*)(Param<Mask, I>...);
    const Return value = reinterpret_cast<Function>(function)(Pick<Mask, I>(reals, texts)...);
    if constexpr (ReturnsString) {
        if (value) RValue_AssignString(result, value);
    } else {
        result->real = value;
    }
}

template <size_t N, unsigned Mask, bool ReturnsString>
void Shape(void* function, const double* reals, const char* const* texts, RValue* result) {
    CallWith<Mask, ReturnsString>(function, reals, texts, result, std::make_index_sequence<N>());
}

// Shapes of N arguments: every mask below 2^N, real result first.
template <size_t N, unsigned... Masks>
constexpr std::array<NativeCallShape, 2 * sizeof...(Masks)> ShapesOf(
    std::integer_sequence<unsigned, Masks...>) {
    return {Shape<N, Masks, false>..., Shape<N, Masks, true>...};
}

template <size_t N>
constexpr auto kShapes = ShapesOf<N>(std::make_integer_sequence<unsigned, (1u << N)>());

// Doubles only, 5 to 16 of them.
template <size_t... N>
constexpr std::array<NativeCallShape, 2 * sizeof...(N)> RealShapes(std::index_sequence<N...>) {
    return {Shape<N + 5, 0, false>..., Shape<N + 5, 0, true>...};
}
constexpr auto kRealShapes = RealShapes(std::make_index_sequence<12>());

template <size_t N>
NativeCallShape Small(unsigned mask, bool returns_string) {
    constexpr unsigned count = 1u << N;
    return kShapes<N>[(mask & (count - 1)) + (returns_string ? count : 0)];
}

}  // namespace

NativeCallShape NativeCall_Shape(int argc, unsigned string_mask, bool returns_string) {
    switch (argc) {
        case 0:
            return Small<0>(string_mask, returns_string);
        case 1:
            return Small<1>(string_mask, returns_string);
        case 2:
            return Small<2>(string_mask, returns_string);
        case 3:
            return Small<3>(string_mask, returns_string);
        case 4:
            return Small<4>(string_mask, returns_string);
        default:
            if (argc < 5 || argc > 16 || string_mask != 0) return nullptr;
            return kRealShapes[(argc - 5) + (returns_string ? 12 : 0)];
    }
}
