#pragma once
// One damaged page of a database file, as a failing disk or a stray write leaves it: the first
// byte of the page (its kind, in a page of a table) overwritten, so that SQLite refuses the page
// and every row on it, while the other pages read as before. A test that includes this links
// nelvar (platform/nelvar).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "platform/nelvar/Nelvar.h"

namespace damaged_page {

// The one number a query gives; 0 when it gives none.
inline int64_t Number(const std::string& file, const std::string& sql,
                      const std::string& name = std::string()) {
    auto db = nelvar::db_creator::create_db(("SQLITE:" + file).c_str());
    if (!db || !db->Open())
        return 0;
    const bool prepared =
        name.empty() ? db->Prepare(sql) : db->Prepare(sql, {nelvar::Param::Text(name)});
    if (!prepared || db->Step() != nelvar::StepResult::kRow)
        return 0;
    return std::stoll(db->Column("n").value_or("0"));
}

// The root page of the table (or index) of that name.
inline int64_t RootPage(const std::string& file, const std::string& table) {
    return Number(file, "SELECT rootpage AS n FROM sqlite_schema WHERE name = ?", table);
}

// Overwrites the first byte of the page (numbered from 1) with a kind no page has.
inline void Damage(const std::string& file, int64_t page) {
    const int64_t size = Number(file, "SELECT page_size AS n FROM pragma_page_size");
    ASSERT_GT(size, 0) << file;
    ASSERT_GT(page, 0) << file;
    std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(bytes) << file;
    bytes.seekp((page - 1) * size);
    bytes.put('\xFF');
    ASSERT_TRUE(bytes.flush()) << file;
}

}  // namespace damaged_page
