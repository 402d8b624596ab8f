// The commands that read documents: plain text files line by line (and the
// one that writes them), INI values, XML elements and attributes, and XPath
// results. Whatever a file holds, they answer with text; a file that cannot
// be read gives the empty text.
#ifndef QUILLMARK_COMMANDS_DOCUMENT_QUERIES_H
#define QUILLMARK_COMMANDS_DOCUMENT_QUERIES_H

#include <string>

#include "script/script_line.h"

namespace qm {

// 1 file ("#READALL\" in front: all remaining lines), 2 line variable,
// 3 end-of-file variable (optional).
void ReadFromTextFileCommand(ScriptLine& line);
// 1 file, 2 text, 3 flag: insert as the first line, else append.
void WriteToTextFileCommand(ScriptLine& line);
// 1 result variable, 2 INI file, 3 section, 4 key.
void GetIniFileSettingsCommand(ScriptLine& line);
// 1 result variable, 2 XML file, 3 element path ("a\b\c"), 4 attribute
// ("" the elements' text).
void GetXmlFileSettingsCommand(ScriptLine& line);
// 1 XML file, 2 queries joined by "+", 3 result variable, 4 what of each
// node: 0 markup, 1 name, 2 value, 3 text.
void EvaluateXPathQueryCommand(ScriptLine& line);

// The XML answers on a document's bytes, in UTF-8: the values of an element
// path's elements (or of their attribute) and the XPath results, each
// joined by "$NEWLINE$"; empty for a document that is not well-formed or a
// query the XPath component rejects. XPath answers stop after 16 MiB.
std::string XmlElementValues(const std::string& document, const std::string& elementPath,
                             const std::string& attribute);
std::string XPathResults(const std::string& document, const std::string& queries, int what);

}  // namespace qm

#endif
