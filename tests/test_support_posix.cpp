#include "test_support.h"

namespace cam::testing {

// Linux passes arguments as bytes, and a file's name is bytes too.
Argument argument(const char* text) {
  return {text, text};
}

}  // namespace cam::testing
