// The boundary's JSON reader must read every text exactly as the general JSON
// parser does (same values, same number kinds) and refuse what it refuses.
#include "kavrol/boundary/json_read.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kavrol::api {
namespace {

// The general parser's verdict: the value, or nothing when it refuses.
std::optional<Json> reference(const std::string& text) {
  try {
    return Json::parse(text);
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

std::optional<Json> ours(const std::string& text) {
  try {
    return readJson(text);
  } catch (const JsonSyntaxError&) {
    return std::nullopt;
  }
}

// Equal values of the same kinds all the way down (Json's == treats 1 and 1u
// and 1.0 alike).
bool sameKinds(const Json& a, const Json& b) {
  if (a.type() != b.type() || a != b) return false;
  if (a.is_object()) {
    for (auto it = a.begin(); it != a.end(); ++it) {
      if (!sameKinds(*it, b.at(it.key()))) return false;
    }
  }
  if (a.is_array()) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!sameKinds(a[i], b[i])) return false;
    }
  }
  return true;
}

void expectAgrees(const std::string& text) {
  const auto want = reference(text);
  const auto got = ours(text);
  ASSERT_EQ(want.has_value(), got.has_value()) << "text: " << text;
  if (want) {
    EXPECT_TRUE(sameKinds(*want, *got)) << "text: " << text << "\nwant " << want->dump() << "\ngot  " << got->dump();
  }
}

TEST(JsonRead, AgreesWithTheGeneralParser) {
  const std::vector<std::string> cases = {
      // values and kinds
      R"([])",
      R"({})",
      R"( [ 1 , -1 , 0 , -0 , 1.5 , -2e3 , 1E+2 , 3e-2 ] )",
      R"(true)",
      R"(null)",
      R"("plain")",
      R"({"a":{"b":[1,{"c":null}]},"d":false})",
      R"([9223372036854775807, -9223372036854775808, 18446744073709551615, 18446744073709551616, -9223372036854775809])",
      R"({"a":1,"a":2})",
      // strings
      R"(["\"\\\/\b\f\n\r\t"])",
      R"(["\u0041\u00e9\u4e2d\ud83d\ude00"])",
      "[\"Oʻzbek Ўзбек ёлка 😀\"]",
      // refused
      "",
      " ",
      "[",
      "]",
      "[1,]",
      "{\"a\":1,}",
      "{\"a\" 1}",
      "{a:1}",
      "[01]",
      "[1.]",
      "[.5]",
      "[1e]",
      "[+1]",
      "[-]",
      "[tru]",
      "[nul]",
      "[True]",
      "[1] x",
      "[\"a\nb\"]",
      "[\"\\x\"]",
      "[\"\\u12\"]",
      "[\"\\ud800\"]",
      "[\"\\udc00\"]",
      "[\"\\ud800\\u0041\"]",
      "[\"abc",
      "[1e400]",
      "[-1e400]",
      "[\"\xC0\xAF\"]",
      "[\"\xED\xA0\x80\"]",
      "[\"\xF4\x90\x80\x80\"]",
      "[\"\xE2\x82\"]",
      "[\"\x80\"]",
      "[\"\xF0\x9F\x98\x80\"]",
      "{\"\":\"\"}",
      "[1]\n",
      "\t{ }\r\n",
  };
  for (const std::string& text : cases) expectAgrees(text);
}

// Texts made from valid documents by changing, dropping or doubling bytes:
// whatever the general parser makes of them, this reader makes the same.
TEST(JsonRead, AgreesOnDamagedTexts) {
  const std::vector<std::string> seeds = {
      R"([{"id":"e1","type":"order.line_added","payload":{"qty":2,"unit_price":1500000,"name":"Plov \u00e9","note":"tez\n"}},-3.25e-1,true,null])",
      "{\"name\":{\"uz\":\"Oʻrik\",\"ru\":\"Урюк\"},\"list\":[0,1,[2,[3]]],\"ok\":false}",
  };
  const std::string alphabet = "{}[]\":,\\u0123456789abcdefE.-+ \ntrnl\xC3\xA9\xF0\x9F";
  std::mt19937 random(20261214);
  for (int round = 0; round < 20'000; ++round) {
    std::string text = seeds[std::size_t(round) % seeds.size()];
    const int edits = 1 + int(random() % 3);
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = random() % text.size();
      switch (random() % 3) {
        case 0: text[at] = alphabet[random() % alphabet.size()]; break;
        case 1: text.erase(at, 1); break;
        default: text.insert(at, 1, text[at]); break;
      }
      if (text.empty()) text = "x";
    }
    expectAgrees(text);
    if (HasFatalFailure()) return;
  }
}

TEST(JsonRead, RefusesNestingBeyondTheLimitWithoutExhaustingTheStack) {
  EXPECT_NO_THROW(readJson(std::string(MAX_DEPTH, '[') + std::string(MAX_DEPTH, ']')));
  EXPECT_THROW(readJson(std::string(MAX_DEPTH + 1, '[') + std::string(MAX_DEPTH + 1, ']')), JsonSyntaxError);
  EXPECT_THROW(readJson(std::string(1'000'000, '[')), JsonSyntaxError);
}

TEST(JsonRead, NamesTheOffsetOfTheFault) {
  try {
    readJson("[1, 2,, 3]");
    FAIL() << "accepted";
  } catch (const JsonSyntaxError& e) {
    EXPECT_STREQ(e.what(), "invalid number at byte 6");
  }
}

}  // namespace
}  // namespace kavrol::api
