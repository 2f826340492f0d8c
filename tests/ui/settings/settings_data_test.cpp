#include "settings_fixture.h"
