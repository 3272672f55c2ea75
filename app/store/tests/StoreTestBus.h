#pragma once
// What the store tests share: a fresh temporary folder as the user's data home (data.db lives
// in its Varnel/), a service stand-in with a working bus, recorded diagnostics and delayed
// posts that wait until the test runs them; and direct access to the rows of data.db.
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/store/db_global.h"
#include "foundation/TivolkBinding.h"
#include "interfaces/BusIds.h"
#include "platform/nelvar/Nelvar.h"
#include "testsupport/DataHome.h"
#include "testsupport/FolderBus.h"
#include "testsupport/TempDir.h"

class StoreTestBus final : public FolderBus {
public:
    struct Delayed {
        unsigned int id;
        unsigned int delayMs;
    };

    using FolderBus::FolderBus;
    int PostDelayed(unsigned int id, uintptr_t, intptr_t, unsigned int delayMs) override {
        std::lock_guard<std::mutex> lock(mutex_);
        delayed_.push_back({id, delayMs});
        return 1;
    }

    std::vector<Delayed> DelayedPosts() {
        std::lock_guard<std::mutex> lock(mutex_);
        return delayed_;
    }
    // Delivers the delayed posts made so far, in order, as the host would once their time has
    // come; returns how many ran.
    size_t RunDelayed() {
        std::vector<Delayed> due;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            due.swap(delayed_);
        }
        for (const Delayed& post : due)
            bus_.Dispatch(post.id, 0, 0);
        return due.size();
    }

private:
    std::mutex mutex_;
    std::vector<Delayed> delayed_;
};

// A test with its own program folder and service stand-in.
class StoreTest : public ::testing::Test {
protected:
    StoreTest() { SetTivolkPtr(&bus); }
    ~StoreTest() override { SetTivolkPtr(nullptr); }

    struct Row {
        std::string value;
        std::string crc;
    };

    std::filesystem::path DbFile() const { return home.Dir() / "data.db"; }

    std::unique_ptr<nelvar::idb> Db() const {
        auto db = nelvar::db_creator::create_db(("SQLITE:" + DbFile().string()).c_str());
        EXPECT_TRUE(db && db->Open());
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
    // Makes every write to table "global" fail until Unblock.
    void BlockWrites() const {
        ASSERT_TRUE(
            Db()->Exec("CREATE TRIGGER refuse BEFORE INSERT ON global "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    void UnblockWrites() const { ASSERT_TRUE(Db()->Exec("DROP TRIGGER refuse")); }

    TempDir temp{"varnel_store_"};
    ScopedDataHome home{temp.path()};
    StoreTestBus bus{temp.path()};
};
