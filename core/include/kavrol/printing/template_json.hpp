// Template configurations as JSON: the owner's configuration checked with the
// hub's fixed Uzbek messages, and templates read and written at the edge.
#pragma once

#include <optional>
#include <string>

#include "kavrol/boundary/api.hpp"
#include "kavrol/printing/print_template.hpp"

namespace kavrol {

struct TemplateCheck {
  bool ok = false;
  TemplateOptions config;                                   // when ok: the normalised configuration
  std::string message;                                      // when not: the first failure
  std::optional<std::string> fieldKey, blockId, blockKind;  // details of the failure
};

// The first failure wins, in the order the hub checks.
TemplateCheck checkTemplateConfig(PrintTemplate kind, const api::Json& raw);

api::Json toJson(const TemplateOptions& options);
api::Json toJson(const EffectiveTemplate& tmpl);
api::Json toJson(const TemplateCheck& check);

// Reading fails with api::InputError (a configuration with the check's text).
TemplateOptions templateOptionsFromJson(PrintTemplate kind, const api::Json& json);
EffectiveTemplate effectiveTemplateFromJson(const api::Json& json);

}  // namespace kavrol
