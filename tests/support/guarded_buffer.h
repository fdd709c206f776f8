// A buffer of exactly the requested size placed against an inaccessible
// page, at its end or at its start, so that any read or write outside it
// faults in every build (not only under AddressSanitizer).
#ifndef CORVINA_TESTS_GUARDED_BUFFER_H
#define CORVINA_TESTS_GUARDED_BUFFER_H

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

template <typename T>
class GuardedBuffer {
 public:
  GuardedBuffer(size_t count, bool atEnd) {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t bytes = count * sizeof(T);
    dataPages_ = (bytes + page_ - 1) / page_;
    void* base = mmap(nullptr, (dataPages_ + 2) * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return;
    base_ = static_cast<uint8_t*>(base);
    mprotect(base_, page_, PROT_NONE);
    mprotect(base_ + (dataPages_ + 1) * page_, page_, PROT_NONE);
    uint8_t* data = base_ + page_;
    data_ = reinterpret_cast<T*>(atEnd ? data + dataPages_ * page_ - bytes : data);
  }
  ~GuardedBuffer() {
    if (base_ != nullptr) munmap(base_, (dataPages_ + 2) * page_);
  }
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  // Null when the pages could not be mapped.
  T* data() const { return data_; }

 private:
  size_t page_ = 0, dataPages_ = 0;
  uint8_t* base_ = nullptr;
  T* data_ = nullptr;
};

#endif  // CORVINA_TESTS_GUARDED_BUFFER_H
