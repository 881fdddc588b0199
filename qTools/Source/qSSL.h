// qSSL: single-byte text and UTF-8, Java-style escapes, XML on one line and
// element nodes, certificate dates.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace qtools {

int QSTRISUTF8(std::string_view cText, int nPending = 0);
std::string QASC2UTF8(char c);
std::string QSTR2UTF8(std::string_view cText);
// Decodes the sequence at the start; nPos grows by the extra bytes used.
char QUTF8TOASC(std::string_view cText, std::size_t& nPos);
std::string QUTF8TOSTR(std::string_view cText);
std::string HB_UTF8TOSTR(std::string_view cText);
std::string JAVA2UTF8(std::string_view cText);
bool QSTRISSCAPED(std::string_view cText);
std::string QSCAPEDTOSTRING(std::string_view cText);
std::string XMLVALID(std::string_view cXml);
// An XML element node; a NIL text leaves the node without content.
std::shared_ptr<kit::Object> NEWNODE(std::string_view cName, const kit::Value& cText = {},
                                     const kit::Value& hAttributes = {});
// The element's XML text (for showing a node).
std::string xmlNodeText(const kit::Object& node);
std::string X509TOSTRDATETIME(std::string_view cDate);

void registerSslRoutines();

}  // namespace qtools
