#pragma once
// The prepared statements of one SQLite connection, kept by the text of their query shape so
// that every later query of that shape runs the same statement again; when the cache is full
// the least recently used goes. Each statement keeps the description of its result columns,
// and the query text it was first prepared for, against which a later query's text is
// matched without taking its shape again.

#include <cstddef>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/query_shape.h"

struct sqlite3_stmt;

namespace brackwell::dao {

struct ColumnSet;

class StatementCache {
public:
    struct Entry {
        sqlite3_stmt* statement = nullptr;  // owned by the cache; reset whenever it is not running
        std::shared_ptr<const ColumnSet> columns;
        int reprepares = 0;  // SQLite's count of the statement's re-preparations when `columns` was read
        // The most cells and text bytes one run has read, to size the next run's buffers.
        std::size_t cells = 0;
        std::size_t bytes = 0;
        // A query text of the shape, and where its values lie in it.
        std::string original;
        std::vector<jet::ValueSpan> spans;
    };

    // A kept statement that a query text matches (jet::valuesLike), with the query's values.
    struct Match {
        std::string_view shape;  // the key, valid while the entry is kept
        Entry* entry;
        std::vector<jet::ShapeValue> values;
    };

    // A cache of `capacity` statements; 0 keeps none.
    explicit StatementCache(std::size_t capacity) : capacity_(capacity) {}
    ~StatementCache() { clear(); }
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    std::size_t capacity() const { return capacity_; }
    std::size_t size() const { return order_.size(); }

    // The entry of a shape, now the most recently used one; nullptr when none is kept.
    Entry* find(std::string_view shape);
    // The entry whose original text `sql` differs from only in its values, most recently used
    // first; it becomes the most recently used one. Nothing when none does.
    std::optional<Match> match(std::string_view sql);
    // Keeps the entry's statement for a shape from now on; the least recently used ones go
    // once more than `capacity` are kept.
    Entry& insert(std::string shape, Entry entry);
    // Finalizes the statement of a shape, if one is kept.
    void erase(std::string_view shape);
    void clear();

private:
    using Order = std::list<std::pair<std::string, Entry>>;
    void drop(Order::iterator position);

    std::size_t capacity_;
    Order order_;  // most recently used first
    std::unordered_map<std::string_view, Order::iterator> index_;  // keys view the texts in order_
};

}  // namespace brackwell::dao
