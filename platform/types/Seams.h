#pragma once

namespace tvn {

// Test seams and process-wide state, put back in one call.
//
// Each module keeps its seams and its process-wide state beside the code
// that uses them, and registers, next to their definition, a function that
// puts them into the state a test starts from:
//
//     namespace {
//         QString g_lockPathForTests;
//         const SeamReset resetLockPath([] { g_lockPathForTests.clear(); });
//     }
//
// That state is the program's default unless the module says otherwise (the
// program context's ender, which would leave the test's process).
// resetSeamsForTests() runs every registered function; the test mains call it
// before each test, so no test puts a seam back by hand. The functions must
// not depend on one another: they run in no set order.
class SeamReset {
public:
    explicit SeamReset(void (*reset)());
};

// Runs every registered reset. For tests only; the program never calls it.
void resetSeamsForTests();

} // namespace tvn
