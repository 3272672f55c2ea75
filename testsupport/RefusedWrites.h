#pragma once
// Makes writes to one table of data.db fail while its rows still read, and undoes it. The
// table is set aside and a copy of its rows takes its place with a condition of its own that
// the database itself checks (nothing a file holds, such as a trigger, runs on the program's
// connections): every write (Refuse), or the write of a value longer than a size
// (RefuseLonger). A test that includes this links tablestore (services/tablestore).
#include <gtest/gtest.h>

#include <string>

#include "platform/nelvar/Nelvar.h"
#include "services/tablestore/Tables.h"

namespace refused_writes {

inline std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// The table's own statement with the extra definition (a column or a check), made under its
// own name.
inline std::string CreateRefusing(const tablestore::Table& table,
                                  const std::string& extra = "refused INTEGER NOT NULL") {
    std::string create = table.create;
    const std::string ifMissing = "IF NOT EXISTS ";
    if (const size_t at = create.find(ifMissing); at != std::string::npos)
        create.erase(at, ifMissing.size());
    const size_t close = create.rfind(')');
    create.insert(close, ", " + extra);
    return create;
}

// The table set aside and made again with the extra definition, holding its rows (each
// selected as the columns say).
inline void Replace(nelvar::idb& db, const tablestore::Table& table, const std::string& extra,
                    const std::string& columns) {
    const std::string name = table.name;
    const std::string aside = Quoted(name + "_writable");
    ASSERT_TRUE(db.Exec("ALTER TABLE " + Quoted(name) + " RENAME TO " + aside)) << db.LastError();
    ASSERT_TRUE(db.Exec(CreateRefusing(table, extra))) << db.LastError();
    ASSERT_TRUE(db.Exec("INSERT INTO " + Quoted(name) + " SELECT " + columns + " FROM " + aside))
        << db.LastError();
}

// From now on every write to the table fails; its rows read as before.
inline void Refuse(nelvar::idb& db, const tablestore::Table& table) {
    Replace(db, table, "refused INTEGER NOT NULL", "*, 1");
}

// From now on a write of a value of more than `bytes` bytes (as stored) fails; other writes
// and every read work as before.
inline void RefuseLonger(nelvar::idb& db, const tablestore::Table& table, size_t bytes) {
    Replace(db, table, "CHECK (length(value) <= " + std::to_string(bytes) + ")", "*");
}

// The table as it was before Refuse, writable again.
inline void Allow(nelvar::idb& db, const tablestore::Table& table) {
    const std::string name = table.name;
    ASSERT_TRUE(db.Exec("DROP TABLE " + Quoted(name))) << db.LastError();
    ASSERT_TRUE(db.Exec("ALTER TABLE " + Quoted(name + "_writable") + " RENAME TO " + Quoted(name)))
        << db.LastError();
}

}  // namespace refused_writes
