// The entry point of every test program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  const int code = RUN_ALL_TESTS();
  // Qt's worker threads (host lookups for the network managers, the thread pool) may still
  // be running when the last case ends; the exit sequence then destroys Qt's globals under
  // them and the program crashes after every case passed (seen on Linux and under Wine).
  // The results are all out, so end here without that sequence.
#ifdef __SANITIZE_ADDRESS__
  // The leak check, which would run at the end of that sequence, runs now, while every
  // thread and the globals it uses are still whole: at exit a pool worker deleted by the
  // application's destructor could still be leaving, and its thread's data was reported
  // as leaked now and then. A leak ends the program here with the sanitizer's exit code.
  __lsan_do_leak_check();
#endif
  std::fflush(nullptr);
  std::_Exit(code);
}
