// Run-file names as bits of their counter.
#include "indexer/run_name_set.h"


namespace {

constexpr size_t RUN_NUMBER_DIGITS = 8;  // "%08x"

// Uppercase digits give -1 because the counter writes lowercase only: reading both would put
// "0000001A" and "0000001a", two different names, on one bit.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// For "out/0000002a.ab" the dot is at 12, so the digits start at 4: the number is 42 and the
// family is "out/", a zero byte and "ab".
bool run_name_set::counted_form(const std::string &name, counted &form) {
  size_t dot = name.rfind('.');
  // With a dot before index 8 the subtraction below would wrap around.
  if (dot == std::string::npos || dot < RUN_NUMBER_DIGITS) return false;
  size_t first = dot - RUN_NUMBER_DIGITS;
  uint32_t number = 0;
  for (size_t i = first; i < dot; ++i) {
    int digit = hex_digit(name[i]);
    if (digit < 0) return false;
    number = number * 16 + static_cast<uint32_t>(digit);
  }
  // Eight hex digits fill 32 bits exactly, so the number cannot have overflowed; "00010000"
  // (65536) is the first one refused.
  if (number >= static_cast<uint32_t>(MAX_RUN_FILES)) return false;
  // The directory and the letters, told apart by a byte no C string holds.
  form.family.assign(name, 0, first);
  form.family += '\0';
  form.family.append(name, dot + 1, std::string::npos);
  form.number = number;
  return true;
}

bool run_name_set::insert(const std::string &name) {
  counted form;
  if (!counted_form(name, form)) return others_.insert(name).second;
  numbers &bits = counted_[form.family];
  // Sized in full at a family's first name, so each number counted_form accepts is a valid index
  // here, in erase and in contains.
  if (bits.empty()) bits.resize(static_cast<size_t>(MAX_RUN_FILES));
  if (bits[form.number]) return false;
  bits[form.number] = true;
  return true;
}

bool run_name_set::erase(const std::string &name) {
  counted form;
  if (!counted_form(name, form)) return others_.erase(name) == 1;
  auto found = counted_.find(form.family);
  if (found == counted_.end() || !found->second[form.number]) return false;
  found->second[form.number] = false;
  return true;
}

bool run_name_set::contains(const std::string &name) const {
  counted form;
  if (!counted_form(name, form)) return others_.count(name) == 1;
  auto found = counted_.find(form.family);
  return found != counted_.end() && found->second[form.number];
}

void run_name_set::clear() {
  counted_.clear();
  others_.clear();
}
