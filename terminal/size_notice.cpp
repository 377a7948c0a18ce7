/*
 * Builds the notice from three sentences. Each is wrapped on its own, so each starts a new line,
 * and whatever exceeds the rows is cut from the end.
 */
#include "terminal/size_notice.h"

#include <sstream>

#include "console/pc.h"
#include "terminal/row_fold.h"

namespace zed {

std::vector<std::string> wrapWords(const std::string& text, int width) {
  std::vector<std::string> lines;
  if (width <= 0) return lines;
  const size_t w = static_cast<size_t>(width);
  std::istringstream words(text);
  std::string word, line;
  while (words >> word) {
    // The 1 is the joining space: at width 8, "needs" and "a" make 5 + 1 + 1 = 7 and share a line.
    if (!line.empty() && line.size() + 1 + word.size() <= w) {
      line += ' ' + word;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    // Only full pieces are pushed here. The rest, never empty, becomes the current line, which the
    // next word may still join.
    for (; word.size() > w; word.erase(0, w)) lines.push_back(word.substr(0, w));
    line = word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<std::string> sizeNoticeLines(int columns, int rows) {
  std::vector<std::string> lines =
      wrapWords("This menu needs a terminal of at least " + std::to_string(kScreenColumns) + " columns and " +
                    std::to_string(kScreenRows - RowFold::kMostLeftOut) + " rows.",
                columns);
  for (const std::string& line : wrapWords("This one has " + std::to_string(columns) + " columns and " +
                                               std::to_string(rows) + " rows: please make it larger.",
                                           columns))
    lines.push_back(line);
  for (const std::string& line :
       wrapWords("Keys do nothing until then; Ctrl-C leaves zed, with nothing saved or changed.", columns))
    lines.push_back(line);
  // A negative count must not reach the cast, where it would become a huge size.
  if (rows >= 0 && lines.size() > static_cast<size_t>(rows)) lines.resize(static_cast<size_t>(rows));
  return lines;
}

}  // namespace zed
