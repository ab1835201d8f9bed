// Language and display formatting at the JSON boundary.
#include "boundary/text_args.hpp"
#include "kavrol/boundary/api.hpp"
#include "kavrol/boundary/json_read.hpp"
#include "kavrol/text/format.hpp"
#include "kavrol/text/glossary.hpp"

namespace kavrol::api {

namespace {

// A whole number for `fn`; anything else fails with the rule's range text.
std::int64_t wholeFor(const Json& args, std::size_t index, std::string_view fn) {
  // `exactInteger` decides what is whole; on failure the message names `fn` and shows the value it
  // got.
  const Json& v = arg(args, index);
  if (const auto n = exactInteger(v)) return *n;
  throw RuleError(std::string(fn) + ": butun son kerak, keldi " + displayValue(v));
}

// Same check as `wholeFor`, with the error text taken from `format_text::notTiyin`.
Tiyin tiyinFor(const Json& args, std::size_t index, std::string_view fn) {
  const Json& v = arg(args, index);
  if (const auto n = exactInteger(v)) return *n;
  throw RuleError(format_text::notTiyin(fn, displayValue(v)));
}

// A day: "YYYY-MM-DD", or milliseconds since 1970 (its UTC day).
CivilDate dateArg(const Json& args, std::size_t index) {
  // A string that does not parse as a date falls through to the InputError. So do numbers that are
  // not exact integers and values of any other kind.
  const Json& v = arg(args, index);
  if (v.is_string()) {
    if (const auto date = parseCivilDate(v.get<std::string>())) return *date;
  } else if (const auto millis = exactInteger(v)) {
    return civilDateOfMillis(*millis);
  }
  throw InputError(argName(index) + " must be a day \"YYYY-MM-DD\" or milliseconds since 1970");
}

TermParams paramsArg(const Json& args, std::size_t index) {
  TermParams params;
  // A missing or null argument means no parameters.
  if (index >= args.size() || args[index].is_null()) return params;
  const Json& v = args[index];
  if (!v.is_object()) throw InputError(argName(index) + " must be an object of parameters");
  for (const auto& [name, value] : v.items()) {
    // Every value keeps its display text for substitution, and only JSON numbers also get
    // `number`. So "3" passed as a string cannot serve as the plural n in `t`.
    TermParam p{displayValue(value), std::nullopt};
    if (value.is_number()) p.number = value.get<double>();
    params.emplace_back(name, std::move(p));
  }
  return params;
}

std::vector<std::optional<std::string>> candidatesArg(const Json& args, std::size_t index) {
  const Json& v = arg(args, index);
  if (!v.is_array()) throw InputError(argName(index) + " must be a list of language candidates");
  std::vector<std::optional<std::string>> out;
  // Non-string entries become nullopt rather than being dropped; `resolveLocale` skips them.
  for (const Json& c : v) out.push_back(c.is_string() ? std::optional(c.get<std::string>()) : std::nullopt);
  return out;
}

std::vector<Locale> allowedArg(const Json& args, std::size_t index) {
  // A missing or null argument allows every locale. An empty array stays empty, and
  // `resolveLocale` then answers with DEFAULT_LOCALE.
  if (index >= args.size() || args[index].is_null()) return {LOCALES.begin(), LOCALES.end()};
  const Json& v = args[index];
  if (!v.is_array()) throw InputError(argName(index) + " must be a list of languages");
  std::vector<Locale> out;
  for (const Json& c : v) {
    const auto locale = c.is_string() ? localeFromCode(c.get<std::string>()) : std::nullopt;
    // One unknown or non-string entry rejects the whole list.
    if (!locale) throw InputError(argName(index) + " must hold only uz, ru or en");
    out.push_back(*locale);
  }
  return out;
}

// The names by language as they were written: "else the first one" is the
// first name written, which a JSON value (its members sorted by key) has lost.
// Only the shape [{names…}, …] is read here; any other goes the general way.
std::optional<Json> localNameFromText(std::string_view argsJson) {
  JsonReader in(argsJson);
  // Returning nullopt hands any other shape back to the general path.
  if (!in.take('[') || !in.take('{')) return std::nullopt;
  LocalNames names;
  // An empty object is accepted and leaves `names` empty.
  if (!in.take('}')) {
    do {
      std::string lang = in.string();
      in.expect(':');
      const Json name = in.value(2);
      // A later duplicate replaces an earlier one, as it does in a JSON value.
      std::erase_if(names, [&lang](const auto& entry) { return entry.first == lang; });
      // The erase runs before the kind check, so a later non-string duplicate removes an earlier
      // string name without adding one.
      if (name.is_string()) names.emplace_back(std::move(lang), name.get<std::string>());
    } while (in.take(','));
    in.expect('}');
  }
  // Slot 0 holds a null so that `localeArg(rest, 1)` reads the second argument at the same index
  // as on the general path.
  Json rest = Json::array({nullptr});
  while (in.take(',')) rest.push_back(in.value(1));
  in.expect(']');
  in.finish();
  return localName(names, localeArg(rest, 1));
}

// Names come in the Json value's key order, not as written; `localNameFromText` keeps the written
// order. Non-string values are skipped.
LocalNames namesArg(const Json& args, std::size_t index) {
  LocalNames names;
  const Json& v = arg(args, index);
  if (v.is_null()) return names;
  if (!v.is_object()) throw InputError(argName(index) + " must be an object of names by language");
  for (const auto& [lang, name] : v.items()) {
    if (name.is_string()) names.emplace_back(lang, name.get<std::string>());
  }
  return names;
}

// Builds the reply object from the locale's table row; the language code is not among the fields.
Json metaJson(Locale l) {
  const LocaleMeta& m = localeMeta(l);
  const auto list = [](const auto& items) {
    Json out = Json::array();
    for (std::string_view s : items) out.push_back(s);
    return out;
  };
  return {{"name", m.name},
          {"htmlLang", m.htmlLang},
          {"group", m.group},
          {"decimal", m.decimal},
          {"currency", m.currency},
          {"million", m.million},
          {"billion", m.billion},
          {"minute", m.minute},
          {"hour", m.hour},
          {"weekdays", list(m.weekdays)},
          {"weekdaysShort", list(m.weekdaysShort)},
          {"months", list(m.months)}};
}

// One table row per formatting function, named as the rule.
#define KAVROL_MONEY(NAME)                                                                    \
  {                                                                                           \
#NAME, [](const Json& a) -> Json { return NAME(tiyinFor(a, 0, #NAME), localeArg(a, 1)); } \
  }
// Argument 0 must be a whole number and argument 1 is the locale.
#define KAVROL_WHOLE(NAME)                                                                    \
  {                                                                                           \
#NAME, [](const Json& a) -> Json { return NAME(wholeFor(a, 0, #NAME), localeArg(a, 1)); } \
  }
// Argument 0 must be a whole number; these functions take no locale.
#define KAVROL_SECONDS(NAME)                                                 \
  {                                                                          \
#NAME, [](const Json& a) -> Json { return NAME(wholeFor(a, 0, #NAME)); } \
  }
// Argument 0 is a day, given as a date text or as milliseconds.
#define KAVROL_DAY(NAME)                                                              \
  {                                                                                   \
#NAME, [](const Json& a) -> Json { return NAME(dateArg(a, 0), localeArg(a, 1)); } \
  }

// Maps each boundary name to a handler that reads its arguments from the JSON array. `localName`
// also carries a reader that works on the raw argument text.
const Entry LOCALE_FUNCTIONS[] = {
    {"t", [](const Json& a) -> Json { return t(stringArg(a, 0), localeArg(a, 1), paramsArg(a, 2)); }},
    {"termOrRaw", [](const Json& a) -> Json { return termOrRaw(stringArg(a, 0), localeArg(a, 1)); }},
    {"resolveLocale",
     [](const Json& a) -> Json {
       // Read into a local first, so a bad allowed list is reported before a bad candidate list;
       // argument evaluation order inside a single call is unspecified.
       const auto allowed = allowedArg(a, 1);
       return localeCode(resolveLocale(candidatesArg(a, 0), allowed));
     }},
    {"isLocale", [](const Json& a) -> Json { return arg(a, 0).is_string() && isLocale(stringArg(a, 0)); }},
    {"pluralCategory",
     [](const Json& a) -> Json { return pluralName(pluralCategory(numberArg(a, 0), localeArg(a, 1))); }},
    {"localName", [](const Json& a) -> Json { return localName(namesArg(a, 0), localeArg(a, 1)); }, localNameFromText},
    {"localeMeta", [](const Json& a) -> Json { return metaJson(localeArg(a, 0)); }},
    KAVROL_MONEY(formatAmount),
    KAVROL_MONEY(formatMoney),
    KAVROL_MONEY(formatMoneyCompact),
    KAVROL_MONEY(formatMoneyTiny),
    KAVROL_WHOLE(formatCount),
    KAVROL_WHOLE(formatPercent),
    KAVROL_WHOLE(formatTenths),
    KAVROL_WHOLE(formatQuantity),
    KAVROL_WHOLE(formatDuration),
    KAVROL_WHOLE(hours),
    KAVROL_SECONDS(formatTimer),
    KAVROL_SECONDS(formatOverdue),
    KAVROL_DAY(formatDayLabel),
    KAVROL_DAY(formatDateShort),
    KAVROL_DAY(formatDateLong),
    {"formatDateRange",
     [](const Json& a) -> Json { return formatDateRange(dateArg(a, 0), dateArg(a, 1), localeArg(a, 2)); }},
    {"phoneDigits", [](const Json& a) -> Json { return phoneDigits(stringArg(a, 0)); }},
    {"formatPhoneLocal", [](const Json& a) -> Json { return formatPhoneLocal(stringArg(a, 0)); }},
    {"quantityFromNumeric",
     [](const Json& a) -> Json {
       // A missing argument acts as null. Strings pass through, numbers pass their dumped text,
       // any other kind passes nullopt, and a nullopt result becomes null.
       const Json& v = a.empty() ? Json() : a[0];
       std::optional<std::string> text;
       if (v.is_string()) text = v.get<std::string>();
       if (v.is_number()) text = v.dump();
       const auto q = quantityFromNumeric(text ? std::optional<std::string_view>(*text) : std::nullopt);
       return q ? Json(*q) : Json();
     }},
    {"quantityToNumeric", [](const Json& a) -> Json { return quantityToNumeric(intArg(a, 0)); }},
    {"parseQuantity", [](const Json& a) -> Json { return parseQuantity(stringArg(a, 0)); }},
};

#undef KAVROL_MONEY
#undef KAVROL_WHOLE
#undef KAVROL_SECONDS
#undef KAVROL_DAY

}  // namespace

// A view over the static table, valid for the whole program.
std::span<const Entry> localeFunctions() { return LOCALE_FUNCTIONS; }

}  // namespace kavrol::api
