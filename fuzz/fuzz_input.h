// Reads a fuzzer's bytes as bounded values. Past the end every read gives 0,
// so any input, even an empty one, decodes to a complete case.
#ifndef CORVINA_FUZZ_INPUT_H
#define CORVINA_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  template <typename T>
  T Take() {
    static_assert(std::is_trivially_copyable<T>::value, "plain values only");
    T value{};
    const size_t n = sizeof(T) < remaining() ? sizeof(T) : remaining();
    if (n > 0) std::memcpy(&value, data_ + pos_, n);
    pos_ += n;
    return value;
  }

  // An integer in lo .. hi.
  int Range(int lo, int hi) {
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
    return static_cast<int>(lo + static_cast<int64_t>(Take<uint32_t>() % span));
  }

  // A value in lo .. hi in steps of (hi - lo) / 65535.
  double Fraction(double lo, double hi) { return lo + (hi - lo) * (Take<uint16_t>() / 65535.0); }

  // Mostly a value in lo .. hi; now and then NaN, an infinity or any 64-bit
  // pattern (huge, tiny, negative, NaN with any payload).
  double Setting(double lo, double hi) {
    switch (Take<uint8_t>()) {
      case 255: return Take<double>();
      case 254: return std::numeric_limits<double>::quiet_NaN();
      case 253: return std::numeric_limits<double>::infinity();
      case 252: return -std::numeric_limits<double>::infinity();
      default: return Fraction(lo, hi);
    }
  }

  // Mostly an integer in lo .. hi; now and then any 32-bit value.
  int32_t SettingInt(int lo, int hi) { return Take<uint8_t>() >= 252 ? Take<int32_t>() : Range(lo, hi); }

  // Fills `n` bytes with what is left, repeated as often as needed; zeros
  // when nothing is left. Consumes the rest of the input.
  void FillRest(uint8_t* dst, size_t n) {
    const size_t left = remaining();
    if (left == 0) {
      std::memset(dst, 0, n);
      return;
    }
    for (size_t i = 0; i < n; ++i) dst[i] = data_[pos_ + i % left];
    pos_ = size_;
  }

 private:
  size_t remaining() const { return size_ - pos_; }

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

#endif  // CORVINA_FUZZ_INPUT_H
