/*
 * Undoes DOS line ends and the Ctrl-Z end mark, using one raw byte of lookahead.
 */
#include "text/text_reader.h"

#include "text/key_codes.h"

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
  if (c == kCarriageReturn) {
    int next = Raw();
    if (next == kLineFeed) return kLineFeed;
    // CR CR LF gives CR, then LF: the second CR is examined afresh.
    rawPending_ = next;
    return kCarriageReturn;
  }
  if (c == kCtrlZ || c < 0) {
    ended_ = true;
    return -1;
  }
  return c;
}

}  // namespace skarrow
