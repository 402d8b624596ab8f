/*
 * Reads a text file through a 64 KiB buffer and a cursor into it, so that lines can be taken one
 * at a time across separate script commands. Fill refills the buffer only once the cursor has used
 * it all, and ReadLine, AtEnd and ReadRest all go through Fill. Close resets the buffer and cursor
 * so that a later Open starts clean.
 */
#include "commands/text_file_reader.h"

namespace qm {
namespace {

constexpr size_t kChunk = 64 * 1024;

}  // namespace

bool TextFileReader::Open(platform::FileSystem& files, const std::string& path) {
  Close();
  file_ = files.Open(path, platform::OpenMode::kRead);
  if (!file_) return false;
  path_ = path;
  return true;
}

void TextFileReader::Close() {
  file_.reset();
  path_.clear();
  buffer_.clear();
  position_ = 0;
}

bool TextFileReader::Fill() {
  if (position_ < buffer_.size()) return true;
  if (!file_) return false;
  buffer_.resize(kChunk);
  // The buffer shrinks to the bytes actually read, so a read of zero leaves it empty and Fill
  // reports the end.
  buffer_.resize(file_->Read(buffer_.data(), kChunk));
  position_ = 0;
  return !buffer_.empty();
}

bool TextFileReader::AtEnd() { return !Fill(); }

std::string TextFileReader::ReadLine() {
  std::string line;
  while (Fill()) {
    size_t end = buffer_.find_first_of("\r\n", position_);
    if (end == std::string::npos) {
      line.append(buffer_, position_, std::string::npos);
      position_ = buffer_.size();
      continue;
    }
    line.append(buffer_, position_, end - position_);
    position_ = end + 1;
    // A carriage return takes the line feed after it along, even across
    // the end of the buffer.
    if (buffer_[end] == '\r' && Fill() && buffer_[position_] == '\n') ++position_;
    break;
  }
  return line;
}

std::string TextFileReader::ReadRest() {
  std::string text;
  bool first = true;
  while (!AtEnd()) {
    // The separator goes only between lines: remaining lines "a" and "b" give "a$NEWLINE$b", and a
    // single line gets no marker.
    if (!first) text += "$NEWLINE$";
    text += ReadLine();
    first = false;
  }
  return text;
}

}  // namespace qm
