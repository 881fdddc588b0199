#include "platform/core/Ini.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <optional>
#include <system_error>

#include "platform/core/Os.h"
#include "platform/core/TextFile.h"
#include "platform/core/Value.h"

namespace kit {
namespace {

// A settings file is a few kilobytes; anything past this is not one, and is
// neither read nor rewritten.
constexpr std::uintmax_t kMaxIniFile = 32u * 1024u * 1024u;

bool isIniSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\x1A';  // an end-of-file mark left by an old editor
}

std::string_view trimIni(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && isIniSpace(s[b])) ++b;
  while (e > b && isIniSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Case folding as Windows compares profile names: ASCII and the Windows-1252
// letters.
std::string folded(std::string_view s) {
  std::string out(s);
  for (char& ch : out) {
    const auto c = static_cast<unsigned char>(ch);
    unsigned char u = c;
    if (c >= 'a' && c <= 'z')
      u = static_cast<unsigned char>(c - 0x20);
    else if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
      u = static_cast<unsigned char>(c - 0x20);
    else if (c == 0x9A || c == 0x9C || c == 0x9E)
      u = static_cast<unsigned char>(c - 0x10);
    else if (c == 0xFF)
      u = 0x9F;
    ch = static_cast<char>(u);
  }
  return out;
}

bool hasAny(std::string_view s, std::string_view chars) {
  return s.find_first_of(chars) != std::string_view::npos;
}

constexpr std::string_view kBreaks("\r\n\0", 3);

}  // namespace

TIni::TIni(std::string file) : file_(std::move(file)), model_(load(file_)) {}

TIni::Model TIni::load(const std::string& file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path native = os::fsPath(file);
  const auto status = fs::status(native, ec);
  if (ec || !fs::exists(status)) return Model{};  // no file: no sections
  Model unreadable;
  unreadable.readable = false;
  if (!fs::is_regular_file(status)) return unreadable;
  const auto size = fs::file_size(native, ec);
  if (ec || size > kMaxIniFile) return unreadable;
  // Every byte, a trailing 0x1A too: a rewrite keeps what it does not touch.
  const std::optional<std::string> bytes = readFileBytes(file);
  if (!bytes) return unreadable;
  try {
    return parse(*bytes);
  } catch (const std::exception&) {
    return unreadable;
  }
}

TIni::Model TIni::parse(const std::string& bytes) {
  Model m;
  std::size_t from = 0;
  while (from < bytes.size()) {
    const std::size_t nl = bytes.find('\n', from);
    Line line;
    if (nl == std::string::npos) {
      line.text = bytes.substr(from);
      from = bytes.size();
    } else {
      const bool crlf = nl > from && bytes[nl - 1] == '\r';
      const std::size_t end = crlf ? nl - 1 : nl;
      line.eol = std::string(crlf ? "\r\n" : "\n");
      line.text = bytes.substr(from, end - from);
      from = nl + 1;
    }
    classify(line, m.lines.empty());
    m.lines.push_back(std::move(line));
  }
  index(m);
  return m;
}

void TIni::classify(Line& line, bool first) {
  std::string_view t = line.text;
  if (first && t.starts_with("\xEF\xBB\xBF")) t.remove_prefix(3);  // UTF-8 mark
  line.kind = LineKind::Other;
  if (t.size() > kMaxIniLine) return;
  t = trimIni(t);
  if (t.empty()) {
    line.kind = LineKind::Blank;
  } else if (t.front() == ';') {
    line.kind = LineKind::Comment;
  } else if (t.front() == '[') {
    const std::size_t close = t.find(']');
    const std::string_view name =
        close == std::string_view::npos ? std::string_view() : trimIni(t.substr(1, close - 1));
    if (name.empty()) {
      line.kind = LineKind::BadHeader;
    } else {
      line.kind = LineKind::Header;
      line.name = name;
    }
  } else if (const std::size_t eq = t.find('='); eq != std::string_view::npos) {
    const std::string_view name = trimIni(t.substr(0, eq));
    std::string_view value = trimIni(t.substr(eq + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    if (!name.empty()) {
      line.kind = LineKind::Entry;
      line.name = name;
      line.value = value;
    }
  }
}

void TIni::index(Model& m) {
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t current = kNone;
  for (std::size_t i = 0; i < m.lines.size(); ++i) {
    const Line& line = m.lines[i];
    switch (line.kind) {
      case LineKind::Header: {
        const std::string key = folded(line.name);
        auto it = m.byName.find(key);
        if (it == m.byName.end()) {
          it = m.byName.emplace(key, m.sections.size()).first;
          m.sections.push_back(Section{line.name, {}, {}, {}});
        }
        current = it->second;
        m.sections[current].headers.push_back(i);
        break;
      }
      case LineKind::BadHeader:
        // What follows a damaged heading belongs to no section we know.
        current = kNone;
        break;
      case LineKind::Entry:
        if (current != kNone) {
          Section& s = m.sections[current];
          if (s.byName.emplace(folded(line.name), i).second) s.entries.push_back(i);
        }
        break;
      default: break;
    }
  }
}

std::string TIni::serialize(const Model& m) {
  std::size_t size = 0;
  for (const Line& l : m.lines) size += l.text.size() + l.eol.size();
  std::string out;
  out.reserve(size);
  for (const Line& l : m.lines) {
    out += l.text;
    out += l.eol;
  }
  return out;
}

// The line end the file already uses; CR LF for a new file.
std::string TIni::eolOf(const Model& m) {
  for (const Line& l : m.lines)
    if (!l.eol.empty()) return l.eol;
  return "\r\n";
}

const TIni::Section* TIni::findSection(std::string_view name) const {
  const auto it = model_.byName.find(folded(trimIni(name)));
  return it == model_.byName.end() ? nullptr : &model_.sections[it->second];
}

std::vector<std::string> TIni::GetSections() const {
  std::vector<std::string> out;
  out.reserve(model_.sections.size());
  for (const Section& s : model_.sections) out.push_back(s.name);
  return out;
}

std::vector<std::string> TIni::EnumSectionEntries(std::string_view section) const {
  std::vector<std::string> out;
  if (const Section* s = findSection(section)) {
    out.reserve(s->entries.size());
    for (std::size_t line : s->entries) out.push_back(model_.lines[line].name);
  }
  return out;
}

std::string TIni::GetEntry(std::string_view section, std::string_view entry) const {
  if (const Section* s = findSection(section)) {
    const auto it = s->byName.find(folded(trimIni(entry)));
    if (it != s->byName.end()) return model_.lines[it->second].value;
  }
  return {};
}

bool TIni::HasEntry(std::string_view section, std::string_view entry) const {
  const Section* s = findSection(section);
  return s && s->byName.count(folded(trimIni(entry))) != 0;
}

bool TIni::store(Model& m) {
  const std::string bytes = serialize(m);
  if (!replaceFileAtomically(file_, bytes)) return false;
  model_ = parse(bytes);
  return true;
}

bool TIni::SetEntry(std::string_view section, std::string_view entry, std::string_view value) {
  const std::string_view sec = trimIni(section);
  const std::string_view ent = trimIni(entry);
  const std::string val = trimmed(value);
  if (sec.empty() || hasAny(sec, kBreaks) || sec.find(']') != std::string_view::npos) return false;
  if (ent.empty() || hasAny(ent, kBreaks) || ent.find('=') != std::string_view::npos ||
      ent.front() == ';' || ent.front() == '[')
    return false;
  if (hasAny(val, kBreaks)) return false;
  // The reader would not take a longer line back.
  if (sec.size() + 2 > kMaxIniLine || ent.size() + val.size() + 1 > kMaxIniLine) return false;

  // Fresh from disk, so that what another program wrote meanwhile stays.
  Model m = load(file_);
  if (!m.readable) return false;
  const std::string eol = eolOf(m);
  const auto sit = m.byName.find(folded(sec));
  if (sit != m.byName.end()) {
    const Section& s = m.sections[sit->second];
    if (const auto eit = s.byName.find(folded(ent)); eit != s.byName.end()) {
      // Keep the line's own name, spacing and line end; replace the value.
      Line& line = m.lines[eit->second];
      std::size_t from = line.text.find('=') + 1;
      while (from < line.text.size() && (line.text[from] == ' ' || line.text[from] == '\t')) ++from;
      const std::string text = line.text.substr(0, from) + val;
      if (text.size() > kMaxIniLine) return false;
      if (text == line.text) {
        model_ = std::move(m);
        return true;
      }
      line.text = text;
    } else {
      // After the last entry under the section's first heading.
      const std::size_t header = s.headers.front();
      std::size_t last = header;
      for (std::size_t i = header + 1; i < m.lines.size(); ++i) {
        const LineKind k = m.lines[i].kind;
        if (k == LineKind::Header || k == LineKind::BadHeader) break;
        if (k == LineKind::Entry) last = i;
      }
      if (m.lines[last].eol.empty()) m.lines[last].eol = eol;
      Line added;
      added.text = std::string(ent) + "=" + val;
      added.eol = eol;
      m.lines.insert(m.lines.begin() + static_cast<std::ptrdiff_t>(last + 1), std::move(added));
    }
  } else {
    if (!m.lines.empty()) {
      if (m.lines.back().eol.empty()) m.lines.back().eol = eol;
      if (m.lines.back().kind != LineKind::Blank) m.lines.push_back(Line{"", eol, {}, {}, {}});
    }
    m.lines.push_back(Line{"[" + std::string(sec) + "]", eol, {}, {}, {}});
    m.lines.push_back(Line{std::string(ent) + "=" + val, eol, {}, {}, {}});
  }
  return store(m);
}

bool TIni::DeleteSection(std::string_view section) {
  Model m = load(file_);
  if (!m.readable) return false;
  const auto sit = m.byName.find(folded(trimIni(section)));
  if (sit == m.byName.end()) {
    model_ = std::move(m);
    return true;
  }
  const std::vector<std::size_t> headers = m.sections[sit->second].headers;
  // From the last heading back, so earlier line numbers stay valid.
  for (auto h = headers.rbegin(); h != headers.rend(); ++h) {
    std::size_t end = *h + 1;
    while (end < m.lines.size() && m.lines[end].kind != LineKind::Header &&
           m.lines[end].kind != LineKind::BadHeader)
      ++end;
    std::size_t cut = end;
    if (end < m.lines.size()) {
      // Blank lines and comments just above the next heading belong to it.
      while (cut > *h + 1 &&
             (m.lines[cut - 1].kind == LineKind::Blank || m.lines[cut - 1].kind == LineKind::Comment))
        --cut;
    }
    m.lines.erase(m.lines.begin() + static_cast<std::ptrdiff_t>(*h),
                  m.lines.begin() + static_cast<std::ptrdiff_t>(cut));
  }
  return store(m);
}

void TIni::End() {}

}  // namespace kit
