/*
 * Renders one bulletin, the high scores and, where there is one, the league table, in three forms:
 * framed text with colours, the same frame in plain ASCII, and a web page. The two text forms
 * share Framed, where a flag decides whether escapes are written and how texts are converted, so
 * their layout can't drift apart. The page is built separately and puts its table texts through
 * InertText and then AppendHtml. Nothing is kept between calls; each returns a finished string.
 */
#include "bulletin.h"

#include "league/league_screen.h"
#include "text/format.h"
#include "text/inert_text.h"
#include "text/local_text.h"

namespace skarrow {

namespace {

constexpr const char* kLineEnd = "\r\n";
// The border is 4 + 5 + 60 + 5 = 74 columns and a heading 4 + 4 + 62 + 4 = 74, which sets the bars
// under the stars of the border. A change here needs the 60 dashes in Framed changed with it.
constexpr int kTitleField = 62;  // between the bars of the title row
constexpr const char* kFrameColour = "\x1b[0;1;36m";
constexpr const char* kTitleColour = "\x1b[0;1;33m";
constexpr const char* kBestColour = "\x1b[0;1m";
constexpr const char* kPlain = "\x1b[0m";

// A row's text as the bulletins show it: made inert as the door's table
// does, cut to the bulletin's width.
std::string RowText(const std::string& text) {
  std::string shown = InertText(text);
  if (shown.size() > kBulletinTextWidth) shown.resize(kBulletinTextWidth);
  return shown;
}

std::string Ascii(const std::string& cp437) {
  LocalTextMode letters;
  letters.c1Controls = true;  // 128-159: the nearest ASCII letter
  std::string out = LocalText(cp437, letters);
  for (char& c : out) {
    // Whatever is still outside ASCII, such as line-drawing characters, becomes one '?' for each
    // byte.
    if (static_cast<unsigned char>(c) >= 0x80) c = '?';
  }
  return out;
}

std::string Centred(const std::string& title, int width) {
  // Cut first, so that neither count of blanks below can be negative. An odd blank goes to the
  // right: 11 letters in 62 columns get 25 before and 26 after.
  const std::string cut = title.substr(0, static_cast<std::size_t>(width));
  const int left = (width - static_cast<int>(cut.size())) / 2;
  return std::string(static_cast<std::size_t>(left), ' ') + cut +
         std::string(static_cast<std::size_t>(width - left - static_cast<int>(cut.size())), ' ');
}

// The framed tables; `colour` false leaves every escape out and gives
// every text in ASCII.
std::string Framed(const Bulletin& bulletin, bool colour) {
  // Without colour each pen is an empty string, so the same layout code serves both forms. Escapes
  // take no columns and don't enter the widths.
  auto pen = [colour](const char* sequence) { return colour ? std::string(sequence) : std::string(); };
  auto shown = [colour](const std::string& text) { return colour ? InertText(text) : Ascii(InertText(text)); };
  const std::string border = "    " + pen(kFrameColour) + "  (*>" + std::string(60, '-') + "<*)  " + pen(kPlain) + kLineEnd;
  auto heading = [&](const std::string& text, const char* textColour) {
    return "    " + pen(kFrameColour) + "   |" + pen(textColour) + Centred(text, kTitleField) + pen(kFrameColour) +
           "|   " + pen(kPlain) + kLineEnd;
  };
  // The bars meet those of the headings when inside is 59 columns wide: 5 + 5 + 59 + 1 puts the
  // right one behind 70 columns, as 4 + 4 + 62 does in a heading.
  auto row = [&](const std::string& inside, bool best) {
    return "     " + pen(kFrameColour) + "  |  " + pen(best ? kBestColour : kPlain) + inside + pen(kFrameColour) +
           " |  " + pen(kPlain) + kLineEnd;
  };

  std::string out = pen(kPlain) + border + heading(bulletin.scores.title, kTitleColour) + border;
  for (const BulletinRow& entry : bulletin.scores.rows) {
    std::string text = RowText(entry.text);
    if (!colour) text = Ascii(text);
    // The pieces are 2 + 2 + 5 + 4 + 46 = 59 columns. The format pads a text to 46 but never cuts
    // it, so RowText has to do that beforehand.
    out += row(Format("%2d] %5u by %-46s", entry.position, entry.score, text.c_str()), entry.position == 1);
  }
  out += border;
  if (!bulletin.league) return out;

  // The league's own lines in the high scores' frame; the table comes from
  // other boards, so its texts are made inert before they are laid out.
  const LeagueTable& league = *bulletin.league;
  out += kLineEnd + border + heading(shown(LeagueTableTitle(league)), kTitleColour) +
         heading(LeagueTableRevision(league), kPlain) + border;
  // An empty table still gets its headings and closing border, with this line in place of rows.
  if (league.entries.empty()) out += heading(kNoLeagueGames, kPlain);
  for (std::size_t i = 0; i < league.entries.size(); ++i) {
    // A copy, since the bulletin is const. The texts are converted before LeagueGameRow lays them
    // out, so the row is built from what will really be shown.
    LeagueGame game = league.entries[i];
    game.board = shown(game.board);
    game.name = shown(game.name);
    out += row(LeagueGameRow(game, i + 1), i == 0);
  }
  return out + border;
}

// Appends CP437 text as UTF-8 with the markup characters escaped: "<R&B>" becomes
// "&lt;R&amp;B&gt;", and byte 0x82 becomes the two bytes of an e with an acute accent. Both kinds
// of quote are escaped, so the result would also do inside a quoted attribute.
void AppendHtml(std::string& out, const std::string& cp437) {
  for (char c : cp437) {
    // Unsigned, or bytes from 128 up would be negative and be taken for control characters below.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          out += ' ';  // InertText leaves none; a title might
        } else if (byte < 0x80) {
          out += c;
        } else {
          AppendUtf8(out, Cp437CodePoint(byte));
        }
    }
  }
}

}  // namespace

