/*
 * Builds the menu's category tree from parent ids and derives what the menu shows. That covers the
 * layout override, the depth-first order, the categories holding dishes together with their
 * ancestors, the active category, a category's scope of ids and the navigation rows. treeOf works
 * on a flat category list, breaks parent cycles and places every category exactly once.
 * shownTreeOf rebuilds the same links from a shown list's order and depths. An "own" id, the
 * prefix OWN_PREFIX plus a category id, names a chip for a parent's own dishes: its scope is that
 * one category, without its children.
 */
#include "kavrol/floor/menu_categories.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace kavrol {

namespace {

constexpr int NONE = -1;
// Navigation rows go at most this deep (0, 1, 2).
constexpr int NAV_MAX_DEPTH = 2;

// Parent links resolved to positions, with cycles broken: `order` is the
// depth-first order, `parent` and `depth` are per input position.
struct Tree {
  // `parent` holds a position or NONE; `children` lists positions in input order; `order` holds
  // each position exactly once.
  std::vector<int> parent;
  std::vector<int> depth;
  std::vector<std::size_t> order;
  std::vector<std::vector<std::size_t>> children;
};

// With duplicate ids, the first position wins, so parent links and lookups always reach the first
// copy.
std::unordered_map<std::string_view, std::size_t> firstIndexById(std::span<const MenuCategory> categories) {
  std::unordered_map<std::string_view, std::size_t> index;
  for (std::size_t i = 0; i < categories.size(); ++i) index.emplace(categories[i].id, i);
  return index;
}

Tree treeOf(std::span<const MenuCategory> categories) {
  const std::size_t n = categories.size();
  const auto index = firstIndexById(categories);
  Tree t{std::vector<int>(n, NONE), std::vector<int>(n, 0), {}, std::vector<std::vector<std::size_t>>(n)};
  for (std::size_t i = 0; i < n; ++i) {
    if (!categories[i].parentId) continue;
    const auto found = index.find(*categories[i].parentId);
    // A parent that is unknown, or that is the category itself, leaves the category as a root.
    if (found != index.end() && found->second != i) t.parent[i] = static_cast<int>(found->second);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (t.parent[i] != NONE) t.children[static_cast<std::size_t>(t.parent[i])].push_back(i);
  }
  std::vector<bool> placed(n, false);
  // Depth first without recursion: a long chain of categories cannot exhaust the stack.
  const auto walk = [&](std::size_t root) {
    std::vector<std::size_t> stack{root};
    t.depth[root] = 0;
    while (!stack.empty()) {
      const std::size_t i = stack.back();
      stack.pop_back();
      placed[i] = true;
      t.order.push_back(i);
      const auto& kids = t.children[i];
      // Children are pushed in reverse so that they pop, and appear in `order`, in input order.
      for (auto k = kids.rbegin(); k != kids.rend(); ++k) {
        if (placed[*k]) continue;
        t.depth[*k] = t.depth[i] + 1;
        stack.push_back(*k);
      }
    }
  };
  // Roots are walked in input order, so top-level categories keep their listed order.
  for (std::size_t i = 0; i < n; ++i) {
    if (t.parent[i] == NONE) walk(i);
  }
  // What is left hangs below a parent cycle: find the cycle above it and cut
  // it at the member listed first.
  for (std::size_t i = 0; i < n; ++i) {
    if (placed[i]) continue;
    std::unordered_set<std::size_t> seen;
    std::size_t j = i;
    while (seen.insert(j).second) j = static_cast<std::size_t>(t.parent[j]);
    std::size_t root = j;
    for (std::size_t k = static_cast<std::size_t>(t.parent[j]); k != j; k = static_cast<std::size_t>(t.parent[k])) {
      root = std::min(root, k);
    }
    // The cut member is removed from its old parent's children, so the tree has no cycle left for
    // categoryScope and visibleCategories.
    auto& siblings = t.children[static_cast<std::size_t>(t.parent[root])];
    siblings.erase(std::find(siblings.begin(), siblings.end(), root));
    t.parent[root] = NONE;
    walk(root);
  }
  return t;
}

// The same links over a shown list, read from its order and depths: the
// parent of an entry is the nearest entry before it that is one level up.
struct ShownTree {
  std::vector<int> parent;
  std::vector<std::vector<std::size_t>> children;
  std::unordered_map<std::string_view, std::size_t> index;
};

// Depths 0, 1, 1, 0, 2 give entries 1 and 2 the parent 0 and make 3 a root. Entry 4 skips a level,
// so it gets no parent and is not pushed as a parent for later entries. A negative depth counts as
// 0.
ShownTree shownTreeOf(std::span<const ShownCategory> visible) {
  ShownTree t{std::vector<int>(visible.size(), NONE), std::vector<std::vector<std::size_t>>(visible.size()), {}};
  std::vector<std::size_t> path;  // the latest entry of each depth above the current one
  for (std::size_t i = 0; i < visible.size(); ++i) {
    const int depth = std::max(0, visible[i].depth);
    path.resize(std::min(path.size(), static_cast<std::size_t>(depth)));
    if (depth > 0 && path.size() == static_cast<std::size_t>(depth)) {
      t.parent[i] = static_cast<int>(path.back());
      t.children[path.back()].push_back(i);
    }
    if (path.size() == static_cast<std::size_t>(depth)) path.push_back(i);
    t.index.emplace(visible[i].category.id, i);
  }
  return t;
}

// The keys are views into `itemCategoryIds`, so the counts must not outlive it.
std::unordered_map<std::string_view, std::int64_t> dishCounts(std::span<const std::string> itemCategoryIds) {
  std::unordered_map<std::string_view, std::int64_t> counts;
  for (const std::string& id : itemCategoryIds) ++counts[id];
  return counts;
}

std::int64_t countOf(const std::unordered_map<std::string_view, std::int64_t>& counts, std::string_view id) {
  const auto found = counts.find(id);
  return found == counts.end() ? 0 : found->second;
}

}  // namespace

