// The entry point of every test program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  const int code = RUN_ALL_TESTS();
#ifdef _WIN32
  // Qt's worker threads (host lookups, network managers, the pool) may still be running
  // when the last case ends; on Windows the exit sequence destroys Qt's globals under
  // them and the program crashes after every case passed. The results are all out, so
  // end here without that sequence.
  std::fflush(nullptr);
  std::_Exit(code);
#endif
  return code;
}
