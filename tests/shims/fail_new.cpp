// Preloaded into the dadaze binary by end-to-end tests: from the moment main
// is entered, the first DADAZE_FAIL_NEW_AFTER allocations through operator
// new succeed and every later one fails (std::bad_alloc, or a null pointer
// for the nothrow forms). What runs before main is left alone, so the
// program always starts.
//
// A binary with the C++ runtime linked in has its own operator new, which
// no preloaded library can replace; that one takes its memory from malloc,
// so the calls of malloc made from inside the binary are counted and failed
// instead. Calls from the shared libraries (the C library's own, such as
// those of opendir) are left alone either way.

#include <dlfcn.h>
#include <link.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

extern "C" void* __libc_malloc(std::size_t size);

namespace {

using Main = int (*)(int, char**, char**);
using StartMain = int (*)(Main, int, char**, void (*)(), void (*)(), void (*)(), void*);

Main realMain = nullptr;
bool armed = false;
long allowed = -1;  // -1: never fail

// The executable's own code, where an operator new linked into it lies.
std::uintptr_t programCodeStart = 0;
std::uintptr_t programCodeEnd = 0;

int FindProgramCode(dl_phdr_info* info, std::size_t, void*) {
    // The first object reported is the program itself.
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0) {
            programCodeStart = info->dlpi_addr + segment.p_vaddr;
            programCodeEnd = programCodeStart + segment.p_memsz;
        }
    }
    return 1;
}

int ArmedMain(int argc, char** argv, char** envp) {
    const char* text = std::getenv("DADAZE_FAIL_NEW_AFTER");
    allowed = (text != nullptr && *text != '\0') ? std::strtol(text, nullptr, 10) : -1;
    dl_iterate_phdr(FindProgramCode, nullptr);
    armed = true;
    return realMain(argc, argv, envp);
}

// Whether the next allocation may succeed; counts it.
bool MaySucceed() {
    if (armed && allowed >= 0) {
        if (allowed == 0) {
            return false;
        }
        --allowed;
    }
    return true;
}

void* Allocate(std::size_t size) {
    return MaySucceed() ? __libc_malloc(size == 0 ? 1 : size) : nullptr;
}

}  // namespace

extern "C" int __libc_start_main(Main main, int argc, char** argv, void (*init)(), void (*fini)(),
                                 void (*rtldFini)(), void* stackEnd) {
    realMain = main;
    const auto real = reinterpret_cast<StartMain>(dlsym(RTLD_NEXT, "__libc_start_main"));
    return real(ArmedMain, argc, argv, init, fini, rtldFini, stackEnd);
}

extern "C" void* malloc(std::size_t size) {
    const auto caller = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    if (caller >= programCodeStart && caller < programCodeEnd && !MaySucceed()) {
        return nullptr;
    }
    return __libc_malloc(size);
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
