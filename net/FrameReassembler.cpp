/*
 * A length outside the limits latches a failure, with its message, until Reset drops the partial
 * frame and starts afresh.
 */
#include "net/FrameReassembler.h"

namespace Velk {

bool FrameReassembler::Fail(int64_t len) {
  failed_ = true;
  error_ = "frame length " + std::to_string(len) + " out of range [" + std::to_string(min_) + ", " +
           std::to_string(max_) + "]";
  return false;
}

void FrameReassembler::Reset() {
  headerHave_ = 0;
  inBody_ = false;
  frame_ = FrameBytes{};
  have_ = 0;
  failed_ = false;
  error_.clear();
}

}  // namespace Velk
