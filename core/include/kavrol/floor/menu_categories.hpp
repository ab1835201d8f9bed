// The layout of menu categories on the order screen: parents before their
// children, empty categories hidden, group titles for categories that only
// hold other categories, and the chips of the navigation rows.
//
// The local store keeps neither the parent links nor the hub's order, so the
// layout from the snapshot restores them first (`applyCategoryLayout`).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavrol/boundary/json.hpp"

namespace kavrol {

// The chip for the dishes of a category itself, beside its children: "own:" + id.
inline constexpr std::string_view OWN_PREFIX = "own:";

std::string ownId(std::string_view categoryId);
bool isOwnId(std::string_view id);
// The category id of an "own:" chip; any other id as it is.
std::string unOwn(std::string_view id);

// A menu category. A parent that is absent, unknown or the category itself
// makes it top level. `stored` is the row as the page holds it (name, sort
// order, …); it travels back unchanged apart from `id` and `parentId`.
struct MenuCategory {
  std::string id;
  std::optional<std::string> parentId;
  Json stored = Json::object();
};

// One entry of the snapshot's category layout.
struct CategoryPlace {
  std::string id;
  std::optional<std::string> parentId;
};

// A category that is shown: `depth` 0 for top level; `header` when it has no
// dishes of its own and stands as the title of its shown children.
struct ShownCategory {
  MenuCategory category;
  int depth = 0;
  bool header = false;
};

// An entry of the navigation rows. `hasChildren`: it has shown children;
// `count`: dishes in its scope (an "own:" chip counts only its own); `open`:
// on the path to the active category and having children.
struct NavCategory {
  ShownCategory shown;
  bool hasChildren = false;
  std::int64_t count = 0;
  bool open = false;
};

// Categories in layout order, each given the layout's parent when it names
// one; categories the layout does not list follow in their stored order.
// Without a layout the list is unchanged.
std::vector<MenuCategory> applyCategoryLayout(std::vector<MenuCategory> categories,
                                              const std::optional<std::vector<CategoryPlace>>& layout);

// Depth first, parents before children, the input order kept at every level.
// Categories caught in a parent cycle follow at the end: each cycle is broken
// at its member listed first, which becomes top level, so nothing is lost.
std::vector<MenuCategory> orderCategories(std::span<const MenuCategory> categories);

// The categories that have dishes of their own (one entry of
// `itemCategoryIds` per dish), with all their ancestors, in the order of
// `orderCategories`. No dishes: nothing is shown.
std::vector<ShownCategory> visibleCategories(std::span<const MenuCategory> categories,
                                             std::span<const std::string> itemCategoryIds);

// The category (or "own:" chip) to show, from the one chosen: a category with
// shown children settles on its own chip when it has dishes, else on its first
// child (again settled); an "own:" chip stays while its category is shown with
// dishes and children. Nothing chosen or not shown: the first category with
// dishes, else the first shown. No shown category: `chosen` as it is.
std::optional<std::string> activeCategoryOf(std::span<const ShownCategory> visible,
                                            const std::optional<std::string>& chosen);

// The category ids whose dishes an id shows: an "own:" chip only its
// category; any other id the category and all its descendants.
std::vector<std::string> categoryScope(std::span<const MenuCategory> categories, std::string_view id);

// The navigation rows for the active category: every top-level category, and
// the children of each category on the path from the root to the active one
// (the active one itself only when it is an "own:" chip), at most three
// levels deep. Each opened category that has dishes of its own leads its
// children's row with its "own:" chip.
std::vector<NavCategory> navCategories(std::span<const ShownCategory> visible, std::string_view active,
                                       std::span<const std::string> itemCategoryIds);

}  // namespace kavrol
