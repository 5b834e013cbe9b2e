#pragma once

// The unit-test binary replaces the global allocation functions so that any
// one nothrow allocation (the form only the memory model and the tracer's
// stack use) can be made to fail.
namespace dadaze::test {

// From now on nothrow allocation number `number`, counted from 0, fails; -1:
// none fails. Restarts the count.
void FailNothrowAllocation(long number);

// Nothrow allocations made since the last FailNothrowAllocation.
long NothrowAllocationsSoFar();

}  // namespace dadaze::test
