/*
 * Converts a menu to TOML text and back. Writing turns each code page 437 text into UTF-8 and
 * picks the quotes that need the fewest escapes. Reading runs shield, toml++ and Reader in that
 * order; what comes out of the parser has to be unshielded before it is compared, converted or
 * shown. Shield and syntax errors end the reading at once, while Reader gathers its errors so that
 * one run reports them together. The result holds either a menu or errors, not both.
 */
#include "menudata/menu_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <utility>

#include <toml++/toml.h>

#include "basis/cp437.h"
#include "menudata/toml_shield.h"

namespace zed {

namespace {

constexpr int kLowestColour = 1, kHighestColour = 15;

// ---- Writing ----

bool isControl(char32_t ch) { return ch < 0x20 || ch == 0x7F; }

// In double quotes a backslash starts an escape ("C:\tmp" holds a tab); in single quotes it is itself.
constexpr char kSingleQuoteHint[] = "a DOS path is written in single quotes, as 'C:\\tmp'";

// A menu text as UTF-8: each byte as the character the PC shows for it, but NUL (from a file cut short)
// as U+0000, so that it comes back as the same byte rather than as a space.
std::string textOf(const std::string& cp437) {
  std::string out;
  for (char b : cp437) {
    // Plain char may be signed, so a byte such as 0x82 has to become unsigned before it serves as
    // a code.
    const auto code = static_cast<uint8_t>(b);
    appendUtf8(out, code == 0 ? U'\0' : cp437ToUnicode(code));
  }
  return out;
}

// A TOML string: "basic" where nothing needs an escape, 'literal' where only backslashes would (paths),
// else basic with escapes.
std::string quoted(const std::string& utf8) {
  // Testing single bytes is enough in UTF-8: the bytes of a longer character are all 0x80 or
  // above, so none looks like a control character, quote or backslash. By these rules C:\tmp
  // becomes 'C:\tmp', it's becomes "it's", and D:\it's, which single quotes cannot hold, becomes
  // "D:\\it's".
  bool control = false;
  for (unsigned char c : utf8) control = control || isControl(c);
  const bool quoteOrBackslash = utf8.find_first_of("\"\\") != std::string::npos;
  if (!control && !quoteOrBackslash) return '"' + utf8 + '"';
  if (!control && utf8.find('\'') == std::string::npos) return '\'' + utf8 + '\'';
  std::string out = "\"";
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (isControl(c)) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + '"';
}

// An item with nothing but a pause counts as filled, so its flag is not lost in the text form.
bool isEmpty(const MenuItem& item) {
  return item.title.empty() && item.path.empty() && item.filename.empty() && item.pauseAfter == 0;
}

// The reader refuses colours outside the range, so without this a stored 0 would give a text that
// cannot be read back; it is written as 1, and 200 as 15.
int colourAsEdited(int colour) { return std::clamp(colour, kLowestColour, kHighestColour); }

// ---- Reading ----

std::string controlName(char32_t ch) {
  char number[16];
  std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(ch));
  const char* name = ch == 0      ? "a NUL"
                     : ch == '\t' ? "a tab"
                     : ch == '\n' ? "a line feed"
                     : ch == '\r' ? "a carriage return"
                     : ch == 26   ? "an end-of-file mark"
                                  : "a control character";
  return std::string(name) + " (" + number + ")";
}

// Checks parsed nodes against the rules of a menu. A check that fails records its own error and
// returns nullopt, so callers only skip the value and go on to find further errors. The order of
// `errors` is that of the visit, not of the text; readMenuText sorts them.
class Reader {
 public:
  std::vector<MenuTextError> errors;

  void fail(const toml::source_region& where, std::string message) {
    errors.push_back({static_cast<int>(where.begin.line), std::move(message)});
  }

  static std::string typeName(const toml::node& node) {
    switch (node.type()) {
      case toml::node_type::string:
        return "a text";
      case toml::node_type::integer:
        return "a whole number";
      case toml::node_type::floating_point:
        return "a number with a fraction";
      case toml::node_type::boolean:
        return "true or false";
      case toml::node_type::table:
        return "a table";
      case toml::node_type::array:
        return "an array";
      default:
        return "a date or time";
    }
  }

  // A whole number from `lowest` to `highest`; nullopt (and an error) otherwise.
  std::optional<int> number(std::string_view key, const toml::node& node, int lowest, int highest,
                            const char* rangeWords) {
    // as_integer gives null for any other type, so 7.0 is refused rather than rounded.
    const auto* value = node.as_integer();
    if (!value) {
      fail(node.source(), std::string(key) + " must be a whole number, " + rangeWords + ", not " + typeName(node));
      return std::nullopt;
    }
    // The range is checked in 64 bits, before narrowing: 4294967297 cast to int first would pass
    // as 1.
    const int64_t n = value->get();
    if (n < lowest || n > highest) {
      fail(node.source(), std::string(key) + " is " + std::to_string(n) + "; it must be " + rangeWords);
      return std::nullopt;
    }
    return static_cast<int>(n);
  }

