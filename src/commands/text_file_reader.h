// The one text-file reader of a run, shared by every "Read from Text File"
// line: it stays open between commands until its file's end is reached or
// another file is read, so a script reads a file line by line by repeating
// the same line in a loop.
#ifndef QUILLMARK_COMMANDS_TEXT_FILE_READER_H
#define QUILLMARK_COMMANDS_TEXT_FILE_READER_H

#include <memory>
#include <string>

#include "platform/file_system.h"

namespace qm {

class TextFileReader {
 public:
  // The path of the open file; empty when none is open.
  const std::string& Path() const { return path_; }

  // Opens a file read-only in place of the open one; false (and nothing
  // open) when it cannot be opened.
  bool Open(platform::FileSystem& files, const std::string& path);
  void Close();

  bool AtEnd();
  // The next line without its line break (CR LF, LF or a lone CR).
  std::string ReadLine();
  // Every remaining line, joined by "$NEWLINE$".
  std::string ReadRest();

 private:
  // Makes sure a byte is buffered; false at the end of the file.
  bool Fill();

  std::string path_;
  std::unique_ptr<platform::File> file_;
  std::string buffer_;
  size_t position_ = 0;
};

}  // namespace qm

#endif
