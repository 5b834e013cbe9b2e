// Preloaded into the dadaze binary by end-to-end tests: from the moment main
// is entered, the first DADAZE_FAIL_NEW_AFTER allocations through operator
// new succeed and every later one fails (std::bad_alloc, or a null pointer
// for the nothrow forms). What runs before main is left alone, so the
// program always starts.

#include <dlfcn.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

using Main = int (*)(int, char**, char**);
using StartMain = int (*)(Main, int, char**, void (*)(), void (*)(), void (*)(), void*);

Main realMain = nullptr;
bool armed = false;
long allowed = -1;  // -1: never fail

int ArmedMain(int argc, char** argv, char** envp) {
    const char* text = std::getenv("DADAZE_FAIL_NEW_AFTER");
    allowed = (text != nullptr && *text != '\0') ? std::strtol(text, nullptr, 10) : -1;
    armed = true;
    return realMain(argc, argv, envp);
}

void* Allocate(std::size_t size) {
    if (armed && allowed >= 0) {
        if (allowed == 0) {
            return nullptr;
        }
        --allowed;
    }
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

extern "C" int __libc_start_main(Main main, int argc, char** argv, void (*init)(), void (*fini)(),
                                 void (*rtldFini)(), void* stackEnd) {
    realMain = main;
    const auto real = reinterpret_cast<StartMain>(dlsym(RTLD_NEXT, "__libc_start_main"));
    return real(ArmedMain, argc, argv, init, fini, rtldFini, stackEnd);
}

void* operator new(std::size_t size) {
    void* p = Allocate(size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

void* operator new[](std::size_t size) {
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete[](void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