  // A text for a field that holds `longest` characters, in code page 437.
  std::optional<std::string> text(std::string_view key, const toml::node& node, int longest, bool forBatch) {
    const auto* value = node.as_string();
    if (!value) {
      fail(node.source(), std::string(key) + " must be a text in quotes, not " + typeName(node));
      return std::nullopt;
    }
    const std::string utf8 = unshieldedFromToml(value->get());
    std::string bytes;
    size_t pos = 0;
    while (pos < utf8.size()) {
      std::optional<char32_t> ch = nextUtf8(utf8, pos);
      if (!ch) {  // the parser lets no bad UTF-8 through; kept for safety
        fail(node.source(), std::string(key) + " is not UTF-8");
        return std::nullopt;
      }
      // Catches "C:\tmp" in double quotes, where the parser has already made a tab of \t; hence
      // the hint about single quotes. The byte check further down would let a tab through.
      if (forBatch && isControl(*ch)) {
        fail(node.source(), std::string(key) + " holds " + controlName(*ch) +
                                ", and a path or file name holds no control character; " + kSingleQuoteHint);
        return std::nullopt;
      }
      // Control characters in a title keep their code instead of going through the table, the
      // counterpart of the escapes that quoted() writes.
      std::optional<uint8_t> code =
          isControl(*ch) ? std::optional<uint8_t>(static_cast<uint8_t>(*ch)) : unicodeToCp437(*ch);
      if (!code) {
        std::string shown;
        appendUtf8(shown, *ch);
        char number[16];
        std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(*ch));
        fail(node.source(),
             std::string(key) + " holds " + shown + " (" + number + "), which code page 437 has no character for");
        return std::nullopt;
      }
      bytes += static_cast<char>(*code);
    }
    // This looks at the converted bytes. Control characters were refused above, so what is left to
    // catch is a printable character that unicodeToCp437 maps to one of these codes.
    if (forBatch) {
      // The launch batch writes paths and file names into lines of their own.
      for (unsigned char code : bytes) {
        if (breaksBatchLine(code)) {
          const char* name = code == 0    ? "a NUL"
                             : code == 10 ? "a line feed"
                             : code == 13 ? "a carriage return"
                                          : "an end-of-file mark (Ctrl+Z)";
          fail(node.source(), std::string(key) + " holds " + name + ", which would break its line in the launch batch");
          return std::nullopt;
        }
      }
    }
    // Measured after conversion, one byte for each character: 38 times U+00E9 is 76 bytes of UTF-8
    // but still fits a title.
    if (bytes.size() > static_cast<size_t>(longest)) {
      fail(node.source(), std::string(key) + " is " + std::to_string(bytes.size()) + " characters long; the editor's " +
                              std::string(key) + " field holds at most " + std::to_string(longest));
      return std::nullopt;
    }
    return bytes;
  }

  // One [[item]] table into `menu`; `taken` holds the line of each row and column given so far.
  void item(const toml::table& table, Menu& menu, std::map<std::pair<int, int>, int>& taken) {
    // The keys may come in any order, so the values are collected here and go into the menu only
    // at the end, when the place is known and `good` shows that no key failed.
    std::optional<int> row, column;
    MenuItem item;
    bool good = true;
    for (auto&& [key, node] : table) {
      const std::string k = unshieldedFromToml(key.str());
      if (k == "row") {
        row = number(k, node, 1, kItemRows, "1 to 10");
        good = good && row;
      } else if (k == "column") {
        column = number(k, node, 1, kItemColumns, "1 (left) or 2 (right)");
        good = good && column;
      } else if (k == "title" || k == "path" || k == "file") {
        const int longest = k == "title" ? kTitleFieldLength : k == "path" ? kPathFieldLength : kFileFieldLength;
        // The last argument is true for path and file, which go into the launch batch, and false
        // for a title, which may hold control characters.
        std::optional<std::string> t = text(k, node, longest, k != "title");
        good = good && t;
        if (t) (k == "title" ? item.title : k == "path" ? item.path : item.filename) = *t;
      } else if (k == "pause") {
        if (const auto* flag = node.as_boolean()) {
          item.pauseAfter = flag->get() ? 1 : 0;
        } else {
          fail(node.source(), "pause must be true or false, not " + typeName(node));
          good = false;
        }
      } else {
        fail(key.source(),
             "unknown key " + std::string(k) + " in an item; an item has row, column, title, path, file and pause");
        good = false;
      }
    }
    const int line = static_cast<int>(table.source().begin.line);
    // Asks the table rather than `row`, so that a row that is present but wrong is not also
    // reported as missing.
    if (!table.contains("row")) fail(table.source(), "this item has no row (1 to 10)");
    if (!table.contains("column")) fail(table.source(), "this item has no column (1 or 2)");
    if (!row || !column) return;
    // emplace leaves an existing entry alone, so at->second is still the line of the first item at
    // this place. The place is taken even when the item has other errors, so a second item there
    // is reported in the same run.
    auto [at, fresh] = taken.emplace(std::make_pair(*row, *column), line);
    if (!fresh) {
      fail(table.source(), "row " + std::to_string(*row) + " column " + std::to_string(*column) +
                               " is given twice, first on line " + std::to_string(at->second));
      return;
    }
    if (good) menu.item(*row, *column) = item;
  }
};

}  // namespace

