#include "platform/core/AppData.h"

#include <algorithm>

#include "platform/core/Error.h"

namespace kit {

XAppData::XAppData() {
  for (const char* op : {"ADDDATA", "SETDATA", "ISDATA", "CLASSNAME", "NEW", "END", "CREATE",
                         "DESTROY"})
    operations_.emplace_back(op);
}

const XAppData::Slot* XAppData::find(std::string_view name) const {
  const auto it = index_.find(upper(name));
  return it == index_.end() ? nullptr : &slots_[it->second];
}

XAppData::Slot* XAppData::find(std::string_view name) {
  return const_cast<Slot*>(static_cast<const XAppData*>(this)->find(name));
}

void XAppData::insert(std::string_view name, Value value) {
  index_.emplace(upper(name), slots_.size());
  slots_.push_back(Slot{std::string(name), std::move(value)});
}

void XAppData::declare(std::string_view name, Value initial) {
  if (Slot* slot = find(name))
    slot->value = std::move(initial);
  else
    insert(name, std::move(initial));
}

void XAppData::reserveOperation(std::string_view name) { operations_.push_back(upper(name)); }

void XAppData::AddData(std::string_view name, Value value) {
  KIT_BUILTIN("XAPPDATA:ADDDATA");
  const std::string key = upper(name);
  const bool isOperation =
      std::find(operations_.begin(), operations_.end(), key) != operations_.end();
  if (isOperation || find(name))
    raise(Error("Class member already exists. Data can not be created", std::string(name),
                EG_ARG));
  insert(name, std::move(value));
}

void XAppData::SetData(std::string_view name, Value value) {
  KIT_BUILTIN("XAPPDATA:SETDATA");
  Slot* slot = find(name);
  if (!slot) raise(Error("Invalid Data name", std::string(name), EG_ARG));
  slot->value = std::move(value);
}

bool XAppData::IsData(std::string_view name) const { return find(name) != nullptr; }

const Value& XAppData::get(std::string_view name) const {
  KIT_BUILTIN("XAPPDATA:GET");
  const Slot* slot = find(name);
  if (!slot) raise(Error("Message not found", className() + ":" + upper(name), EG_NOMETHOD));
  return slot->value;
}

std::vector<std::string> XAppData::names() const {
  std::vector<std::string> out;
  out.reserve(slots_.size());
  for (const Slot& s : slots_) out.push_back(s.name);
  return out;
}

namespace {
XAppData*& installed() {
  static XAppData* current = nullptr;
  return current;
}
}  // namespace

XAppData& AppData() {
  static XAppData standIn;
  XAppData* current = installed();
  return current ? *current : standIn;
}

void installAppData(XAppData* appData) { installed() = appData; }

}  // namespace kit
