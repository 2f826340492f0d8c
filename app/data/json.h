// The JSON value of the whole program: nlohmann's value whose objects keep their members
// in the order they were added (our files have a fixed key order) and find them by hash,
// so reading or building an object of n members costs n steps, not n²/2 comparisons.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "data/json_fwd.h"

namespace jsonio {

// A vector of pairs that serves as a map: entries stay in insertion order, and a side table of
// positions, built once there are more than eight, finds them by key. Lookups go through
// _position, additions through emplace or insert and then _added, and removals through erase,
// which rebuilds the table. Entries and table must change together, or a lookup returns the wrong
// member. Adding a key that is already there keeps the first value. Additions and removals can
// invalidate iterators and references, as with a plain vector.
template <class Key, class T, class IgnoredLess, class Allocator>
struct IndexedObject : std::vector<std::pair<const Key, T>, Allocator> {
  using key_type = Key;
  using mapped_type = T;
  using Container = std::vector<std::pair<const Key, T>, Allocator>;
  using iterator = typename Container::iterator;
  using const_iterator = typename Container::const_iterator;
  using size_type = typename Container::size_type;
  using value_type = typename Container::value_type;
  using key_compare = std::equal_to<>;

  // Lets lookups take types that compare with the stored key directly, such as a string_view,
  // without making a Key first.
  template <class K>
  using usable = nlohmann::detail::enable_if_t<
      nlohmann::detail::is_usable_as_key_type<key_compare, key_type, K>::value, int>;

  IndexedObject() noexcept(noexcept(Container())) : Container{} {}
  explicit IndexedObject(const Allocator& alloc) : Container{alloc} {}
  template <class It>
  IndexedObject(It first, It last, const Allocator& alloc = Allocator()) : Container{alloc} {
    // Goes entry by entry rather than through the vector's range constructor, so duplicates are
    // dropped and the table gets built.
    insert(first, last);
  }
  IndexedObject(std::initializer_list<value_type> init, const Allocator& alloc = Allocator())
      : Container{alloc} {
    insert(init.begin(), init.end());
  }

  std::pair<iterator, bool> emplace(const key_type& key, T&& t) {
    // On a duplicate t is not moved from, so the caller still has its value; the false tells the
    // two cases apart.
    if (const size_type at = _position(key); at != npos) return {this->begin() + at, false};
    Container::emplace_back(key, std::forward<T>(t));
    _added();
    return {std::prev(this->end()), true};
  }
  template <class K, usable<K> = 0>
  std::pair<iterator, bool> emplace(K&& key, T&& t) {
    if (const size_type at = _position(key); at != npos) return {this->begin() + at, false};
    Container::emplace_back(std::forward<K>(key), std::forward<T>(t));
    _added();
    return {std::prev(this->end()), true};
  }

  // A missing key becomes a new last entry with a default T; for a present key that T is made and
  // thrown away.
  T& operator[](const key_type& key) { return emplace(key, T{}).first->second; }
  template <class K, usable<K> = 0>
  T& operator[](K&& key) {
    return emplace(std::forward<K>(key), T{}).first->second;
  }
  // A const object cannot gain an entry, so a missing key throws out_of_range here.
  const T& operator[](const key_type& key) const { return at(key); }
  template <class K, usable<K> = 0>
  const T& operator[](K&& key) const {
    return at(std::forward<K>(key));
  }

  T& at(const key_type& key) { return _at(key); }
  template <class K, usable<K> = 0>
  T& at(K&& key) {
    return _at(key);
  }
  const T& at(const key_type& key) const { return const_cast<IndexedObject*>(this)->_at(key); }
  template <class K, usable<K> = 0>
  const T& at(K&& key) const {
    return const_cast<IndexedObject*>(this)->_at(key);
  }

  size_type count(const key_type& key) const { return _position(key) == npos ? 0 : 1; }
  template <class K, usable<K> = 0>
  size_type count(K&& key) const {
    return _position(key) == npos ? 0 : 1;
  }

  iterator find(const key_type& key) { return _iter(_position(key)); }
  template <class K, usable<K> = 0>
  iterator find(K&& key) {
    return _iter(_position(key));
  }
  const_iterator find(const key_type& key) const {
    const size_type at = _position(key);
    return at == npos ? this->end() : this->begin() + at;
  }
  template <class K, usable<K> = 0>
  const_iterator find(K&& key) const {
    const size_type at = _position(key);
    return at == npos ? this->end() : this->begin() + at;
  }

