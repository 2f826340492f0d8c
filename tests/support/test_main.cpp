// The entry point of every test program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  const int code = RUN_ALL_TESTS();
#ifndef __SANITIZE_ADDRESS__
  // Qt's worker threads (host lookups for the network managers, the thread pool) may still
  // be running when the last case ends; the exit sequence then destroys Qt's globals under
  // them and the program crashes after every case passed (seen on Linux and under Wine).
  // The results are all out, so end here without that sequence. Sanitized builds keep it:
  // the leak check runs there.
  std::fflush(nullptr);
  std::_Exit(code);
#endif
  return code;
}