std::string AnsiBulletin(const Bulletin& bulletin) { return Framed(bulletin, true); }

std::string AsciiBulletin(const Bulletin& bulletin) { return Framed(bulletin, false); }

std::string HtmlPage(const Bulletin& bulletin) {
  // The policy lets the page load nothing and run no script. Inline styles are allowed because the
  // style sheet stands in the page itself, so a font or picture from elsewhere would not appear
  // unless the policy changed too.
  std::string out =
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>";
  AppendHtml(out, bulletin.scores.title);
  out +=
      "</title>\n"
      "<style>\n"
      "body { margin: 0; padding: 1em 0.5em; background: #000; color: #aaa;"
      " font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", monospace; font-size: 1.1rem; }\n"
      "main { max-width: 46em; margin: 0 auto; }\n"
      "h1 { color: #ff5; font-size: 1.4rem; text-align: center; border: 2px solid #5ff; padding: 0.4em; }\n"
      "table { width: 100%; border-collapse: collapse; margin-bottom: 2em; }\n"
      "th, td { padding: 0.3em 0.5em; text-align: left; vertical-align: top; }\n"
      "th { color: #5ff; border-bottom: 1px solid #5ff; }\n"
      "td.place, td.score, th.place, th.score { text-align: right; white-space: nowrap; }\n"
      "td.text { overflow-wrap: anywhere; word-break: break-word; }\n"
      "tr.best td { color: #fff; font-weight: bold; }\n"
      "tbody tr:nth-child(even) { background: #111; }\n";
  // Added while the style element is still open, so a page without a league does not carry these
  // rules.
  if (bulletin.league) {
    // The league's five columns on a phone: the board and the name may
    // break anywhere, how the game ended never ("escaped" over "7" reads
    // badly), and narrow screens get a smaller letter and narrower gaps, so
    // a row of a usual board and name stays on one line 390 pixels wide.
    out +=
        "p.revision { text-align: center; margin: -0.5em 0 1em; }\n"
        "td.board { overflow-wrap: anywhere; word-break: break-word; }\n"
        "td.ended { white-space: nowrap; }\n"
        "@media (max-width: 32em) { body { font-size: 0.85rem; } th, td { padding: 0.3em 0.25em; } }\n";
  }
  out +=
      "</style>\n"
      "</head>\n"
      "<body>\n"
      "<main>\n"
      "<section>\n<h1>";
  AppendHtml(out, bulletin.scores.title);
  out += "</h1>\n<table>\n<thead><tr><th class=\"place\">#</th><th class=\"score\">Score</th>"
         "<th class=\"text\">By</th></tr></thead>\n<tbody>\n";
  for (const BulletinRow& row : bulletin.scores.rows) {
    // The best row is found by its position, not by its place in the loop, so every row with
    // position 1 is marked.
    out += Format("<tr%s><td class=\"place\">%d</td><td class=\"score\">%u</td><td class=\"text\">",
                  row.position == 1 ? " class=\"best\"" : "", row.position, row.score);
    // Not cut to the bulletin's width as in RowText: the whole text goes in, and the td.text rule
    // lets a long one wrap.
    AppendHtml(out, InertText(row.text));
    out += "</td></tr>\n";
  }
  out += "</tbody>\n</table>\n</section>\n";
  if (bulletin.league) {
    const LeagueTable& league = *bulletin.league;
    out += "<section class=\"league\">\n<h1>";
    AppendHtml(out, InertText(LeagueTableTitle(league)));
    out += "</h1>\n<p class=\"revision\">";
    AppendHtml(out, LeagueTableRevision(league));
    out += "</p>\n<table>\n<thead><tr><th class=\"place\">#</th><th class=\"score\">Score</th>"
           "<th class=\"board\">Board</th><th class=\"text\">Player</th><th class=\"ended\">Ended</th></tr></thead>\n"
           "<tbody>\n";
    if (league.entries.empty()) {
      // The cell spans the five columns of the heading above; a new column needs the number
      // raised. The constant goes in without AppendHtml, so it must hold no markup characters.
      out += std::string("<tr><td colspan=\"5\">") + kNoLeagueGames + "</td></tr>\n";
    }
    for (std::size_t i = 0; i < league.entries.size(); ++i) {
      const LeagueGame& game = league.entries[i];
      // Places come from the order of the entries, so the table must arrive sorted, best game
      // first. The cast gives the score the type that %u expects, as %zu fits the index.
      out += Format("<tr%s><td class=\"place\">%zu</td><td class=\"score\">%u</td><td class=\"board\">",
                    i == 0 ? " class=\"best\"" : "", i + 1, static_cast<unsigned>(game.score));
      AppendHtml(out, InertText(game.board));
      out += "</td><td class=\"text\">";
      AppendHtml(out, InertText(game.name));
      out += "</td><td class=\"ended\">";
      AppendHtml(out, LeagueGameEnd(game));
      out += "</td></tr>\n";
    }
    out += "</tbody>\n</table>\n</section>\n";
  }
  out += "</main>\n</body>\n</html>\n";
  return out;
}

}  // namespace skarrow
