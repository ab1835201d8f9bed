// Boundary readers of the printing functions: members of input objects named
// by their path in errors, template arguments and the snapshot's template rows.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "boundary/text_args.hpp"
#include "kavrol/boundary/api.hpp"
#include "kavrol/printing/print_template.hpp"

namespace kavrol::api {

// Reads the members of a view object, naming them by path in errors.
class View {
 public:
  View(const Json& json, std::string path) : j_(json), path_(std::move(path)) {
    if (!j_.is_object()) throw InputError(path_ + " must be an object");
  }
  bool has(const char* key) const { return j_.contains(key) && !j_[key].is_null(); }
  std::string text(const char* key) const {
    if (!has(key) || !j_[key].is_string()) throw InputError(path_ + "." + key + " must be a text");
    return j_[key].get<std::string>();
  }
  std::optional<std::string> optText(const char* key) const {
    return has(key) ? std::optional(text(key)) : std::nullopt;
  }
  std::int64_t whole(const char* key) const {
    const auto n = has(key) ? exactInteger(j_[key]) : std::nullopt;
    if (!n) throw InputError(path_ + "." + key + " must be a whole number");
    return *n;
  }
  std::optional<std::int64_t> optWhole(const char* key) const {
    return has(key) ? std::optional(whole(key)) : std::nullopt;
  }
  double number(const char* key) const {
    if (!has(key) || !j_[key].is_number()) throw InputError(path_ + "." + key + " must be a number");
    return j_[key].get<double>();
  }
  bool flag(const char* key) const { return has(key) && j_[key].is_boolean() && j_[key].get<bool>(); }
  // The document language under "locale"; absent means the default.
  Locale locale() const {
    if (!has("locale")) return DEFAULT_LOCALE;
    const auto found = localeFromCode(text("locale"));
    if (!found) throw InputError(path_ + ".locale must be uz, ru or en");
    return *found;
  }
  std::vector<std::string> texts(const char* key) const {
    std::vector<std::string> out;
    if (!has(key)) return out;
    const Json& items = list(key);
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!items[i].is_string()) throw InputError(path_ + "." + key + "[" + std::to_string(i) + "] must be a text");
      out.push_back(items[i].get<std::string>());
    }
    return out;
  }
  View child(const char* key) const { return View(member(key), path_ + "." + key); }
  const Json& list(const char* key) const {
    if (!member(key).is_array()) throw InputError(path_ + "." + key + " must be a list");
    return member(key);
  }
  const std::string& path() const { return path_; }

 private:
  // A missing member reads as null (a const lookup of a missing key is not
  // allowed on the JSON type).
  const Json& member(const char* key) const {
    static const Json none;
    return j_.contains(key) ? j_[key] : none;
  }

  const Json& j_;
  std::string path_;
};

// An effective template, or none when the argument is absent or null.
std::optional<EffectiveTemplate> templateArg(const Json& args, std::size_t index);

// The `print_templates` rows of the snapshot; rows of a kind this terminal
// does not print are left out.
std::vector<TemplateRow> templateRowsFrom(const Json& v, const std::string& what);

}  // namespace kavrol::api