std::string ownId(std::string_view categoryId) { return std::string(OWN_PREFIX) + std::string(categoryId); }

bool isOwnId(std::string_view id) { return id.starts_with(OWN_PREFIX); }

// An id without the own prefix is returned as it is.
std::string unOwn(std::string_view id) { return std::string(isOwnId(id) ? id.substr(OWN_PREFIX.size()) : id); }

// Categories [a, b, c] with layout [c, a] give [c, a, b]. Unknown and repeated layout ids are
// skipped, a place without a parent keeps the category's own parent, and categories the layout
// leaves out follow in their original order.
std::vector<MenuCategory> applyCategoryLayout(std::vector<MenuCategory> categories,
                                              const std::optional<std::vector<CategoryPlace>>& layout) {
  if (!layout) return categories;
  const auto index = firstIndexById(categories);
  std::vector<bool> taken(categories.size(), false);
  std::vector<MenuCategory> out;
  out.reserve(categories.size());
  for (const CategoryPlace& place : *layout) {
    const auto found = index.find(place.id);
    if (found == index.end() || taken[found->second]) continue;
    taken[found->second] = true;
    MenuCategory c = categories[found->second];
    if (place.parentId) c.parentId = place.parentId;
    out.push_back(std::move(c));
  }
  for (std::size_t i = 0; i < categories.size(); ++i) {
    if (!taken[i]) out.push_back(std::move(categories[i]));
  }
  return out;
}

std::vector<MenuCategory> orderCategories(std::span<const MenuCategory> categories) {
  const Tree tree = treeOf(categories);
  std::vector<MenuCategory> out;
  out.reserve(categories.size());
  for (std::size_t i : tree.order) out.push_back(categories[i]);
  return out;
}

std::vector<ShownCategory> visibleCategories(std::span<const MenuCategory> categories,
                                             std::span<const std::string> itemCategoryIds) {
  const Tree tree = treeOf(categories);
  const auto counts = dishCounts(itemCategoryIds);
  std::vector<bool> shown(categories.size(), false);
  for (std::size_t i = 0; i < categories.size(); ++i) {
    if (countOf(counts, categories[i].id) == 0) continue;
    // The walk up stops at the first ancestor already shown, so each chain is marked once. It ends
    // because treeOf cut every cycle.
    for (int j = static_cast<int>(i); j != NONE && !shown[static_cast<std::size_t>(j)];
         j = tree.parent[static_cast<std::size_t>(j)]) {
      shown[static_cast<std::size_t>(j)] = true;
    }
  }
  std::vector<ShownCategory> out;
  for (std::size_t i : tree.order) {
    if (!shown[i]) continue;
    // `header` marks a category shown only because something below it has dishes.
    out.push_back({categories[i], tree.depth[i], countOf(counts, categories[i].id) == 0});
  }
  return out;
}

