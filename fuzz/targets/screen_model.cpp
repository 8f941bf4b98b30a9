// What a node's monitor socket makes of the local screen: the console's
// stream (here any bytes, as a sysop's map or text screen may hold them,
// through the console's UTF-8 translation) fed to the model of the screen,
// whole and in pieces that split characters and sequences anywhere. The
// pieces leave the screen the whole leaves, and the repaint a monitor is sent
// when it attaches makes a fresh model hold that screen: a model fed the
// repaint repaints the same. The repaint also carries all the model acts on
// next: cut anywhere (where the first byte says), the repaint of the first
// part followed by the rest leaves what the whole leaves.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "harness/fuzz_target.h"
#include "harness/pieces.h"
#include "text/local_text.h"
#include "text/screen_model.h"

SKARROW_FUZZ_TARGET(screen_model) {
  using namespace skarrow;
  using namespace skarrow::fuzz;
  const std::string stream = LocalText(std::string_view(reinterpret_cast<const char*>(data), size),
                                       LocalTextMode{true, true, false});
  ScreenModel whole;
  whole.Feed(stream);
  const std::string repaint = whole.Repaint();

  ScreenModel pieces;
  InPieces(stream, 1024, [&](std::string_view piece) {
    pieces.Feed(piece);
    return true;
  });
  if (pieces.Repaint() != repaint) FuzzFailure("the stream in pieces leaves another screen than the whole");

  ScreenModel monitor;
  monitor.Feed(repaint);
  if (monitor.Repaint() != repaint) FuzzFailure("the repaint does not show the screen it was made from");

  const std::size_t cut = size == 0 ? 0 : (static_cast<std::size_t>(data[0]) * 257) % (stream.size() + 1);
  ScreenModel head;
  head.Feed(std::string_view(stream).substr(0, cut));
  ScreenModel resumed;
  resumed.Feed(head.Repaint());
  resumed.Feed(std::string_view(stream).substr(cut));
  if (resumed.Repaint() != repaint) FuzzFailure("after a repaint the rest of the stream acts otherwise");
}
