// Checks over the whole glossary: every term complete in three languages, the
// same placeholders everywhere, and the writing rules of each language.
#include "kavrol/text/glossary.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "kavrol/text/utf8.hpp"

namespace kavrol {
namespace {

// Every form a text has (one text for a plain term).
std::vector<std::string_view> formsOf(const TermText& text) {
  // other is always included. one, few and many are added only when non-empty, so a plain term
  // yields just its single text.
  std::vector<std::string_view> forms{text.other};
  for (auto form : {text.one, text.few, text.many}) {
    if (!form.empty()) forms.push_back(form);
  }
  return forms;
}

// Calls check on every form of every term in every locale, so a rule written once covers all
// texts.
template <typename Check>
void eachText(Check check) {
  for (const Term& term : glossary()) {
    for (Locale l : LOCALES) {
      for (auto form : formsOf(term.text(l))) check(term, l, form);
    }
  }
}

// latin matches ASCII letters only, and cyrillic covers U+0400 to U+04FF. A word is mixed if it
// contains any of both.
bool latin(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool cyrillic(char32_t c) { return c >= 0x400 && c <= 0x4FF; }

TEST(Glossary, KeysAreUniqueCamelCaseIdentifiers) {
  std::set<std::string_view> seen;
  for (const Term& term : glossary()) {
    // Keys must be unique, start with a lowercase letter and be alphanumeric, and findTerm must
    // return this very entry rather than an earlier duplicate.
    EXPECT_TRUE(seen.insert(term.key).second) << "duplicate " << term.key;
    ASSERT_FALSE(term.key.empty());
    EXPECT_TRUE(term.key[0] >= 'a' && term.key[0] <= 'z') << term.key;
    EXPECT_TRUE(std::all_of(term.key.begin(), term.key.end(), [](char c) { return std::isalnum(c); })) << term.key;
    EXPECT_EQ(findTerm(term.key), &term);
  }
}

TEST(Glossary, NoLanguageIsMissing) {
  eachText([](const Term& term, Locale l, std::string_view text) {
    EXPECT_FALSE(text.empty()) << term.key << " " << localeCode(l);
    // The first non-blank character must sit at 0, so no text starts with a space or a no-break
    // space.
    EXPECT_EQ(text.find_first_not_of(" \u00A0"), 0u) << term.key << " starts blank";
  });
}

TEST(Glossary, PlaceholdersAreTheSameInEveryLanguageAndForm) {
  for (const Term& term : glossary()) {
    // Reduces placeholder names to a sorted set, so order and repetition within a text do not
    // matter.
    auto sorted = [](std::string_view text) {
      auto names = placeholders(text);
      std::sort(names.begin(), names.end());
      names.erase(std::unique(names.begin(), names.end()), names.end());
      return names;
    };
    // The Uzbek other form is the reference that every language and form is compared with.
    const auto want = sorted(term.uz.other);
    for (Locale l : LOCALES) {
      for (auto form : formsOf(term.text(l))) EXPECT_EQ(sorted(form), want) << term.key << " " << localeCode(l);
    }
    // A plural text chooses its form by {n}.
    for (Locale l : LOCALES) {
      // A plural text must use {n}, the value its form is chosen by.
      if (term.text(l).plural) {
        EXPECT_NE(std::find(want.begin(), want.end(), "n"), want.end()) << term.key;
      }
    }
  }
}

TEST(Glossary, UzbekUsesTheLetterApostrophes) {
  for (const Term& term : glossary()) {
    for (auto text : formsOf(term.uz)) {
      EXPECT_EQ(text.find('\''), std::string_view::npos) << term.key << ": ASCII apostrophe";
      // Plain and right single quotes and backticks are refused in Uzbek. ʻ may only follow o, O,
      // g or G.
      EXPECT_EQ(text.find("’"), std::string_view::npos) << term.key << ": use ʼ (U+02BC)";
      EXPECT_EQ(text.find("`"), std::string_view::npos) << term.key;
      // ʻ (U+02BB) belongs only to oʻ and gʻ.
      const auto cps = utf8::decode(text);
      for (std::size_t i = 0; i < cps.size(); ++i) {
        if (cps[i] != 0x2BB) continue;
        ASSERT_GT(i, 0u) << term.key;
        EXPECT_NE(std::u32string_view(U"oOgG").find(cps[i - 1]), std::u32string_view::npos) << term.key;
      }
    }
  }
}

TEST(Glossary, RussianWordsAreOneScriptAndQuotesAreGuillemets) {
  for (const Term& term : glossary()) {
    for (auto text : formsOf(term.ru)) {
      EXPECT_EQ(text.find('"'), std::string_view::npos) << term.key << ": use « »";
      bool hasLatin = false, hasCyrillic = false;
      // A trailing space is added so the last word is checked too. Any character that is neither a
      // Latin nor a Cyrillic letter ends a word.
      for (char32_t c : utf8::decode(std::string(text) + " ")) {
        if (latin(c)) {
          hasLatin = true;
        } else if (cyrillic(c)) {
          hasCyrillic = true;
        } else {  // a word ends
          EXPECT_FALSE(hasLatin && hasCyrillic) << term.key << ": " << text;
          hasLatin = hasCyrillic = false;
        }
      }
    }
  }
}

TEST(Glossary, EnglishUsesUsSpellingAndTheTypographicApostrophe) {
  for (const Term& term : glossary()) {
    for (auto text : formsOf(term.en)) {
      EXPECT_EQ(text.find('\''), std::string_view::npos) << term.key << ": use ’";
      // Fragments of British spellings, matched anywhere in the text.
      for (std::string_view british : {"ancelled", "olour", "heque", "entre", "avour"}) {
        EXPECT_EQ(text.find(british), std::string_view::npos) << term.key << ": " << text;
      }
    }
  }
}

TEST(Glossary, ANumberAndTheWordAfterItAreJoinedByANoBreakSpace) {
  eachText([](const Term& term, Locale l, std::string_view text) {
    // Each "} " is a placeholder followed by an ordinary space. It is allowed only at the end of
    // the text or before "(" or "-"; otherwise the word after a number must be joined by a
    // no-break space.
    for (std::size_t i = text.find("} "); i != std::string_view::npos; i = text.find("} ", i + 1)) {
      const bool wordFollows = i + 2 < text.size() && text[i + 2] != '(' && text[i + 2] != '-';
      EXPECT_FALSE(wordFollows) << term.key << " " << localeCode(l) << ": " << text;
    }
  });
}

}  // namespace
}  // namespace kavrol
