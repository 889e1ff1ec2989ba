#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "byte_source.h"

// Bytes read already, then the rest of the source they came from: a file
// read in part for a first look is checked from its first byte without
// being opened again.
class Replaying : public ByteSource {
 public:
  Replaying(std::string kept, std::unique_ptr<ByteSource> rest)
      : kept_(std::move(kept)), rest_(std::move(rest)) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    if (at_ < kept_.size()) {
      const std::size_t n = std::min(size, kept_.size() - at_);
      std::memcpy(buffer, kept_.data() + at_, n);
      at_ += n;
      if (at_ == kept_.size()) std::string().swap(kept_), at_ = 0;
      return n;
    }
    return rest_ ? rest_->Read(buffer, size) : 0;
  }

 private:
  std::string kept_;
  std::size_t at_ = 0;
  std::unique_ptr<ByteSource> rest_;
};
