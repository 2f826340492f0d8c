// Reading a month file straight into day records, without building a JSON tree: opening
// ten years means some 7,000 records, and the tree costs most of the time.
#pragma once

#include <string_view>
#include <vector>

#include "data/models.h"

// Reads the "days" of a month file's text into records, each with its date and the owner
// of its member name, in the file's order. Takes only what it reads exactly as the
// general reader would (DayRecord::fromJson over the parsed file) and gives false for
// anything else (a value of an unexpected kind, a repeated member, a name that is not a
// date key, text that is not JSON): the caller then reads the file the general way.
bool readMonthDays(std::string_view text, std::vector<DayRecord>& out);
