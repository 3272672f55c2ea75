#pragma once
// A test of the table "global" of data.db (db_global and the stores kept in it): a program
// folder of its own with a service stand-in, and direct access to the table's rows. A test
// that includes this links tablestore (services/tablestore).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "foundation/bindings/TivolkBinding.h"
#include "platform/nelvar/Nelvar.h"
#include "services/tablestore/TableValue.h"
#include "services/tablestore/Tables.h"
#include "testsupport/DataHome.h"
#include "testsupport/RefusedWrites.h"
#include "testsupport/TempDir.h"

// A test with its own temporary folder as the user's data home (data.db lives in its
// Varnel/) and service stand-in Bus made for the folder (a FolderBus or one derived from it).
template <class Bus>
class GlobalTableTest : public ::testing::Test {
protected:
    GlobalTableTest() { SetTivolkPtr(&bus); }
    ~GlobalTableTest() override { SetTivolkPtr(nullptr); }

    struct Row {
        std::string value;
        std::string crc;
    };

    std::filesystem::path DbFile() const { return home.Dir() / "data.db"; }

    std::unique_ptr<nelvar::idb> Db() const {
        std::string error;
        auto db =
            tablestore::OpenTable("SQLITE:" + DbFile().string(), tablestore::kGlobalTable, &error);
        EXPECT_TRUE(db) << error;
        return db;
    }
    // The row of table "global" under the name, as stored.
    std::optional<Row> GetRow(const std::string& name) const {
        auto db = Db();
        if (!db || !db->Prepare("SELECT value, crc FROM global WHERE name = ?",
                                {nelvar::Param::Text(name)}))
            return std::nullopt;
        if (db->Step() != nelvar::StepResult::kRow)
            return std::nullopt;
        return Row{db->Column("value").value_or(""), db->Column("crc").value_or("")};
    }
    int RowCount() const {
        auto db = Db();
        if (!db || !db->Prepare("SELECT COUNT(*) AS n FROM global") ||
            db->Step() != nelvar::StepResult::kRow)
            return -1;
        return std::stoi(db->Column("n").value_or("-1"));
    }
    void PutRow(const std::string& name, const std::string& value, const std::string& crc) const {
        auto db = Db();
        ASSERT_TRUE(db->Exec(
            "REPLACE INTO global (name,value,crc) VALUES(?, ?, ?)",
            {nelvar::Param::Text(name), nelvar::Param::Blob(value), nelvar::Param::Text(crc)}))
            << db->LastError();
    }
    // Makes every write to table "global" fail until Unblock; its rows still read.
    void BlockWrites() const { refused_writes::Refuse(*Db(), tablestore::kGlobalTable); }
    void UnblockWrites() const { refused_writes::Allow(*Db(), tablestore::kGlobalTable); }

    TempDir temp{"varnel_store_"};
    ScopedDataHome home{temp.path()};
    Bus bus{temp.path()};
};