std::optional<std::string> activeCategoryOf(std::span<const ShownCategory> visible,
                                            const std::optional<std::string>& chosen) {
  // With nothing shown, the chosen id is returned untouched, even when it is none.
  if (visible.empty()) return chosen;
  const ShownTree tree = shownTreeOf(visible);
  // From position i, a category with children that has its own dishes settles on its own chip, and
  // a header goes down to its first child. For example, a header "drinks" whose first child is the
  // leaf "tea" settles on "tea".
  const auto settle = [&](std::size_t i) {
    while (!tree.children[i].empty()) {
      if (!visible[i].header) return ownId(visible[i].category.id);
      i = tree.children[i].front();
    }
    return visible[i].category.id;
  };
  if (chosen) {
    const auto found = tree.index.find(isOwnId(*chosen) ? std::string_view(*chosen).substr(OWN_PREFIX.size())
                                                        : std::string_view(*chosen));
    if (found != tree.index.end()) {
      const std::size_t i = found->second;
      // An own chip stays chosen only while its category still has its own dishes and children;
      // otherwise it settles like a plain id.
      if (isOwnId(*chosen) && !visible[i].header && !tree.children[i].empty()) return chosen;
      return settle(i);
    }
  }
  const auto withDishes =
      std::find_if(visible.begin(), visible.end(), [](const ShownCategory& c) { return !c.header; });
  // The default is the first category holding dishes, or the first entry when every entry is a
  // header.
  return settle(withDishes == visible.end() ? 0 : static_cast<std::size_t>(withDishes - visible.begin()));
}

std::vector<std::string> categoryScope(std::span<const MenuCategory> categories, std::string_view id) {
  // An own id scopes only its own category; an id not in the list scopes just itself.
  if (isOwnId(id)) return {unOwn(id)};
  const auto index = firstIndexById(categories);
  const auto found = index.find(id);
  if (found == index.end()) return {std::string(id)};
  const Tree tree = treeOf(categories);
  std::vector<std::string> scope;
  std::vector<std::size_t> stack{found->second};
  while (!stack.empty()) {
    const std::size_t i = stack.back();
    stack.pop_back();
    scope.push_back(categories[i].id);
    const auto& kids = tree.children[i];
    // Children are pushed in reverse, so the scope lists the category and its descendants in
    // depth-first order.
    stack.insert(stack.end(), kids.rbegin(), kids.rend());
  }
  return scope;
}

std::vector<NavCategory> navCategories(std::span<const ShownCategory> visible, std::string_view active,
                                       std::span<const std::string> itemCategoryIds) {
  const ShownTree tree = shownTreeOf(visible);
  const auto counts = dishCounts(itemCategoryIds);
  const std::size_t n = visible.size();
  std::vector<std::int64_t> own(n), inScope(n);
  for (std::size_t i = 0; i < n; ++i) own[i] = countOf(counts, visible[i].category.id);
  // Children always follow their parent, so one backward pass adds up the scopes.
  for (std::size_t i = n; i-- > 0;) {
    // A parent with 2 dishes of its own and children with 3 and 1 gets 6 in scope.
    inScope[i] += own[i];
    if (tree.parent[i] != NONE) inScope[static_cast<std::size_t>(tree.parent[i])] += inScope[i];
  }
  std::vector<bool> onPath(n, false), opened(n, false);
  const bool ownChip = isOwnId(active);
  if (const auto found = tree.index.find(ownChip ? active.substr(OWN_PREFIX.size()) : active);
      found != tree.index.end()) {
    for (int j = static_cast<int>(found->second); j != NONE; j = tree.parent[static_cast<std::size_t>(j)]) {
      onPath[static_cast<std::size_t>(j)] = true;
      // Every ancestor of the active entry is opened; the entry itself opens only when the active
      // id is its own chip.
      opened[static_cast<std::size_t>(j)] = ownChip || static_cast<std::size_t>(j) != found->second;
    }
  }
  std::vector<NavCategory> out;
  for (std::size_t i = 0; i < n; ++i) {
    const int parent = tree.parent[i];
    // An entry is listed when it is top-level or its parent is opened; anything deeper than
    // NAV_MAX_DEPTH never is.
    const bool listed = parent == NONE || opened[static_cast<std::size_t>(parent)];
    if (!listed || visible[i].depth > NAV_MAX_DEPTH) continue;
    const bool hasChildren = !tree.children[i].empty();
    out.push_back({visible[i], hasChildren, inScope[i], onPath[i] && hasChildren});
    // The own chip comes right after an opened parent and before its children, one level deeper
    // and counting only the parent's own dishes. It is left out when the parent is already at the
    // deepest navigation level.
    if (opened[i] && hasChildren && own[i] > 0 && visible[i].depth < NAV_MAX_DEPTH) {
      ShownCategory chip{visible[i].category, visible[i].depth + 1, false};
      chip.category.id = ownId(visible[i].category.id);
      chip.category.parentId = visible[i].category.id;
      out.push_back({std::move(chip), false, own[i], false});
    }
  }
  return out;
}

}  // namespace kavrol
