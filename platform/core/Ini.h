// The settings-file object over a profile file of our own making, with the
// Windows profile rules:
//   - "[name]" heads a section; "name = value" is an entry of the section
//     above it; lines starting with ';' are comments; other lines are ignored;
//   - sections and entries are found without regard to case (Windows-1252
//     letters included); names are reported as spelled in the file, in file
//     order; a section written twice counts once, and the first of two equal
//     entry names wins;
//   - names and values are trimmed of blanks, and a value wrapped in a pair of
//     double or single quotes loses them on read;
//   - a line longer than kMaxIniLine bytes is damage and is not read.
// The file is read when the object is made and again before each write.
// Writing changes only the lines it must; every other line stays byte for
// byte, and the file is replaced atomically.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kit {

inline constexpr std::size_t kMaxIniLine = 64 * 1024;

class TIni {
 public:
  // New(file): a missing or unreadable file reads as having no sections.
  explicit TIni(std::string file);

  const std::string& fileName() const { return file_; }

  std::vector<std::string> GetSections() const;
  std::vector<std::string> EnumSectionEntries(std::string_view section) const;
  // The entry's value; "" when the section or the entry is absent.
  std::string GetEntry(std::string_view section, std::string_view entry) const;
  bool HasEntry(std::string_view section, std::string_view entry) const;

  // Writes the value trimmed, creating the file and the section as needed.
  // False when nothing was written: the file cannot be read or replaced, or a
  // name or value would break the file's lines (line breaks or NUL anywhere, a
  // ']' in a section name, a '=' in an entry name, a line too long).
  bool SetEntry(std::string_view section, std::string_view entry, std::string_view value);
  // Removes every heading of the section with its entries. True also when
  // there was no such section.
  bool DeleteSection(std::string_view section);

  // Ends the use of the object (nothing stays open between calls).
  void End();

 private:
  enum class LineKind { Blank, Comment, Header, BadHeader, Entry, Other };
  struct Line {
    std::string text;  // without its line end
    std::string eol;   // "\r\n", "\n" or "" for a last line without one
    LineKind kind = LineKind::Other;
    std::string name;   // section or entry name
    std::string value;  // entry value, trimmed and unquoted
  };
  struct Section {
    std::string name;                  // first spelling
    std::vector<std::size_t> headers;  // line of each heading
    std::vector<std::size_t> entries;  // entry lines, first of each name, file order
    std::unordered_map<std::string, std::size_t> byName;  // folded name -> line
  };
  struct Model {
    bool readable = true;
    std::vector<Line> lines;
    std::vector<Section> sections;
    std::unordered_map<std::string, std::size_t> byName;  // folded name -> section
  };

  static Model load(const std::string& file);
  static Model parse(const std::string& bytes);
  static void classify(Line& line, bool first);
  static void index(Model& m);
  static std::string serialize(const Model& m);
  static std::string eolOf(const Model& m);
  const Section* findSection(std::string_view name) const;
  bool store(Model& m);

  std::string file_;
  Model model_;
};

}  // namespace kit
