#include "qTools/Source/qToolInit.h"

#include "platform/core/AppData.h"
#include "platform/core/Error.h"
#include "platform/core/Ini.h"
#include "platform/core/LogDebug.h"
#include "qTools/Source/qMiscellaneous.h"

namespace qtools {
namespace {

std::string withoutAll(std::string s, std::string_view what) {
  for (std::size_t at; (at = s.find(what)) != std::string::npos;) s.erase(at, what.size());
  return s;
}

}  // namespace

kit::Value typeIniValue(const std::string& v) {
  if (kit::Value(v).isEmpty()) return v;
  const std::string up = kit::upper(v);
  if (std::string_view(".T.F.").find(up) != std::string_view::npos) return up == ".T.";
  if (v.find("0&") != std::string::npos) return withoutAll(v, "0&");
  if (v.starts_with("0#")) return kit::VAL(withoutAll(v, "0#"));
  if (kit::ISSTRINGNUMERIC(v)) {
    if (v == "0") return 0;
    if (v.front() != '0') return kit::VAL(v);
  }
  return v;
}

void QSETAPPDATA(const std::string& cName, const kit::Value& xValue) {
  KIT_ROUTINE("QSETAPPDATA");
  kit::XAppData& data = kit::AppData();
  if (data.IsData(cName)) {
    KIT_LINE; data.SetData(cName, xValue);
  } else {
    KIT_LINE; data.AddData(cName, xValue);
  }
}

kit::Array DATAFROMINI(const std::string& cFile, const kit::Value& cSection,
                       const kit::Value& cEntry, const kit::Value& lOnAppend) {
  KIT_ROUTINE("DATAFROMINI");
  const bool onAppend = lOnAppend.isLogical() && lOnAppend.asLogical();
  kit::Value last;
  kit::Array sections, entries, values;
  // A failure here (a section or entry argument that is no text) ends the
  // load silently; what was gathered is returned.
  kit::guarded([&] {
    kit::TIni ini(cFile);
    if (cSection.isNil()) {
      for (const std::string& s : ini.GetSections()) sections.append(s);
    } else {
      KIT_LINE; sections.append(cSection.asText());
    }
    for (const kit::Value& sectionValue : sections.items()) {
      const std::string& section = sectionValue.asText();
      entries = kit::Array();
      if (cEntry.isNil()) {
        for (const std::string& e : ini.EnumSectionEntries(section)) entries.append(e);
      } else {
        KIT_LINE; entries.append(cEntry.asText());
      }
      for (const kit::Value& entryValue : entries.items()) {
        const std::string& entry = entryValue.asText();
        const kit::Value value = typeIniValue(ini.GetEntry(section, entry));
        last = value;
        if (onAppend) {
          values.append(kit::Value());
          continue;
        }
        values.append(value);
        kit::guarded(
            [&] { KIT_LINE; QSETAPPDATA(section + "_" + entry, value); },
            [](kit::Error& e) { kit::LOGDEBUG(kit::Array{"DataFromIni:", ERRORCATCH(e)}); });
      }
    }
    ini.End();
  });
  return kit::Array{last, sections, entries, values};
}

}  // namespace qtools
