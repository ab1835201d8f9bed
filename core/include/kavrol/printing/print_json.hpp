// Paper documents as JSON: the `PrintSpec` record exactly as the hub stores
// and sends it (absent optional fields omitted, never null), laid-out rows,
// and printer profiles. Malformed input fails with api::InputError naming the
// field.
#pragma once

#include <string_view>

#include "kavrol/boundary/api.hpp"
#include "kavrol/printing/print_spec.hpp"

namespace kavrol {

PrintSpec printSpecFromJson(const api::Json& json);
api::Json toJson(const PrintSpec& spec);
api::Json toJson(const PrintRow& row);

// `width_mm`, `codepage`, `qr`, `render_mode`; unknown fields are ignored.
PrintProfile printProfileFromJson(const api::Json& json);

std::string_view sizeName(PrintSize size);
// "wide", "tall", "large"; none for anything else.
std::optional<PrintSize> printSizeNamed(std::string_view name);
std::string_view qrSizeName(QrSize size);

}  // namespace kavrol
