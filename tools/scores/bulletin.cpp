#include "bulletin.h"

#include "text/format.h"
#include "text/inert_text.h"
#include "text/local_text.h"

namespace skarrow {

namespace {

constexpr const char* kLineEnd = "\r\n";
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
    if (static_cast<unsigned char>(c) >= 0x80) c = '?';
  }
  return out;
}

std::string Centred(const std::string& title, int width) {
  const std::string cut = title.substr(0, static_cast<std::size_t>(width));
  const int left = (width - static_cast<int>(cut.size())) / 2;
  return std::string(static_cast<std::size_t>(left), ' ') + cut +
         std::string(static_cast<std::size_t>(width - left - static_cast<int>(cut.size())), ' ');
}

// The framed tables; `colour` false leaves every escape out.
std::string Framed(const std::vector<BulletinTable>& tables, bool colour) {
  auto pen = [colour](const char* sequence) { return colour ? std::string(sequence) : std::string(); };
  const std::string border = "    " + pen(kFrameColour) + "  (*>" + std::string(60, '-') + "<*)  " + pen(kPlain);
  std::string out = pen(kPlain);
  bool first = true;
  for (const BulletinTable& table : tables) {
    if (!first) out += kLineEnd;
    first = false;
    out += border + kLineEnd;
    out += "    " + pen(kFrameColour) + "   |" + pen(kTitleColour) + Centred(table.title, kTitleField) +
           pen(kFrameColour) + "|   " + pen(kPlain) + kLineEnd;
    out += border + kLineEnd;
    for (const BulletinRow& row : table.rows) {
      const bool best = row.position == 1;
      std::string text = RowText(row.text);
      if (!colour) text = Ascii(text);
      out += "     " + pen(kFrameColour) + "  |  " + pen(best ? kBestColour : kPlain) +
             Format("%2d] %5u by %-46s", row.position, row.score, text.c_str()) + pen(kFrameColour) + " |  " +
             pen(kPlain) + kLineEnd;
    }
    out += border + kLineEnd;
  }
  return out;
}

void AppendHtml(std::string& out, const std::string& cp437) {
  for (char c : cp437) {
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

std::string AnsiBulletin(const std::vector<BulletinTable>& tables) { return Framed(tables, true); }

std::string AsciiBulletin(const std::vector<BulletinTable>& tables) { return Framed(tables, false); }

std::string HtmlPage(const std::vector<BulletinTable>& tables) {
  std::string title = tables.empty() ? std::string("Skarrowpit") : tables.front().title;
  std::string out =
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>";
  AppendHtml(out, title);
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
      "tbody tr:nth-child(even) { background: #111; }\n"
      "</style>\n"
      "</head>\n"
      "<body>\n"
      "<main>\n";
  for (const BulletinTable& table : tables) {
    out += "<section>\n<h1>";
    AppendHtml(out, table.title);
    out += "</h1>\n<table>\n<thead><tr><th class=\"place\">#</th><th class=\"score\">Score</th>"
           "<th class=\"text\">By</th></tr></thead>\n<tbody>\n";
    for (const BulletinRow& row : table.rows) {
      out += Format("<tr%s><td class=\"place\">%d</td><td class=\"score\">%u</td><td class=\"text\">",
                    row.position == 1 ? " class=\"best\"" : "", row.position, row.score);
      AppendHtml(out, InertText(row.text));
      out += "</td></tr>\n";
    }
    out += "</tbody>\n</table>\n</section>\n";
  }
  out += "</main>\n</body>\n</html>\n";
  return out;
}

}  // namespace skarrow
