#pragma once

// How much longer a test waits in a sanitizer build, which runs the code several times slower
// (tests/CMakeLists.txt grows ctest's and QtTest's limits by the same factor): a wait for a
// program the test runs, bounded for the main build, is that bound times this.
constexpr int timeoutScale = OCULANE_TEST_TIMEOUT_SCALE;

constexpr int scaledMs(int ms)
{
    return ms * timeoutScale;
}
