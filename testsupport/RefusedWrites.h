#pragma once
// Makes every write to one table of data.db fail while its rows still read, and undoes it. The
// table is set aside and a copy of its rows takes its place with one more column that must
// hold a value and that no statement of the program fills, so an insert or a replace is refused
// by the database itself (nothing a file holds, such as a trigger, runs on the program's
// connections). A test that includes this links tablestore (services/tablestore).
#include <gtest/gtest.h>

#include <string>

#include "platform/nelvar/Nelvar.h"
#include "services/tablestore/Tables.h"

namespace refused_writes {

inline std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// The table's own statement with the extra column, made under its own name.
inline std::string CreateRefusing(const tablestore::Table& table) {
    std::string create = table.create;
    const std::string ifMissing = "IF NOT EXISTS ";
    if (const size_t at = create.find(ifMissing); at != std::string::npos)
        create.erase(at, ifMissing.size());
    const size_t close = create.rfind(')');
    create.insert(close, ", refused INTEGER NOT NULL");
    return create;
}

// From now on every write to the table fails; its rows read as before.
inline void Refuse(nelvar::idb& db, const tablestore::Table& table) {
    const std::string name = table.name;
    const std::string aside = Quoted(name + "_writable");
    ASSERT_TRUE(db.Exec("ALTER TABLE " + Quoted(name) + " RENAME TO " + aside)) << db.LastError();
    ASSERT_TRUE(db.Exec(CreateRefusing(table))) << db.LastError();
    ASSERT_TRUE(db.Exec("INSERT INTO " + Quoted(name) + " SELECT *, 1 FROM " + aside))
        << db.LastError();
}

// The table as it was before Refuse, writable again.
inline void Allow(nelvar::idb& db, const tablestore::Table& table) {
    const std::string name = table.name;
    ASSERT_TRUE(db.Exec("DROP TABLE " + Quoted(name))) << db.LastError();
    ASSERT_TRUE(db.Exec("ALTER TABLE " + Quoted(name + "_writable") + " RENAME TO " + Quoted(name)))
        << db.LastError();
}

}  // namespace refused_writes
