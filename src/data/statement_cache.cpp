/*
 * Keeps prepared statements in a list ordered by last use, beside an index from shape text to list
 * position. Looking up by shape or by query text moves the hit to the front, and inserting trims
 * from the back. Every removal goes through drop, which finalizes the statement, so Entry pointers
 * and Match views end with their entry.
 */
#include "data/statement_cache.h"

#include <sqlite3.h>

namespace brackwell::dao {

StatementCache::Entry* StatementCache::find(std::string_view shape) {
    const auto found = index_.find(shape);
    if (found == index_.end()) return nullptr;
    // Splicing relinks the node without moving it, so the iterator and text view held in index_
    // stay good.
    order_.splice(order_.begin(), order_, found->second);
    return &found->second->second;
}

std::optional<StatementCache::Match> StatementCache::match(std::string_view sql) {
    for (auto position = order_.begin(); position != order_.end(); ++position) {
        if (std::optional<std::vector<jet::ShapeValue>> values =
                jet::valuesLike(sql, position->second.original, position->second.spans)) {
            order_.splice(order_.begin(), order_, position);
            return Match{position->first, &position->second, std::move(*values)};
        }
    }
    return std::nullopt;
}

StatementCache::Entry& StatementCache::insert(std::string shape, Entry entry) {
    // An older entry of the shape must go first: emplace would leave its index key in place,
    // pointing at the old node.
    erase(shape);
    order_.emplace_front(std::move(shape), std::move(entry));
    index_.emplace(order_.front().first, order_.begin());
    while (order_.size() > capacity_) drop(std::prev(order_.end()));
    return order_.front().second;
}

void StatementCache::erase(std::string_view shape) {
    const auto found = index_.find(shape);
    if (found != index_.end()) drop(found->second);
}

void StatementCache::clear() {
    while (!order_.empty()) drop(order_.begin());
}

void StatementCache::drop(Order::iterator position) {
    // The index key views the text inside the list node, so it has to go before the node does.
    index_.erase(position->first);
    sqlite3_finalize(position->second.statement);
    order_.erase(position);
}

}  // namespace brackwell::dao
