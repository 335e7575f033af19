#include <windows.h>

#include "test_support.h"

namespace cam::testing {

// Read in the ANSI code page, as the system reads it, which maps every byte somewhere: a
// path made from the bytes themselves would have the C++ runtime convert them, and GCC
// 14's throws on a byte that is no character of its own encoding.
Argument argument(const char* text) {
  const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring wide(size > 1 ? static_cast<std::size_t>(size) - 1 : 0, L'\0');
  if (size > 1) MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), size);
  return {text, wide};
}

}  // namespace cam::testing
