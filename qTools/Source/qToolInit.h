// Loading the settings file into the settings object.
#pragma once

#include <string>

#include "platform/core/Value.h"

namespace qtools {

// A settings-file value typed by the loader's rules: blank text as is;
// ".T."-like text a logical; "0&" forces text, "0#" a number; numeric text
// a number unless it starts with a zero (other than "0" itself); else text.
kit::Value typeIniValue(const std::string& v);

// Loads the settings file's entries into AppData as SECTION_Entry values:
// cSection/cEntry NIL for all (file order) or a text for one; lOnAppend true
// reads and types without storing. Returns {last value, section names,
// entry names of the last section, values (NIL each with lOnAppend)}.
// A value that cannot be stored is logged ("DataFromIni:" and its
// ERRORCATCH text) and the load goes on.
kit::Array DATAFROMINI(const std::string& cFile, const kit::Value& cSection = {},
                       const kit::Value& cEntry = {}, const kit::Value& lOnAppend = {});

// Assigns the named value when AppData has it, else creates it. Failures of
// the settings object pass to the caller.
void QSETAPPDATA(const std::string& cName, const kit::Value& xValue);

}  // namespace qtools
