// One QCoreApplication for a test program whose main() comes from GoogleTest.
// Call ensureQtApp() (from a fixture or test) before using timers, sockets or QCoro.
#pragma once

class QCoreApplication;

QCoreApplication* ensureQtApp();
