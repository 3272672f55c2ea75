/*
 * Reads and writes enciphered values by name in data.db's table "global". Both directions start
 * from the folder, which gives the connection text, which gives a fresh connection for that one
 * call. A save enciphers first and digests the result; a read runs the row check on the stored
 * bytes before it deciphers them. Calls share just two things: the folder override, guarded by a
 * mutex, and the key object, made once.
 */
#include "services/tablestore/db_global.h"

#include <memory>
#include <mutex>

#include "foundation/bindings/Msg.h"
#include "foundation/bindings/TivolkBinding.h"
#include "foundation/codec/Blowfish.h"
#include "foundation/dirs/UserDataDir.h"
#include "platform/nelvar/Nelvar.h"
#include "services/tablestore/TableValue.h"

namespace {

constexpr const char* kFile = "DbHelper";

std::mutex g_folderMutex;
std::string g_folder;  // set by tests; empty: the program folder

// The table's key object: made at its first use and kept until the process ends (never
// freed, so a save late in shut-down still finds it). Null when it could not be keyed.
const Blowfish* GlobalKey() {
    // Initialising a function-local static is thread-safe, so concurrent first calls key one
    // object. Keying is tried once: if it fails, every later call gets null.
    static const Blowfish* const key = [] {
        auto* k = new Blowfish;
        k->SetKey(tablestore::kGlobalTable.cipherKey);
        return k;
    }();
    return key->IsKeyed() ? key : nullptr;
}

void Report(const char* function, int line, const std::string& condition) {
    SendDiagnostic(kFile, function, line, condition.c_str());
}

// An opened database, or null after a diagnostic (with its kind in *failure when given).
std::unique_ptr<nelvar::idb> OpenDatabase(const char* function,
                                          plat::WriteFailure* failure = nullptr) {
    const std::string connection = db_global::Connection();
    // This text and kOther stand when the connection is empty, because OpenTable is then not
    // called to replace them.
    std::string error = "no program folder";
    plat::WriteFailure kind = plat::WriteFailure::kOther;
    auto db = connection.empty()
                  ? nullptr
                  : tablestore::OpenTable(connection, tablestore::kGlobalTable, &error, &kind);
    if (!db) {
        Report(function, __LINE__, "OpenTable(): " + error);
        if (failure)
            *failure = kind;
    }
    return db;
}

}  // namespace

std::string db_global::Folder() {
    std::string folder;
    {
        // The lock covers just the copy; UserDataDir() runs after it is released.
        std::lock_guard<std::mutex> lock(g_folderMutex);
        folder = g_folder;
    }
    return folder.empty() ? UserDataDir() : folder;
}

std::string db_global::Connection() {
    const std::string folder = Folder();
    if (folder.empty())
        return std::string();
    return "SQLITE:" + folder + "data.db";
}

void db_global::SetDatabaseFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_folderMutex);
    g_folder = folder;
    // Connection() appends "data.db" directly, so "/tmp/x" must become "/tmp/x/". An empty folder
    // stays empty, since that is what selects the user's data folder.
    if (!g_folder.empty() && g_folder.back() != '/')
        g_folder += '/';
}

std::string db_global::ReadGlobalData(const std::string& name) {
    std::string value;
    TryReadGlobalData(name, &value);
    return value;
}

// The results are set only after the last step, so an error midway leaves *out empty and *rowFound
// false even if a good row was already read. out must not be null.
bool db_global::TryReadGlobalData(const std::string& name, std::string* out, bool* rowFound) {
    static constexpr const char* kFunction = "db_global::ReadGlobalData";
    out->clear();
    if (rowFound)
        *rowFound = false;
    auto db = OpenDatabase(kFunction);
    if (!db)
        return false;
    if (!db->Prepare("SELECT * FROM global WHERE name = ?", {nelvar::Param::Text(name)})) {
        Report(kFunction, __LINE__, "db->Prepare(): " + db->LastError());
        return false;
    }
    const Blowfish* key = GlobalKey();
    std::string value;
    bool found = false;
    for (;;) {
        const nelvar::StepResult step = db->Step();
        if (step == nelvar::StepResult::kDone)
            break;
        if (step == nelvar::StepResult::kError) {
            Report(kFunction, __LINE__, "db->Step(): " + db->LastError());
            return false;
        }
        // Set before the checks, so a refused row still counts as found.
        found = true;
        // The row is outside input: its sizes are checked before its bytes are copied.
        std::string why;
        const std::optional<tablestore::StoredRow> row =
            tablestore::CheckedRow(tablestore::kGlobalTable, *db, &why);
        if (!row) {
            Report(kFunction, __LINE__, why + " of " + name);
            continue;
        }
        // Tested only once a row needs deciphering: a name without a row reads as "" and true even
        // when there is no key.
        if (!key) {
            Report(kFunction, __LINE__, "GlobalKey()");
            return false;
        }
        value = tablestore::Decipher(*key, row->bytes);
    }
    *out = std::move(value);
    if (rowFound)
        *rowFound = found;
    return true;
}

bool db_global::SaveGlobalData(const std::string& name, const std::string& value,
                               plat::WriteFailure* failure) {
    static constexpr const char* kFunction = "db_global::SaveGlobalData";
    const auto fail = [failure](plat::WriteFailure kind) {
        if (failure)
            *failure = kind;
        return false;
    };
    if (failure)
        *failure = plat::WriteFailure::kNone;
    // The upper limit applies to the padded length, the size a read will check: 9 bytes count as
    // 16.
    if (name.empty() || name.size() > kMaxNameBytes || value.size() < kMinValueBytes ||
        BlowfishPaddedLength(value.size()) > kMaxValueBytes)
        return fail(plat::WriteFailure::kRefused);
    const Blowfish* key = GlobalKey();
    if (!key) {
        Report(kFunction, __LINE__, "GlobalKey()");
        return fail(plat::WriteFailure::kOther);
    }
    const std::string bytes = tablestore::Encipher(*key, value);
    const std::string crc = tablestore::CheckDigest(bytes);
    if (crc.empty()) {
        Report(kFunction, __LINE__, "CheckDigest of " + name);
        return fail(plat::WriteFailure::kOther);
    }
    // OpenDatabase has already reported and filled *failure, so the return below adds nothing.
    auto db = OpenDatabase(kFunction, failure);
    if (!db)
        return false;
    if (!db->Exec(
            "REPLACE INTO global (name,value,crc) VALUES(?, ?, ?)",
            {nelvar::Param::Text(name), nelvar::Param::Blob(bytes), nelvar::Param::Text(crc)})) {
        Report(kFunction, __LINE__,
               "db->Exec(REPLACE INTO global " + name + "): " + db->LastError());
        // The kind comes from the connection that failed, so it is asked while db is still open.
        return fail(db->LastFailure());
    }
    return true;
}
