#include "screenlib/scr.h"

int32_t scrState = kScrOff;
std::array<uint8_t, 21> scrKey = {};

namespace {

constexpr int kAlphabetSize = 62;

int alphabetValue(char ch) {
  if (ch >= 'a' && ch <= 'z') return ch - 'a';
  if (ch >= '0' && ch <= '9') return 26 + (ch - '0');
  if (ch >= 'A' && ch <= 'Z') return 36 + (ch - 'A');
  return -1;
}

// The key as a 168-bit number, K0 most significant: key = key * 62 + v.
void multiplyAdd(int value) {
  uint32_t carry = static_cast<uint32_t>(value);
  for (int i = kScrKeyBytes - 1; i >= 0; --i) {
    const uint32_t product = static_cast<uint32_t>(scrKey[i]) * kAlphabetSize + carry;
    scrKey[i] = static_cast<uint8_t>(product);
    carry = product >> 8;
  }
}

template <int Sign>
int32_t apply(uint8_t* buf, uint32_t len) {
  if (scrState != kScrOn) return 0;
  for (uint32_t i = 0; i < len; ++i) {
    buf[i] = static_cast<uint8_t>(buf[i] + Sign * scrKey[kScrKeyBytes - 1 - i % kScrKeyBytes]);
  }
  return 1;
}

}  // namespace

void scrInit() {
  if (scrState == kScrOn) return;
  scrState = kScrOn;
  scrKey.fill(0);
}

void scrOff() {
  scrState = kScrStopped;
}

int32_t scrSetKey(const char* phrase) {
  if (scrState != kScrOn || phrase == nullptr || phrase[0] == '\0') return 0;
  bool anyNonZero = false;
  for (const char* p = phrase; *p != '\0'; ++p) {
    const int v = alphabetValue(*p);
    if (v < 0) return 0;
    anyNonZero = anyNonZero || v != 0;
  }
  if (!anyNonZero) return 0;
  scrKey.fill(0);
  // The phrase is used over and over until the key is long enough; a non-zero value makes the
  // number grow by a factor of 62 a character, so this ends before anything is carried out.
  for (const char* p = phrase; scrKey[0] < 2; p = (p[1] == '\0') ? phrase : p + 1) {
    multiplyAdd(alphabetValue(*p));
  }
  return 1;
}

int32_t scrDecode(uint8_t* buf, uint32_t len) {
  return apply<-1>(buf, len);
}

int32_t scrEncode(uint8_t* buf, uint32_t len) {
  return apply<1>(buf, len);
}

void scrResetForTest() {
  scrState = kScrOff;
  scrKey.fill(0);
}
