#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "text_document.h"

// What the server reads of a message: members of the type asked for, and
// nothing that is not there.
namespace json_members {

using nlohmann::json;

// The member `key` of `object` when it is there with the type asked for.
inline const json* Member(const json& object, const char* key, json::value_t type) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  if (it == object.end()) return nullptr;
  if (it->type() == type) return &*it;
  // The protocol's integers may come as unsigned or signed numbers.
  const bool integer = type == json::value_t::number_integer &&
                       it->type() == json::value_t::number_unsigned;
  return integer ? &*it : nullptr;
}

inline const std::string* StringMember(const json& object, const char* key) {
  const json* value = Member(object, key, json::value_t::string);
  return value ? &value->get_ref<const std::string&>() : nullptr;
}

inline std::optional<std::int64_t> IntegerMember(const json& object, const char* key) {
  const json* value = Member(object, key, json::value_t::number_integer);
  if (!value) return std::nullopt;
  if (value->is_number_unsigned() && value->get<std::uint64_t>() > INT64_MAX) return INT64_MAX;
  return value->get<std::int64_t>();
}

inline std::optional<TextPosition> PositionOf(const json& object, const char* key) {
  const json* position = Member(object, key, json::value_t::object);
  if (!position) return std::nullopt;
  const auto line = IntegerMember(*position, "line");
  const auto character = IntegerMember(*position, "character");
  if (!line || !character) return std::nullopt;
  return TextPosition{*line, *character};
}

}  // namespace json_members