  size_type erase(const key_type& key) { return _eraseKey(key); }
  template <class K, usable<K> = 0>
  size_type erase(K&& key) {
    return _eraseKey(key);
  }
  iterator erase(iterator pos) { return erase(pos, std::next(pos)); }
  iterator erase(iterator first, iterator last) {
    // An empty range must stop here: with nothing gone, the loop would destroy each entry and then
    // make it again from itself.
    if (first == last) return first;
    const auto gone = std::distance(first, last);
    const auto offset = std::distance(this->begin(), first);
    // The keys are const: entries move up by being made again in place.
    for (auto it = first; std::next(it, gone) != this->end(); ++it) {
      it->~value_type();
      // The const key is copied; only the value moves. Erasing b from a, b, c, d makes c again in
      // b's place and d in c's, and the leftover last entry is then cut off.
      new (&*it) value_type{std::move(*std::next(it, gone))};
    }
    Container::resize(this->size() - static_cast<size_type>(gone));
    // Entries after the gap have new positions, so the stored ones are stale.
    _rebuild();
    return this->begin() + offset;
  }

  std::pair<iterator, bool> insert(value_type&& value) {
    return emplace(value.first, std::move(value.second));
  }
  std::pair<iterator, bool> insert(const value_type& value) {
    if (const size_type at = _position(value.first); at != npos) {
      return {this->begin() + at, false};
    }
    Container::push_back(value);
    _added();
    return {std::prev(this->end()), true};
  }
  template <typename It,
            typename = std::enable_if_t<std::is_convertible_v<
                typename std::iterator_traits<It>::iterator_category, std::input_iterator_tag>>>
  void insert(It first, It last) {
    for (auto it = first; it != last; ++it) insert(*it);
  }

  void clear() noexcept {
    Container::clear();
    _slots.clear();
  }

  // Whatever changes the entries goes through the members above, which keep the index.
  void push_back(const value_type&) = delete;
  void pop_back() = delete;
  void resize(size_type) = delete;
  void swap(IndexedObject&) = delete;
  template <class... A>
  void emplace_back(A&&...) = delete;
  template <class... A>
  void assign(A&&...) = delete;

 private:
  static constexpr size_type npos = size_type(-1);
  // Up to this many members a scan is as quick as a hash and needs no table.
  static constexpr size_type kScanned = 8;

  template <class K>
  static size_t _hash(const K& key) {
    return std::hash<std::string_view>{}(std::string_view(key));
  }

  template <class K>
  size_type _position(const K& key) const {
    if (_slots.empty()) {
      for (size_type i = 0; i < this->size(); ++i) {
        if (Container::operator[](i).first == key) return i;
      }
      return npos;
    }
    const size_t mask = _slots.size() - 1;
    // Linear probing: a slot taken by another key passes the search on to the next, wrapping at
    // the end. With 64 slots, a start at slot 63 goes on to slot 0. _added keeps slots free, so
    // the search for a missing key ends.
    for (size_t s = _hash(key) & mask;; s = (s + 1) & mask) {
      const uint32_t v = _slots[s];
      if (v == 0) return npos;
      if (Container::operator[](v - 1).first == key) return v - 1;
    }
  }

  iterator _iter(size_type at) { return at == npos ? this->end() : this->begin() + at; }

  template <class K>
  T& _at(const K& key) {
    const size_type at = _position(key);
    if (at == npos) throw std::out_of_range("key not found");
    return Container::operator[](at).second;
  }

  template <class K>
  size_type _eraseKey(const K& key) {
    const size_type at = _position(key);
    if (at == npos) return 0;
    erase(this->begin() + at);
    return 1;
  }

  void _place(size_type at) {
    const size_t mask = _slots.size() - 1;
    size_t s = _hash(Container::operator[](at).first) & mask;
    while (_slots[s] != 0) s = (s + 1) & mask;
    _slots[s] = uint32_t(at + 1);
  }

  // The table stays at most half full, so a probe ends soon.
  void _added() {
    // The ninth member builds the first table, of 64 slots. That serves up to 32 members, and the
    // 33rd brings a rebuild to 256.
    if (_slots.empty() ? this->size() > kScanned : this->size() * 2 > _slots.size()) {
      _rebuild();
    } else if (!_slots.empty()) {
      _place(this->size() - 1);
    }
  }

  void _rebuild() {
    _slots.clear();
    // Shrinking to eight members or fewer leaves the table empty, which sends _position back to
    // scanning.
    if (this->size() <= kScanned) return;
    // A power of two lets the hash be masked to a slot. With at least four slots a member, a new
    // table is at most a quarter full, so the members can double before the next rebuild.
    size_t capacity = 32;
    while (capacity < this->size() * 4) capacity <<= 1;
    _slots.assign(capacity, 0);
    for (size_type i = 0; i < this->size(); ++i) _place(i);
  }

  // Position + 1 of each member by its key's hash, 0 for a free slot; empty while small.
  std::vector<uint32_t> _slots;
};

}  // namespace jsonio
