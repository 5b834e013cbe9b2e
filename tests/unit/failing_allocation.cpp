// The replaced allocation functions have a file of their own: inlined into a
// caller that allocates with new, GCC 12 pairs the free() inside the replaced
// operator delete with that new and reports a mismatch
// (-Wmismatched-new-delete), although new and delete are replaced together.

#include "failing_allocation.h"

#include <cstdlib>
#include <new>

namespace {
long failingAllocation = -1;
long allocationsSoFar = 0;
}  // namespace

namespace dadaze::test {

void FailNothrowAllocation(long number) {
    allocationsSoFar = 0;
    failingAllocation = number;
}

long NothrowAllocationsSoFar() {
    return allocationsSoFar;
}

}  // namespace dadaze::test

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (failingAllocation >= 0 && allocationsSoFar++ == failingAllocation) {
        return nullptr;
    }
    return std::malloc(size == 0 ? 1 : size);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}

void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}

void* operator new(std::size_t size) {
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
    return operator new(size);
}
