// A thin RAII layer over the SQLCipher C interface. Every failure throws
// Error carrying the database engine's own message.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "failure.hpp"

namespace kavrol::host::sql {

// A failure of the database engine: what() is its message; `code` its
// (possibly extended) result code.
class Error : public Failure {
 public:
  Error(const std::string& message, int code) : Failure(message), code_(code) {}
  // The primary result code (SQLITE_CORRUPT for every kind of corruption).
  int primaryCode() const { return code_ & 0xff; }

 private:
  int code_;
};

class Statement;

class Connection {
 public:
  // Opens the file read-write, creating it when it does not exist.
  explicit Connection(const std::filesystem::path& file);
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Runs one or more statements without parameters.
  void exec(std::string_view sql);
  Statement prepare(std::string_view sql);
  sqlite3* handle() const { return db_; }

 private:
  friend class Statement;
  [[noreturn]] void fail() const;
  sqlite3* db_ = nullptr;
};

class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  ~Statement();

  // Parameters are numbered from 1.
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, std::string_view value);
  Statement& bind(int index, std::nullopt_t);
  template <typename T>
  Statement& bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind(index, std::nullopt);
  }

  // Advances to the next row; false when the statement is done.
  bool step();
  // Runs a statement that returns no rows, then resets it for reuse.
  void run();
  void reset();

  bool isNull(int column) const;
  std::int64_t integer(int column) const;
  std::string text(int column) const;
  std::optional<std::int64_t> optionalInteger(int column) const;
  std::optional<std::string> optionalText(int column) const;

 private:
  friend class Connection;
  Statement(const Connection& connection, sqlite3_stmt* statement) : connection_(&connection), statement_(statement) {}
  const Connection* connection_;
  sqlite3_stmt* statement_;
};

// Begins a transaction; commits on commit(), rolls back when left without it.
class Transaction {
 public:
  explicit Transaction(Connection& connection);
  Transaction(const Transaction&) = delete;
  ~Transaction();
  void commit();

 private:
  Connection& connection_;
  bool done_ = false;
};

}  // namespace kavrol::host::sql
