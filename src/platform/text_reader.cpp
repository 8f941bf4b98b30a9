/*
 * Translate() filters the bytes Raw() delivers and remembers the end in ended_.
 */
#include "platform/text_reader.h"

namespace skarrow {

int TextReader::Raw() {
  if (rawPending_ != -2) {
    int c = rawPending_;
    rawPending_ = -2;
    return c;
  }
  return file_.Get();
}

int TextReader::Translate() {
  if (ended_) return -1;
  int c = Raw();
  if (c == 13) {
    int next = Raw();
    if (next == 10) return 10;
    // Held even when -1; CR CR LF gives 13, then 10.
    rawPending_ = next;
    return 13;
  }
  if (c == 26 || c < 0) {
    ended_ = true;
    return -1;
  }
  return c;
}

}  // namespace skarrow
