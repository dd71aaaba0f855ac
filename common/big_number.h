// common/big_number.h: a small unsigned big integer, for the exact steps of
// the number parse (common/number_parse.cc) and of the number texts
// (common/number_text.cc).
//
// Fixed storage, so neither allocates. 48 words hold 1536 bits: the largest
// number needed is about 5^350 (810 bits) for the parse and m * 5^149 (370
// bits) for the text of a real. Nothing checks that a result fits.
#pragma once
#include <cstdint>

namespace common {

class BigNumber {
 public:
  explicit BigNumber(std::uint64_t value) {
    while (value != 0) {
      words_[size_++] = static_cast<std::uint32_t>(value);
      value >>= 32;
    }
  }

  [[nodiscard]] bool is_zero() const {
    return size_ == 0;
  }

  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      const std::uint64_t product = std::uint64_t{words_[i]} * factor + carry;
      words_[i] = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) words_[size_++] = static_cast<std::uint32_t>(carry);
  }

  void multiply_by_power_of_five(int exponent) {
    constexpr std::uint32_t kFiveTo13 = 1220703125;  // the largest in 32 bits
    for (; exponent >= 13; exponent -= 13)
      multiply(kFiveTo13);
    std::uint32_t rest = 1;
    for (; exponent > 0; --exponent)
      rest *= 5;
    multiply(rest);
  }

  void multiply_by_power_of_two(int exponent) {
    for (; exponent >= 31; exponent -= 31)
      multiply(std::uint32_t{1} << 31);
    multiply(std::uint32_t{1} << exponent);
  }

  // Divides in place and gives the remainder.
  std::uint32_t divide(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (int i = size_ - 1; i >= 0; --i) {
      const std::uint64_t part = (remainder << 32) | words_[i];
      words_[i] = static_cast<std::uint32_t>(part / divisor);
      remainder = part % divisor;
    }
    trim();
    return static_cast<std::uint32_t>(remainder);
  }

  void double_it() {
    std::uint32_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      const std::uint32_t next = words_[i] >> 31;
      words_[i] = (words_[i] << 1) | carry;
      carry = next;
    }
    if (carry != 0) words_[size_++] = carry;
  }

  // Subtracts `other` when it is not larger; tells whether it did.
  bool subtract_if_fits(const BigNumber& other) {
    if (compare(other) < 0) return false;
    std::int64_t borrow = 0;
    for (int i = 0; i < size_; ++i) {
      std::int64_t part = std::int64_t{words_[i]} - borrow -
                          (i < other.size_ ? std::int64_t{other.words_[i]} : 0);
      borrow = part < 0 ? 1 : 0;
      if (part < 0) part += std::int64_t{1} << 32;
      words_[i] = static_cast<std::uint32_t>(part);
    }
    trim();
    return true;
  }

  [[nodiscard]] int bit_length() const {
    if (size_ == 0) return 0;
    int bits = 32 * (size_ - 1);
    for (std::uint32_t top = words_[size_ - 1]; top != 0; top >>= 1)
      ++bits;
    return bits;
  }

  [[nodiscard]] bool bit(int index) const {
    return ((words_[index / 32] >> (index % 32)) & 1u) != 0;
  }

  // True when any bit below `index` is set.
  [[nodiscard]] bool any_bit_below(int index) const {
    for (int i = 0; i < index; ++i) {
      if (bit(i)) return true;
    }
    return false;
  }

 private:
  int compare(const BigNumber& other) const {
    if (size_ != other.size_) return size_ < other.size_ ? -1 : 1;
    for (int i = size_ - 1; i >= 0; --i) {
      if (words_[i] != other.words_[i]) {
        return words_[i] < other.words_[i] ? -1 : 1;
      }
    }
    return 0;
  }

  void trim() {
    while (size_ > 0 && words_[size_ - 1] == 0)
      --size_;
  }

  std::uint32_t words_[48] = {};
  int size_ = 0;
};

}  // namespace common
