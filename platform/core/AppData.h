// The settings object: declared members plus named values made at run time,
// one name space, names compared without regard to case.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Value.h"

namespace kit {

class XAppData : public Object {
 public:
  XAppData();
  std::string className() const override { return "XAPPDATA"; }

  // Creates a named value; raises "Class member already exists. Data can not
  // be created" when a member, an operation or a value has that name.
  void AddData(std::string_view name, Value value);
  // Assigns an existing value or member; raises "Invalid Data name" otherwise.
  void SetData(std::string_view name, Value value);
  // Whether a value or member of that name exists.
  bool IsData(std::string_view name) const;

  // Reads a value or member; raises "Message not found" when there is none.
  const Value& get(std::string_view name) const;
  // Names in the order they were made, as first spelled.
  std::vector<std::string> names() const;

 protected:
  // Declares a member with its initial value (for derived classes).
  void declare(std::string_view name, Value initial);
  // Reserves the name of an operation so that no value can take it.
  void reserveOperation(std::string_view name);

 private:
  struct Slot {
    std::string name;
    Value value;
  };
  const Slot* find(std::string_view name) const;
  Slot* find(std::string_view name);
  void insert(std::string_view name, Value value);

  std::vector<Slot> slots_;
  std::unordered_map<std::string, std::size_t> index_;  // upper-cased name -> slot
  std::vector<std::string> operations_;                  // upper-cased
};

// The global settings object. The application installs its own (a TAppData)
// at start; until then a plain XAppData stands in.
XAppData& AppData();
void installAppData(XAppData* appData);

}  // namespace kit
