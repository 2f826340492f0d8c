// The JSON value of the whole program, declared for headers that only name it.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace jsonio {

// An object's members in the order they were added, found by hash (see data/json.h).
template <class Key, class T, class IgnoredLess, class Allocator>
struct IndexedObject;

using Json = nlohmann::basic_json<IndexedObject>;

}  // namespace jsonio
