#pragma once

#include <memory>
#include <string>

#include "script_file.h"

// A script's head, read before its check: whether it declares AutoHotkey
// v2, and the script again from its first byte for the check, so that the
// file is opened and read once. `again` is null when the check should open
// the file itself: it could not be opened or read here (the check then
// tells why), or its head was too long to keep.
struct ScriptHead {
  bool declaresV2 = false;
  std::unique_ptr<ByteSource> again;
};

ScriptHead ReadScriptHead(const std::string& path, ScriptFiles& files);

// `files`, except that opening `path` gives `opened` the first time.
class OpenedOnce : public ScriptFiles {
 public:
  OpenedOnce(ScriptFiles& files, std::string path, std::unique_ptr<ByteSource> opened)
      : files_(files), path_(std::move(path)), opened_(std::move(opened)) {}
  // The file was opened as a regular file already.
  bool IsRegularFile(const std::string& path) override {
    return (opened_ && path == path_) || files_.IsRegularFile(path);
  }
  std::unique_ptr<ByteSource> Open(const std::string& path) override {
    if (opened_ && path == path_) return std::move(opened_);
    return files_.Open(path);
  }

 private:
  ScriptFiles& files_;
  std::string path_;
  std::unique_ptr<ByteSource> opened_;
};
