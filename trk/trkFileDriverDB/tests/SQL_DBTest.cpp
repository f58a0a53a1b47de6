/*
 * Runs the SQLite wrapper CSQL_DB and its statement holder CSQLStatement against real files, with
 * each test's files in a TestFolder of its own. A statement goes through Prepare or DoPrepare,
 * then Step, then Finalize, and from preparation on it holds a lock that all connections share.
 * Finalize, Close or the end of the holder's life gives that lock back, so a path that forgets it
 * blocks other connections too. Some failures come back as result codes and others as
 * trkException, and the tests pin down which call does which.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include "Helpkit/Helpkit.h"
#include "SQL_DB.h"
#include "TestFolder.h"
#include "trk/trkBase/trkException.h"

namespace {

TEST(SQL_DB, OpenCreatesMissingFileOnlyWhenAsked) {
  TestFolder folder;
  const std::string made = folder.File("made.track");
  const std::string absent = folder.File("absent.track");
  {
    CSQL_DB db;
    db.Open(made);
    EXPECT_TRUE(db.IsOpen());
    // This is SQLite's own text for SQLITE_OK, so a successful Open leaves that message rather
    // than an empty string.
    EXPECT_EQ(db.GetLastError(), "not an error");
  }
  EXPECT_TRUE(std::filesystem::exists(made));

  CSQL_DB db;
  // With false as second argument a missing file is an error, and the failed attempt must not
  // leave an empty file behind.
  EXPECT_THROW(db.Open(absent, false), trkException);
  EXPECT_FALSE(db.IsOpen());
  EXPECT_FALSE(std::filesystem::exists(absent));
}

TEST(SQL_DB, OpenRefusesUnusablePaths) {
  TestFolder folder;
  std::ofstream(folder.File("plain")) << "x";
  // The first path is a folder, the second treats the plain file as a folder; SQLite can open
  // neither, even with leave to create.
  const std::string paths[] = {folder.Path().string(), folder.File("plain/below.track")};
  for (const std::string& path : paths) {
    CSQL_DB db;
    try {
      db.Open(path);
      ADD_FAILURE() << path;
    } catch (const trkException& e) {
      EXPECT_NE(std::string(e.what()).find("unable to open database file"), std::string::npos) << e.what();
      EXPECT_STREQ(e.GetFunction(), "CSQL_DB::Open");
    }
    EXPECT_FALSE(db.IsOpen());
  }
}

TEST(SQL_DB, CallsWithoutConnectionReportThroughResults) {
  CSQL_DB db;
  // GetLastError hands out a reference that can be written to. The marker set here must survive
  // all the calls below, which shows that calls without a connection report through their results
  // and leave the message alone.
  db.GetLastError() = "earlier";
  CSQLStatement stmt;
  EXPECT_EQ(db.Exec("CREATE TABLE T(a)"), -1);
  EXPECT_EQ(db.Prepare("SELECT 1", stmt), -1);
  EXPECT_EQ(db.Step(stmt), -1);
  EXPECT_EQ(db.Finalize(stmt), -1);
  EXPECT_EQ(db.BeginTransaction(), SQLITE_MISUSE);
  EXPECT_EQ(db.CommitTransaction(), SQLITE_MISUSE);
  EXPECT_EQ(db.GetInt(stmt, 0), 2147483647);
  EXPECT_EQ(db.GetDouble(stmt, 0), -1e-35);
  EXPECT_EQ(db.GetLastError(), "earlier");
  EXPECT_NO_THROW(db.Close());
}

TEST(SQL_DB, FailuresCarrySQLiteMessages) {
  TestFolder folder;
  CSQL_DB db;
  db.Open(folder.File("a.track"));
  try {
    db.Exec("CREATE TABLEX T(a)");
    ADD_FAILURE();
  } catch (const trkException& e) {
    EXPECT_NE(std::string(e.what()).find("syntax error"), std::string::npos) << e.what();
    EXPECT_STREQ(e.GetFile(), "SQLDB");
    EXPECT_EQ(e.GetLine(), 115);
  }
  CSQLStatement stmt;
  try {
    db.DoPrepare("SELECT * FROM missing WHERE a=?1", stmt, 1);
    ADD_FAILURE();
  } catch (const trkException& e) {
    EXPECT_NE(std::string(e.what()).find("no such table: missing"), std::string::npos) << e.what();
    EXPECT_STREQ(e.GetFunction(), "CSQL_DB::DoPrepare");
  }
  // A failed preparation leaves no statement and no lock behind.
  EXPECT_FALSE(stmt);
  // Prepare answers the missing table with a nonzero code where DoPrepare threw. Had DoPrepare
  // kept the lock, this call from the same thread would throw std::system_error instead.
  EXPECT_NE(db.Prepare("SELECT * FROM missing", stmt), 0);
  EXPECT_EQ(db.Step(stmt), -1);
  EXPECT_EQ(db.Finalize(stmt), -1);
  EXPECT_EQ(db.Prepare("SELECT 1", stmt), 0);
  EXPECT_EQ(db.Finalize(stmt), 0);
}

TEST(SQL_DB, TableExistsAnswersOneOrMinusOne) {
  TestFolder folder;
  CSQL_DB db;
  db.Open(folder.File("a.track"));
  db.Exec("CREATE TABLE TRACK(a)");
  EXPECT_EQ(db.TableExists("TRACK"), 1);
  EXPECT_EQ(db.TableExists("CLASSES"), -1);
  // Pasted between double quotes, this name would turn the condition into one that is true for
  // every row and so find a table. The answer -1 shows that it is compared as one whole name.
  EXPECT_EQ(db.TableExists("TRACK\" OR \"1\"=\"1"), -1);
}

TEST(SQL_DB, ParametersRoundTripByType) {
  TestFolder folder;
  CSQL_DB db;
  db.Open(folder.File("a.track"));
  // The columns declare no type, so SQLite applies no conversion and keeps each value in the type
  // it was bound with.
  db.Exec("CREATE TABLE T(i, d, s, t, dt, u)");
  const std::string quoted = "it's a \"quoted\" text'); DROP TABLE T; --";
  // The sum 0.1 + 0.2 differs from 0.3 in its last bits, so rounding on the way would show.
  // 0x100000005 is 2^32 + 5, which GetInt cuts to 5.
  SQLParameter params[] = {SQLParameter(-7),
                           SQLParameter(0.1 + 0.2),
                           SQLParameter(static_cast<std::size_t>(0x100000005ull)),
                           SQLParameter(quoted),
                           SQLParameter(tq::CDateTime(2020, 1, 31, 23, 59, 30, 0)),
                           SQLParameter()};
  CSQLStatement stmt;
  db.DoPrepare("INSERT INTO T VALUES (?,?,?,?,?,?)", stmt, params, 6);
  EXPECT_EQ(db.Step(stmt), SQLITE_DONE);
  EXPECT_EQ(db.Finalize(stmt), 0);

  db.Prepare("SELECT i, d, s, t, dt, u IS NULL FROM T", stmt);
  ASSERT_EQ(db.Step(stmt), SQLITE_ROW);
  EXPECT_EQ(db.GetInt(stmt, 0), -7);
  EXPECT_EQ(db.GetDouble(stmt, 1), 0.1 + 0.2);
  EXPECT_EQ(db.GetInt(stmt, 2), 5);  // low 32 bits only
  EXPECT_EQ(db.GetText(stmt, 3), quoted);
  EXPECT_EQ(db.GetText(stmt, 4), "2020-01-31 23:59:30");
  EXPECT_EQ(db.GetInt(stmt, 5), 1);
  EXPECT_EQ(db.GetInt(stmt, 9), 0);  // outside the row
  EXPECT_EQ(db.Step(stmt), SQLITE_DONE);
  db.Finalize(stmt);
  // The quoted text contains a DROP TABLE; the table is still there because the text was bound as
  // a value and not run as SQL.
  EXPECT_EQ(db.TableExists("T"), 1);
}

TEST(SQL_DB, RelockFromSameThreadFailsInsteadOfHanging) {
  TestFolder folder;
  CSQL_DB first, second;
  first.Open(folder.File("a.track"));
  second.Open(folder.File("b.track"));
  CSQLStatement a, b;
  ASSERT_EQ(first.Prepare("SELECT 1", a), 0);
  try {
    // The two connections use different files, yet the second cannot prepare while the first has a
    // statement: the lock belongs to the thread, not to one connection.
    second.Prepare("SELECT 2", b);
    ADD_FAILURE();
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), std::errc::resource_deadlock_would_occur);
  }
  EXPECT_EQ(second.Finalize(b), -1);  // releases nothing it does not hold
  EXPECT_EQ(first.Finalize(a), 0);
  EXPECT_EQ(second.Prepare("SELECT 2", b), 0);
  EXPECT_EQ(second.Finalize(b), 0);
}

TEST(SQL_DB, HolderGivesLockBackWhenAnErrorPasses) {
  TestFolder folder;
  CSQL_DB db;
  db.Open(folder.File("a.track"));
  try {
    CSQLStatement stmt;
    db.Prepare("SELECT 1", stmt);
    throw std::runtime_error("caller failed");
  } catch (const std::runtime_error&) {
  }
  // A bind to a position the statement lacks fails and releases the lock.
  SQLParameter params[] = {SQLParameter(1), SQLParameter(2)};
  CSQLStatement stmt;
  // The statement has one position and two values are given. That trkException arrives, and not a
  // deadlock error, also shows that the holder in the block above released the lock while the
  // exception passed through.
  EXPECT_THROW(db.DoPrepare("SELECT ?1", stmt, params, 2), trkException);
  EXPECT_FALSE(stmt);
  EXPECT_EQ(db.Prepare("SELECT 1", stmt), 0);
  // Closing with a statement outstanding finalizes it and frees the lock.
  EXPECT_NO_THROW(db.Close());
  EXPECT_FALSE(stmt);
  CSQL_DB other;
  other.Open(folder.File("b.track"));
  EXPECT_EQ(other.Prepare("SELECT 1", stmt), 0);
  other.Finalize(stmt);
}

TEST(SQL_DB, ThreadsNeverHoldTwoStatementsAtOnce) {
  TestFolder folder;
  std::atomic<int> live{0}, most{0};
  auto work = [&](std::string file) {
    CSQL_DB db;
    db.Open(file);
    for (int i = 0; i < 200; ++i) {
      CSQLStatement stmt;
      db.Prepare("SELECT 1", stmt);
      // The count goes up after Prepare and down before Finalize, so it changes while the lock is
      // held. Lowering it after Finalize would let another thread count itself first and record 2
      // without any overlap.
      int now = ++live;
      int seen = most.load();
      // Raises the maximum without a mutex: when another thread changed it first, the failed
      // exchange reloads seen and the comparison is made again.
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      db.Step(stmt);
      std::this_thread::yield();
      --live;
      db.Finalize(stmt);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    std::string name = "t";
    threads.emplace_back(work, folder.File(name.append(std::to_string(t)).append(".track")));
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(most.load(), 1);
}

TEST(SQL_DB, RollbackJournalLivesOnDiskDuringWrites) {
  TestFolder folder;
  const std::string file = folder.File("a.track");
  CSQL_DB db;
  db.Open(file);
  db.Exec("CREATE TABLE T(a)");
  CSQLStatement stmt;
  db.Prepare("PRAGMA journal_mode", stmt);
  ASSERT_EQ(db.Step(stmt), SQLITE_ROW);
  EXPECT_EQ(db.GetText(stmt, 0), "delete");
  db.Finalize(stmt);

  EXPECT_EQ(db.BeginTransaction(), SQLITE_OK);
  // SQLite creates the journal at the first write of a transaction, so the insert has to come
  // before the check for the file.
  db.Exec("INSERT INTO T VALUES (1)");
  EXPECT_TRUE(db.InTransaction());
  EXPECT_TRUE(std::filesystem::exists(file + "-journal"));
  EXPECT_EQ(db.CommitTransaction(), SQLITE_OK);
  EXPECT_FALSE(std::filesystem::exists(file + "-journal"));
}

// A file that another connection holds locked: a statement waits for it up
// to the connection's wait and goes on once the lock is gone; past the wait it
// fails as trkFileInUse naming the file, and so does TableExists (rather than
// answering that the table is missing).
TEST(SQL_DB, ALockedFileIsWaitedForThenReportedInUse) {
  TestFolder folder;
  const std::string file = folder.File("locked.track");
  {
    CSQL_DB db;
    db.Open(file);
    db.Exec("CREATE TABLE T(a)");
  }
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &holder, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  // An exclusive transaction shuts out readers as well as writers in this journal mode, which is
  // why TableExists is affected too. The holder is a plain SQLite handle, so the wrapper's own
  // lock plays no part.
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  CSQL_DB db;
  db.Open(file, false);
  db.SetBusyWait(50);
  for (const auto& run : std::vector<std::function<void()>>{[&] { db.Exec("INSERT INTO T VALUES (1)"); },
                                                            [&] { db.TableExists("T"); }}) {
    try {
      run();
      ADD_FAILURE() << "no error";
    } catch (const trkFileInUse& e) {
      EXPECT_NE(std::string(e.what()).find("file '" + file + "' is in use"), std::string::npos) << e.what();
    }
  }
  // The lock goes away after about 200 ms, so the wait must be longer than that; the 50 ms set
  // above would run out first.
  db.SetBusyWait(CSQL_DB::kBusyWaitMilliseconds);
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  });
  EXPECT_NO_THROW(db.Exec("INSERT INTO T VALUES (1)"));
  // The thread uses holder, so it must end before the handle is closed.
  release.join();
  sqlite3_close(holder);
  EXPECT_EQ(db.TableExists("T"), 1);
}

}  // namespace
