// What the browser build's older C++ library and compiler lack, filled in
// before any other header. Included into every file of the browser build by
// the build itself (-include); the sources stay as they are.
//
// Each fill-in steps aside as soon as the library has the real thing.
#pragma once

#include <version>

#include <atomic>
#include <cstring>
#include <thread>
#include <type_traits>
#include <utility>

// This compiler refuses a consteval call made inside another consteval
// function. Every such call initialises a constexpr or constinit object, so
// plain constexpr still does all the work at compile time.
#if defined(__clang__) && __clang_major__ < 15
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#define consteval constexpr
#pragma clang diagnostic pop
#endif

namespace std {

#if !defined(__cpp_lib_bit_cast)
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>) constexpr To
    bit_cast(const From& from) noexcept
{
    return __builtin_bit_cast(To, from);
}
#endif

#if !defined(__cpp_lib_atomic_ref)
// Atomic loads and stores of a plain object, as the menu uses them.
template <class T>
class atomic_ref {
public:
    static_assert(is_trivially_copyable_v<T>);
    explicit atomic_ref(T& object) noexcept : object(&object) {}
    T load(memory_order order = memory_order_seq_cst) const noexcept { return __atomic_load_n(object, int(order)); }
    void store(T value, memory_order order = memory_order_seq_cst) const noexcept
    {
        __atomic_store_n(object, value, int(order));
    }

private:
    T* object;
};
#endif

#if !defined(__cpp_lib_jthread)
// A thread that is joined when it goes out of scope. Without thread support
// (a page that is not cross-origin isolated) there is no second thread: the
// routine runs to its end in the constructor, which is one of the schedules a
// real thread could have had, and the object is then not joinable.
class jthread {
public:
    jthread() noexcept = default;
    template <class F>
    requires(!is_same_v<remove_cvref_t<F>, jthread>) explicit jthread(F&& routine)
    {
#if defined(__EMSCRIPTEN_PTHREADS__) || !defined(__EMSCRIPTEN__)
        worker = thread(std::forward<F>(routine));
#else
        std::forward<F>(routine)();
#endif
    }
    jthread(jthread&&) noexcept = default;
    jthread& operator=(jthread&& other) noexcept
    {
        if (worker.joinable())
            worker.join();
        worker = std::move(other.worker);
        return *this;
    }
    ~jthread()
    {
        if (worker.joinable())
            worker.join();
    }
    bool joinable() const noexcept
    {
        return worker.joinable();
    }
    void join()
    {
        worker.join();
    }

private:
    thread worker;
};
#endif

} // namespace std
