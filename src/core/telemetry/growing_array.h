#pragma once

// The storage of the store's big arrays: a vector of trivially copyable
// values kept in one block of the C heap.  It grows and shrinks with
// realloc, which for a large block moves or trims the block's pages instead
// of copying its bytes, so cutting a generously reserved list to its length
// never needs a second copy of the list in memory.  A resize without a value
// leaves the new values unwritten: the caller writes every one of them
// before it reads them, so the pages are first touched by whoever writes
// them (the parallel load's workers), and a reservation that is never
// written costs address space, not memory.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace taviron {

template <class T>
class GrowingArray {
  static_assert(std::is_trivially_copyable_v<T>, "kept as raw bytes");

 public:
  GrowingArray() = default;
  GrowingArray(size_t count, const T& value) { resize(count, value); }
  GrowingArray(const GrowingArray& other) { *this = other; }
  GrowingArray(GrowingArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  GrowingArray& operator=(const GrowingArray& other) {
    if (this == &other) return *this;
    size_ = 0;
    Reallocate(other.size_);
    if (other.size_ > 0) std::memcpy(data_, other.data_, other.size_ * sizeof(T));
    size_ = other.size_;
    return *this;
  }
  GrowingArray& operator=(GrowingArray&& other) noexcept {
    if (this != &other) {
      std::free(data_);
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }
  ~GrowingArray() { std::free(data_); }

  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  void reserve(size_t n) {
    if (n > capacity_) Reallocate(n);
  }
  void push_back(const T& value) {
    if (size_ == capacity_) Reallocate(std::max<size_t>(16, capacity_ * 2));
    data_[size_++] = value;
  }
  // Grows with unwritten values, or drops the values from `n` on.
  void resize(size_t n) {
    if (n > capacity_) Reallocate(std::max(n, capacity_ + capacity_ / 2));
    size_ = n;
  }
  // Grows with copies of `value`, or drops the values from `n` on.
  void resize(size_t n, const T& value) {
    const size_t old = size_;
    resize(n);
    if (n > old) std::fill(data_ + old, data_ + n, value);
  }
  void clear() { size_ = 0; }
  void shrink_to_fit() {
    if (capacity_ > size_) Reallocate(size_);
  }

  bool operator==(const GrowingArray& other) const {
    return size_ == other.size_ && std::equal(begin(), end(), other.begin());
  }

 private:
  void Reallocate(size_t n) {
    if (n == 0) {
      std::free(data_);
      data_ = nullptr;
      capacity_ = 0;
      return;
    }
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    void* p = std::realloc(data_, n * sizeof(T));
    if (!p) throw std::bad_alloc();
    data_ = static_cast<T*>(p);
    capacity_ = n;
  }

  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace taviron
