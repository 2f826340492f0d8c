// Weak handles to objects that a waiting coroutine may outlive (the store, the engine
// binding): the guards of the rule written down with the data layer's coroutine helpers
// (data/detached_task.h).
#pragma once

#include <concepts>
#include <memory>

// Owned by an object; every guard made from it reads null once the object has gone.
class Lifetime {
 public:
  Lifetime() = default;
  // A copy belongs to another object: it gets a lifetime of its own.
  Lifetime(const Lifetime&) {}
  Lifetime& operator=(const Lifetime&) { return *this; }
  ~Lifetime() = default;

  // Ends every guard at once (the owner calls it first thing when it starts to go).
  void end() { _token.reset(); }
  std::weak_ptr<const void> token() const { return _token; }

 private:
  std::shared_ptr<const void> _token = std::make_shared<char>();
};

// A pointer that reads null once its object's Lifetime has ended.
template <typename T>
class Guarded {
 public:
  Guarded() = default;
  Guarded(T* object, const Lifetime& lifetime) : _object(object), _alive(lifetime.token()) {}
  // From an object that hands out its own guard (the store): callers pass the object.
  Guarded(T& object) requires requires {
    { object.guard() } -> std::same_as<Guarded<T>>;
  } : Guarded(object.guard()) {
  }

  T* get() const { return _alive.expired() ? nullptr : _object; }
  explicit operator bool() const { return get() != nullptr; }
  // Only after a check.
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }

 private:
  T* _object = nullptr;
  std::weak_ptr<const void> _alive{};
};

// The guard of an object that may be absent (null gives a guard that reads null).
template <typename T>
Guarded<T> guardOf(T* object) {
  return object ? object->guard() : Guarded<T>{};
}
