// The tests' door to a store's configuration: set up what a test starts from, or what
// another part of the program would have written, without going through the setters.
#pragma once

#include "data/store.h"

struct ConfigFixtureDoor {
  static AppConfig& of(OdrixStore& store) { return store._config; }
};

inline AppConfig& fixtureConfig(OdrixStore& store) { return ConfigFixtureDoor::of(store); }