std::string writeMenuText(const Menu& menu) {
  std::string out;
  out += "border = " + std::to_string(colourAsEdited(menu.borderColor)) + "\n";
  out += "normal = " + std::to_string(colourAsEdited(menu.normalColor)) + "\n";
  out += "highlight = " + std::to_string(colourAsEdited(menu.highlightSet)) + "\n";
  for (int row = 1; row <= kItemRows; ++row) {
    for (int column = 1; column <= kItemColumns; ++column) {
      const MenuItem& item = menu.item(row, column);
      // A menu with no filled item still writes its three colours, so readMenuText does not refuse
      // the text as holding no menu.
      if (isEmpty(item)) continue;
      out += "\n[[item]]\n";
      out += "row = " + std::to_string(row) + "\n";
      out += "column = " + std::to_string(column) + "\n";
      out += "title = " + quoted(textOf(item.title)) + "\n";
      out += "path = " + quoted(textOf(item.path)) + "\n";
      out += "file = " + quoted(textOf(item.filename)) + "\n";
      // Any value but 0 is written as true and comes back as 1.
      out += std::string("pause = ") + (item.pauseAfter != 0 ? "true" : "false") + "\n";
    }
  }
  return out;
}

MenuTextResult readMenuText(std::string_view text) {
  MenuTextResult result;
  int line = 0;
  std::optional<std::string> shield = shieldedForToml(text, line);
  if (!shield) {
    result.errors.push_back({line, "holds a private-use character from U+F0001 to U+F03F9, which zed cannot read"});
    return result;
  }
  // toml::parse_result has an error() to ask only when toml++ is built with exceptions off; with
  // them on, it is a plain table and toml::parse throws.
  toml::parse_result parsed = toml::parse(*shield);
  if (!parsed) {
    const toml::parse_error& e = parsed.error();
    std::string message = "not TOML: " + unshieldedFromToml(e.description());
    // Meant for a path such as "C:\menus", where \m is no escape. The test relies on the wording
    // of the toml++ message; if that changed, only the hint would be lost.
    if (message.find("escape sequence") != std::string::npos) message += "; " + std::string(kSingleQuoteHint);
    result.errors.push_back({static_cast<int>(e.source().begin.line), message});
    return result;
  }

  // Nothing at all is more likely a script that failed than a wish for an empty menu.
  if (parsed.table().empty()) {
    result.errors.push_back({1, "the text holds no menu: not one of border, normal, highlight or [[item]]"});
    return result;
  }

  Reader r;
  // Starting from the colours of a new menu supplies any that the text leaves out.
  Menu menu = newMenu();
  std::map<std::pair<int, int>, int> taken;
  for (auto&& [key, node] : parsed.table()) {
    const std::string k = unshieldedFromToml(key.str());
    if (k == "border" || k == "normal" || k == "highlight") {
      std::optional<int> colour = r.number(k, node, kLowestColour, kHighestColour, "1 to 15");
      if (colour) (k == "border" ? menu.borderColor : k == "normal" ? menu.normalColor : menu.highlightSet) = *colour;
    } else if (k == "item") {
      // Null for `item = 3` and for a single [item] table; `item = [1, 2]` is an array and fails
      // on each element below instead.
      const toml::array* items = node.as_array();
      if (!items) {
        r.fail(node.source(),
               "item must be written [[item]], once for each menu item, not as " + Reader::typeName(node));
        continue;
      }
      for (const toml::node& element : *items) {
        if (const toml::table* table = element.as_table())
          r.item(*table, menu, taken);
        else
          r.fail(element.source(), "each item must be a table of row, column, title, path, file and pause");
      }
    } else {
      r.fail(key.source(), "unknown key " + std::string(k) + "; a menu has border, normal, highlight and [[item]]");
    }
  }

  // One error is enough to withhold the whole menu, so a caller never gets a partly filled one.
  if (r.errors.empty()) {
    result.menu = menu;
  } else {
    result.errors = std::move(r.errors);
    std::stable_sort(result.errors.begin(), result.errors.end(),
                     [](const MenuTextError& a, const MenuTextError& b) { return a.line < b.line; });
  }
  return result;
}

}  // namespace zed
