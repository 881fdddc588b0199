// Delimited lists to arrays and back, small operations on the library's
// dynamic arrays, and the module-wide stack. Positions are 1-based. Arrays
// are handles: a routine that changes "the array" changes the caller's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace qtools {

// Splits at each first occurrence of the delimiter; the text after it (one
// character past the delimiter's start) is trimmed before the next search.
kit::Array QLIST2ARRAY(std::string_view cList, std::string_view cDelim = ";");
// Joins the display texts with the separator; a nested array is joined on a
// line of its own (followed by CR LF, no separator).
std::string QARRAY2LIST(const kit::Array& aList, std::string_view cSep = " ");
// A log entry's items: NIL is the separator "-----", an array is its own
// items, any other value a list of one.
kit::Array logItems(const kit::Value& entry);
// The list without empty items.
std::string QLISTNOEMPTY(std::string_view cList, std::string_view cDelim = ";");
// Closures "{|| piece}" of the untrimmed pieces of the list.
kit::Array QLIST2BLOCKARRAY(std::string_view cList, std::string_view cDelim = ";");
// Closures "{|| prefix + element}" of the text elements; the suffix plays no part.
kit::Array QARRAY2BLOCKARRAY(const kit::Array& aList, std::string_view cPrefix = "",
                             const kit::Value& cSuffix = {});

// Appends a value not found yet (list-search equality). 0 for an empty
// value, the found position, or the new length.
std::size_t QAAPPEND(kit::Array aList, const kit::Value& xValue);
// The first element matching the value (list-search equality), or NIL.
kit::Value QAGET(const kit::Array& aList, const kit::Value& xValue);
// Removes the first element matching the value (list-search equality).
kit::Array QADELETE(kit::Array aList, const kit::Value& xValue);
// Removes the element at the position (0 counts as 1); a position outside
// the array drops the last element instead.
kit::Array QADEL(kit::Array aList, long nPos = 1);
// Makes the caller's array a new one with the element placed before
// position nPos (nothing inserted past the end; an empty array gives the one
// element) and returns an independent copy of it.
kit::Array QAINSERT(kit::Array& aList, const kit::Value& xElement, long nPos = 1);
// Stores an independent copy of the value at the position; one past the end
// grows the array. Other positions raise a bound error.
kit::Array QAASSIGN(kit::Array aList, long nPos, const kit::Value& xValue);
// The distinct non-empty elements (first elements of nested arrays).
kit::Array QARRAYUNIQUE(const kit::Array& aList);
// The first largest element (0 for an empty array); nPos receives its
// position (left alone for an empty array). A failed comparison ends the walk.
kit::Value QAMAX(const kit::Array& aList);
kit::Value QAMAX(const kit::Array& aList, std::size_t& nPos);
// Elements from nStart on exactly equal to the value; a failed comparison
// ends the count.
std::size_t QACOUNT(const kit::Array& aList, const kit::Value& xValue, long nStart = 1);

// The module-wide stack. 1 push (returns the value), 2 pop (NIL when empty),
// 3 empty it (returns the value), 4 whether it is empty; other actions "".
kit::Value QSTACK(int nAction, const kit::Value& xValue = {});
kit::Value QPUSH(const kit::Value& xValue);
kit::Value QPOP();

}  // namespace qtools
