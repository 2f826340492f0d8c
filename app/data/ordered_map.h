// A map from text keys that keeps its entries in the order they were first added, with
// hashed lookup (also by string_view, without building a key).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

template <typename V>
class OrderedMap {
 public:
  using Entry = std::pair<std::string, V>;

  V* find(std::string_view key) {
    const auto it = _index.find(key);
    return it == _index.end() ? nullptr : &_entries[it->second].second;
  }
  const V* find(std::string_view key) const {
    const auto it = _index.find(key);
    return it == _index.end() ? nullptr : &_entries[it->second].second;
  }
  bool contains(std::string_view key) const { return _index.find(key) != _index.end(); }

  // The value under key, appended default-made when missing.
  V& operator[](std::string_view key) {
    if (V* v = find(key)) return *v;
    _index.emplace(std::string(key), _entries.size());
    return _entries.emplace_back(std::string(key), V{}).second;
  }
  // Replaces the value under key, or appends it.
  void put(std::string_view key, V value) { (*this)[key] = std::move(value); }

  // Removes every entry the test accepts, keeping the order of the rest; the count removed.
  template <typename Pred>
  size_t eraseIf(Pred pred) {
    const size_t before = _entries.size();
    std::erase_if(_entries, [&](Entry& e) { return pred(e.first, e.second); });
    if (_entries.size() != before) reindex();
    return before - _entries.size();
  }
  void clear() {
    _entries.clear();
    _index.clear();
  }
  void reserve(size_t n) {
    _entries.reserve(n);
    _index.reserve(n);
  }

  size_t size() const { return _entries.size(); }
  bool empty() const { return _entries.empty(); }
  auto begin() { return _entries.begin(); }
  auto end() { return _entries.end(); }
  auto begin() const { return _entries.begin(); }
  auto end() const { return _entries.end(); }

  std::vector<std::string> keys() const {
    std::vector<std::string> out;
    out.reserve(_entries.size());
    for (const auto& e : _entries) out.push_back(e.first);
    return out;
  }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  void reindex() {
    _index.clear();
    for (size_t i = 0; i < _entries.size(); ++i) _index.emplace(_entries[i].first, i);
  }

  std::vector<Entry> _entries;
  std::unordered_map<std::string, size_t, Hash, std::equal_to<>> _index;
};
